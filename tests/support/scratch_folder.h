// Scratch space for test files. CTest runs every test of an executable as a process of its own,
// many at once, so a fixed file name in one shared folder would be rewritten by one test while
// another reads it: each process gets a folder of its own under the executable's scratch folder,
// removed with everything in it when the process ends, whether its tests passed or failed.
// Included in every test source through the precompiled header; QV_TEST_TMP names this folder.
// The namespace stands outside quenvar, where its name would hide ::testing.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace quenvar_tests {

// Removes a folder and all it holds, also what a test left without the owner's write right
// (a folder made read-only to test a refused save). Links are removed, never followed.
inline void RemoveScratch(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(folder, error);
    if (!error || !fs::exists(fs::symlink_status(folder, error))) return;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(folder, error);
}

// The process's scratch folder, which goes when the process ends normally (also after failed
// tests). A child that a test forked (a death test) leaves its parent's folder alone.
class ProcessScratch {
public:
    explicit ProcessScratch(const char* base)
        : path_(std::string(base) + "/" + std::to_string(::getpid())), owner_(::getpid()) {
        RemoveScratch(path_);  // left by an earlier process of this id that did not end well
    }
    ~ProcessScratch() {
        if (::getpid() == owner_) RemoveScratch(path_);
    }
    ProcessScratch(const ProcessScratch&) = delete;
    ProcessScratch& operator=(const ProcessScratch&) = delete;
    const char* Path() const { return path_.c_str(); }

private:
    std::string path_;
    pid_t owner_;
};

inline const char* ScratchFolder(const char* base) {
    static const ProcessScratch folder(base);
    return folder.Path();
}

}  // namespace quenvar_tests
