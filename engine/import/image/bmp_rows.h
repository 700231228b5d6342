// Pixel rows of BMP files, read from the current file position into a bitmap's index rows (up to
// 8 bits a pixel, IndexStride bytes a row) or RGB rows (RgbStride bytes a row). Rows come from
// the bottom up unless `bottomUp` is false. Each returns 1, or 0 on a short read.
#pragma once

#include <cstdint>
#include <cstdio>

namespace quenvar {

int ReadBmpRows32(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                  bool bottomUp);
int ReadBmpRows24(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                  bool bottomUp);
// 5-5-5 pixels whatever masks the file gives.
int ReadBmpRows16(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                  bool bottomUp);
// `rle`: run-length coded (RLE8 / RLE4). Pixels the runs skip keep index 0.
int ReadBmpRows8(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                 bool bottomUp, bool rle);
int ReadBmpRows4(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                 bool bottomUp, bool rle);
int ReadBmpRows1(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                 bool bottomUp);

}  // namespace quenvar
