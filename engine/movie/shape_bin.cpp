/*
 * Builds a vector shape as one list of edge records, in which style and palette selections stand
 * before the lines and curves they apply to. Styles are added to the current palette and known by
 * their index there; selecting one appends a record, and the current line style then widens the
 * bounds of later edges. Lines and curves start at the pen and leave it at their end point.
 * Selections, moves, lines and curves store their record first and change other state only
 * afterwards, so a failed append leaves pen, bounds and current styles unchanged.
 */
#include "engine/movie/shape_bin.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "engine/core/math_util.h"

namespace quenvar {
namespace {

constexpr std::uint32_t kOpaque = 0xff000000u;
// Indices and results are 32-bit.
constexpr std::size_t kMaxItems = std::numeric_limits<std::int32_t>::max() - 1;
// Edges of a styled rectangle: line and fill selections, a move and four lines.
constexpr std::size_t kFirstEdgeCapacity = 7;

// Appends an item and returns its index, or -1 with the vector unchanged when it is full or memory
// runs out. The size limit keeps every index within int32, so -1 stays free to mean failure.
template <typename T, typename Item>
std::int32_t AppendItem(std::vector<T>& items, Item&& item) {
    if (items.size() >= kMaxItems) return -1;
    try {
        items.push_back(std::forward<Item>(item));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<std::int32_t>(items.size() - 1);
}

}  // namespace

// TransformEdges and ComputeEdgeBounds use this count to walk x, y pairs: kCurve3 has 6 values, so
// 3 points. The count alone does not mark a point record, since kStyleFill also has 2 values, an
// index and a side.
int EdgeValueCount(EdgeType type) {
    switch (type) {
        case EdgeType::kMove:
        case EdgeType::kLine:
        case EdgeType::kStyleFill:
            return 2;
        case EdgeType::kCurve2:
            return 4;
        case EdgeType::kCurve3:
            return 6;
        case EdgeType::kStyleLine:
        case EdgeType::kPalette:
            return 1;
    }
    return 0;
}

bool IsGradientFill(FillType type) {
    return type == FillType::kLinearGradient || type == FillType::kRadialGradient;
}

bool IsBitmapFill(FillType type) {
    return type == FillType::kBitmapTiled || type == FillType::kBitmapClipped ||
           type == FillType::kBitmapTiledHard || type == FillType::kBitmapClippedHard;
}

ShapeBin::ShapeBin() : VisualBin(BinKind::kShape) {
    Clear();
}

ShapeBin::~ShapeBin() = default;

void ShapeBin::Clear() {
    VisualBin::Clear();
    SetRectEmpty(edgeBounds_);
    penX_ = 0;
    penY_ = 0;
    hasAlpha_ = 0;
    hasGradientAlpha_ = 0;
    // Clearing keeps the vector's capacity, so a reused shape does not go through the first
    // reservation in AppendEdge again.
    edges_.clear();
    firstPalette_.lines.clear();
    firstPalette_.fills.clear();
    laterPalettes_.clear();
    // This must go back to 0 together with the emptied later palettes, because Palette() indexes
    // them without a range check.
    currentPalette_ = 0;
    currentLine_ = -1;
    currentFill0_ = -1;
    currentFill1_ = -1;
}

const std::vector<LineStyle>& ShapeBin::CurrentLineTable() const {
    return Palette(currentPalette_).lines;
}

const std::vector<FillStyle>& ShapeBin::CurrentFillTable() const {
    return Palette(currentPalette_).fills;
}

bool ShapeBin::AppendEdge(const EdgeRecord& edge) {
    // Most shapes are a few styles and a short outline: room for those from the first edge
    // spares the early regrowths.
    if (edges_.capacity() == 0) {
        try {
            edges_.reserve(kFirstEdgeCapacity);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return AppendItem(edges_, edge) >= 0;
}

// --- palettes ---------------------------------------------------------------------------

int ShapeBin::AddPalette() {
    if (AppendItem(laterPalettes_, StylePalette{}) < 0) return 0;
    // The new palette's index is above all earlier ones, so it cannot be the current one and
    // SelectPalette has to store a record. If that fails the palette is taken out again, so a
    // failed call leaves the palette count as it was.
    if (SelectPalette(PaletteCount() - 1) == 0) {
        laterPalettes_.pop_back();
        return 0;
    }
    return 1;
}

int ShapeBin::SelectPalette(std::uint32_t index) {
    // Selecting the current palette again keeps the current line and fills, whereas a real switch
    // clears them.
    if (index == currentPalette_) return 1;
    if (index >= PaletteCount()) return 0;
    EdgeRecord edge;
    edge.type = EdgeType::kPalette;
    edge.values[0] = static_cast<std::int32_t>(index);
    if (!AppendEdge(edge)) return 0;
    return SwitchPalette(index);
}

int ShapeBin::SwitchPalette(std::uint32_t index) {
    if (index >= PaletteCount()) return 0;
    currentPalette_ = index;
    currentLine_ = -1;
    currentFill0_ = -1;
    currentFill1_ = -1;
    return 1;
}

// --- line styles ------------------------------------------------------------------------

std::int32_t ShapeBin::AppendLineStyle(const LineStyle& style) {
    return AppendItem(CurrentPalette().lines, style);
}

std::int32_t ShapeBin::AddLineStyle(std::uint32_t color, std::uint16_t width, int hasAlpha) {
    // Without alpha, 0x00336699 is stored as 0xff336699. The flag below is set only once the style
    // is really in the table.
    const std::int32_t index = AppendLineStyle({hasAlpha != 0 ? color : color | kOpaque, width});
    if (index >= 0 && hasAlpha != 0) hasAlpha_ = 1;
    return index;
}

std::int32_t ShapeBin::FindOrAddLineStyle(std::uint32_t color, std::uint16_t width, int hasAlpha) {
    // The search has to use the colour in its stored form. Otherwise an opaque 0x00336699 would
    // never match its own entry 0xff336699, and each call would add a duplicate.
    const std::uint32_t stored = hasAlpha != 0 ? color : color | kOpaque;
    const std::vector<LineStyle>& lines = CurrentLineTable();
    // The test comes before the decrement, so the unsigned index stops after 0 and an empty table
    // is skipped.
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (lines[i].color == stored && lines[i].width == width) {
            return static_cast<std::int32_t>(i);
        }
    }
    return AddLineStyle(color, width, hasAlpha);
}

std::int32_t ShapeBin::SelectLineStyle(std::int32_t index) {
    // The size is cast to a signed type because -1 is a valid argument: compared with a size_t it
    // would turn into the largest value and be rejected.
    if (index < -1 || index >= static_cast<std::int64_t>(CurrentLineTable().size())) return -1;
    EdgeRecord edge;
    edge.type = EdgeType::kStyleLine;
    edge.values[0] = index;
    if (!AppendEdge(edge)) return -1;
    currentLine_ = index;
    return index;
}

std::int32_t ShapeBin::SetLineStyle(std::uint32_t color, std::uint16_t width, int hasAlpha) {
    const std::int32_t index = FindOrAddLineStyle(color, width, hasAlpha);
    return index < 0 ? -1 : SelectLineStyle(index);
}

// The result is -1 whether or not the record was stored, since -1 is also the index being
// selected.
std::int32_t ShapeBin::ClearLineStyle() {
    return SelectLineStyle(-1);
}

// --- fill styles ------------------------------------------------------------------------

std::int32_t ShapeBin::AppendFillStyle(const FillStyle& style) {
    return AppendItem(CurrentPalette().fills, style);
}

std::int32_t ShapeBin::FindFillStyle(const FillStyle& style) const {
    const std::vector<FillStyle>& fills = CurrentFillTable();
    for (std::size_t i = fills.size(); i-- > 0;) {
        if (FillStylesEqual(fills[i], style)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t ShapeBin::AddSolidFill(std::uint32_t color, int hasAlpha) {
    // A new FillStyle is already of type kSolid, so only the colour needs setting.
    FillStyle style;
    style.color = hasAlpha != 0 ? color : color | kOpaque;
    const std::int32_t index = AppendFillStyle(style);
    if (index >= 0 && hasAlpha != 0) hasAlpha_ = 1;
    return index;
}

std::int32_t ShapeBin::FindOrAddSolidFill(std::uint32_t color, int hasAlpha) {
    FillStyle style;
    style.color = hasAlpha != 0 ? color : color | kOpaque;
    const std::int32_t found = FindFillStyle(style);
    return found >= 0 ? found : AddSolidFill(color, hasAlpha);
}

std::int32_t ShapeBin::SetSolidFill(std::uint32_t color, int side, int hasAlpha) {
    const std::int32_t index = FindOrAddSolidFill(color, hasAlpha);
    return index < 0 ? -1 : SelectFillStyle(index, side);
}

std::int32_t ShapeBin::AddFillStyle(FillType type, std::uint32_t bitmapId, const Matrix* matrix) {
    // Solid and gradient types are refused because this path fills in neither a colour nor
    // gradient records. Unlike the other fill paths it leaves both alpha flags alone.
    if (!IsBitmapFill(type)) return -1;
    FillStyle style;
    style.type = type;
    style.bitmapId = bitmapId;
    if (matrix != nullptr) style.matrix = *matrix;
    return AppendFillStyle(style);
}

std::int32_t ShapeBin::FindOrAddFillStyle(FillType type, std::uint32_t bitmapId,
                                          const Matrix* matrix) {
    if (!IsBitmapFill(type)) return -1;
    FillStyle style;
    style.type = type;
    style.bitmapId = bitmapId;
    if (matrix != nullptr) style.matrix = *matrix;
    const std::int32_t found = FindFillStyle(style);
    return found >= 0 ? found : AppendFillStyle(style);
}

std::int32_t ShapeBin::SetFillStyle(FillType type, std::uint32_t bitmapId, const Matrix* matrix,
                                    int side) {
    const std::int32_t index = FindOrAddFillStyle(type, bitmapId, matrix);
    return index < 0 ? -1 : SelectFillStyle(index, side);
}

// Brings the records into one normal form, with strictly increasing ratios, so that FindFillStyle
// can match gradients whose records were given in a different order. `out` is overwritten
// completely, but stays untouched when the type is refused.
bool ShapeBin::MakeGradientFill(FillType type, std::span<const GradientRecord> records,
                                const Matrix* matrix, int hasAlpha, FillStyle& out) const {
    if (!IsGradientFill(type)) return false;
    out = FillStyle{};
    out.type = type;
    if (matrix != nullptr) out.matrix = *matrix;
    // The cut to 8 happens before sorting: a ninth record is ignored even if its ratio is the
    // smallest.
    const std::size_t count = std::min<std::size_t>(records.size(), kMaxGradientRecords);
    std::array<GradientRecord, kMaxGradientRecords> given{};
    bool increasing = true;
    for (std::size_t i = 0; i < count; ++i) {
        given[i] = records[i];
        if (hasAlpha == 0) given[i].color |= kOpaque;
        // Equal neighbours also count as not increasing, which sends repeated ratios to the
        // selection below, where they are dropped.
        if (i > 0 && given[i].ratio <= given[i - 1].ratio) increasing = false;
    }
    if (increasing) {
        out.gradient.assign(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(count));
        return true;
    }
    // Selection by ratio: the first record of the smallest ratio not below the next allowed
    // one; a repeated ratio is dropped.
    out.gradient.reserve(count);
    std::uint32_t nextAllowed = 0;
    // Ratios 128, 0, 128, 255 run like this: from 0 the pick is 0, from 1 the first 128, from 129
    // the pick is 255, and from 256 nothing is left. The strict comparison keeps the earlier of
    // two equal ratios.
    for (;;) {
        std::size_t best = count;
        for (std::size_t i = 0; i < count; ++i) {
            if (given[i].ratio >= nextAllowed &&
                (best == count || given[i].ratio < given[best].ratio)) {
                best = i;
            }
        }
        if (best == count) break;
        out.gradient.push_back(given[best]);
        // The sum is made in 32 bits: after ratio 255 it is 256, which no 8-bit ratio reaches, so
        // the loop ends. In 8 bits it would wrap to 0 and start over.
        nextAllowed = given[best].ratio + 1u;
    }
    return true;
}

std::int32_t ShapeBin::AddGradientFill(FillType type, std::span<const GradientRecord> records,
                                       const Matrix* matrix, int hasAlpha) {
    FillStyle style;
    if (!MakeGradientFill(type, records, matrix, hasAlpha, style)) return -1;
    const std::int32_t index = AppendFillStyle(style);
    if (index >= 0 && hasAlpha != 0) hasGradientAlpha_ = 1;
    return index;
}

std::int32_t ShapeBin::FindOrAddGradientFill(FillType type, std::span<const GradientRecord> records,
                                             const Matrix* matrix, int hasAlpha) {
    FillStyle style;
    if (!MakeGradientFill(type, records, matrix, hasAlpha, style)) return -1;
    // The normalised style is searched for, not the caller's records, because the table holds only
    // normalised gradients from these methods.
    const std::int32_t found = FindFillStyle(style);
    if (found >= 0) return found;
    const std::int32_t index = AppendFillStyle(style);
    if (index >= 0 && hasAlpha != 0) hasGradientAlpha_ = 1;
    return index;
}

std::int32_t ShapeBin::SetGradientFill(FillType type, std::span<const GradientRecord> records,
                                       const Matrix* matrix, int side, int hasAlpha) {
    const std::int32_t index = FindOrAddGradientFill(type, records, matrix, hasAlpha);
    return index < 0 ? -1 : SelectFillStyle(index, side);
}

std::int32_t ShapeBin::SelectFillStyle(std::int32_t index, int side) {
    // The side is checked before anything is recorded, since the assignment at the end takes every
    // value other than kFillSideRight as left.
    if (side != kFillSideLeft && side != kFillSideRight) return -1;
    if (index < -1 || index >= static_cast<std::int64_t>(CurrentFillTable().size())) return -1;
    EdgeRecord edge;
    edge.type = EdgeType::kStyleFill;
    edge.values[0] = index;
    edge.values[1] = side;
    if (!AppendEdge(edge)) return -1;
    (side == kFillSideRight ? currentFill1_ : currentFill0_) = index;
    return index;
}

std::int32_t ShapeBin::ClearFillStyle(int side) {
    return SelectFillStyle(-1, side);
}

// --- drawing ----------------------------------------------------------------------------

void ShapeBin::ClampWide(std::int64_t x, std::int64_t y, std::int32_t& outX,
                         std::int32_t& outY) const {
    // ClampPoint works on 32-bit values, so the sums are first saturated; a plain cast could wrap
    // a far right point round to the left.
    outX = SaturateToInt32(x);
    outY = SaturateToInt32(y);
    ClampPoint(outX, outY);
}

// Moves the pen without a record and without touching the bounds.
void ShapeBin::SetPenPosition(std::int32_t x, std::int32_t y) {
    penX_ = x;
    penY_ = y;
}

int ShapeBin::MoveTo(std::int32_t x, std::int32_t y) {
    // Clamping comes before the comparison because the pen holds clamped coordinates. A second
    // move to the same point far outside the window is thus seen as leading nowhere.
    ClampPoint(x, y);
    if (keepMoves_ == 0 && x == penX_ && y == penY_) return 1;
    EdgeRecord edge;
    edge.type = EdgeType::kMove;
    edge.values[0] = x;
    edge.values[1] = y;
    if (!AppendEdge(edge)) return 0;
    penX_ = x;
    penY_ = y;
    return 1;
}

int ShapeBin::LineTo(std::int32_t x, std::int32_t y) {
    ClampPoint(x, y);
    if (keepMoves_ == 0 && x == penX_ && y == penY_) return 1;
    EdgeRecord edge;
    edge.type = EdgeType::kLine;
    edge.values[0] = x;
    edge.values[1] = y;
    if (!AppendEdge(edge)) return 0;
    // The start point is added here because MoveTo leaves the bounds alone. A move from which
    // nothing is drawn therefore does not enlarge them.
    ExtendBounds(penX_, penY_);
    ExtendBounds(x, y);
    penX_ = x;
    penY_ = y;
    return 1;
}

int ShapeBin::LineToRelative(std::int32_t dx, std::int32_t dy) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The sums are made in 64 bits: from a pen at 1, a step of 2147483647 would already overflow
    // int32.
    ClampWide(std::int64_t{penX_} + dx, std::int64_t{penY_} + dy, x, y);
    return LineTo(x, y);
}

int ShapeBin::CurveTo(std::int32_t controlX, std::int32_t controlY, std::int32_t endX,
                      std::int32_t endY) {
    ClampPoint(controlX, controlY);
    ClampPoint(endX, endY);
    if (keepMoves_ == 0 && controlX == penX_ && controlY == penY_ && endX == penX_ &&
        endY == penY_) {
        return 1;
    }
    // A control point on the end point gives a straight line, so it is stored as the shorter kLine
    // record.
    if (controlX == endX && controlY == endY) return LineTo(endX, endY);
    EdgeRecord edge;
    edge.type = EdgeType::kCurve2;
    edge.values = {controlX, controlY, endX, endY, 0, 0};
    if (!AppendEdge(edge)) return 0;
    ExtendBounds(penX_, penY_);
    // A quadratic curve stays within the triangle of its start, control and end points, so these
    // three are enough to enclose it. The box can be larger than the curve itself.
    ExtendBounds(controlX, controlY);
    ExtendBounds(endX, endY);
    penX_ = endX;
    penY_ = endY;
    return 1;
}

int ShapeBin::CurveToRelative(std::int32_t controlDx, std::int32_t controlDy, std::int32_t endDx,
                              std::int32_t endDy) {
    const std::int64_t controlX = std::int64_t{penX_} + controlDx;
    const std::int64_t controlY = std::int64_t{penY_} + controlDy;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    std::int32_t ex = 0;
    std::int32_t ey = 0;
    ClampWide(controlX, controlY, cx, cy);
    // The end is added to the control point before clamping, so cutting the control does not shift
    // the end. From a pen at 0, a control step of 2000000000 and an end step of -2000000000 give
    // an end of 0.
    ClampWide(controlX + endDx, controlY + endDy, ex, ey);
    return CurveTo(cx, cy, ex, ey);
}

int ShapeBin::CubicTo(std::int32_t control1X, std::int32_t control1Y, std::int32_t control2X,
                      std::int32_t control2Y, std::int32_t endX, std::int32_t endY) {
    ClampPoint(control1X, control1Y);
    ClampPoint(control2X, control2Y);
    ClampPoint(endX, endY);
    if (keepMoves_ == 0 && control1X == penX_ && control1Y == penY_ && control2X == penX_ &&
        control2Y == penY_ && endX == penX_ && endY == penY_) {
        return 1;
    }
    // Unlike CurveTo, a cubic that happens to be straight is still stored as a curve with all
    // three points.
    EdgeRecord edge;
    edge.type = EdgeType::kCurve3;
    edge.values = {control1X, control1Y, control2X, control2Y, endX, endY};
    if (!AppendEdge(edge)) return 0;
    ExtendBounds(penX_, penY_);
    ExtendBounds(control1X, control1Y);
    ExtendBounds(control2X, control2Y);
    ExtendBounds(endX, endY);
    penX_ = endX;
    penY_ = endY;
    return 1;
}

void ShapeBin::ExtendBounds(std::int32_t x, std::int32_t y) {
    std::int32_t half = 0;
    const std::vector<LineStyle>& lines = CurrentLineTable();
    if (currentLine_ >= 0 && static_cast<std::size_t>(currentLine_) < lines.size()) {
        // Half the width is rounded up so that the stroke is never cut: width 5 gives 3 and width
        // 1 gives 1. Without a current line the margin stays 0.
        half = (lines[static_cast<std::size_t>(currentLine_)].width + 1) >> 1;
    }
    // Two opposite corners of the square around the point are enough to take in the whole square.
    // The arithmetic is 64-bit because a point near the int32 limit plus the margin would
    // overflow.
    ExtendBoundsByPoint(SaturateToInt32(std::int64_t{x} - half),
                        SaturateToInt32(std::int64_t{y} - half));
    ExtendBoundsByPoint(SaturateToInt32(std::int64_t{x} + half),
                        SaturateToInt32(std::int64_t{y} + half));
    ExtendRectByPoint(edgeBounds_, x, y);
}

int ShapeBin::TransformEdges(std::uint32_t first, std::uint32_t count, const MatrixF& matrix) {
    // Subtracting instead of adding keeps the test free of overflow for a huge `count`. With 10
    // edges, first 10 and count 0 pass and do nothing, while first 8 and count 3 are refused.
    if (first > edges_.size() || count > edges_.size() - first) return 0;
    for (std::uint32_t i = first; i < first + count; ++i) {
        EdgeRecord& edge = edges_[i];
        int points = 0;
        switch (edge.type) {
            case EdgeType::kMove:
            case EdgeType::kLine:
            case EdgeType::kCurve2:
            case EdgeType::kCurve3:
                // Only records that hold points get a count above 0. Style and palette records
                // hold indices, which a transform would turn into references to other styles. The
                // pen is not transformed with the edges.
                points = EdgeValueCount(edge.type) / 2;
                break;
            default:
                break;
        }
        for (int p = 0; p < points; ++p) {
            matrix.TransformPoint(edge.values[2 * p], edge.values[2 * p + 1]);
        }
    }
    return 1;
}

int ShapeBin::ComputeEdgeBounds(std::uint32_t first, std::uint32_t count, Rect& out) const {
    // Emptied before the range check, so the caller never sees old values after a 0 result.
    SetRectEmpty(out);
    if (first > edges_.size() || count > edges_.size() - first) return 0;
    for (std::uint32_t i = first; i < first + count; ++i) {
        const EdgeRecord& edge = edges_[i];
        switch (edge.type) {
            // Moves count here, unlike in the bounds kept while drawing, and the line width plays
            // no part.
            case EdgeType::kMove:
            case EdgeType::kLine:
            case EdgeType::kCurve2:
            case EdgeType::kCurve3:
                for (int p = 0; p < EdgeValueCount(edge.type); p += 2) {
                    ExtendRectByPoint(out, edge.values[p], edge.values[p + 1]);
                }
                break;
            default:
                break;
        }
    }
    return 1;
}

}  // namespace quenvar
