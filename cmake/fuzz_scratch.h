// The scratch folder where a fuzz target writes each input as a file for the readers to open.
// One per process keeps parallel workers apart; the process number is written at one width, so
// that the path runs the same code in every run and a fixed seed replays the same inputs. A
// program is one target: the folder is made at the first call.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Removed with its files when the program ends, so that runs leave nothing in /tmp; a child the
// target forked leaves its parent's folder alone.
class FuzzScratch {
public:
    explicit FuzzScratch(std::string_view target) {
        char process[16];
        std::snprintf(process, sizeof process, "%010ld", static_cast<long>(owner_));
        path_ = "/tmp/qv_" + std::string(target) + "_" + process + "/";
        ::mkdir(path_.c_str(), 0700);  // an existing folder is as good
    }
    ~FuzzScratch() {
        std::error_code ignored;
        if (::getpid() == owner_) std::filesystem::remove_all(path_, ignored);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;
    const std::string& Path() const { return path_; }

private:
    pid_t owner_ = ::getpid();
    std::string path_;
};

inline const std::string& FuzzScratchFolder(std::string_view target) {
    static const FuzzScratch folder(target);
    return folder.Path();
}
