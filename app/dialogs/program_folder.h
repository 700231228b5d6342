// The program's folder, which holds the installation's data, as the system names it: bytes,
// which need not be text in any locale.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plotvane {

// The folder of the running executable; where the system does not say, the folder of the
// argument 0 given to SetProgramArgument. Empty when neither names it.
std::filesystem::path ProgramFolder();
// The program's argument 0 as given, for the fallback above; set before anything asks.
void SetProgramArgument(std::string argv0);

// The folder of a program started as `argv0`: absolute, relative to the current directory, or
// found on PATH as the shell found it; empty when none of them names a file.
std::filesystem::path FindAppPath(std::string_view argv0);

}  // namespace plotvane
