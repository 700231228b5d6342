#include "app/window/working_folder.h"

#include <system_error>

namespace plotvane {

namespace fs = std::filesystem;

namespace {

// The folder as the system resolves it (links followed, no "." or ".."), so that two names of
// one folder compare equal.
fs::path Resolved(const fs::path& folder) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(folder, error);
    fs::path normal = (error ? folder : resolved).lexically_normal();
    // "/a/b/" names the folder "/a/b".
    if (normal.has_relative_path() && normal.filename().empty()) normal = normal.parent_path();
    return normal;
}

// Whether `inner` is `outer` or lies below it, by whole names.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    const fs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

bool LiesInInstallation(const fs::path& folder, const fs::path& programFolder) {
    if (folder.empty() || programFolder.empty()) return false;
    const fs::path at = Resolved(folder);
    const fs::path program = Resolved(programFolder);
    if (IsWithin(at, program)) return true;
    const fs::path lib = program.parent_path();
    if (lib.filename() != "lib") return false;
    const fs::path prefix = lib.parent_path();
    return at == prefix || at == prefix / "bin";
}

fs::path StartingFolder(const fs::path& current, const fs::path& programFolder,
                        const fs::path& home) {
    return LiesInInstallation(current, programFolder) ? home : current;
}

}  // namespace plotvane
