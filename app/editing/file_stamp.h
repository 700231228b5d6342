// What tells one version of a file from another without reading it: the file it is (device
// and inode), its size, its modification time and its status change time. A save that replaced
// the file, or any other writer, changes it; a writer that put the modification time back still
// changes the status change time, which no program can set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plotvane {

struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t seconds = 0, nanoseconds = 0;
    std::int64_t changeSeconds = 0, changeNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file a path names (links followed), or none when there is no such file.
std::optional<FileStamp> StampOfFile(const std::u16string& path);

}  // namespace plotvane
