#include "app/document/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/core/code_pages.h"
#include "engine/core/memory.h"

namespace plotvane {

std::u16string SystemReason(std::u16string_view what, int error) {
    std::u16string reason(what);
    reason += u": ";
    const std::unique_ptr<char16_t, quenvar::MemDeleter> text(
        quenvar::UTF8ToWideDup(std::strerror(error)));
    if (text) reason += text.get();
    return reason;
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The mode the new file gets: the old file's, or what a new file would get.
mode_t TargetMode(const std::string& path) {
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) return old.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string NarrowPath(const std::u16string& path) {
    const std::unique_ptr<char, quenvar::MemDeleter> narrow(quenvar::WideToUTF8Dup(path.c_str()));
    return narrow && !path.empty() ? std::string(narrow.get()) : std::string();
}

// Refused writing: errno of the refusal, 0 when the file is missing or may be written.
int WriteRefusal(const std::string& path) {
    if (::faccessat(AT_FDCWD, path.c_str(), F_OK, AT_EACCESS) != 0) return 0;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return 0;
    return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
}

}  // namespace

bool IsReadOnlyFile(const std::u16string& path) {
    const std::string narrow = NarrowPath(path);
    return !narrow.empty() && WriteRefusal(narrow) != 0;
}

bool ReplaceFileContents(const std::u16string& path, std::string_view bytes,
                         std::u16string& reason) {
    const std::string target = NarrowPath(path);
    if (target.empty()) {
        reason = u"the file name cannot be used";
        return false;
    }
    if (const int refusal = WriteRefusal(target); refusal != 0) {
        reason = SystemReason(u"the file is read-only", refusal);
        return false;
    }
    // The temporary name is short, so that a name that just fits the folder can be written.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : target.substr(0, slash + 1);
    std::string temporary = folder + ".save-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        reason = SystemReason(u"cannot create a file in the folder", errno);
        return false;
    }
    const auto fail = [&](const char16_t* what, int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        reason = SystemReason(what, error);
        return false;
    };
    if (!WriteAll(fd, bytes)) return fail(u"cannot write the file", errno);
    if (::fchmod(fd, TargetMode(target)) != 0) return fail(u"cannot set the file's mode", errno);
    if (::fsync(fd) != 0) return fail(u"cannot write the file to disk", errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        reason = SystemReason(u"cannot write the file", error);
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        reason = SystemReason(u"cannot replace the file", error);
        return false;
    }
    // The new name reaches the disk with the folder.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    reason.clear();
    return true;
}

}  // namespace plotvane
