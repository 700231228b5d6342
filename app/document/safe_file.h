// Replacing a file so that a failure never leaves it half written: the bytes go to a temporary
// file in the same folder, every write is checked and synced, and only then the temporary file
// takes the name of the old one.
#pragma once

#include <string>
#include <string_view>

namespace plotvane {

// true when the whole file was written; otherwise the old file is untouched, no temporary file
// is left and `reason` tells why. A file that this user may not write (IsReadOnlyFile) is never
// replaced, although its folder would let a new file take its name.
bool ReplaceFileContents(const std::u16string& path, std::string_view bytes,
                         std::u16string& reason);

// "what: " and the system's text for the errno value `error`.
std::u16string SystemReason(std::u16string_view what, int error);

// Whether the file exists and this user may not write to it (its mode, or a read-only file
// system, as the system judges for the user's effective rights).
bool IsReadOnlyFile(const std::u16string& path);

}  // namespace plotvane
