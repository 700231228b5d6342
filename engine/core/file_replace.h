// Writing a file's whole content so that a failed or stopped write never loses the old content,
// and the file keeps its place, owner, group and mode.
#pragma once

#include <cstdint>
#include <span>

namespace quenvar {

// Writes `bytes` as the whole new content of the file at `path` (UTF-8):
// - a symbolic link is followed, and the file it names (created when missing) is written;
// - an existing file this user may not write is refused (WriteRefusal);
// - the content goes to a new file in the same folder, unnamed (O_TMPFILE) where the file system
//   allows, else under a short name no longer than the file's own; it is checked, given the old
//   file's owner, group and mode, synced and only then takes the old file's place, and the
//   folder is synced; on any failure the old file stays as it was and no new file is left, also
//   when SIGINT, SIGTERM or SIGHUP stop the process;
// - where the new file cannot take the old one's owner or place (another user's file, a folder
//   that refuses new files), the content is written into the existing file, which keeps its
//   owner and group; so is a target that is no regular file (a device, a pipe).
// 0 when the whole content was written, else the errno of the step that failed.
int ReplaceFileContents(const char* path, std::span<const std::uint8_t> bytes);

// The errno (EACCES, EPERM, EROFS) with which the system refuses this user writing the existing
// file at `path`, as it judges for the effective user (root may write any file); 0 when the
// file is missing or may be written.
int WriteRefusal(const char* path);

}  // namespace quenvar
