// zlib encodings of a bitmap: SWF lossless bodies (32-bit and colour-mapped, with or without
// premultiplied alpha), the DefineBitsJPEG3 alpha plane and the RGB rows of PDF images.
#include <algorithm>

#include "engine/core/zlib_helpers.h"
#include "engine/import/image/pixel_convert.h"
#include "engine/movie/bitmap_bin.h"

namespace quenvar {
namespace {

// A zeroed work block of width x height pixels of `bytesPerPixel` bytes (plus `extra`); null when
// the rectangle passes the pixel cap or memory runs out.
OwnedBytes AllocBody(int width, int height, std::size_t bytesPerPixel, std::size_t extra) {
    // The product is taken in 64 bits, so two large int sides cannot overflow before the cap is
    // tested. The colour-mapped callers pass the padded row length as the width, so for them the
    // cap counts padding bytes too.
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (pixels > kMaxBitmapPixels) return nullptr;
    return OwnedBytes(static_cast<std::uint8_t*>(MemAllocZeroed(pixels * bytesPerPixel + extra)));
}

// Compresses the body into `output` from its start; kEncodedOverLimit when it would take more
// than `sizeLimit` bytes.
int CompressBody(ByteBuffer& output, const std::uint8_t* body, std::size_t size, int level,
                 std::size_t sizeLimit = kNoSizeLimit) {
    std::size_t compressedSize = 0;
    bool overLimit = false;
    // Without a limit the plain deflate runs and overLimit keeps its false, so kEncodedOverLimit
    // can only come back to a caller that gave a limit.
    const OwnedBytes compressed =
        sizeLimit == kNoSizeLimit
            ? DeflateBuffer({body, size}, compressedSize, level)
            : DeflateBufferWithin({body, size}, compressedSize, level, sizeLimit, overLimit);
    // Tested before the pointer, so that going over the limit is reported as kEncodedOverLimit and
    // not as the general failure 0. Callers that pass a limit must tell 1 from 2, since both count
    // as true.
    if (overLimit) return kEncodedOverLimit;
    if (!compressed) return 0;
    // The output is emptied only once the compressed bytes exist: a failed or over-limit
    // compression leaves its old contents and position alone.
    output.Seek(0);
    output.TruncateAtPosition();
    return output.WriteBytes(compressed.get(), compressedSize) == compressedSize ? 1 : 0;
}

// {A', R', G', B'} of a colour with alpha: alpha raised by 1 between the ends, colours scaled by
// it; the lossless decoder undoes exactly this.
void Premultiply(const std::uint8_t rgb[3], std::uint8_t alpha, std::uint8_t out[4]) {
    // Alpha 0 and 255 are stored as they are and those between go up by one, so 128 is stored as
    // 129. The colours below are scaled by the alpha before that step.
    out[0] = alpha > 0 && alpha < 255 ? static_cast<std::uint8_t>(alpha + 1) : alpha;
    for (int c = 0; c < 3; ++c) {
        // The shift divides by 256, so 200 at alpha 128 gives 25600 >> 8 = 100. Full alpha has to
        // bypass it, because 255 * 255 >> 8 is 254 and opaque colours would darken.
        out[c + 1] = alpha == 255 ? rgb[c] : static_cast<std::uint8_t>((rgb[c] * alpha) >> 8);
    }
}

}  // namespace

// A null output counts as success, which lets EncodeJpegWithTablesRegion join two calls with &&
// when its caller wants only the tables or only the image.
int BitmapBin::CopyKeptBytes(ByteBuffer* output, std::span<const std::uint8_t> bytes) {
    if (output == nullptr) return 1;
    output->Seek(0);
    output->TruncateAtPosition();
    // Empty kept bytes succeed without a write and leave the output empty. Otherwise a short write
    // is a failure.
    return bytes.empty() || output->WriteBytes(bytes.data(), bytes.size()) == bytes.size() ? 1 : 0;
}

// Copies the clipped rectangle into a packed body, turns it into RGB where needed and compresses
// it in one go. The pixels must be present before Rows() is read, and the sizes are worked out
// after ClipRect so that they describe the clipped rectangle.
int BitmapBin::EncodeRgbZlibRegion(ByteBuffer& output, int x, int y, int width, int height,
                                   int level) {
    if (pixels_.EnsurePixels() <= 0 || !pixels_.ClipRect(x, y, width, height)) return 0;
    const std::size_t rowBytes = std::size_t(width) * 3;
    const OwnedBytes body = AllocBody(width, height, 3, 0);
    if (!body) return 0;
    for (int row = 0; row < height; ++row) {
        std::uint8_t* target = body.get() + std::size_t(row) * rowBytes;
        // Source rows lie Stride() bytes apart while target rows follow each other directly: at
        // width 5 a target row takes 15 bytes and row 2 starts at byte 30.
        MemCopy(target,
                pixels_.Rows() + std::size_t(y + row) * pixels_.Stride() + std::size_t(x) * 3,
                rowBytes);
        // The conversion works on the copy, so the bitmap keeps its own colour space for later
        // encoders.
        if (pixels_.ColorSpace() == kColorSpaceYCbCr) YCbCrToRgb(target, std::size_t(width));
    }
    return CompressBody(output, body.get(), rowBytes * std::size_t(height), level);
}

int BitmapBin::EncodeRgbZlib(ByteBuffer& output, int level) {
    return EncodeRgbZlibRegion(output, 0, 0, static_cast<int>(Width()), static_cast<int>(Height()),
                               level);
}

// Builds four bytes for each pixel with a constant 255 in front, whether or not the bitmap has an
// alpha plane. The result can also be kEncodedOverLimit, handed on from CompressBody.
int BitmapBin::EncodeXrgbZlibRegion(ByteBuffer& output, int x, int y, int width, int height,
                                    int level, std::size_t sizeLimit) {
    if (pixels_.EnsurePixels() <= 0 || !pixels_.ClipRect(x, y, width, height)) return 0;
    const OwnedBytes body = AllocBody(width, height, 4, 0);
    if (!body) return 0;
    const bool ycbcr = pixels_.ColorSpace() == kColorSpaceYCbCr;
    std::uint8_t* out = body.get();
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* pixel =
            pixels_.Rows() + std::size_t(y + row) * pixels_.Stride() + std::size_t(x) * 3;
        for (int column = 0; column < width; ++column, pixel += 3, out += 4) {
            out[0] = 255;
            out[1] = pixel[0];
            out[2] = pixel[1];
            out[3] = pixel[2];
            // Converts the one pixel just copied, in place, starting after the leading 255 so that
            // this byte is not taken for a colour.
            if (ycbcr) YCbCrToRgb(out + 1, 1);
        }
    }
    // The write pointer has moved four bytes for each pixel, so its distance from the start is the
    // full body size.
    return CompressBody(output, body.get(), std::size_t(out - body.get()), level, sizeLimit);
}

int BitmapBin::EncodeArgbZlibRegion(ByteBuffer& output, int x, int y, int width, int height,
                                    int level, std::size_t sizeLimit) {
    if (pixels_.EnsurePixels() <= 0 || pixels_.AlphaPlane() == nullptr ||
        !pixels_.ClipRect(x, y, width, height)) {
        return 0;
    }
    const OwnedBytes body = AllocBody(width, height, 4, 0);
    if (!body) return 0;
    std::uint8_t* out = body.get();
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* pixel =
            pixels_.Rows() + std::size_t(y + row) * pixels_.Stride() + std::size_t(x) * 3;
        // The alpha plane has one byte per pixel and rows of exactly Width() bytes, so it is
        // addressed by the bitmap's width and not by Stride(), which belongs to the colour rows.
        const std::uint8_t* alpha =
            pixels_.AlphaPlane() + std::size_t(y + row) * Width() + std::size_t(x);
        for (int column = 0; column < width; ++column, pixel += 3, out += 4) {
            Premultiply(pixel, alpha[column], out);
        }
    }
    return CompressBody(output, body.get(), std::size_t(out - body.get()), level, sizeLimit);
}

// Writes the source's own palette and indexes without matching any colours. On entry tableSize is
// the most entries the caller accepts, and a larger palette is refused, not reduced. The rectangle
// must already be clipped, because the rows are read here without another check.
int BitmapBin::EncodeSourcePalette(ByteBuffer& output, int x, int y, int width, int height,
                                   int level, std::uint32_t& tableSize, bool withAlpha) {
    if (SourceKind() != BitmapSourceKind::kPalette || pixels_.IndexRows() == nullptr ||
        (pixels_.Palette() == nullptr && pixels_.PaletteSize() != 0) ||
        pixels_.PaletteSize() > tableSize) {
        return 0;
    }
    // A palette without colours still needs one entry for the indexes to name: black, as the
    // decoder shows it. Indexes past the end take the last entry, as the decoder reads them.
    const std::uint32_t entries = std::max<std::uint32_t>(pixels_.PaletteSize(), 1);
    const std::size_t entryBytes = withAlpha ? 4 : 3;
    const std::size_t tableBytes = entries * entryBytes;
    // Each index row is padded to a multiple of 4 bytes, so a width of 5 takes 8. With 4 colours
    // of 3 bytes and 2 rows the body is 12 + 16 = 28 bytes, and the padding stays zero from the
    // allocation.
    const std::size_t rowBytes = IndexStride(static_cast<std::uint32_t>(width));
    const OwnedBytes body = AllocBody(static_cast<int>(rowBytes), height, 1, tableBytes);
    if (!body) return 0;
    for (std::uint32_t i = 0; i < pixels_.PaletteSize(); ++i) {
        const PaletteEntry& entry = pixels_.Palette()[i];
        const std::uint8_t rgb[3] = {entry.red, entry.green, entry.blue};
        std::uint8_t* target = body.get() + i * entryBytes;
        if (withAlpha) {
            std::uint8_t argb[4];
            Premultiply(rgb, entry.alpha, argb);
            // Premultiply puts alpha first, as 32-bit pixels need it, but a colour-table entry has
            // it last, so the bytes are rotated by one.
            target[0] = argb[1];
            target[1] = argb[2];
            target[2] = argb[3];
            target[3] = argb[0];
        } else {
            MemCopy(target, rgb, 3);
        }
    }
    // The zeroed body already holds the black of the single stand-by entry; only its alpha has to
    // be set, or it would be fully transparent.
    if (withAlpha && pixels_.PaletteSize() == 0) body[3] = 255;
    if (!withAlpha && pixels_.ColorSpace() == kColorSpaceYCbCr) YCbCrToRgb(body.get(), entries);
    // The source rows are spaced by the whole bitmap's width, while the target rows use the
    // clipped width, so the two strides differ for a partial rectangle.
    const std::size_t sourceStride = IndexStride(Width());
    // The bound of 255 keeps the cast from wrapping: for 300 entries, 299 would become 43 and
    // valid indexes would be pulled down to it.
    const auto last = static_cast<std::uint8_t>(std::min<std::uint32_t>(entries - 1, 255));
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* source =
            pixels_.IndexRows() + std::size_t(y + row) * sourceStride + std::size_t(x);
        std::uint8_t* target = body.get() + tableBytes + std::size_t(row) * rowBytes;
        for (int column = 0; column < width; ++column) {
            // With 4 entries last is 3, so a stored index of 9 is written as 3 and no index points
            // past the table.
            target[column] = std::min(source[column], last);
        }
    }
    // Set before the compression, so the count means something only when 1 is returned.
    tableSize = entries;
    return CompressBody(output, body.get(), tableBytes + rowBytes * std::size_t(height), level);
}

int BitmapBin::EncodeColorMappedRegion(ByteBuffer& output, int x, int y, int width, int height,
                                       int level, float largestError, std::uint32_t& tableSize,
                                       std::uint32_t distinctLimit, bool useSourcePalette) {
    if (!pixels_.ClipRect(x, y, width, height)) return 0;
    // The source palette is tried first because it needs neither decoded pixels nor colour
    // matching. If it cannot serve, the code goes on to reduce the colours.
    if (useSourcePalette &&
        EncodeSourcePalette(output, x, y, width, height, level, tableSize, false)) {
        return 1;
    }
    if (pixels_.EnsurePixels() <= 0) return 0;
    ByteBuffer histogram;
    const int distinct = pixels_.CollectColors(x, y, width, height, histogram);
    // A distinctLimit of 0 refuses every bitmap here, which is how EncodeLosslessBody allows the
    // source palette and nothing else.
    if (distinct <= 0 || static_cast<std::uint32_t>(distinct) > distinctLimit) return 0;
    ByteBuffer palette;
    // An index is one byte, so no more than 256 entries can be used even if the caller offers
    // more.
    const int largest = static_cast<int>(std::min<std::uint32_t>(tableSize, 256));
    const int entries = ReducePalette(reinterpret_cast<ColorCount*>(histogram.Data()),
                                      static_cast<std::size_t>(distinct), palette, largest);
    if (entries <= 0) return 0;
    const std::size_t tableBytes = std::size_t(entries) * 3;
    const std::size_t rowBytes = IndexStride(static_cast<std::uint32_t>(width));
    const OwnedBytes body = AllocBody(static_cast<int>(rowBytes), height, 1, tableBytes);
    if (!body) return 0;
    MemCopy(body.get(), palette.Data(), tableBytes);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* pixel =
            pixels_.Rows() + std::size_t(y + row) * pixels_.Stride() + std::size_t(x) * 3;
        std::uint8_t* target = body.get() + tableBytes + std::size_t(row) * rowBytes;
        for (int column = 0; column < width; ++column, pixel += 3) {
            const int index = NearestPaletteIndex(pixel, palette.Data(), entries);
            const std::uint8_t* entry = palette.Data() + std::size_t(index) * 3;
            float distance = 0;
            for (int c = 0; c < 3; ++c) {
                const float delta = float(pixel[c]) - float(entry[c]);
                distance += delta * delta;
            }
            // The distance is squared: a pixel of (103, 104, 100) against an entry of (100, 100,
            // 100) gives 9 + 16 = 25, which passes a limit of 25 but not 24. One pixel over the
            // limit rejects the whole encoding, and a limit of 0 demands exact colours.
            if (distance > largestError) return 0;
            target[column] = static_cast<std::uint8_t>(index);
        }
    }
    // The table is converted only after the matching, since pixels and palette are compared in the
    // bitmap's own colour space. Converting first would measure distances between unlike values.
    if (pixels_.ColorSpace() == kColorSpaceYCbCr) {
        YCbCrToRgb(body.get(), static_cast<std::size_t>(entries));
    }
    tableSize = static_cast<std::uint32_t>(entries);
    return CompressBody(output, body.get(), tableBytes + rowBytes * std::size_t(height), level);
}

int BitmapBin::EncodeColorMappedAlphaRegion(ByteBuffer& output, int x, int y, int width, int height,
                                            int level, float /*largestError*/,
                                            std::uint32_t& tableSize,
                                            std::uint32_t /*distinctLimit*/,
                                            bool useSourcePalette) {
    // There is no reduction with alpha: only the source palette can serve.
    if (AlphaFlag() == 0 || !useSourcePalette || !pixels_.ClipRect(x, y, width, height)) return 0;
    // The result goes back unchanged, so a source that does not fit gives 0 and the caller has to
    // choose another encoding.
    return EncodeSourcePalette(output, x, y, width, height, level, tableSize, true);
}

// Picks the cheapest form the source allows: stored zlib bytes, then the source palette, then
// 32-bit pixels. format and tableSize are outputs that go with the chosen body, and the caller
// must use them together with it.
int BitmapBin::EncodeLosslessBody(ByteBuffer& output, int x, int y, int width, int height,
                                  int level, std::uint8_t& format, std::uint32_t& tableSize,
                                  bool keep, bool withAlpha, std::size_t sizeLimit) {
    if (withAlpha && AlphaFlag() == 0) return 0;
    // A failed read of the source is no error here; the code falls through to the 32-bit form. A
    // partial rectangle does the same, as a stored stream can only be copied whole.
    if (keep && ReadFileSource() && IsWholeBitmap(x, y, width, height)) {
        if (SourceKind() == BitmapSourceKind::kZlib) {
            format = pixels_.LosslessFormat();
            tableSize = pixels_.LosslessPalSize();
            // The stored stream is copied without being compressed again, so neither level nor
            // sizeLimit affects it.
            return CopyKeptBytes(&output, pixels_.ZlibBits());
        }
        if (SourceKind() == BitmapSourceKind::kPalette) {
            format = kLosslessColorMapped;
            // Offers the full range of a one-byte index; the encoder replaces it with the number
            // of entries used.
            tableSize = 256;
            // The zero error and zero distinct limit rule out colour reduction, so only an exact
            // copy of the source palette succeeds. A failure is returned as 0, without trying the
            // 32-bit form.
            return withAlpha ? EncodeColorMappedAlphaRegion(output, x, y, width, height, level, 0,
                                                            tableSize, 0, true)
                             : EncodeColorMappedRegion(output, x, y, width, height, level, 0,
                                                       tableSize, 0, true);
        }
    }
    format = kLosslessPix32;
    tableSize = 0;
    return withAlpha ? EncodeArgbZlibRegion(output, x, y, width, height, level, sizeLimit)
                     : EncodeXrgbZlibRegion(output, x, y, width, height, level, sizeLimit);
}

int BitmapBin::EncodeLosslessRegion(ByteBuffer& output, int x, int y, int width, int height,
                                    int level, std::uint8_t& format, std::uint32_t& tableSize,
                                    bool keep) {
    return EncodeLosslessBody(output, x, y, width, height, level, format, tableSize, keep, false,
                              kNoSizeLimit);
}

// Passes the full bitmap as the rectangle, which is what makes a kept source eligible when keep is
// set.
int BitmapBin::EncodeLossless(ByteBuffer& output, int level, std::uint8_t& format,
                              std::uint32_t& tableSize, bool keep, std::size_t sizeLimit) {
    return EncodeLosslessBody(output, 0, 0, static_cast<int>(Width()), static_cast<int>(Height()),
                              level, format, tableSize, keep, false, sizeLimit);
}

int BitmapBin::EncodeLosslessAlphaRegion(ByteBuffer& output, int x, int y, int width, int height,
                                         int level, std::uint8_t& format, std::uint32_t& tableSize,
                                         bool keep) {
    return EncodeLosslessBody(output, x, y, width, height, level, format, tableSize, keep, true,
                              kNoSizeLimit);
}

int BitmapBin::EncodeLosslessAlpha(ByteBuffer& output, int level, std::uint8_t& format,
                                   std::uint32_t& tableSize, bool keep, std::size_t sizeLimit) {
    return EncodeLosslessBody(output, 0, 0, static_cast<int>(Width()), static_cast<int>(Height()),
                              level, format, tableSize, keep, true, sizeLimit);
}

// Unlike the other encoders in this group, this one neither rewinds nor truncates the output, so
// whatever the caller wrote before the current position stays in front of the alpha data.
int BitmapBin::EncodeAlphaZlibRegion(ByteBuffer& output, int x, int y, int width, int height,
                                     int level, bool keep) {
    // A JPEG source may carry its alpha already compressed; a null data pointer means it has none,
    // and the plane is then compressed below.
    if (keep && ReadFileSource() && IsWholeBitmap(x, y, width, height) &&
        SourceKind() == BitmapSourceKind::kJpeg && pixels_.ZlibAlphaBin().data() != nullptr) {
        const std::span<const std::uint8_t> kept = pixels_.ZlibAlphaBin();
        return output.WriteBytes(kept.data(), kept.size()) == kept.size() ? 1 : 0;
    }
    // The clip serves only to refuse a rectangle it rejects; the clipped values are not used
    // afterwards.
    if (pixels_.EnsurePixels() <= 0 || pixels_.AlphaPlane() == nullptr ||
        !pixels_.ClipRect(x, y, width, height)) {
        return 0;
    }
    // The plane goes out whole: DefineBitsJPEG3 pairs it with the whole image.
    std::size_t compressedSize = 0;
    // The plane has no row padding, so Width() * Height() bytes cover it in a single run.
    const OwnedBytes compressed = DeflateBuffer(
        {pixels_.AlphaPlane(), std::size_t{Width()} * Height()}, compressedSize, level);
    if (!compressed || compressedSize == 0) return 0;
    return output.WriteBytes(compressed.get(), compressedSize) == compressedSize ? 1 : 0;
}

int BitmapBin::EncodeAlphaZlib(ByteBuffer& output, int level, bool keep) {
    return EncodeAlphaZlibRegion(output, 0, 0, static_cast<int>(Width()),
                                 static_cast<int>(Height()), level, keep);
}

}  // namespace quenvar
