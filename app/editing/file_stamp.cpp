/*
 * Identifies a file's current version from a single stat call, without opening the file.
 */
#include "app/editing/file_stamp.h"

#include <sys/stat.h>

#include <memory>

#include "engine/core/code_pages.h"
#include "engine/core/memory.h"

namespace plotvane {

std::optional<FileStamp> StampOfFile(const std::u16string& path) {
    const std::string narrow = quenvar::PathToBytes(path);
    struct stat status {};
    // Any failure of stat gives no stamp, a folder that may not be searched as much as a missing
    // file.
    if (::stat(narrow.c_str(), &status) != 0) return std::nullopt;
    // The values fill FileStamp by position, so their order must match its members.
    return FileStamp{status.st_dev,         status.st_ino,          status.st_size,
                     status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_ctim.tv_sec,
                     status.st_ctim.tv_nsec};
}

}  // namespace plotvane
