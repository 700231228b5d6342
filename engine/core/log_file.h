// The engine log file: appended safely by several processes, kept to a bounded size, and kept
// where it may be written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenvar {

// Past this size the log is moved to "<name>.1" (replacing an older one) and begun again.
inline constexpr std::uint64_t kMaxLogFileBytes = 4u << 20;

// Appends `bytes` to the log file at `path` (UTF-8) as one entry: the file is opened without
// following a symbolic link and only when it is a regular file, and the entry is written under
// an exclusive lock, whole, so that entries of several processes never mix. An entry larger than
// the cap is written as pieces that each fit, cut after line ends. 1, or 0 when not all of it
// was written.
int AppendLogEntry(const std::string& path, std::string_view bytes);

// The folder for the log (with '/' at its end): `baseDirectory` when it may be written, else
// "$XDG_STATE_HOME/quenvar/" (by default "~/.local/state/quenvar/"), created private to the
// user; empty when there is none.
std::u16string LogFolderFor(const std::u16string& baseDirectory);

}  // namespace quenvar
