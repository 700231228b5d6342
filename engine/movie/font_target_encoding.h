// The text encoding a movie's fonts and texts are written in, chosen by the SWF writer for the
// movie version and kept by each FontBin for its code table.
#pragma once

#include <cstdint>

namespace quenvar {

enum class FontTargetEncoding : std::uint32_t {
    kUnicode = 0,      // codes unchanged (version 6 and later)
    kWindows1252 = 1,  // single bytes
    kShiftJis = 2,     // Shift-JIS codes
};

}  // namespace quenvar
