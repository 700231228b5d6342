// Which file a write to a name reaches, whether two names reach the same one, and whether it is
// a file at all.
#pragma once

#include <string>

namespace quenvar {

// The path a write to `path` lands on: symbolic links followed to their end, a dangling link to
// the file it names (which the write creates). 0 with `target` set, else the errno (ELOOP).
int ResolveWriteTarget(const std::string& path, std::string& target);

// Whether writing to either name would reach one file: an existing file by its device and
// inode (so hard links, symbolic links and "./q.pvp" count), a file still to be made by the
// same name in the same folder.
bool NamesOneFile(const std::string& a, const std::string& b);

// Whether `path` reaches its file through an open descriptor of a process: a link of the process
// file system on the way ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"). Such a name says
// nothing of the file, which the caller opened (a shell's "> out.swf"), so it is written there.
bool NamesOpenDescriptor(const std::string& path);

// Whether `path` (links followed) names an existing file that is neither a regular file nor a
// folder: a FIFO, a terminal, a device, a socket, "/dev/stdout" on a pipe. Writes go to such a
// file plainly, as a shell's ">" does, and may wait for a reader; the window refuses them.
bool NamesNonRegularFile(const std::string& path);

}  // namespace quenvar
