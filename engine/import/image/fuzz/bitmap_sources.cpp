// Fuzzes the compressed bitmap sources: JPEG streams adopted and decoded (one stream, or tables
// and image apart), and SWF lossless bodies decoded.
//
// Input: byte 0 picks the path. 0: the rest is one JPEG stream. 1: a 16-bit big-endian length,
// then that many tables bytes, then the image stream. 2 and 3: width, height (one byte each, plus
// one), format, colour-table entries (plus one); the rest is the zlib body, 3 with alpha.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/byte_buffer.h"
#include "engine/import/image/bitmap_pixels.h"
#include "engine/import/image/jpeg_stream.h"

namespace {

// Large frames only cost time: libjpeg fills what the data lacks.
constexpr std::uint64_t kMaxFuzzPixels = 1 << 20;

void Decode(quenvar::BitmapPixels& bitmap) {
    if (std::uint64_t{bitmap.Width()} * bitmap.Height() > kMaxFuzzPixels) return;
    if (bitmap.EnsurePixels() == 1) {
        bitmap.BeginRgb();
        std::uint8_t rgb[3];
        bitmap.AverageRgbBox(rgb);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    quenvar::BitmapPixels bitmap;
    switch (data[0] % 4) {
        case 0: {
            quenvar::JpegHeaderInfo info;
            quenvar::JpegScanHeader(rest, true, true, info);
            quenvar::ByteBuffer tables, image;
            quenvar::SplitJpegTables(rest, &tables, &image);
            if (bitmap.AdoptJpegData(rest, 255, false, rest, {}) == 1) Decode(bitmap);
            break;
        }
        case 1: {
            if (rest.size() < 2) return 0;
            const std::size_t tablesSize =
                std::min<std::size_t>(std::size_t{rest[0]} << 8 | rest[1], rest.size() - 2);
            const auto tables = rest.subspan(2, tablesSize);
            const auto image = rest.subspan(2 + tablesSize);
            if (bitmap.AdoptJpegData(tables, 255, true, image, {}) == 1) Decode(bitmap);
            break;
        }
        default: {
            if (rest.size() < 4) return 0;
            const bool alpha = data[0] % 4 == 3;
            if (bitmap.AdoptZlibData(rest[0] + 1u, rest[1] + 1u, alpha, rest[2], rest[3] + 1u,
                                     rest.subspan(4)) == 1) {
                Decode(bitmap);
            }
            break;
        }
    }
    return 0;
}
