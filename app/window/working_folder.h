// The folder file dialogs start in before the user has chosen one: where the program was
// started, or the home folder when that lies in the program's own installation, which holds
// nothing of the user's and which the user may not write.
#pragma once

#include <filesystem>

namespace plotvane {

// Whether `folder` is the program's folder or lies in it, or is the installation's prefix or
// the prefix's "bin" folder (where the programs are linked) for a program folder installed as
// PREFIX/lib/NAME.
bool LiesInInstallation(const std::filesystem::path& folder,
                        const std::filesystem::path& programFolder);

// `current`, or `home` when `current` lies in the installation.
std::filesystem::path StartingFolder(const std::filesystem::path& current,
                                     const std::filesystem::path& programFolder,
                                     const std::filesystem::path& home);

}  // namespace plotvane
