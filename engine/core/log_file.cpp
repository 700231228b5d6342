#include "engine/core/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "engine/core/code_pages.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"

namespace quenvar {
namespace {

// Closes the descriptor (and so drops its lock) when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int OpenLog(const std::string& path) {
    return ::open(path.c_str(),
                  O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                  0644);
}

bool WriteWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Appends one piece of at most kMaxLogFileBytes, moving a log it would overfill aside first.
int AppendPiece(const std::string& path, std::string_view bytes) {
    // Another process may move the log away between our open and our lock: then the entry goes
    // to the new file, found by opening again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const Descriptor log(OpenLog(path));
        if (log.get() < 0) return 0;
        struct stat opened {};
        if (::fstat(log.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return 0;
        if (::flock(log.get(), LOCK_EX) != 0) return 0;
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
            named.st_dev != opened.st_dev) {
            continue;
        }
        if (opened.st_size > 0 &&
            static_cast<std::uint64_t>(opened.st_size) + bytes.size() > kMaxLogFileBytes) {
            // Moved aside under the lock; the entry goes to a new file.
            if (::rename(path.c_str(), (path + ".1").c_str()) != 0) return 0;
            continue;
        }
        return WriteWhole(log.get(), bytes) ? 1 : 0;
    }
    return 0;
}

}  // namespace

int AppendLogEntry(const std::string& path, std::string_view bytes) {
    if (bytes.empty()) return 0;
    // A run's messages may pass the cap on their own: they go in pieces that each fit, cut
    // after a line end where there is one, so that the log keeps to its cap during the run.
    while (bytes.size() > kMaxLogFileBytes) {
        const std::size_t lineEnd = bytes.rfind('\n', kMaxLogFileBytes - 1);
        const std::size_t cut = lineEnd == std::string_view::npos ? kMaxLogFileBytes : lineEnd + 1;
        if (!AppendPiece(path, bytes.substr(0, cut))) return 0;
        bytes.remove_prefix(cut);
    }
    return AppendPiece(path, bytes);
}

std::u16string LogFolderFor(const std::u16string& baseDirectory) {
    const std::string base = PathToBytes(baseDirectory);
    if (!base.empty() && ::access(base.c_str(), W_OK) == 0) return baseDirectory;
    const std::string state = UserBaseFolder("XDG_STATE_HOME", ".local/state");
    if (state.empty()) return {};
    const std::string folder = state + "/quenvar";
    if (!MakePrivateFolders(folder)) return {};
    return PathFromBytes(folder + "/");
}

}  // namespace quenvar
