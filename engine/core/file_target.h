// Which file a write to a name reaches, and whether two names reach the same one.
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

}  // namespace quenvar
