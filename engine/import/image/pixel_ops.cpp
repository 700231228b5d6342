// Rectangles, region averages, colour effects and colour counting over BitmapPixels.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/byte_buffer.h"
#include "engine/import/image/bitmap_pixels.h"
#include "engine/import/image/pixel_convert.h"

namespace quenvar {

namespace {

// Calls `visit(rowStart)` for each row of a region, `bytesPerPixel` bytes a pixel.
template <typename Visit>
void ForEachRegionRow(const PixelRegion& region, std::size_t bytesPerPixel, Visit visit) {
    std::uint8_t* row = region.start;
    // rowSkip counts the bytes from the end of the region's row to its start in the next row, so
    // the region can be a window inside a wider plane.
    const std::size_t rowBytes = std::size_t{region.width} * bytesPerPixel + region.rowSkip;
    for (std::uint32_t i = 0; i < region.height; ++i, row += rowBytes) visit(row);
}

// The clipped target and source rectangles of CopyRect and BlendRect, each clipped on its own;
// the copy takes the smaller width and height. 0 when nothing is left.
struct RectPair {
    // x and y are positions in the target, sourceX and sourceY in the source; width and height
    // hold for both.
    int x, y, sourceX, sourceY, width, height;
};

// Works on copies of the size because ClipRect changes its arguments. With x = -5 and width 20 the
// target side becomes x 0 and width 15 while sourceX stays, so 15 columns are taken from sourceX
// on. pair is written only when 1 is returned.
int ClipRectPair(const BitmapPixels& target, const BitmapPixels& source, int x, int y, int width,
                 int height, int sourceX, int sourceY, RectPair& pair) {
    int targetWidth = width, targetHeight = height;
    int sourceWidth = width, sourceHeight = height;
    if (!target.ClipRect(x, y, targetWidth, targetHeight)) return 0;
    if (!source.ClipRect(sourceX, sourceY, sourceWidth, sourceHeight)) return 0;
    pair = {x,
            y,
            sourceX,
            sourceY,
            std::min(targetWidth, sourceWidth),
            std::min(targetHeight, sourceHeight)};
    return 1;
}

std::uint8_t ClampToByte(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

// Weighted average of the RGB region with a kernel spanning -span/2 to span/2 over each side.
int AverageRgbWeighted(const PixelRegion& region, float span, float (*kernel)(float),
                       std::uint8_t rgbOut[3]) {
    // Without a region the output bytes are left untouched.
    if (region.count == 0 || !region.start) return 0;
    const float w = static_cast<float>(region.width);
    const float h = static_cast<float>(region.height);
    // Kernel position of the first pixel's centre; each further pixel adds span / w. For width 3
    // and span 3 the positions are -1, 0 and 1, where the quadratic kernel weighs 0.125, 0.75 and
    // 0.125.
    const float firstX = span / (2.0f * w) - span / 2.0f;
    const float firstY = span / (2.0f * h) - span / 2.0f;
    float totalY = 0.0f;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    std::uint32_t i = 0;
    ForEachRegionRow(region, 3, [&](std::uint8_t* row) {
        float rowSum[3] = {0.0f, 0.0f, 0.0f};
        float totalX = 0.0f;
        const std::uint8_t* pixel = row;
        for (std::uint32_t j = 0; j < region.width; ++j, pixel += 3) {
            const float weight = kernel(firstX + static_cast<float>(j) * span / w);
            totalX += weight;
            for (int c = 0; c < 3; ++c) rowSum[c] += weight * pixel[c];
        }
        // The visitor is given only the row pointer, so i counts the rows here and must advance
        // once per call.
        const float weightY = kernel(firstY + static_cast<float>(i++) * span / h);
        totalY += weightY;
        // Each row is reduced to its own weighted mean before the vertical weight applies; a row
        // whose weights add up to 0 is left out rather than divided by zero.
        if (totalX != 0.0f) {
            for (int c = 0; c < 3; ++c) sum[c] += weightY * (rowSum[c] / totalX);
        }
    });
    // Sampled weights need not add up to 1, hence the division. A one-row region has the single
    // quadratic weight 0.75, and dividing by it gives the row's mean back.
    for (int c = 0; c < 3; ++c) rgbOut[c] = totalY != 0.0f ? ClampToByte(sum[c] / totalY) : 0;
    return 1;
}

// Copies the record out of the byte buffer, so nothing depends on how the buffer's memory is
// aligned.
ColorCount LoadRecord(const ByteBuffer& buffer, std::size_t index) {
    ColorCount record;
    MemCopy(&record, buffer.Data() + index * sizeof(ColorCount), sizeof record);
    return record;
}

std::uint32_t ColorKey(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

// Index over the histogram's records so that counting stays linear in the pixels: open
// addressing on the colour, slots hold record index + 1.
class ColorIndex {
public:
    // Returns the slot that holds the colour, or the free slot where the caller should enter it as
    // record index + 1. Reserve must have run before, because an empty table has no valid mask.
    // The probing ends since Reserve keeps free slots. The pointer is good only until the next
    // Reserve, which may replace the table.
    std::uint32_t* Find(const ByteBuffer& histogram, std::uint32_t key) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = (key * 2654435761u) & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == 0) return &slots_[slot];
            const ColorCount record = LoadRecord(histogram, slots_[slot] - 1);
            if (ColorKey(record.red, record.green, record.blue) == key) return &slots_[slot];
        }
    }
    // Keeps the load at most one half; rebuilds from the records when it grows.
    void Reserve(const ByteBuffer& histogram, std::size_t records) {
        // An empty table fails this test even with 0 records, so the first call builds 1024 slots.
        // At 512 records 1024 < 1024 is false and the table grows to 2048.
        if (records * 2 < slots_.size()) return;
        std::size_t size = 1024;
        while (size <= records * 2) size *= 2;
        // Slots depend on the mask, so a new size means entering every record again. When the
        // histogram holds a colour twice, its first record gets the slot and takes the later
        // counts.
        slots_.assign(size, 0);
        for (std::size_t i = 0; i < records; ++i) {
            const ColorCount record = LoadRecord(histogram, i);
            std::uint32_t* slot = Find(histogram, ColorKey(record.red, record.green, record.blue));
            if (*slot == 0) *slot = static_cast<std::uint32_t>(i + 1);
        }
    }

private:
    // The size is a power of two, which lets Find wrap with a mask; 0 marks a free slot, which is
    // why indexes are stored raised by 1.
    std::vector<std::uint32_t> slots_;
};

}  // namespace

// Cuts the rectangle to the bitmap and returns 1, or returns 0 with the arguments unchanged when
// nothing remains. A negative origin shortens the size by the part outside: x = -10 with width 50
// on a bitmap 30 wide first becomes x 0, width 40, then width 30. The 64-bit copies keep extreme
// int arguments from overflowing.
int BitmapPixels::ClipRect(int& x, int& y, int& width, int& height) const {
    std::int64_t left = x, top = y, w = width, h = height;
    if (left < 0) {
        w += left;
        left = 0;
    }
    if (top < 0) {
        h += top;
        top = 0;
    }
    if (left >= width_ || top >= height_ || w <= 0 || h <= 0) return 0;
    w = std::min<std::int64_t>({w, width_, width_ - left});
    h = std::min<std::int64_t>({h, height_, height_ - top});
    x = static_cast<int>(left);
    y = static_cast<int>(top);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return 1;
}

// The fourth byte of rgba is used only when the bitmap has an alpha plane; no plane is created for
// it.
int BitmapPixels::FillRect(int x, int y, int width, int height, const std::uint8_t rgba[4]) {
    // EnsurePixels comes first, since the pixels may still be held in compressed form and rows_ is
    // used below.
    if (EnsurePixels() <= 0 || !ClipRect(x, y, width, height)) return 0;
    for (int row = y; row < y + height; ++row) {
        std::uint8_t* pixel = rows_.get() + row * stride_ + std::size_t(x) * 3;
        for (int column = 0; column < width; ++column, pixel += 3) {
            pixel[0] = rgba[0];
            pixel[1] = rgba[1];
            pixel[2] = rgba[2];
        }
        if (alpha_) MemFill(alpha_.get() + std::size_t(row) * width_ + x, rgba[3], width);
    }
    return 1;
}

// Copies colours, and alpha where the target has a plane. Returns 0 when either bitmap has no
// pixels to offer or the clipped rectangles are empty.
int BitmapPixels::CopyRect(int x, int y, int width, int height, BitmapPixels& source, int sourceX,
                           int sourceY) {
    if (EnsurePixels() <= 0 || source.EnsurePixels() <= 0) return 0;
    RectPair r;
    if (!ClipRectPair(*this, source, x, y, width, height, sourceX, sourceY, r)) return 0;
    // Rows are walked away from the overlap when a bitmap copies within itself.
    const bool upward = &source == this && r.y > r.sourceY;
    for (int i = 0; i < r.height; ++i) {
        // Moving rows 0-9 down to 2-11 must begin with row 9; beginning with row 0 would overwrite
        // row 2 before it was read. Overlap within a single row is left to MemMove.
        const int row = upward ? r.height - 1 - i : i;
        MemMove(
            rows_.get() + (r.y + row) * stride_ + std::size_t(r.x) * 3,
            source.rows_.get() + (r.sourceY + row) * source.stride_ + std::size_t(r.sourceX) * 3,
            std::size_t(r.width) * 3);
        // A target without an alpha plane takes the colours only and the source's alpha is
        // dropped.
        if (!alpha_) continue;
        std::uint8_t* alpha = alpha_.get() + std::size_t(r.y + row) * width_ + r.x;
        if (source.alpha_) {
            MemMove(alpha,
                    source.alpha_.get() + std::size_t(r.sourceY + row) * source.width_ + r.sourceX,
                    r.width);
        } else {
            // A source without alpha counts as opaque, so old transparency in the target does not
            // show through the copied pixels.
            MemFill(alpha, 255, r.width);
        }
    }
    return 1;
}

// Mixes the source over the target by the source's alpha, which needs an alpha plane on both
// sides.
int BitmapPixels::BlendRect(int x, int y, int width, int height, BitmapPixels& source, int sourceX,
                            int sourceY) {
    if (EnsurePixels() <= 0 || source.EnsurePixels() <= 0 || !alpha_ || !source.alpha_) {
        // Also reached when pixels could not be made available: CopyRect repeats that test and
        // returns 0.
        return CopyRect(x, y, width, height, source, sourceX, sourceY);
    }
    RectPair r;
    if (!ClipRectPair(*this, source, x, y, width, height, sourceX, sourceY, r)) return 0;
    for (int row = 0; row < r.height; ++row) {
        std::uint8_t* target = rows_.get() + (r.y + row) * stride_ + std::size_t(r.x) * 3;
        std::uint8_t* targetAlpha = alpha_.get() + std::size_t(r.y + row) * width_ + r.x;
        const std::uint8_t* from =
            source.rows_.get() + (r.sourceY + row) * source.stride_ + std::size_t(r.sourceX) * 3;
        const std::uint8_t* fromAlpha =
            source.alpha_.get() + std::size_t(r.sourceY + row) * source.width_ + r.sourceX;
        for (int column = 0; column < r.width; ++column, target += 3, from += 3) {
            const unsigned a = fromAlpha[column];
            for (int c = 0; c < 3; ++c) {
                // Source 200 over target 100 with alpha 128 gives (25600 + 12700) / 255 = 150.
                // Dividing by 255 makes the ends exact: alpha 0 keeps the target and 255 replaces
                // it.
                target[c] = static_cast<std::uint8_t>((from[c] * a + target[c] * (255 - a)) / 255);
            }
            // The bitwise OR gives at least the larger of both values: 128 and 64 make 192, and an
            // opaque side keeps the result at 255.
            targetAlpha[column] = static_cast<std::uint8_t>(targetAlpha[column] | a);
        }
    }
    return 1;
}

// Plain mean over the region held in rgbRegion_, which has to be set beforehand. The fraction is
// dropped, so 1 and 2 average to 1. Returns 0 and leaves rgbOut alone when there is no region.
int BitmapPixels::AverageRgbBox(std::uint8_t rgbOut[3]) const {
    const PixelRegion& region = rgbRegion_;
    if (region.count == 0 || !region.start) return 0;
    std::uint64_t sum[3] = {0, 0, 0};
    ForEachRegionRow(region, 3, [&](const std::uint8_t* pixel) {
        for (std::uint32_t j = 0; j < region.width; ++j, pixel += 3) {
            for (int c = 0; c < 3; ++c) sum[c] += pixel[c];
        }
    });
    for (int c = 0; c < 3; ++c) rgbOut[c] = static_cast<std::uint8_t>(sum[c] / region.count);
    return 1;
}

// The same mean over alphaRegion_, which is separate from the RGB region and must be set by
// itself.
int BitmapPixels::AverageAlphaBox(std::uint8_t& alphaOut) const {
    const PixelRegion& region = alphaRegion_;
    if (region.count == 0 || !region.start) return 0;
    std::uint64_t sum = 0;
    ForEachRegionRow(region, 1, [&](const std::uint8_t* alpha) {
        for (std::uint32_t j = 0; j < region.width; ++j) sum += alpha[j];
    });
    alphaOut = static_cast<std::uint8_t>(sum / region.count);
    return 1;
}

// The span must match the kernel's support: QuadraticBSpline is non-zero between -1.5 and 1.5,
// CubicBSpline between -2 and 2, hence 3 here and 4 below.
int BitmapPixels::AverageRgbQuadratic(std::uint8_t rgbOut[3]) const {
    return AverageRgbWeighted(rgbRegion_, 3.0f, QuadraticBSpline, rgbOut);
}

int BitmapPixels::AverageRgbCubic(std::uint8_t rgbOut[3]) const {
    return AverageRgbWeighted(rgbRegion_, 4.0f, CubicBSpline, rgbOut);
}

// Changes only the pixels of the current RGB region. In YCbCr byte 0 already is the brightness and
// is copied; RGB pixels need the weighted sum.
int BitmapPixels::ToGrayScale() {
    if (rgbRegion_.count == 0 || !rgbRegion_.start) return 0;
    const bool ycbcr = colorSpace_ == kColorSpaceYCbCr;
    ForEachRegionRow(rgbRegion_, 3, [&](std::uint8_t* row) {
        if (ycbcr) {
            GreyToRgb(row, rgbRegion_.width);
        } else {
            RgbToGrey(row, rgbRegion_.width);
        }
    });
    return 1;
}

// Follows the same colour space split as ToGrayScale. The comparison includes the threshold
// itself, so a threshold of 0 turns the whole region white.
int BitmapPixels::ToBlackWhite(std::uint8_t threshold) {
    if (rgbRegion_.count == 0 || !rgbRegion_.start) return 0;
    const bool ycbcr = colorSpace_ == kColorSpaceYCbCr;
    ForEachRegionRow(rgbRegion_, 3, [&](std::uint8_t* row) {
        if (ycbcr) {
            ThresholdRed(row, rgbRegion_.width, threshold);
        } else {
            ThresholdLuma(row, rgbRegion_.width, threshold);
        }
    });
    return 1;
}

// Counts colours into the ColorCount records of histogram, adding to those already there, so that
// calls over several bitmaps or rectangles accumulate. Returns the total number of records, not
// just the new ones, and 0 when the pixels are unavailable or the buffer cannot grow.
int BitmapPixels::CollectColors(int x, int y, int width, int height, ByteBuffer& histogram) {
    if (EnsurePixels() <= 0) return 0;
    std::size_t records = histogram.UsedSize() / sizeof(ColorCount);
    // A rectangle outside the bitmap is no failure: the histogram is unchanged and its present
    // size is returned.
    if (!ClipRect(x, y, width, height)) return static_cast<int>(records);
    ColorIndex index;
    index.Reserve(histogram, records);
    for (int row = y; row < y + height; ++row) {
        const std::uint8_t* pixel = rows_.get() + row * stride_ + std::size_t(x) * 3;
        for (int column = 0; column < width; ++column, pixel += 3) {
            std::uint32_t* slot = index.Find(histogram, ColorKey(pixel[0], pixel[1], pixel[2]));
            if (*slot != 0) {
                const std::size_t offset = (*slot - 1) * sizeof(ColorCount);
                ColorCount record = LoadRecord(histogram, *slot - 1);
                ++record.count;
                MemCopy(histogram.Data() + offset, &record, sizeof record);
                continue;
            }
            const ColorCount record{pixel[0], pixel[1], pixel[2], 0, 1};
            // Writes go to the buffer's current position, so it is moved to the end to append.
            // Growing may move the data, which is why the index keeps record numbers and not
            // pointers.
            histogram.Seek(histogram.UsedSize());
            if (histogram.WriteBytes(&record, sizeof record) != sizeof record) return 0;
            *slot = static_cast<std::uint32_t>(++records);
            // Must follow the store through slot, since a rebuild replaces the table that slot
            // points into.
            index.Reserve(histogram, records);
        }
    }
    return static_cast<int>(records);
}

// Appends the most frequent colours to palette as 3-byte RGB, most frequent first, and returns how
// many were added. It uses up the histogram: the count of each chosen record is set to 0 so that
// the next pass skips it. Of equal counts the earlier record wins. Each colour costs a full pass
// over the records.
int ReducePalette(ColorCount* histogram, std::size_t records, ByteBuffer& palette, int largest) {
    int chosen = 0;
    while (chosen < largest) {
        ColorCount* best = nullptr;
        for (std::size_t i = 0; i < records; ++i) {
            if (histogram[i].count > 0 && (!best || histogram[i].count > best->count)) {
                best = &histogram[i];
            }
        }
        // Every record is used, so fewer than largest colours come back.
        if (!best) break;
        const std::uint8_t rgb[3] = {best->red, best->green, best->blue};
        palette.Seek(palette.UsedSize());
        if (palette.WriteBytes(rgb, 3) != 3) break;
        best->count = 0;
        ++chosen;
    }
    return chosen;
}

// Finds the entry with the least squared RGB distance; at most 3 * 255 * 255 = 195075, well inside
// 32 bits. On a tie the lower index stays: {10, 10, 10} is 300 away from both {0, 0, 0} and {20,
// 20, 20}. With no entries the result is 0.
int NearestPaletteIndex(const std::uint8_t pixel[3], const std::uint8_t* palette, int entries) {
    int best = 0;
    std::uint32_t bestDistance = UINT32_MAX;
    for (int i = 0; i < entries; ++i, palette += 3) {
        std::uint32_t distance = 0;
        for (int c = 0; c < 3; ++c) {
            const int delta = int{pixel[c]} - int{palette[c]};
            distance += static_cast<std::uint32_t>(delta * delta);
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            // No later entry can beat an exact match.
            if (distance == 0) break;
        }
    }
    return best;
}

}  // namespace quenvar
