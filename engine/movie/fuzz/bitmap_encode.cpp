// Bitmaps built from arbitrary bytes (colour-mapped sources with any indexes and palette sizes,
// RGB pixels with alpha) run through every encoder, with arbitrary rectangles.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/movie/bitmap_bin.h"

using namespace quenvar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first eight bytes are settings and the rest is pixel data, so a shorter input has
    // nothing to run.
    if (size < 8) return 0;
    const std::uint32_t width = data[0] % 64 + 1;
    const std::uint32_t height = data[1] % 64 + 1;
    const std::uint8_t mode = data[2];
    // Nine bits give 0 to 511 entries, so the palette can be empty or larger than an 8-bit index
    // can address. The same two bytes also serve as table limit and quality: data[3] = 16 with
    // data[4] = 1 gives a palette of 272, a limit of 16 and a quality of 1.
    const std::uint32_t paletteSize = data[3] | ((data[4] & 1u) << 8);
    const int x = static_cast<std::int8_t>(data[5]);
    const int y = static_cast<std::int8_t>(data[6]);
    const int level = data[7] % 10;
    const std::uint8_t tableLimit = data[3];
    const std::uint8_t quality = data[4];
    data += 8;
    size -= 8;

    BitmapBin bin;
    const std::size_t pixels = std::size_t{width} * height;
    if ((mode & 1) != 0) {
        std::vector<PaletteEntry> palette(paletteSize);
        // The guard tests the last byte of the entry, so a partly supplied entry is not read;
        // entries past the input stay zero.
        for (std::size_t i = 0; i < palette.size() && 4 * i + 3 < size; ++i) {
            palette[i] = {data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]};
        }
        std::vector<std::uint8_t> indexes(pixels);
        // Indexes are taken from the back of the input while the palette is taken from the front,
        // so the two overlap only when the input is short.
        for (std::size_t i = 0; i < pixels && i < size; ++i) indexes[i] = data[size - 1 - i];
        if (!bin.Pixels().SetPalettePixels(width, height, indexes.data(), false, false,
                                           palette.data(), paletteSize, (mode & 2) != 0)) {
            return 0;
        }
    } else {
        std::vector<std::uint8_t> rgb(RgbStride(width) * height);
        std::vector<std::uint8_t> alpha(pixels);
        for (std::size_t i = 0; i < rgb.size() && i < size; ++i) rgb[i] = data[i];
        for (std::size_t i = 0; i < pixels && i < size; ++i) alpha[i] = data[size - 1 - i];
        if (!bin.Pixels().SetPixels(width, height, rgb.data(), nullptr, (mode & 2) != 0,
                                    alpha.data(), nullptr)) {
            return 0;
        }
    }
    if ((mode & 4) != 0) bin.Pixels().SetColorSpace(kColorSpaceYCbCr);

    // The halved offset is taken off the size, so regions can start outside the bitmap or have no
    // area. Width 10 with x = -20 gives w = 20, while width 1 with x = 127 gives w = 1 - 63 = -62.
    const int w = static_cast<int>(width) - x / 2;
    const int h = static_cast<int>(height) - y / 2;
    ByteBuffer out;
    std::uint8_t format = 0;
    std::uint32_t tableSize = 256;
    bin.EncodeLosslessRegion(out, x, y, w, h, level, format, tableSize, true);
    bin.EncodeLosslessAlphaRegion(out, x, y, w, h, level, format, tableSize, true);
    // The encoders above got 256; the colour-mapped one gets a limit from the input, 0 to 255.
    tableSize = tableLimit;
    bin.EncodeColorMappedRegion(out, x, y, w, h, level, 100.0f, tableSize, 300, (mode & 8) != 0);
    bin.EncodeAlphaZlibRegion(out, x, y, w, h, level, false);
    bin.EncodeRgbZlibRegion(out, x, y, w, h, level);
    bin.EncodeJpegRegion(out, x, y, w, h, quality);
    ByteBuffer tables;
    bin.EncodeJpegWithTablesRegion(&tables, &out, x, y, w, h, 50, false);
    return 0;
}
