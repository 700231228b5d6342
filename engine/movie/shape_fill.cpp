/*
 * Translates fill types to and from SWF bytes, compares gradient records and detects shapes that
 * only draw one bitmap as a rectangle. The conversions and the comparison are stateless, and
 * FillStylesEqual builds on the comparison. The detection is a single pass over the edge records
 * that carries the pen position, the current bitmap with its scaled sides, and a mask of the
 * corners reached. A fill record has to come before the lines it applies to, and the first record
 * that does not fit ends the search with null.
 */
#include "engine/movie/shape_fill.h"

#include <cstdlib>

#include "engine/core/movie_dictionary.h"

namespace quenvar {
namespace {

// Shapes larger than a fill, a move and four lines (with some style records) are never a
// plain bitmap rectangle.
constexpr std::size_t kMaxBitmapRectangleEdges = 8;
// A twip is a twentieth of a point, hence 1 / 20.
constexpr float kTwipsToPoints = 0.05f;

// Corner bits of the bitmap rectangle.
constexpr std::uint32_t kCornerBottomLeft = 1;   // (0, h)
constexpr std::uint32_t kCornerBottomRight = 2;  // (w, h)
constexpr std::uint32_t kCornerTopRight = 4;     // (w, 0)
constexpr std::uint32_t kCornerTopLeft = 8;      // (0, 0)
// The four corner bits together: 1 + 2 + 4 + 8.
constexpr std::uint32_t kAllCorners = 15;

// One unit of tolerance absorbs the fraction lost when the sides are shifted down: a side computed
// as 1999 still matches a line that ends at 2000. The 64-bit arguments keep the subtraction from
// overflowing.
bool Near(std::int64_t value, std::int64_t target) {
    return std::llabs(value - target) <= 1;
}

}  // namespace

// Zero has to be tested first, because its two low bits would otherwise select the tiled bitmap.
// For example 0x12 has the gradient bit and low bits 2, so it is radial, while 0x41 lacks that bit
// and 0x41 & 3 = 1 gives clipped.
FillType SwfFillTypeToEngine(std::uint8_t type) {
    if (type == 0x00) return FillType::kSolid;
    if ((type & 0x10) != 0) {
        return (type & 0x0f) == 0 ? FillType::kLinearGradient : FillType::kRadialGradient;
    }
    switch (type & 3) {
        case 0:
            return FillType::kBitmapTiled;
        case 1:
            return FillType::kBitmapClipped;
        case 2:
            return FillType::kBitmapTiledHard;
        default:
            return FillType::kBitmapClippedHard;
    }
}

// Each type listed in the switch gives a byte that SwfFillTypeToEngine turns back into the same
// type, so the two functions must be changed together.
std::uint8_t EngineFillTypeToSwf(FillType type) {
    switch (type) {
        case FillType::kSolid:
            return 0x00;
        case FillType::kLinearGradient:
            return 0x10;
        case FillType::kRadialGradient:
            return 0x12;
        case FillType::kBitmapTiled:
            return 0x40;
        case FillType::kBitmapClipped:
            return 0x41;
        case FillType::kBitmapTiledHard:
            return 0x42;
        case FillType::kBitmapClippedHard:
            return 0x43;
    }
    // Unknown types: a gradient when the two low bits are set, else solid.
    return (static_cast<std::uint32_t>(type) & 3) != 0 ? 0x12 : 0x00;
}

int GradientRecordsEqual(std::uint32_t count, std::span<const GradientRecord> a,
                         std::span<const GradientRecord> b) {
    const std::size_t n = count % 256;
    // Checked before the loop so that neither span is indexed past its end. Records beyond the
    // first n are ignored.
    if (a.size() < n || b.size() < n) return 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i].color != b[i].color || a[i].ratio != b[i].ratio) return 0;
    }
    return 1;
}

Bin* FindBitmapRectangle(const ShapeBin& shape, Matrix& out, const MovieDictionary& dictionary,
                         const BitmapSizeQuery& bitmapSize) {
    const std::span<const EdgeRecord> edges = shape.Edges();
    // With exactly one palette, Palette(0) exists and fill indices need no palette tracking.
    if (edges.size() > kMaxBitmapRectangleEdges || shape.PaletteCount() != 1) return nullptr;
    const std::vector<FillStyle>& fills = shape.Palette(0).fills;
    Bin* bitmap = nullptr;
    Matrix fillMatrix;
    std::uint32_t bitmapWidth = 0;
    std::uint32_t bitmapHeight = 0;
    std::int64_t w = 0;
    std::int64_t h = 0;
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;
    std::uint32_t corners = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const EdgeRecord& edge = edges[i];
        switch (edge.type) {
            // A move only sets the pen and marks no corner. The starting corner is marked by the
            // line that returns to it, which is why an open outline of three lines is not
            // accepted.
            case EdgeType::kMove:
                lastX = edge.values[0];
                lastY = edge.values[1];
                break;
            case EdgeType::kStyleFill: {
                const std::int32_t index = edge.values[0];
                if (index < 0) break;
                if (static_cast<std::size_t>(index) >= fills.size()) return nullptr;
                const FillStyle& fill = fills[static_cast<std::size_t>(index)];
                if (fill.type == FillType::kSolid || IsGradientFill(fill.type)) return nullptr;
                if (!IsBitmapFill(fill.type)) break;
                // Nonzero b or c would rotate or skew the bitmap, and its sides would no longer be
                // parallel to the axes.
                if (fill.matrix.b != 0 || fill.matrix.c != 0) return nullptr;
                Bin* found =
                    dictionary.FindBin(static_cast<std::int32_t>(fill.bitmapId), BinKind::kBitmap);
                // The query is tested for being empty before it is called, since calling an empty
                // std::function throws.
                if (found == nullptr || !bitmapSize ||
                    bitmapSize(*found, bitmapWidth, bitmapHeight) == 0) {
                    return nullptr;
                }
                bitmap = found;
                fillMatrix = fill.matrix;
                // Unsigned products: a mirrored or huge bitmap gives sides no line can reach.
                w = (static_cast<std::uint32_t>(fillMatrix.a) * bitmapWidth) >> 16;
                // The matrix scale has 16 fraction bits: with d = 1310720 (20.0) and a height of
                // 50 pixels, 65536000 >> 16 gives 1000 twips.
                h = (static_cast<std::uint32_t>(fillMatrix.d) * bitmapHeight) >> 16;
                // Corners reached under an earlier fill do not count towards this bitmap.
                corners = 0;
                break;
            }
            case EdgeType::kLine: {
                if (bitmap == nullptr) return nullptr;
                const std::int32_t x = edge.values[0];
                const std::int32_t y = edge.values[1];
                // A line that changes both coordinates is slanted and cannot be a side.
                if (x != lastX && y != lastY) return nullptr;
                // Measured from the fill's translation, which is where the bitmap's own corner (0,
                // 0) lies in the shape.
                const std::int64_t dx = std::int64_t{x} - fillMatrix.tx;
                const std::int64_t dy = std::int64_t{y} - fillMatrix.ty;
                // Corners are toggled, not set, so a corner visited twice cancels out. Lines to
                // (w, 0), (w, h), (0, h) and (0, 0) take the mask through 4, 6, 7 and 15, while
                // going back and forth along one side never reaches 15.
                if (Near(dx, 0) && Near(dy, 0)) {
                    corners ^= kCornerTopLeft;
                } else if (Near(dx, 0) && Near(dy, h)) {
                    corners ^= kCornerBottomLeft;
                } else if (Near(dx, w) && Near(dy, 0)) {
                    corners ^= kCornerTopRight;
                } else if (Near(dx, w) && Near(dy, h)) {
                    corners ^= kCornerBottomRight;
                } else {
                    return nullptr;
                }
                lastX = x;
                lastY = y;
                // Success is tested only on the last record, so any record after the closing line
                // means the shape is not accepted here.
                if (i + 1 == edges.size() && corners == kAllCorners) {
                    // `out` is written only on success. The translation is cleared, so the result
                    // holds scaling alone; a bitmap 100 pixels wide contributes a factor of 100 *
                    // 0.05 = 5.
                    out = fillMatrix;
                    out.tx = 0;
                    out.ty = 0;
                    out.Scale(static_cast<float>(bitmapWidth) * kTwipsToPoints,
                              static_cast<float>(bitmapHeight) * kTwipsToPoints);
                    return bitmap;
                }
                break;
            }
            default:
                // Curves, line styles and palette changes are not part of a bitmap rectangle.
                return nullptr;
        }
    }
    // Reached when there are no records, or when the last one is not a line that completes the
    // four corners.
    return nullptr;
}

}  // namespace quenvar
