// Whether a program run under a memory limit failed in the system's loader, before any code of
// its own ran. Below some limit the loader cannot map the program's libraries or its thread
// storage, and says so itself with exit status 127. Just above the least limit it says so at, it
// may instead crash while it sets the thread storage up, without a word.
#pragma once

#include <string_view>

namespace quenvar_tests {

// `exit`: the run's status as a shell reports it (128 and the number of a signal that ended it);
// `said`: its error output, where the shell may have added its own report of the signal (such
// as "Segmentation fault", which names no program as every message of ours does); `printed`:
// its other output; `belowFailed`: whether the run at the next lower limit failed in the loader.
inline bool FailedInTheLoader(int exit, std::string_view said, std::string_view printed,
                              bool belowFailed) {
    const bool saysSo = exit == 127 && (said.find("shared librar") != std::string_view::npos ||
                                        said.find("TLS") != std::string_view::npos);
    const bool silent = printed.empty() && said.find(':') == std::string_view::npos;
    return saysSo || (belowFailed && silent && exit > 128);
}

}  // namespace quenvar_tests
