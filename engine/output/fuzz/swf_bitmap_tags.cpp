// Bitmaps made from arbitrary bytes (pixels with or without alpha, colour-mapped sources, adopted
// lossless and JPEG data that may be damaged) written as every SWF bitmap tag variant into one
// stream, with the shared-tables state carried across them.
#include "engine/output/swf_bitmap_tags.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/movie/bitmap_bin.h"

using namespace quenvar;

namespace {

// Fills the bitmap from the mode's kind of source; false when the bytes make no bitmap.
bool MakeBitmap(BitmapBin& bin, std::uint32_t width, std::uint32_t height, std::uint8_t mode,
                std::span<const std::uint8_t> bytes) {
    // The mode byte carries independent choices: bits 0 and 1 pick the kind of source, bit 2 asks
    // for alpha, and bit 3 is read only by the caller. A mode of 13 (8 + 4 + 1) gives a
    // colour-mapped bitmap with alpha and sets the tables quality.
    const bool alpha = (mode & 4) != 0;
    switch (mode & 3) {
        case 0: {
            std::vector<std::uint8_t> rgb(RgbStride(width) * height);
            // The input repeats until the pixels are full. The emptiness test also guards the
            // modulo against a zero divisor; without input the pixels stay 0.
            for (std::size_t i = 0; i < rgb.size() && !bytes.empty(); ++i) {
                rgb[i] = bytes[i % bytes.size()];
            }
            if (!bin.Pixels().SetPixels(width, height, rgb.data(), nullptr, alpha, nullptr,
                                        nullptr)) {
                return false;
            }
            return !alpha || bin.Pixels().SetAlphaPlane(bytes.empty() ? 0 : bytes[0], nullptr);
        }
        case 1: {
            // The first byte, 0 to 255, gives 1 to 256 entries, hence the added one. Empty input
            // gives no entries at all.
            const std::uint32_t entries = bytes.empty() ? 0 : bytes[0] + 1u;
            std::vector<PaletteEntry> palette(entries);
            // An entry is filled only when all four of its bytes exist: 10 bytes fill entries 0
            // and 1, and later ones keep their initial value. Byte 0 serves both as the count and
            // as part of entry 0.
            for (std::size_t i = 0; i < entries && 4 * i + 3 < bytes.size(); ++i) {
                palette[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
            }
            std::vector<std::uint8_t> indexes(std::size_t{width} * height);
            for (std::size_t i = 0; i < indexes.size() && !bytes.empty(); ++i) {
                // Indexes are taken from the end of the input backwards and are not reduced to the
                // palette's size, so some may lie past its last entry.
                indexes[i] = bytes[bytes.size() - 1 - i % bytes.size()];
            }
            return bin.Pixels().SetPalettePixels(width, height, indexes.data(), false, false,
                                                 palette.data(), entries, alpha) != 0;
        }
        case 2: {
            if (bytes.size() < 2) return false;
            // The format comes out as 3, 4 or 5, and the argument made from the second byte as 1
            // to 256. With exactly two bytes the adopted data is empty.
            const std::uint8_t format = static_cast<std::uint8_t>(3 + bytes[0] % 3);
            return bin.Pixels().AdoptZlibData(width, height, alpha, format, bytes[1] + 1u,
                                              bytes.subspan(2)) == kImageOk;
        }
        default: {
            if (bytes.size() < 2) return false;
            // The first byte is at most 255, so the split stays below the input's size and both
            // subspans are in range. With 100 bytes and a first byte of 128 the split is 50: bytes
            // 1 to 50 are the JPEG, 51 to 99 the alpha.
            const std::size_t split = bytes[0] * bytes.size() / 256;
            const std::span<const std::uint8_t> jpeg = bytes.subspan(1, split);
            const std::span<const std::uint8_t> zlibAlpha = bytes.subspan(1 + split);
            return bin.Pixels().AdoptJpegData(
                       jpeg, bytes[1] % 101, false, jpeg,
                       alpha ? zlibAlpha : std::span<const std::uint8_t>{}) == kImageOk;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Six header bytes are needed. An input of exactly six leaves `bytes` empty, which MakeBitmap
    // handles for each kind of source.
    if (size < 6) return 0;
    // Up to 96 pixels a side: large 32-bit bodies are judged against the JPEG from a leading part.
    const std::uint32_t width = data[0] % 96 + 1;
    const std::uint32_t height = data[1] % 96 + 1;
    const std::uint8_t mode = data[2];
    BitmapParams params;
    params.encodeFlags = data[3] & 7;
    params.encodeQuality = data[4];
    const int level = data[5] % 10;
    const std::span<const std::uint8_t> bytes(data + 6, size - 6);

    BitmapBin bin;
    if (!MakeBitmap(bin, width, height, mode, bytes) || !bin.SetParams(nullptr, params)) return 0;
    SwfTagStream stream;
    if (!stream.Begin(4096, 4096, 2.0f)) return 0;
    // The tables quality is the same byte as the encode quality, so the shared tables and the JPEG
    // tags below are asked for one quality.
    if ((mode & 8) != 0) stream.SetJpegTablesQuality(data[4]);
    SwfBitmapTags tags(stream);
    // Nothing is checked between these calls, so each variant runs whatever the one before it did.
    tags.WriteBitmapJpeg(1, params.encodeQuality, bin);
    tags.WriteBitmapLossless(2, level, bin);
    tags.WriteBitmapSmallest(3, params.encodeQuality, level, bin);
    tags.WriteBitmapJpegAlpha(4, params.encodeQuality, level, bin);
    tags.WriteBitmapLosslessAlpha(5, level, bin);
    tags.WriteBitmapSmallestAlpha(6, params.encodeQuality, level, bin);
    return 0;
}
