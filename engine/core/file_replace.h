// Writing a file's whole content so that a failed or stopped write never loses the old content,
// and the file keeps its place, names, owner, group, mode and extended attributes.
#pragma once

#include <cstdint>
#include <span>

namespace quenvar {

// Writes `bytes` as the whole new content of the file at `path` (UTF-8):
// - a name that is no regular file or folder (a FIFO, a terminal, a device, "/dev/stdout" on a
//   pipe) is written plainly, as a shell's ">" does: opened by that name, no new file, and the
//   stop signals free to end a wait for a reader;
// - a symbolic link is followed, and the file it names (created when missing) is written;
// - an existing file this user may not write is refused (WriteRefusal);
// - the content goes to a new file in the same folder, unnamed (O_TMPFILE) where the file system
//   allows, else under a short name no longer than the file's own; it is checked, given the old
//   file's owner, group, extended attributes (its access control list among them) and mode,
//   synced and only then takes the old file's place, and the folder is synced; on any failure
//   the old file stays as it was and no new file is left, also when SIGINT, SIGTERM or SIGHUP
//   stop the process;
// - the content is written into the existing file, which keeps all it has, where the new file
//   could not take its place whole: another user's file, a folder that refuses new files, an
//   attribute that cannot be read or given, a file with more than one name (each name then sees
//   the new content), a name that reaches its file only through an open descriptor.
// 0 when the whole content was written, else the errno of the step that failed.
int ReplaceFileContents(const char* path, std::span<const std::uint8_t> bytes);

// The errno (EACCES, EPERM, EROFS) with which the system refuses this user writing the existing
// file at `path`, as it judges for the effective user (root may write any file); 0 when the
// file is missing or may be written.
int WriteRefusal(const char* path);

}  // namespace quenvar
