// The scratch folder where a fuzz target writes each input as a file for the readers to open.
// One per process keeps parallel workers apart; the process number is written at one width, so
// that the path runs the same code in every run and a fixed seed replays the same inputs. A
// program is one target: the folder is made at the first call.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

inline const std::string& FuzzScratchFolder(std::string_view target) {
    static const std::string folder = [&] {
        char process[16];
        std::snprintf(process, sizeof process, "%010ld", static_cast<long>(getpid()));
        std::string path = "/tmp/qv_" + std::string(target) + "_" + process + "/";
        ::mkdir(path.c_str(), 0700);  // an existing folder is as good
        return path;
    }();
    return folder;
}
