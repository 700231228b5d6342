#include "app/dialogs/program_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace plotvane {

namespace {

std::string& ProgramArgument() {
    static std::string argv0;
    return argv0;
}

// The executable as the kernel knows it, whatever it was started as; empty without /proc.
std::filesystem::path ExecutableFile() {
    std::error_code error;
    std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
    // A deleted or replaced executable is named with a suffix; its folder is still the one.
    return error || !file.is_absolute() ? std::filesystem::path() : file;
}

bool IsFile(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

}  // namespace

void SetProgramArgument(std::string argv0) {
    ProgramArgument() = std::move(argv0);
}

std::filesystem::path FindAppPath(std::string_view argv0) {
    if (argv0.empty()) return {};
    const std::filesystem::path program(argv0);
    if (program.is_absolute()) return program.parent_path();
    // A name with a folder part is relative to the current directory; a bare name is looked
    // up on PATH, as the shell did to start it.
    std::error_code error;
    if (argv0.find('/') != std::string_view::npos) {
        const std::filesystem::path joined = std::filesystem::current_path(error) / program;
        return !error && IsFile(joined) ? joined.parent_path() : std::filesystem::path();
    }
    const char* const variable = std::getenv("PATH");
    const std::string_view path = variable != nullptr ? variable : "";
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        // An empty entry is the current directory, as for the shell.
        std::filesystem::path folder(path.substr(start, end - start));
        error.clear();
        if (!folder.is_absolute()) folder = std::filesystem::current_path(error) / folder;
        if (!error && IsFile(folder / program) && ::access((folder / program).c_str(), X_OK) == 0) {
            return (folder / program).lexically_normal().parent_path();
        }
        start = end + 1;
    }
    return {};
}

std::filesystem::path ProgramFolder() {
    const std::filesystem::path executable = ExecutableFile();
    return executable.empty() ? FindAppPath(ProgramArgument()) : executable.parent_path();
}

}  // namespace plotvane
