// Scratch space for test files. CTest runs every test of an executable as a process of its own,
// many at once, so a fixed file name in one shared folder would be rewritten by one test while
// another reads it: each process gets a folder of its own under the executable's scratch folder.
// Included in every test source through the precompiled header; QV_TEST_TMP names this folder.
// The namespace stands outside quenvar, where its name would hide ::testing.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace quenvar_tests {

inline const char* ScratchFolder(const char* base) {
    static const std::string folder = [base] {
        std::string path = std::string(base) + "/" + std::to_string(::getpid());
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);  // left by an earlier process of this id
        return path;
    }();
    return folder.c_str();
}

}  // namespace quenvar_tests
