// What the chart builder says about writing a file: the system's reasons in the user's words.
// The writing itself is the engine's ReplaceFileContents.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plotvane {

// "what: " and the system's text for the errno value `error`.
std::u16string SystemReason(std::u16string_view what, int error);

// Whether the file exists and this user may not write to it (its mode, or a read-only file
// system, as the system judges for the user's effective rights).
bool IsReadOnlyFile(const std::u16string& path);

// What the existing file at `path` is when it is not a regular file, links followed: "a named
// pipe (FIFO)", "a device", "a socket", "a folder" or "a special file"; empty for a regular
// file or none. Such a target is never replaced, and a pipe without a reader would hold a write
// for good.
std::string_view NonRegularKind(const std::u16string& path);

// The most bytes a file name may have in the folder of `path` (NAME_MAX as its file system
// says; 255 where the folder is missing) when the last part of `path` is longer; else nothing.
std::optional<std::size_t> NameOverLimit(const std::u16string& path);

// Writes `bytes` as the whole file at `path` with quenvar::ReplaceFileContents: true when
// written; otherwise the old file is untouched and `reason` tells why, a file that this user
// may not write being called read-only.
bool SaveFileContents(const std::u16string& path, std::string_view bytes, std::u16string& reason);

}  // namespace plotvane
