// Temporary files that a stopped run removes: a name registered here is unlinked when SIGINT,
// SIGTERM or SIGHUP ends the process, before the signal takes its usual course.
#pragma once

#include <string>

namespace quenvar {

// Registers `path` for the life of the object. The handlers are installed on first use, for
// the signals whose handling is still the default, so a program's own handlers stay in charge.
class PendingTemporaryFile {
public:
    explicit PendingTemporaryFile(const std::string& path);
    ~PendingTemporaryFile();
    PendingTemporaryFile(const PendingTemporaryFile&) = delete;
    PendingTemporaryFile& operator=(const PendingTemporaryFile&) = delete;

private:
    int slot_ = -1;
};

}  // namespace quenvar
