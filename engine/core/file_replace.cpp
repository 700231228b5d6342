#include "engine/core/file_replace.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "engine/core/file_attributes.h"
#include "engine/core/file_target.h"
#include "engine/core/temporary_files.h"

namespace quenvar {
namespace {

// Writes everything, going on after short writes and interruptions; 0 or the errno.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return 0;
}

int CloseChecked(int fd, int error) {
    if (::close(fd) != 0 && error == 0) return errno;
    return error;
}

// Whether a refusal means "not here, in this way" rather than a failing disk: the write then
// goes into the existing file.
bool RefusedByRights(int error) {
    return error == EACCES || error == EPERM;
}

// The stop signals are held back while the existing file is rewritten, so that it is not left
// half old and half new.
class StopSignalsHeld {
public:
    StopSignalsHeld() {
        sigset_t stops;
        sigemptyset(&stops);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
        held_ = ::pthread_sigmask(SIG_BLOCK, &stops, &saved_) == 0;
    }
    ~StopSignalsHeld() {
        if (held_) ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t saved_{};
    bool held_ = false;
};

// An output that is no regular file (a FIFO, a terminal, a device) is written as a shell's ">"
// writes it: opened by its own name, with no new file beside it, and without holding back the
// stop signals, which must still end a wait for a FIFO's reader.
int WritePlainly(const char* path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat info {};
    // A regular file put in its place meanwhile is left alone: it is no file to write plainly.
    int error = ::fstat(fd, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? EAGAIN : 0);
    if (error == 0) error = WriteAll(fd, bytes);
    return CloseChecked(fd, error);
}

int WriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
    const StopSignalsHeld held;
    // Without waiting: a FIFO put in the file's place meanwhile is not waited for here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat info {};
    int error = ::fstat(fd, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : EAGAIN);
    // Room first, so that a full disk is found before the old content is touched.
    if (error == 0 && !bytes.empty() &&
        ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size())) == ENOSPC) {
        error = ENOSPC;
    }
    if (error == 0) error = WriteAll(fd, bytes);
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    return CloseChecked(fd, error);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside `path`, hidden when it can be, of at most ten bytes and never longer than the
// file's own name, so that any name the folder takes leaves room for it.
std::string TemporaryNameFor(const std::string& path) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::size_t slash = path.rfind('/');
    const std::size_t nameLength = path.size() - (slash == std::string::npos ? 0 : slash + 1);
    const std::size_t length = nameLength < 10 ? (nameLength == 0 ? 1 : nameLength) : 10;
    std::string name = length > 1 ? "." : "";
    while (name.size() < length) name += kLetters[random() % (sizeof kLetters - 1)];
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
}

void SyncFolder(const std::string& path) {
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
}

// What the new file takes from the one it replaces.
struct OldFile {
    struct stat info;
    std::vector<ExtendedAttribute> attributes;
};

enum class Outcome { kDone, kFailed, kInPlace, kNamed };
struct Attempt {
    Outcome outcome;
    int error = 0;
};

// A failure that sends the write into the existing file, or one that ends it.
Attempt Refused(int error, const OldFile* old) {
    if (old != nullptr && RefusedByRights(error)) return {Outcome::kInPlace, error};
    return {Outcome::kFailed, error};
}

// The content, checked and synced, in an open new file that takes the old one's owner, group,
// attributes and mode: the owner first (a change of owner clears set-user-ID bits and file
// capabilities), the mode last, from the old file's mode, whose group bits are its access
// list's mask and so widen nothing once the list is carried. An attribute that cannot be
// carried sends the write into the old file, which keeps it.
Attempt Fill(int fd, std::span<const std::uint8_t> bytes, const OldFile* old) {
    if (const int error = WriteAll(fd, bytes); error != 0) return Refused(error, old);
    if (old != nullptr) {
        struct stat own {};
        if (::fstat(fd, &own) != 0) return Refused(errno, old);
        if ((own.st_uid != old->info.st_uid || own.st_gid != old->info.st_gid) &&
            ::fchown(fd, old->info.st_uid, old->info.st_gid) != 0) {
            return Refused(errno, old);
        }
        if (const int error = GiveExtendedAttributes(fd, old->attributes); error != 0)
            return {Outcome::kInPlace, error};
        if (::fchmod(fd, old->info.st_mode & 07777) != 0) return Refused(errno, old);
    }
    if (::fsync(fd) != 0) return Refused(errno, old);
    return {Outcome::kDone};
}

// Renames the named new file over the target; the new file is gone after a failure.
Attempt Rename(const std::string& temporary, const std::string& target, const OldFile* old) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Refused(error, old);
    }
    return {Outcome::kDone};
}

// An unnamed new file, linked into place once whole: SIGKILL before the link leaves nothing.
Attempt WriteUnnamed(const std::string& target, std::span<const std::uint8_t> bytes,
                     const OldFile* old) {
    const int fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                          old != nullptr ? 0600 : 0666);
    if (fd < 0) {
        // A file system without unnamed files gets a named one.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return {Outcome::kNamed};
        return Refused(errno, old);
    }
    if (const Attempt filled = Fill(fd, bytes, old); filled.outcome != Outcome::kDone) {
        ::close(fd);
        return filled;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    Attempt attempt{Outcome::kNamed};
    if (old == nullptr &&
        ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        attempt = {Outcome::kDone};
    } else {
        for (int tries = 0; tries < 64 && attempt.outcome == Outcome::kNamed; ++tries) {
            const std::string temporary = TemporaryNameFor(target);
            const PendingTemporaryFile pending(temporary);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                attempt = Rename(temporary, target, old);
            } else if (errno != EEXIST) {
                // No /proc to link through: the named way.
                attempt = RefusedByRights(errno) ? Refused(errno, old) : Attempt{Outcome::kNamed};
                break;
            }
        }
    }
    const int closed = CloseChecked(fd, 0);
    if (attempt.outcome == Outcome::kDone && closed != 0) return {Outcome::kFailed, closed};
    return attempt;
}

Attempt WriteNamed(const std::string& target, std::span<const std::uint8_t> bytes,
                   const OldFile* old) {
    for (int tries = 0; tries < 64; ++tries) {
        const std::string temporary = TemporaryNameFor(target);
        const PendingTemporaryFile pending(temporary);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                   old != nullptr ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Refused(errno, old);
        }
        Attempt filled = Fill(fd, bytes, old);
        const int closed = CloseChecked(fd, 0);
        if (filled.outcome == Outcome::kDone && closed != 0) filled = Refused(closed, old);
        if (filled.outcome != Outcome::kDone) {
            ::unlink(temporary.c_str());
            return filled;
        }
        return Rename(temporary, target, old);
    }
    return {Outcome::kFailed, EEXIST};
}

}  // namespace

int WriteRefusal(const char* path) {
    if (::faccessat(AT_FDCWD, path, F_OK, AT_EACCESS) != 0) return 0;
    if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0) return 0;
    return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
}

int ReplaceFileContents(const char* path, std::span<const std::uint8_t> bytes) {
    if (path == nullptr || *path == '\0') return ENOENT;
    struct stat reached {};
    const bool named = ::stat(path, &reached) == 0;
    if (named && !S_ISREG(reached.st_mode) && !S_ISDIR(reached.st_mode))
        return WritePlainly(path, bytes);
    std::string target;
    if (const int error = ResolveWriteTarget(path, target); error != 0) return error;
    OldFile old{};
    bool exists = ::stat(target.c_str(), &old.info) == 0;
    if (!exists && errno != ENOENT) return errno;
    // A name that reaches its file through an open descriptor ("/dev/stdout" on a file) is
    // written as a shell's ">" writes it: into the file the descriptor holds, which may have no
    // name left for a new file to take.
    const bool throughDescriptor =
        named && (NamesOpenDescriptor(path) || !exists || old.info.st_dev != reached.st_dev ||
                  old.info.st_ino != reached.st_ino);
    if (throughDescriptor) {
        target = path;
        old.info = reached;
        exists = true;
    }
    if (exists) {
        if (S_ISDIR(old.info.st_mode)) return EISDIR;
        if (const int refusal = WriteRefusal(target.c_str()); refusal != 0) return refusal;
        // Every name of a file with several sees the new content only in the file itself; so
        // do attributes that cannot be read to be carried.
        if (throughDescriptor || old.info.st_nlink > 1 ||
            ReadExtendedAttributes(target.c_str(), old.attributes) != 0) {
            return WriteInPlace(target, bytes);
        }
    }
    const OldFile* replaced = exists ? &old : nullptr;
    Attempt attempt = WriteUnnamed(target, bytes, replaced);
    if (attempt.outcome == Outcome::kNamed) attempt = WriteNamed(target, bytes, replaced);
    switch (attempt.outcome) {
        case Outcome::kDone:
            SyncFolder(target);
            return 0;
        case Outcome::kInPlace:
            return WriteInPlace(target, bytes);
        default:
            return attempt.error != 0 ? attempt.error : EIO;
    }
}

}  // namespace quenvar
