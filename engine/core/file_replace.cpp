#include "engine/core/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>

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

int WriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// A temporary name beside `path` that no other writer picks.
std::string TemporaryNameFor(const std::string& path) {
    static std::mt19937_64 random{std::random_device{}()};
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000007);
}

int WriteAndRename(const std::string& path, std::span<const std::uint8_t> bytes,
                   const struct stat* old) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = TemporaryNameFor(path);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    int error = WriteAll(fd, bytes);
    // The replaced file keeps its permissions.
    if (error == 0 && old != nullptr && ::fchmod(fd, old->st_mode & 07777) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

}  // namespace

int ReplaceFileContents(const char* path, std::span<const std::uint8_t> bytes) {
    if (path == nullptr || *path == '\0') return ENOENT;
    std::string target = path;
    struct stat info {};
    if (::lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
        // Replace what the link points at, not the link.
        char resolved[PATH_MAX];
        if (::realpath(path, resolved) == nullptr) {
            if (errno != ENOENT) return errno;
            // A dangling link: the file it names is created.
            const ssize_t length = ::readlink(path, resolved, sizeof resolved - 1);
            if (length < 0) return errno;
            resolved[length] = '\0';
            target = resolved[0] == '/'
                         ? std::string(resolved)
                         : std::string(path).substr(0, std::string(path).rfind('/') + 1) + resolved;
        } else {
            target = resolved;
        }
    }
    if (::stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) return errno;
        return WriteAndRename(target, bytes, nullptr);
    }
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return WriteInPlace(target, bytes);
    return WriteAndRename(target, bytes, &info);
}

}  // namespace quenvar
