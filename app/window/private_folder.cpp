/*
 * Makes a uniquely named folder and deletes it with its contents on destruction; MakeUnder returns
 * a bare path, which nothing here removes until a PrivateFolder is built from it.
 */
#include "app/window/private_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace plotvane {

std::string PrivateFolder::DefaultParent() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value == '/' && std::filesystem::is_directory(value)) return value;
    }
    return "/tmp";
}

std::optional<std::string> PrivateFolder::MakeUnder(const std::string& parent, std::string& error) {
    // mkdtemp makes the folder with mode 0700 under a name nobody else can have taken.
    std::string pattern = parent + "/plotvane-builder-XXXXXX";
    // mkdtemp writes over the X's in place, so it gets a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        error = "Cannot make a temporary folder in " + parent + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return std::string(name.data());
}

PrivateFolder::~PrivateFolder() {
    // Given an error code, remove_all reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace plotvane
