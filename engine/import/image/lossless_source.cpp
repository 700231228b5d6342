// Lossless sources of BitmapPixels: SWF DefineBitsLossless bodies kept compressed and decoded on
// first use.
#include <algorithm>

#include "engine/core/zlib_helpers.h"
#include "engine/import/image/bitmap_pixels.h"
#include "engine/import/image/pixel_convert.h"

namespace quenvar {

namespace {

// SWF colour tables hold 1 to 256 entries.
constexpr std::uint32_t kMaxLosslessPalette = 256;

// Undoes the premultiplication of a stored {A, c, c, c}: alpha is stored raised by 1 (except 0
// and 255) and each colour scaled by it. A stored 1 has no colour to restore and stays at its
// colour with alpha 0; quotients above 255 (other producers round differently) saturate.
void Unpremultiply(std::uint8_t& alpha, std::uint8_t* colors) {
    if (alpha == 0 || alpha == 255) return;
    // A stored {129, 64, 200, 0} becomes alpha 128 and colours 64 * 256 / 128 = 128, then 400 held
    // at 255, then 0.
    const unsigned a = alpha - 1u;
    alpha = static_cast<std::uint8_t>(a);
    // Alpha is already written as 0 at this point; going on would divide by zero.
    if (a == 0) return;
    for (int c = 0; c < 3; ++c) {
        colors[c] = static_cast<std::uint8_t>(std::min(255u, colors[c] * 256u / a));
    }
}

// Inflates exactly `size` bytes; false on a zlib error, cut data or a stream that ends early.
bool InflateExact(z_stream& stream, std::uint8_t* output, std::size_t size) {
    // InflateStep takes room by reference and leaves in it the bytes it did not fill, so a rest
    // above 0 means the stream ran out early.
    std::size_t room = size;
    return InflateStep(stream, output, room) && room == 0;
}

}  // namespace

// Takes over a compressed body without inflating it, so damage inside the zlib stream shows only
// later, in DecodeZlibData. Every check and the copy come before the first change to the bitmap: a
// refused call leaves the old picture and its fields as they were.
int BitmapPixels::AdoptZlibData(std::uint32_t width, std::uint32_t height, bool hasAlpha,
                                std::uint8_t format, std::uint32_t palSize,
                                std::span<const std::uint8_t> data) {
    if (width == 0 || height == 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        return kImageBadData;
    }
    if (format != kLosslessColorMapped && format != kLosslessPix15 && format != kLosslessPix32) {
        return kImageBadData;
    }
    // DecodeZlibData relies on this range: its table and raw arrays have room for 256 entries, and
    // it clamps indexes to the palette size minus 1, which would wrap for 0.
    if (format == kLosslessColorMapped && (palSize == 0 || palSize > kMaxLosslessPalette)) {
        return kImageBadData;
    }
    OwnedBytes copy(static_cast<std::uint8_t*>(MemDuplicate(data.data(), data.size())));
    // A null copy counts as out of memory only when there were bytes to duplicate.
    if (!copy && !data.empty()) return kImageOutOfMemory;
    FreePixels();
    width_ = width;
    height_ = height;
    stride_ = RgbStride(width);
    losslessFormat_ = format;
    // Kept as 0 for the direct-colour formats, which carry no table.
    losslessPalSize_ = format == kLosslessColorMapped ? palSize : 0;
    losslessHasAlpha_ = hasAlpha ? 1 : 0;
    zlibBits_ = std::move(copy);
    zlibBitsSize_ = data.size();
    alphaFlag_ = hasAlpha ? 1 : 0;
    sourceKind_ = BitmapSourceKind::kZlib;
    return kImageOk;
}

// Inflates the kept body into freshly allocated planes: the colour table first when there is one,
// then one file row at a time through a work buffer, top row first. The result is all or nothing,
// since an error in any row drops the planes again.
int BitmapPixels::DecodeZlibData() {
    if (sourceKind_ != BitmapSourceKind::kZlib) return kImageBadData;
    const int sizeCheck = CheckBitmapSize(width_, height_);
    if (sizeCheck != kImageOk) return sizeCheck;
    const bool withAlpha = losslessHasAlpha_ != 0;
    // Length of one row in the inflated data, padding included. A 2-byte row is rounded up to a
    // multiple of 4: width 5 gives (10 + 3) & ~3 = 12. A 4-byte row is aligned as it is.
    const std::size_t rowBytes = losslessFormat_ == kLosslessPix32 ? std::size_t{width_} * 4
                                 : losslessFormat_ == kLosslessPix15
                                     ? (std::size_t{width_} * 2 + 3) & ~std::size_t{3}
                                     : IndexStride(width_);
    OwnedBytes work(static_cast<std::uint8_t*>(MemAlloc(rowBytes)));
    if (!work || !AllocPixels(width_, height_, withAlpha)) return kImageOutOfMemory;

    z_stream stream;
    // From here on ok carries the first failure past the remaining steps instead of returning, so
    // that InflateFinish is reached on every path.
    bool ok = InflateBegin(stream, {zlibBits_.get(), zlibBitsSize_}) != 0;
    PaletteEntry table[kMaxLosslessPalette];
    if (ok && losslessFormat_ == kLosslessColorMapped) {
        const std::size_t entryBytes = withAlpha ? 4 : 3;
        std::uint8_t raw[kMaxLosslessPalette * 4];
        // Table entries are {R, G, B} or {R, G, B, A} with alpha last, unlike the pixels of the
        // 4-byte format, which have it first. With 256 entries of 4 bytes the read fills raw
        // exactly.
        ok = InflateExact(stream, raw, losslessPalSize_ * entryBytes);
        for (std::uint32_t i = 0; ok && i < losslessPalSize_; ++i) {
            const std::uint8_t* entry = raw + i * entryBytes;
            std::uint8_t colors[3] = {entry[0], entry[1], entry[2]};
            std::uint8_t alpha = withAlpha ? entry[3] : 255;
            if (withAlpha) Unpremultiply(alpha, colors);
            table[i] = {colors[0], colors[1], colors[2], alpha};
        }
    }
    for (std::uint32_t row = 0; ok && row < height_; ++row) {
        ok = InflateExact(stream, work.get(), rowBytes);
        // The work buffer may be only partly filled now, so the row must not be converted.
        if (!ok) break;
        std::uint8_t* rgb = rows_.get() + row * stride_;
        std::uint8_t* alpha = withAlpha ? alpha_.get() + std::size_t{row} * width_ : nullptr;
        if (losslessFormat_ == kLosslessPix15) {
            Pix15BigEndianToRgb(work.get(), rgb, width_);
        } else if (losslessFormat_ == kLosslessPix32 && !withAlpha) {
            XrgbToRgb(work.get(), rgb, width_);
        } else if (losslessFormat_ == kLosslessPix32) {
            std::uint8_t* pixel = work.get();
            for (std::uint32_t column = 0; column < width_; ++column, pixel += 4) {
                // Done in place before the split below, because ArgbToRgbAndAlpha copies bytes
                // without any arithmetic.
                Unpremultiply(pixel[0], pixel + 1);
            }
            ArgbToRgbAndAlpha(work.get(), rgb, alpha, width_);
        } else {
            for (std::uint32_t column = 0; column < width_; ++column, rgb += 3) {
                // An index past the table takes the last entry: with 16 entries, index 200 reads
                // entry 15. Only width_ indexes are used, which skips the padding at the end of
                // the row.
                const PaletteEntry& entry =
                    table[std::min<std::uint32_t>(work[column], losslessPalSize_ - 1)];
                rgb[0] = entry.red;
                rgb[1] = entry.green;
                rgb[2] = entry.blue;
                if (alpha) alpha[column] = entry.alpha;
            }
        }
    }
    InflateFinish(stream);
    if (!ok) {
        // Rows decoded before the error are given up too. The regions are cleared with the planes
        // because they hold pointers into them.
        rows_.reset();
        alpha_.reset();
        rgbRegion_ = {};
        alphaRegion_ = {};
        return kImageBadData;
    }
    return kImageOk;
}

}  // namespace quenvar
