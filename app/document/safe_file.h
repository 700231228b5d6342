// Replacing a file so that a failure never leaves it half written: the bytes go to a temporary
// file in the same folder, every write is checked and synced, and only then the temporary file
// takes the name of the old one.
#pragma once

#include <string>
#include <string_view>

namespace plotvane {

// true when the whole file was written; otherwise the old file is untouched, no temporary file
// is left and `reason` tells why.
bool ReplaceFileContents(const std::u16string& path, std::string_view bytes,
                         std::u16string& reason);

}  // namespace plotvane
