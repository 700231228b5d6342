// The vector shape character: an ordered list of edge records (moves, lines, quadratic and cubic
// curves) interleaved with style-selection records, plus palettes of line and fill styles.
//
// Style records refer to the palette current when they were drawn. Readers walk the edges from
// palette 0 and follow PALETTE records; they may use the const accessors (Palette(n)) or
// SwitchPalette, which never appends records. The shape's own readers (ComputeKey, Dump,
// CollectReferencedIds) leave the current palette as it was.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/core/rect.h"
#include "engine/movie/visual_bin.h"

namespace quenvar {

enum class EdgeType : std::uint32_t {
    kMove = 0,        // x, y
    kLine = 1,        // end x, y (the start is the pen)
    kCurve2 = 2,      // control x, y, end x, y
    kCurve3 = 4,      // control 1 x, y, control 2 x, y, end x, y
    kStyleLine = 8,   // line style index (-1 no line)
    kStyleFill = 16,  // fill style index (-1 no fill), side (0 left/fill0, 1 right/fill1)
    kPalette = 32,    // palette index
};

struct EdgeRecord {
    EdgeType type = EdgeType::kMove;
    std::array<std::int32_t, 6> values{};
};

// Number of meaningful values of an edge type (0 for an unknown type).
int EdgeValueCount(EdgeType type);

struct LineStyle {
    std::uint32_t color = 0;  // 0xAARRGGBB
    std::uint16_t width = 0;  // twips
};

enum class FillType : std::uint32_t {
    kSolid = 0,
    kLinearGradient = 1,
    kRadialGradient = 2,
    kBitmapTiled = 4,
    kBitmapClipped = 8,
    kBitmapTiledHard = 16,    // tiled without smoothing
    kBitmapClippedHard = 32,  // clipped without smoothing
};

bool IsGradientFill(FillType type);
bool IsBitmapFill(FillType type);

inline constexpr std::uint32_t kMaxGradientRecords = 8;
// Bitmap id of a bitmap fill that names no bitmap.
inline constexpr std::uint32_t kNoBitmapId = 0xffff;

struct GradientRecord {
    std::uint32_t color = 0;  // 0xAARRGGBB
    std::uint8_t ratio = 0;
};

// One fill style; which fields count depends on the type: solid uses `color`; gradients use
// `matrix` and the `gradient` records (at most kMaxGradientRecords); bitmap fills use
// `bitmapId` and `matrix`. The records live out of line: most fills are solid and need none.
struct FillStyle {
    FillType type = FillType::kSolid;
    std::uint32_t color = 0;
    std::uint32_t bitmapId = kNoBitmapId;
    Matrix matrix;
    std::vector<GradientRecord> gradient;
};

// Equal in every field that the type uses.
bool FillStylesEqual(const FillStyle& a, const FillStyle& b);

// The style arrays of one SWF style-change point.
struct StylePalette {
    std::vector<LineStyle> lines;
    std::vector<FillStyle> fills;
};

// Side argument of the fill operations.
inline constexpr int kFillSideLeft = 0;   // fill0
inline constexpr int kFillSideRight = 1;  // fill1

class ShapeBin : public VisualBin {
public:
    ShapeBin();
    ~ShapeBin() override;

    // Back to a new shape: bounds and edge bounds empty, pen (0, 0), alpha flags 0, no edges,
    // one empty palette (current, no PALETTE record), no current styles. The keep-moves flag
    // is kept.
    void Clear() override;
    // {kind 2, hash of the edges and the styles they select, edge count}; returns 1.
    int ComputeKey() override;
    // Appends the bitmap id of every bitmap fill of every palette (kNoBitmapId skipped).
    int CollectReferencedIds(IdList& ids) override;
    void Dump(std::FILE* file, int level) override;
    // Same edges, same palettes and same alpha flags.
    bool ContentEquals(const Bin& other) const override;

    // --- palettes -------------------------------------------------------------------------
    // Appends a palette and selects it with SelectPalette; 1, or 0 on failure.
    int AddPalette();
    // The current palette: 1 with nothing recorded; beyond the palettes: 0; else appends a
    // PALETTE record and switches to it (1), 0 when the record cannot be stored.
    int SelectPalette(std::uint32_t index);
    // Makes the palette current without a record and clears the current styles; 0 when out of
    // range.
    int SwitchPalette(std::uint32_t index);

    // --- styles (results are style indices, -1 on failure) --------------------------------
    // Without hasAlpha the colour's alpha byte is forced to 0xff; with it the has-alpha flag
    // is set.
    std::int32_t AddLineStyle(std::uint32_t color, std::uint16_t width, int hasAlpha);
    // The last equal style of the current palette, else AddLineStyle.
    std::int32_t FindOrAddLineStyle(std::uint32_t color, std::uint16_t width, int hasAlpha);
    // Records STYLE_LINE(index) (-1: no line) and makes it current.
    std::int32_t SelectLineStyle(std::int32_t index);
    std::int32_t SetLineStyle(std::uint32_t color, std::uint16_t width, int hasAlpha);
    std::int32_t ClearLineStyle();

    std::int32_t AddSolidFill(std::uint32_t color, int hasAlpha);
    std::int32_t FindOrAddSolidFill(std::uint32_t color, int hasAlpha);
    std::int32_t SetSolidFill(std::uint32_t color, int side, int hasAlpha);
    // Bitmap fills (the four bitmap types; other types give -1). A null matrix is the identity.
    std::int32_t AddFillStyle(FillType type, std::uint32_t bitmapId, const Matrix* matrix);
    std::int32_t FindOrAddFillStyle(FillType type, std::uint32_t bitmapId, const Matrix* matrix);
    std::int32_t SetFillStyle(FillType type, std::uint32_t bitmapId, const Matrix* matrix,
                              int side);
    // Gradient fills (linear or radial; other types give -1). At most 8 records are used;
    // without hasAlpha their alpha bytes become 0xff, with it the has-gradient-alpha flag is
    // set; records are sorted by ratio and repeated ratios dropped.
    std::int32_t AddGradientFill(FillType type, std::span<const GradientRecord> records,
                                 const Matrix* matrix, int hasAlpha);
    std::int32_t FindOrAddGradientFill(FillType type, std::span<const GradientRecord> records,
                                       const Matrix* matrix, int hasAlpha);
    std::int32_t SetGradientFill(FillType type, std::span<const GradientRecord> records,
                                 const Matrix* matrix, int side, int hasAlpha);
    // Records STYLE_FILL(index, side) (-1: no fill) and makes it the side's current fill.
    std::int32_t SelectFillStyle(std::int32_t index, int side);
    std::int32_t ClearFillStyle(int side);

    // --- drawing (1, or 0 when a record cannot be stored) ---------------------------------
    // Points are clamped into the window of VisualBin::ClampPoint.
    void SetPenPosition(std::int32_t x, std::int32_t y);
    int MoveTo(std::int32_t x, std::int32_t y);
    int LineTo(std::int32_t x, std::int32_t y);
    int LineToRelative(std::int32_t dx, std::int32_t dy);
    int CurveTo(std::int32_t controlX, std::int32_t controlY, std::int32_t endX, std::int32_t endY);
    // The control point is relative to the pen, the end relative to the control point.
    int CurveToRelative(std::int32_t controlDx, std::int32_t controlDy, std::int32_t endDx,
                        std::int32_t endDy);
    int CubicTo(std::int32_t control1X, std::int32_t control1Y, std::int32_t control2X,
                std::int32_t control2Y, std::int32_t endX, std::int32_t endY);
    // Four relative lines from the pen; with `clockwise` right first, else down first.
    int RectRelative(std::int32_t width, std::int32_t height, int clockwise);
    int Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                  int clockwise);
    // Eight quadratic curves from (cx + rx, cy), positive angles with `clockwise`.
    int Ellipse(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry, int clockwise);
    // An arc from the pen, angles in degrees; 0 for angles that are not finite.
    int Arc(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry, float start,
            float end);
    // Moves to the arc's start and draws it; with `slice` a pie slice from and back to the
    // centre.
    int ArcPath(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry, float start,
                float end, int slice);
    // Extends the bounds by the point widened by half the current line width, and the edge
    // bounds by the point.
    void ExtendBounds(std::int32_t x, std::int32_t y);
    // Transforms the points of edges [first, first + count) in place; bounds are kept. 0 (and
    // nothing done) when the range does not lie within the edges.
    int TransformEdges(std::uint32_t first, std::uint32_t count, const MatrixF& matrix);
    // Bounds of the points (control points included) of edges [first, first + count); empty
    // for a count of 0. 0 (and `out` empty) when the range does not lie within the edges.
    int ComputeEdgeBounds(std::uint32_t first, std::uint32_t count, Rect& out) const;

    // --- reading --------------------------------------------------------------------------
    std::span<const EdgeRecord> Edges() const { return edges_; }
    std::uint32_t EdgeCount() const { return static_cast<std::uint32_t>(edges_.size()); }
    std::uint32_t PaletteCount() const {
        return static_cast<std::uint32_t>(laterPalettes_.size() + 1);
    }
    // Palette `index` (< PaletteCount()).
    const StylePalette& Palette(std::uint32_t index) const {
        return index == 0 ? firstPalette_ : laterPalettes_[index - 1];
    }
    std::uint32_t CurrentPaletteIndex() const { return currentPalette_; }
    // The current palette's tables.
    const std::vector<LineStyle>& CurrentLineTable() const;
    const std::vector<FillStyle>& CurrentFillTable() const;
    const Rect& EdgeBounds() const { return edgeBounds_; }
    std::int32_t PenX() const { return penX_; }
    std::int32_t PenY() const { return penY_; }
    std::int32_t CurrentLineStyle() const { return currentLine_; }
    std::int32_t CurrentFill0() const { return currentFill0_; }
    std::int32_t CurrentFill1() const { return currentFill1_; }
    int HasAlpha() const { return hasAlpha_; }
    int HasGradientAlpha() const { return hasGradientAlpha_; }
    int KeepMoves() const { return keepMoves_; }
    // With 1, moves and lines that lead nowhere are still recorded (glyph contours).
    void SetKeepMoves(int keepMoves) { keepMoves_ = keepMoves; }

private:
    StylePalette& CurrentPalette() {
        return currentPalette_ == 0 ? firstPalette_ : laterPalettes_[currentPalette_ - 1];
    }
    bool AppendEdge(const EdgeRecord& edge);
    std::int32_t AppendLineStyle(const LineStyle& style);
    std::int32_t AppendFillStyle(const FillStyle& style);
    // The index of the last fill of the current palette equal to `style`, or -1.
    std::int32_t FindFillStyle(const FillStyle& style) const;
    // The same fill style with its records clamped, recoloured and sorted, or false for a
    // type that is not a gradient.
    bool MakeGradientFill(FillType type, std::span<const GradientRecord> records,
                          const Matrix* matrix, int hasAlpha, FillStyle& out) const;
    // Clamps a point given in 64 bits (relative drawing may leave the int32 range).
    void ClampWide(std::int64_t x, std::int64_t y, std::int32_t& outX, std::int32_t& outY) const;

    // Fields ordered and sized to leave no padding: a movie may hold many thousands of shapes.
    // Palette 0 lives in the shape itself: most shapes have no other, and it spares them a
    // heap block.
    StylePalette firstPalette_;
    std::vector<StylePalette> laterPalettes_;  // palettes 1 and up
    std::vector<EdgeRecord> edges_;
    std::uint32_t currentPalette_ = 0;
    int keepMoves_ = 0;
    Rect edgeBounds_;
    std::int32_t penX_ = 0;
    std::int32_t penY_ = 0;
    std::int32_t currentLine_ = -1;
    std::int32_t currentFill0_ = -1;
    std::int32_t currentFill1_ = -1;
    std::uint8_t hasAlpha_ = 0;
    std::uint8_t hasGradientAlpha_ = 0;
};

}  // namespace quenvar
