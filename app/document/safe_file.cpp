/*
 * Turns UTF-16 paths into the system's bytes and asks the file system about them, or hands them to
 * the engine to write. Nothing is held open between calls, so each answer describes only the
 * moment it was given. Saving asks no questions beforehand; it looks at the target after a
 * failure, to word the reason. A path that converts to no bytes makes a save fail, while the
 * queries report nothing special about it.
 */
#include "app/document/safe_file.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/core/code_pages.h"
#include "engine/core/file_replace.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"

namespace plotvane {

std::u16string SystemReason(std::u16string_view what, int error) {
    std::u16string reason(what);
    reason += u": ";
    const std::unique_ptr<char16_t, quenvar::MemDeleter> text(
        quenvar::UTF8ToWideDup(quenvar::SystemErrorText(error)));
    // Without a converted text the reason ends after the colon.
    if (text) reason += text.get();
    return reason;
}

namespace {

std::string NarrowPath(const std::u16string& path) {
    return quenvar::PathToBytes(path);
}

}  // namespace

bool IsReadOnlyFile(const std::u16string& path) {
    const std::string narrow = NarrowPath(path);
    return !narrow.empty() && quenvar::WriteRefusal(narrow.c_str()) != 0;
}

std::string_view NonRegularKind(const std::u16string& path) {
    const std::string narrow = NarrowPath(path);
    struct stat info {};
    // A failing stat, as for a missing file, gives the same empty answer as a regular file.
    if (narrow.empty() || ::stat(narrow.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
    if (S_ISFIFO(info.st_mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    return S_ISDIR(info.st_mode) ? "a folder" : "a special file";
}

std::optional<std::size_t> NameOverLimit(const std::u16string& path) {
    const std::string narrow = NarrowPath(path);
    const std::size_t slash = narrow.rfind('/');
    // The slash stays with the folder, so "/x" is looked up in "/" and not in an empty name. For
    // "a/bc.pvp" the folder is "a/" and the name has 8 - 2 = 6 bytes.
    const std::string folder = slash == std::string::npos ? "." : narrow.substr(0, slash + 1);
    const std::size_t name = narrow.size() - (slash == std::string::npos ? 0 : slash + 1);
    const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 both on failure and where there is no fixed limit; either way NAME_MAX
    // applies.
    const std::size_t limit = most > 0 ? static_cast<std::size_t>(most) : std::size_t{NAME_MAX};
    if (name <= limit) return std::nullopt;
    return limit;
}

bool SaveFileContents(const std::u16string& path, std::string_view bytes, std::u16string& reason) {
    const std::string target = NarrowPath(path);
    if (target.empty()) {
        reason = u"the file name cannot be used";
        return false;
    }
    const int error = quenvar::ReplaceFileContents(
        target.c_str(), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (error == 0) {
        reason.clear();
        return true;
    }
    struct stat info {};
    // `error` was taken from the write itself, so these later calls cannot change the reported
    // cause. A permission error on a missing target points to its folder.
    if (quenvar::WriteRefusal(target.c_str()) != 0) {
        reason = SystemReason(u"the file is read-only", error);
    } else if (::stat(target.c_str(), &info) != 0 && (error == EACCES || error == EPERM)) {
        reason = SystemReason(u"cannot create a file in the folder", error);
    } else {
        reason = SystemReason(u"cannot write the file", error);
    }
    return false;
}

}  // namespace plotvane
