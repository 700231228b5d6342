// Reads the glyph pairs of a TrueType 'kern' table (the Windows layout, version 0), so that the
// kerning pairs of a font can be listed: FreeType answers a pair's amount but cannot list them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quenvar {

struct KernGlyphPair {
    std::uint16_t left = 0;
    std::uint16_t right = 0;
};

// Appends the pairs of every horizontal format-0 subtable that holds kerning amounts (not
// minimum values, not cross-stream). 1 when the table was read (a table of another version
// gives no pairs), 0 when it is cut short; the pairs read before the damage are kept.
int ReadKernGlyphPairs(std::span<const std::uint8_t> table, std::vector<KernGlyphPair>& pairs);

}  // namespace quenvar
