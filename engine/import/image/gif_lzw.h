// GIF's variable-length LZW decoding into colour-index rows, and the row order of interlaced
// images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quenvar {

// Codes never grow past 12 bits, so the string table holds at most this many entries.
inline constexpr unsigned kGifLzwMaxCodes = 4096;

// Decodes the concatenated data sub-blocks of one image into `rows` (one index byte a pixel,
// `stride` bytes a row, rows in file order as `NextInterlacedRow` gives them). Decoding stops
// at the end code, when the bits run out, after width * height pixels, or at a code the table
// cannot yet hold (damaged data). Pixels never reach beyond the rows' span; pixels the data does
// not reach are left as they were. Returns the number of bits consumed.
std::size_t DecodeLzw(std::span<const std::uint8_t> data, std::span<std::uint8_t> rows,
                      unsigned minimumCodeSize, std::size_t stride, unsigned width, unsigned height,
                      bool interlaced);

// The row written after `row`: the next row, or for interlaced images the next row of the four
// passes (every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1); 0 after the
// last row.
unsigned NextInterlacedRow(unsigned row, unsigned height, bool interlaced);

}  // namespace quenvar
