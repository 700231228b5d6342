#include "engine/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/code_pages.h"
#include "engine/core/file_replace.h"
#include "engine/core/memory.h"

namespace quenvar {
namespace {

static_assert(sizeof(off_t) == 8, "files beyond 2 GiB need a 64-bit off_t");

// The system's bytes of a name; nothing (errno ENOMEM) when there is no room for them.
std::optional<std::string> SystemName(const char16_t* path) {
    try {
        return PathToBytes(path);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return std::nullopt;
    }
}

// The open() flags and the fdopen() mode of a C mode string, or false when it is not one.
bool ParseMode(std::string_view mode, int* flags, std::string* streamMode) {
    if (mode.empty()) return false;
    int access = O_WRONLY;
    int extra = 0;
    switch (mode[0]) {
        case 'r':
            access = O_RDONLY;
            break;
        case 'w':
            extra = O_CREAT | O_TRUNC;
            break;
        case 'a':
            extra = O_CREAT | O_APPEND;
            break;
        default:
            return false;
    }
    bool update = false;
    for (const char c : mode.substr(1)) {
        if (c == ',') break;  // an encoding suffix ("ccs=...") has no meaning here
        if (c == '+') update = true;
        if (c == 'x' && mode[0] == 'w') extra |= O_EXCL;
    }
    *flags = (update ? O_RDWR : access) | extra;
    *streamMode = std::string(1, mode[0]) + (update ? "+" : "");
    return true;
}

// Opening without blocking lets a FIFO be recognised and refused instead of waiting for a
// writer forever; folders and sockets can never be read as files either.
std::FILE* OpenStream(const char* path, std::string_view mode) {
    int flags = 0;
    std::string streamMode;
    if (path == nullptr || !ParseMode(mode, &flags, &streamMode)) return nullptr;
    const int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
    struct stat info {};
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode) ||
        S_ISSOCK(info.st_mode) || statusFlags < 0 ||
        ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
        const int error = S_ISDIR(info.st_mode)                              ? EISDIR
                          : S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) ? ESPIPE
                                                                             : errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, streamMode.c_str());
    if (file == nullptr) ::close(fd);
    return file;
}

// A mode string is plain ASCII; anything else is no mode.
bool NarrowMode(const char16_t* mode, std::string* out) {
    if (mode == nullptr) return false;
    for (; *mode != 0; ++mode) {
        if (*mode >= 0x80) return false;
        out->push_back(static_cast<char>(*mode));
    }
    return true;
}

// A folder only we can write to: a real folder (not a symlink) owned by this user.
bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string TrimTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The user's runtime folder when it is private, else "<TMPDIR or /tmp>/quenvar-<uid>" created
// on demand; empty when no private folder can be had.
std::string PrivateTempFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        std::string folder = TrimTrailingSlashes(runtime);
        if (IsPrivateFolder(folder)) return folder;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp != nullptr && tmp[0] == '/') ? TrimTrailingSlashes(tmp) : "/tmp";
    if (base == "/") base.clear();
    std::string folder = base + "/quenvar-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return IsPrivateFolder(folder) ? folder : std::string();
}

}  // namespace

std::FILE* FileOpenA(const char* path, const char* mode) {
    if (mode == nullptr) return nullptr;
    return OpenStream(path, mode);
}

std::FILE* FileOpenW(const char16_t* path, const char16_t* mode) {
    std::string narrowMode;
    if (path == nullptr || !NarrowMode(mode, &narrowMode)) return nullptr;
    const std::optional<std::string> name = SystemName(path);
    return name ? OpenStream(name->c_str(), narrowMode) : nullptr;
}

void FileClose(std::FILE* file) {
    if (file != nullptr) std::fclose(file);
}

std::ptrdiff_t FileWrite(std::FILE* file, const void* bytes, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = size;
    while (left > 0) {
        const std::size_t written = std::fwrite(at, 1, left, file);
        if (written == 0) return -1;
        at += written;
        left -= written;
    }
    return static_cast<std::ptrdiff_t>(size);
}

std::ptrdiff_t FileRead(std::FILE* file, void* buffer, std::size_t size) {
    auto* at = static_cast<std::uint8_t*>(buffer);
    std::size_t total = 0;
    while (total < size) {
        const std::size_t got = std::fread(at + total, 1, size - total, file);
        if (got == 0) break;
        total += got;
    }
    if (total == 0 && size > 0 && std::ferror(file) != 0) return -1;
    return static_cast<std::ptrdiff_t>(total);
}

int FileReadByte(std::FILE* file, std::uint8_t* byte) {
    return static_cast<int>(FileRead(file, byte, 1));
}

int FileHasError(std::FILE* file) {
    return std::ferror(file) != 0 ? 1 : 0;
}

int FileAtEnd(std::FILE* file) {
    return std::feof(file) != 0 ? 1 : 0;
}

int FileSeek(std::FILE* file, std::int64_t offset, int origin) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return ::fseeko(file, static_cast<off_t>(offset), kWhence[origin]) == 0 ? 1 : 0;
}

std::int64_t FileTell(std::FILE* file) {
    return ::ftello(file);
}

int FileFlush(std::FILE* file) {
    return std::fflush(file) == 0 ? 1 : 0;
}

std::uint8_t* FileReadAll(std::FILE* file, std::size_t* outSize) {
    // Every failure leaves its reason in errno, for the messages that name the file.
    const auto fail = [](int error) -> std::uint8_t* {
        errno = error;
        return nullptr;
    };
    errno = 0;
    if (FileSeek(file, 0, 2) != 1) return fail(errno != 0 ? errno : ESPIPE);  // pipes too
    const std::int64_t end = FileTell(file);
    if (end < 0) return fail(errno != 0 ? errno : EIO);
    if (static_cast<std::uint64_t>(end) > kMaxWholeFileSize) return fail(EFBIG);
    const auto size = static_cast<std::size_t>(end);
    if (FileSeek(file, 0, 0) != 1) return fail(errno != 0 ? errno : EIO);
    std::unique_ptr<std::uint8_t, MemDeleter> block(static_cast<std::uint8_t*>(MemAlloc(size)));
    if (!block) return fail(ENOMEM);
    if (FileRead(file, block.get(), size) != static_cast<std::ptrdiff_t>(size))
        return fail(std::ferror(file) && errno != 0 ? errno : EIO);
    *outSize = size;
    return block.release();
}

std::uint8_t* ReadWholeFileW(const char16_t* path, std::size_t* outSize) {
    std::FILE* file = FileOpenW(path, u"rb");
    if (file == nullptr) return nullptr;
    std::uint8_t* bytes = FileReadAll(file, outSize);
    FileClose(file);
    return bytes;
}

int WriteWholeFileW(const char16_t* path, const void* bytes, std::size_t size) {
    const std::optional<std::string> name = SystemName(path);
    if (!name) return 0;
    const int error = ReplaceFileContents(
        name->c_str(), {static_cast<const std::uint8_t*>(bytes), bytes != nullptr ? size : 0});
    return error == 0 && size > 0 ? 1 : 0;
}

const char* SystemErrorText(int error) {
    return error == ENOMEM ? "out of memory" : std::strerror(error);
}

int FileExistsW(const char16_t* path) {
    std::FILE* file = FileOpenW(path, u"rb");
    if (file == nullptr) return 0;
    FileClose(file);
    return 1;
}

// unlink, not remove(): a path naming a folder is no file to delete.
int RemoveFileA(const char* path) {
    return (path != nullptr && ::unlink(path) == 0) ? 1 : 0;
}

int RemoveFileW(const char16_t* path) {
    if (path == nullptr) return 0;
    const std::optional<std::string> name = SystemName(path);
    return name ? RemoveFileA(name->c_str()) : 0;
}

// A name handed out for later creation could be taken over by another user in between, so the
// file is created here, exclusively, in a folder nobody else can write to.
namespace {

constexpr std::string_view kTempPrefix = "____tmp";

}  // namespace

// Temporary files carry their process's id, so that those left by a process that was killed
// before it could delete them are found and removed by the next process.
void RemoveStaleTempFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kTempPrefix)) continue;
        const std::string_view rest = name.substr(kTempPrefix.size());
        const std::size_t mark = rest.find('_');
        if (mark == 0 || mark == std::string_view::npos) continue;
        long pid = 0;
        bool digits = true;
        for (const char c : rest.substr(0, mark)) {
            if (c < '0' || c > '9' || pid > 99999999) {
                digits = false;
                break;
            }
            pid = pid * 10 + (c - '0');
        }
        if (!digits || pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

char* TempFileNameA() {
    const std::string folder = PrivateTempFolder();
    if (folder.empty()) return nullptr;
    static std::once_flag cleaned;
    std::call_once(cleaned, [&] { RemoveStaleTempFiles(folder); });
    std::string pattern =
        folder + "/" + std::string(kTempPrefix) + std::to_string(::getpid()) + "_XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return nullptr;
    ::close(fd);
    auto* name = static_cast<char*>(MemDuplicate(pattern.c_str(), pattern.size() + 1));
    if (name == nullptr) ::unlink(pattern.c_str());
    return name;
}

DirListing::~DirListing() {
    DirListClose(this);
}

int DirListFirst(DirListing* listing, const char16_t* folder) {
    DirListClose(listing);
    if (folder == nullptr) return 0;
    const std::optional<std::string> name = SystemName(folder);
    if (!name) return 0;
    listing->dir_ = ::opendir(name->c_str());
    if (listing->dir_ == nullptr) return 0;
    listing->pending_ = ::readdir(listing->dir_);
    if (listing->pending_ == nullptr) {
        DirListClose(listing);
        return 0;
    }
    return 1;
}

int DirListNext(DirListing* listing, char16_t* name, int* outIsFolder) {
    if (listing->dir_ == nullptr) return 0;
    dirent* entry = listing->pending_ != nullptr ? listing->pending_ : ::readdir(listing->dir_);
    listing->pending_ = nullptr;
    if (entry == nullptr) return 0;
    // Names are cut to the buffer, but never inside a surrogate pair.
    std::u16string wide;
    try {
        wide = PathFromBytes(entry->d_name);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::size_t units = std::min(wide.size(), kDirNameUnits - 1);
    if (units < wide.size() && units > 0 && wide[units - 1] >= 0xD800 && wide[units - 1] <= 0xDBFF)
        --units;
    std::copy_n(wide.data(), units, name);
    name[units] = 0;
    if (outIsFolder != nullptr) {
        bool isFolder = entry->d_type == DT_DIR;
        // Links count by what they point to, and some file systems leave the type unknown.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::fstatat(::dirfd(listing->dir_), entry->d_name, &info, 0) == 0 &&
                       S_ISDIR(info.st_mode);
        }
        *outIsFolder = isFolder ? 1 : 0;
    }
    return 1;
}

void DirListClose(DirListing* listing) {
    if (listing->dir_ != nullptr) ::closedir(listing->dir_);
    listing->dir_ = nullptr;
    listing->pending_ = nullptr;
}

int DirExistsW(const char16_t* folder) {
    DirListing listing;
    return DirListFirst(&listing, folder);
}

std::string UserBaseFolder(const char* xdgVariable, const char* underHome) {
    if (const char* xdg = std::getenv(xdgVariable); xdg != nullptr && xdg[0] == '/')
        return TrimTrailingSlashes(xdg);
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return TrimTrailingSlashes(home) + "/" + underHome;
    return {};
}

bool MakePrivateFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace quenvar
