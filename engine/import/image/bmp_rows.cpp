/*
 * Turns BMP pixel data into bitmap rows. Uncompressed depths share one loop that reads a padded
 * file row, works out its target row and calls a small converter for that depth. Run-length data
 * has no fixed row size, so it goes through a separate decoder that tracks a position and writes
 * one index at a time. Both flip the row order at the moment of writing, so the file is read
 * strictly forwards. The caller must have positioned the file and allocated the rows.
 */
#include "engine/import/image/bmp_rows.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/import/image/bitmap_pixels.h"
#include "engine/import/image/image_file.h"
#include "engine/import/image/pixel_convert.h"

namespace quenvar {
namespace {

// Rounds a row up to whole 32-bit words: 5 pixels of 4 bits are 20 bits, (20 + 31) / 32 is 1, so 4
// bytes.
std::size_t FileRowBytes(std::uint64_t bitsPerRow) {
    return static_cast<std::size_t>(((bitsPerRow + 31) / 32) * 4);
}

// Reads each file row into `line` and hands it to `convert` with the target row.
template <typename Convert>
int ReadPlainRows(std::FILE* file, std::uint8_t* rows, std::size_t rowStride, std::uint32_t height,
                  bool bottomUp, std::size_t fileRowBytes, Convert convert) {
    std::vector<std::uint8_t> line(fileRowBytes);
    for (std::uint32_t i = 0; i < height; ++i) {
        if (!ReadExact(file, line.data(), line.size())) return 0;
        // With height 3 and bottom-up order, file rows 0, 1, 2 land in rows 2, 1, 0.
        const std::uint32_t row = bottomUp ? height - 1 - i : i;
        convert(line.data(), rows + static_cast<std::size_t>(row) * rowStride);
    }
    return 1;
}

// Standard BMP run-length coding; `nibbles` chooses RLE4 over RLE8.
int ReadRleRows(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                bool bottomUp, bool nibbles) {
    const std::size_t stride = IndexStride(width);
    std::uint32_t x = 0;
    std::uint32_t line = 0;  // in file order
    // Pixels beyond the right edge are dropped while x still advances. The line is not checked
    // here, so it must be below height, which the loop condition and the delta clamp ensure.
    auto put = [&](std::uint8_t index) {
        if (x < width) {
            const std::uint32_t row = bottomUp ? height - 1 - line : line;
            rows[static_cast<std::size_t>(row) * stride + x] = index;
        }
        ++x;
    };
    // Filling the last line ends the decoding even if no end-of-bitmap code follows.
    while (line < height) {
        std::uint8_t pair[2];
        if (!ReadExact(file, pair, 2)) return 0;
        const std::uint8_t count = pair[0];
        const std::uint8_t value = pair[1];
        if (count > 0) {
            // An RLE4 run alternates the two halves of its byte, high half first: count 5 with
            // value 0x12 gives 1, 2, 1, 2, 1.
            for (std::uint32_t i = 0; i < count && x < width; ++i)
                put(nibbles ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 15)
                            : value);
            x = std::min(x, width);
        } else if (value == 0) {
            x = 0;
            ++line;
        } else if (value == 1) {
            // End of bitmap is a success at any point; rows not reached are left as they were.
            return 1;
        } else if (value == 2) {
            std::uint8_t delta[2];
            if (!ReadExact(file, delta, 2)) return 0;
            // A delta moves right and down in file order, held inside the picture: at x 8 in a
            // width of 10, a step of 5 stops at 9. The subtraction needs a width above 0.
            x = std::min(x + delta[0], width - 1);
            line = std::min(line + delta[1], height - 1);
        } else {
            // An absolute run of `value` pixels, its bytes padded to a 16-bit boundary.
            const std::size_t bytes = nibbles ? (value + 1u) / 2 : value;
            // The longest run, 255 bytes plus one of padding, fits exactly.
            std::uint8_t run[256];
            // Five RLE4 pixels take 3 bytes, so 4 are read. Skipping the padding would misalign
            // every later code.
            if (!ReadExact(file, run, bytes + (bytes & 1))) return 0;
            for (std::uint32_t i = 0; i < value; ++i)
                put(nibbles
                        ? static_cast<std::uint8_t>(i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 15)
                        : run[i]);
            // The run may have pushed x past the edge; this brings it back to width before the
            // next code.
            x = std::min(x, width);
        }
    }
    return 1;
}

}  // namespace

int ReadBmpRows32(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                  bool bottomUp) {
    // Four bytes a pixel already end on a 32-bit boundary, so no padding is added.
    return ReadPlainRows(
        file, rows, RgbStride(width), height, bottomUp, std::size_t{width} * 4,
        [width](const std::uint8_t* in, std::uint8_t* out) { BgrxToRgb(in, out, width); });
}

int ReadBmpRows24(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                  bool bottomUp) {
    // The bitmap's stride doubles as the file's row length, so RgbStride must equal the padded BMP
    // row.
    const std::size_t stride = RgbStride(width);
    return ReadPlainRows(file, rows, stride, height, bottomUp, stride,
                         [width, stride](const std::uint8_t* in, std::uint8_t* out) {
                             std::copy_n(in, stride, out);
                             SwapRedBlue(out, width);
                         });
}

int ReadBmpRows16(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                  bool bottomUp) {
    return ReadPlainRows(file, rows, RgbStride(width), height, bottomUp,
                         FileRowBytes(std::uint64_t{width} * 16),
                         [width](const std::uint8_t* in, std::uint8_t* out) {
                             Pix15LittleEndianToRgb(in, out, width);
                         });
}

int ReadBmpRows8(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                 bool bottomUp, bool rle) {
    if (rle) return ReadRleRows(file, rows, width, height, bottomUp, false);
    // One byte an index in both places, so rows are copied whole; IndexStride must match the
    // file's padding.
    const std::size_t stride = IndexStride(width);
    return ReadPlainRows(
        file, rows, stride, height, bottomUp, stride,
        [stride](const std::uint8_t* in, std::uint8_t* out) { std::copy_n(in, stride, out); });
}

int ReadBmpRows4(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                 bool bottomUp, bool rle) {
    if (rle) return ReadRleRows(file, rows, width, height, bottomUp, true);
    return ReadPlainRows(file, rows, IndexStride(width), height, bottomUp,
                         FileRowBytes(std::uint64_t{width} * 4),
                         [width](const std::uint8_t* in, std::uint8_t* out) {
                             // The high half of each byte is the left pixel.
                             for (std::uint32_t x = 0; x < width; ++x)
                                 out[x] = x % 2 == 0 ? in[x / 2] >> 4 : in[x / 2] & 15;
                         });
}

int ReadBmpRows1(std::FILE* file, std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                 bool bottomUp) {
    return ReadPlainRows(file, rows, IndexStride(width), height, bottomUp, FileRowBytes(width),
                         [width](const std::uint8_t* in, std::uint8_t* out) {
                             // The top bit is the leftmost pixel: x 10 reads byte 1 shifted right
                             // by 5.
                             for (std::uint32_t x = 0; x < width; ++x)
                                 out[x] = (in[x / 8] >> (7 - x % 8)) & 1;
                         });
}

}  // namespace quenvar
