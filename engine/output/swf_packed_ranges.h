// Where an SWF body holds compressed data already: the zlib data of its lossless bitmaps and
// the entropy-coded data of its JPEG pictures (with any zlib alpha plane after it). The final
// compression of a movie stores them as they are.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/zlib_helpers.h"

namespace quenvar {

// The compressed data of the top-level bitmap tags of an SWF file body (what follows the 8-byte
// file header: frame rectangle, rate, count, then the tags), in file order. A JPEG whose markers
// cannot be walked gives none. Reading stops at the end tag or at a tag that runs past the end.
std::vector<PackedRange> PackedBitmapRanges(std::span<const std::uint8_t> body);

}  // namespace quenvar
