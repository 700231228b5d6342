/*
 * Drives ShapeBin's drawing, style, palette, key and dump calls and checks what they leave in its
 * ordered edge list. Drawing calls start from the shared pen position and advance it; style and
 * palette selections go into the same list, so a style index has meaning only within the palette
 * current at that point. EdgeText shortens the list to M, L, Q and C for geometry, SL for a line
 * style, SF with index and side (0 left, 1 right) for a fill, and P for a palette. Key, dump and
 * id collection must leave the current palette as it was.
 */
#include "engine/movie/shape_bin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry_text.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/tests/shape_test_util.h"

namespace quenvar {
namespace {

using testing::DumpText;
using testing::EdgeText;

// Style and palette selections sit in the edge list too, so EdgeCount alone does not give the
// number of drawn segments once styles are set.
int CountEdges(const ShapeBin& shape, EdgeType type) {
    int count = 0;
    for (const EdgeRecord& edge : shape.Edges()) count += edge.type == type ? 1 : 0;
    return count;
}

// Here -1 stands for no style selected. Both bounds start out empty rather than as a point at the
// origin, so 0,0 does not creep into the bounds of a shape drawn elsewhere.
TEST(ShapeBinDraw, NewShapeHasOneEmptyPaletteAndNoEdges) {
    ShapeBin shape;
    EXPECT_EQ(shape.Kind(), BinKind::kShape);
    EXPECT_EQ(shape.PaletteCount(), 1u);
    EXPECT_EQ(shape.EdgeCount(), 0u);
    EXPECT_EQ(shape.CurrentLineStyle(), -1);
    EXPECT_EQ(shape.CurrentFill0(), -1);
    EXPECT_EQ(shape.CurrentFill1(), -1);
    EXPECT_EQ(shape.IsBoundsEmpty(), 1);
    EXPECT_EQ(IsRectEmpty(shape.EdgeBounds()), 1);
}

TEST(ShapeBinDraw, MovesLinesAndCurvesWithClampingAndSkips) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, which keeps a case from
        // depending on local state outside its shape.
        void (*draw)(ShapeBin&);
        const char* edges;
    };
    // Each case draws on a fresh shape with the pen at 0,0. Coordinates are held to -65535..65534,
    // which is not symmetric. The rectangle with the most negative width goes left to -65535; its
    // way back, the negated width, has no int32 value and saturates, so from the clamped pen it
    // ends at 65534 and not at its start. Its two sides of zero height lead nowhere and are not
    // recorded.
    const Case cases[] = {
        {"move to the pen records nothing", [](ShapeBin& s) { s.MoveTo(0, 0); }, ""},
        {"line to the pen records nothing", [](ShapeBin& s) { s.LineTo(0, 0); }, ""},
        {"points clamp into the window",
         [](ShapeBin& s) {
             s.LineTo(70000, 0);
             s.MoveTo(-70000, -70000);
             s.LineTo(65535, 65534);
         },
         "L65534,0 M-65535,-65535 L65534,65534"},
        {"curve whose control is its end is a line", [](ShapeBin& s) { s.CurveTo(50, 60, 50, 60); },
         "L50,60"},
        {"curve at the pen records nothing", [](ShapeBin& s) { s.CurveTo(0, 0, 0, 0); }, ""},
        {"quadratic and cubic curves",
         [](ShapeBin& s) {
             s.CurveTo(10, 0, 10, 10);
             s.CubicTo(20, 10, 30, 20, 40, 40);
         },
         "Q10,0 10,10 C20,10 30,20 40,40"},
        {"cubic at the pen records nothing", [](ShapeBin& s) { s.CubicTo(0, 0, 0, 0, 0, 0); }, ""},
        {"relative curve end is relative to the control",
         [](ShapeBin& s) {
             // Placing the pen this way records no move. The control is 100 + 10, so 110,100, and
             // the end is counted from there: 120,110.
             s.SetPenPosition(100, 100);
             s.CurveToRelative(10, 0, 10, 10);
             s.LineToRelative(-20, 0);
         },
         "Q110,100 120,110 L100,110"},
        {"relative steps beyond int32 saturate, then clamp",
         [](ShapeBin& s) {
             s.SetPenPosition(60000, 0);
             s.LineToRelative(kMax, 0);
             // Control and end both clamp to 65534,65534, so the curve collapses to a line.
             s.CurveToRelative(kMax, kMax, kMax, kMax);
         },
         "L65534,0 L65534,65534"},
        {"rectangle clockwise", [](ShapeBin& s) { s.Rectangle(10, 20, 110, 220, 1); },
         "M10,20 L110,20 L110,220 L10,220 L10,20"},
        {"rectangle counter-clockwise", [](ShapeBin& s) { s.Rectangle(10, 20, 110, 220, 0); },
         "M10,20 L10,220 L110,220 L110,20 L10,20"},
        {"relative rectangle both ways",
         [](ShapeBin& s) {
             // Starts at the pen and ends on it again, so the second call draws from the same
             // corner in the other direction.
             s.RectRelative(100, 50, 1);
             s.RectRelative(100, 50, 0);
         },
         "L100,0 L100,50 L0,50 L0,0 L0,50 L100,50 L100,0 L0,0"},
        {"relative rectangle of the most negative side does not overflow",
         [](ShapeBin& s) { s.RectRelative(std::numeric_limits<std::int32_t>::min(), 0, 1); },
         "L-65535,0 L65534,0"},
    };
    for (const Case& c : cases) {
        ShapeBin shape;
        c.draw(shape);
        EXPECT_EQ(EdgeText(shape), c.edges) << c.name;
    }
}

TEST(ShapeBinDraw, KeepMovesRecordsMovesAndLinesThatLeadNowhere) {
    ShapeBin shape;
    // With moves kept, a call that leads to the pen is still recorded. The curve whose points all
    // equal the pen comes out as a line, the same collapse as without the flag.
    shape.SetKeepMoves(1);
    shape.MoveTo(0, 0);
    shape.LineTo(0, 0);
    shape.CurveTo(0, 0, 0, 0);
    EXPECT_EQ(EdgeText(shape), "M0,0 L0,0 L0,0");
    shape.Clear();
    // Clear drops the drawn content, but this flag is a setting and survives it.
    EXPECT_EQ(shape.KeepMoves(), 1);
}

TEST(ShapeBinDraw, BoundsGrowByHalfTheLineWidthEdgeBoundsDoNot) {
    ShapeBin shape;
    shape.MoveTo(10, 10);
    // Half of 21 is 10.5, which counts as 11: 10 - 11 = -1 and 110 + 11 = 121. The line brings its
    // start point into the bounds as well as its end.
    ASSERT_EQ(shape.SetLineStyle(0x123456, 21, 0), 0);
    shape.LineTo(110, 10);
    const Rect& bounds = shape.GetBounds();
    EXPECT_EQ(RectText(bounds).Get(), std::string("(-1 -1 121 21)"));
    EXPECT_EQ(RectText(shape.EdgeBounds()).Get(), std::string("(10 10 110 10)"));
    // Control points count too, and without a line style nothing is widened.
    shape.ClearLineStyle();
    // Starts from 110,10. The widened -1 and 21 of the earlier line stay, while the new -500 and
    // 300 come from the control points as they are.
    shape.CubicTo(110, -500, 300, 10, 110, 10);
    EXPECT_EQ(RectText(shape.GetBounds()).Get(), std::string("(-1 -500 300 21)"));
    // The move itself does not touch the bounds.
    shape.MoveTo(-4000, 9000);
    EXPECT_EQ(RectText(shape.EdgeBounds()).Get(), std::string("(10 -500 300 10)"));
}

TEST(ShapeBinDraw, EllipseIsOneMoveAndEightCurvesClosingOnTheMove) {
    for (const int clockwise : {1, 0}) {
        ShapeBin shape;
        ASSERT_EQ(shape.Ellipse(0, 0, 1000, 1000, clockwise), 1);
        const auto edges = shape.Edges();
        // Must stop the test on a mismatch, because edges 1 and 8 are indexed below.
        ASSERT_EQ(edges.size(), 9u);
        EXPECT_EQ(EdgeText(shape).substr(0, 8), "M1000,0 ");
        EXPECT_EQ(CountEdges(shape, EdgeType::kCurve2), 8);
        // The first curve: control on the bisector at 1/cos(22.5 degrees) of the radius, end at
        // 45 degrees; the direction flag picks the sign of the angles.
        const std::int32_t sign = clockwise != 0 ? 1 : -1;
        // The control's y is 1000 * tan(22.5 degrees) = 414.2, cut to 414; the end is 1000 *
        // cos(45 degrees) = 707.1, cut to 707. Values 0 and 1 hold the control, 2 and 3 the end,
        // and the last two, which a quadratic does not use, stay 0.
        const std::array<std::int32_t, 6> first = {1000, 414 * sign, 707, 707 * sign, 0, 0};
        EXPECT_EQ(edges[1].values, first) << clockwise;
        // The last curve has to end exactly on the first point, since a rounding gap would leave
        // the outline open.
        EXPECT_EQ(edges[8].values[2], 1000);
        EXPECT_EQ(edges[8].values[3], 0);
        EXPECT_EQ(shape.PenX(), 1000);
        EXPECT_EQ(shape.PenY(), 0);
    }
    // Centre 500 plus radius 1000 puts the first point at 1500,200, where the pen already is, so
    // the move is dropped and eight edges remain.
    ShapeBin atStart;
    atStart.SetPenPosition(1500, 200);
    atStart.Ellipse(500, 200, 1000, 300, 1);
    EXPECT_EQ(atStart.EdgeCount(), 8u);
    EXPECT_EQ(CountEdges(atStart, EdgeType::kMove), 0);
}

TEST(ShapeBinDraw, ArcSegmentsFollowTheSweep) {
    struct Case {
        float start;
        float end;
        int curves;
    };
    // A quarter turn takes two curves, and 100 degrees (400 to 300) still takes two. A sweep of
    // 720 is held to the eight curves of a full turn, while 0 and 0.01 degrees still give one
    // edge. Going from 90 to 0 sweeps back over the quarter instead of round the other 270
    // degrees.
    const Case cases[] = {
        {0, 90, 2},      {0, 0, 1},     {0, 720, 8}, {90, 0, 2},
        {-450, -360, 2}, {400, 300, 2}, {0, 360, 8}, {10, 10.01f, 1},
    };
    for (const Case& c : cases) {
        ShapeBin shape;
        shape.SetPenPosition(1000, 0);
        EXPECT_EQ(shape.Arc(0, 0, 1000, 1000, c.start, c.end), 1);
        // Lines are counted as well, because a curve whose control equals its end is stored as a
        // line.
        EXPECT_EQ(CountEdges(shape, EdgeType::kCurve2) + CountEdges(shape, EdgeType::kLine),
                  c.curves)
            << c.start << ".." << c.end;
        // Arc goes on from the pen: it adds neither a move nor a joining line, even for a start of
        // 90 degrees, whose point 0,1000 is away from the pen at 1000,0.
        EXPECT_EQ(CountEdges(shape, EdgeType::kMove), 0);
    }
}

// The last argument picks the form. With 0 the path is a move to the arc's first point and two
// curves. With 1 it moves to the centre, draws a line out to 100 + 1000 = 1100,100, and after the
// curves a line back to the centre.
TEST(ShapeBinDraw, ArcPathStartsAtTheArcAndSlicesCloseOnTheCentre) {
    ShapeBin open;
    ASSERT_EQ(open.ArcPath(0, 0, 1000, 1000, 0, 90, 0), 1);
    const auto edges = open.Edges();
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(EdgeText(open).substr(0, 8), "M1000,0 ");
    // Ends truncate toward zero: sin of the f32 angle just misses 1.
    EXPECT_EQ(edges[2].values[2], 0);
    EXPECT_NEAR(edges[2].values[3], 1000, 1);

    ShapeBin slice;
    ASSERT_EQ(slice.ArcPath(100, 100, 1000, 1000, 0, 90, 1), 1);
    const std::string text = EdgeText(slice);
    EXPECT_EQ(text.substr(0, 20), "M100,100 L1100,100 Q");
    EXPECT_TRUE(text.ends_with(" L100,100")) << text;
    EXPECT_EQ(CountEdges(slice, EdgeType::kCurve2), 2);
}

TEST(ShapeBinDraw, ExtremeArgumentsNeverLeaveTheWindow) {
    ShapeBin shape;
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Centre plus radius passes the int32 limit here, so the sums must not wrap before the points
    // are clamped.
    shape.Ellipse(kMax, kMin, kMax, kMax, 1);
    shape.Arc(0, 0, kMin, kMax, -1e30f, 1e30f);
    shape.ArcPath(kMin, kMin, kMax, kMax, 3e38f, -3e38f, 1);
    for (const EdgeRecord& edge : shape.Edges()) {
        // The values array has the same size for each edge type; EdgeValueCount limits the check
        // to the slots this type uses.
        for (int i = 0; i < EdgeValueCount(edge.type); ++i) {
            EXPECT_GE(edge.values[i], -65535);
            EXPECT_LE(edge.values[i], 65534);
        }
    }
    // Taken before the refused calls, to show that NaN or infinite angles leave no partial path
    // behind, such as the opening move of a slice.
    const std::uint32_t count = shape.EdgeCount();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(shape.Arc(0, 0, 100, 100, nan, 90), 0);
    EXPECT_EQ(shape.ArcPath(0, 0, 100, 100, 0, inf, 1), 0);
    EXPECT_EQ(shape.EdgeCount(), count);
}

TEST(ShapeBinDraw, TransformAndMeasureEdgeRanges) {
    ShapeBin shape;
    shape.SetSolidFill(0xff0000, kFillSideLeft, 0);
    shape.MoveTo(10, 10);
    shape.CurveTo(20, 0, 30, 10);
    shape.LineTo(30, 40);
    MatrixF doubleAndShift;
    doubleAndShift.a = 2.0f;
    doubleAndShift.d = 2.0f;
    doubleAndShift.tx = 5.0f;
    // Record 0 is the fill selection and record 1 the move, so the range 2,2 covers the curve and
    // the line. The x of 20 becomes 2 * 20 + 5 = 45 and the y of 40 becomes 80, while the move
    // keeps 10,10.
    ASSERT_EQ(shape.TransformEdges(2, 2, doubleAndShift), 1);
    EXPECT_EQ(EdgeText(shape), "SF0/0 M10,10 Q45,0 65,20 L65,80");
    Rect bounds;
    // Records 0 to 2 stop short of the line, so its y of 80 is missing from the result. The fill
    // record adds no point.
    ASSERT_EQ(shape.ComputeEdgeBounds(0, 3, bounds), 1);
    EXPECT_EQ(RectText(bounds).Get(), std::string("(10 0 65 20)"));
    // A range of length zero inside the list succeeds and gives an empty rectangle. The start of 5
    // further down is refused despite its zero length, since the list has four records.
    ASSERT_EQ(shape.ComputeEdgeBounds(1, 0, bounds), 1);
    EXPECT_EQ(IsRectEmpty(bounds), 1);
    // Ranges beyond the edges are refused, including ones whose end wraps around.
    EXPECT_EQ(shape.TransformEdges(3, 2, doubleAndShift), 0);
    // In 32 bits 1 + 0xffffffff wraps to 0, which a plain comparison of start plus count with the
    // size would let through.
    EXPECT_EQ(shape.TransformEdges(1, 0xffffffffu, doubleAndShift), 0);
    EXPECT_EQ(shape.ComputeEdgeBounds(5, 0, bounds), 0);
    EXPECT_EQ(EdgeText(shape), "SF0/0 M10,10 Q45,0 65,20 L65,80");
}

TEST(ShapeBinStyles, LineStylesAlphaRuleSearchAndSelection) {
    ShapeBin shape;
    EXPECT_EQ(shape.FindOrAddLineStyle(0x80123456, 20, 0), 0);
    EXPECT_EQ(shape.FindOrAddLineStyle(0x00123456, 20, 0), 0);  // alpha forced to 0xff
    EXPECT_EQ(shape.CurrentLineTable()[0].color, 0xff123456u);
    EXPECT_EQ(shape.HasAlpha(), 0);
    // With the alpha flag set the colour keeps its 0x80, so it no longer matches entry 0 and gets
    // an entry of its own.
    EXPECT_EQ(shape.FindOrAddLineStyle(0x80123456, 20, 1), 1);
    EXPECT_EQ(shape.HasAlpha(), 1);
    EXPECT_EQ(shape.FindOrAddLineStyle(0xff123456, 40, 0), 2);
    EXPECT_EQ(shape.CurrentLineTable().size(), 3u);
    // Finding or adding a style only fills the table; a record appears in the edge list once a
    // style is selected.
    EXPECT_EQ(shape.EdgeCount(), 0u);

    // Valid indexes are 0 to 2. The refused calls return -1, the same value ClearLineStyle gives
    // on success, so the edge text below is what shows that they recorded nothing.
    EXPECT_EQ(shape.SelectLineStyle(3), -1);
    EXPECT_EQ(shape.SelectLineStyle(-2), -1);
    EXPECT_EQ(shape.SelectLineStyle(1), 1);
    EXPECT_EQ(shape.SelectLineStyle(1), 1);  // recorded again
    EXPECT_EQ(shape.ClearLineStyle(), -1);
    EXPECT_EQ(shape.CurrentLineStyle(), -1);
    EXPECT_EQ(EdgeText(shape), "SL1 SL1 SL-1");
}

TEST(ShapeBinStyles, SolidAndBitmapFillsBySide) {
    ShapeBin shape;
    Matrix scaled;
    scaled.a = 20 * kFixedOne;
    EXPECT_EQ(shape.SetSolidFill(0x00ff00, kFillSideLeft, 0), 0);
    // The colour is found again, so both sides share style 0 and only another selection is
    // recorded.
    EXPECT_EQ(shape.SetSolidFill(0x00ff00, kFillSideRight, 0), 0);
    EXPECT_EQ(shape.SetFillStyle(FillType::kBitmapTiled, 7, &scaled, kFillSideRight), 1);
    // The matrix is part of what identifies a style: null does not match the scaled one, so a
    // third style is added.
    EXPECT_EQ(shape.SetFillStyle(FillType::kBitmapTiled, 7, nullptr, kFillSideRight), 2);
    EXPECT_EQ(shape.FindOrAddFillStyle(FillType::kBitmapTiled, 7, &scaled), 1);
    EXPECT_EQ(shape.FindOrAddFillStyle(FillType::kBitmapClipped, 7, &scaled), 3);
    // This call refuses a solid type; solid fills go in through AddSolidFill. The next two calls
    // fail on the side 2 and on index 4, one past the four styles 0 to 3, and record nothing.
    EXPECT_EQ(shape.AddFillStyle(FillType::kSolid, 7, nullptr), -1);
    EXPECT_EQ(shape.SelectFillStyle(0, 2), -1);
    EXPECT_EQ(shape.SelectFillStyle(4, kFillSideLeft), -1);
    EXPECT_EQ(shape.ClearFillStyle(kFillSideLeft), -1);
    EXPECT_EQ(shape.CurrentFill0(), -1);
    EXPECT_EQ(shape.CurrentFill1(), 2);
    EXPECT_EQ(EdgeText(shape), "SF0/0 SF0/1 SF1/1 SF2/1 SF-1/0");
    // Alpha in a solid fill raises HasAlpha alone; gradients report theirs through a separate
    // flag.
    EXPECT_EQ(shape.AddSolidFill(0x40ffffff, 1), 4);
    EXPECT_EQ(shape.HasAlpha(), 1);
    EXPECT_EQ(shape.HasGradientAlpha(), 0);
}

TEST(ShapeBinStyles, GradientRecordsAreCutSortedAndDeduplicated) {
    struct Case {
        const char* name;
        std::vector<GradientRecord> given;
        std::vector<GradientRecord> stored;  // alpha as stored without has-alpha
    };
    // The cut to eight comes before the sort: the ninth record has ratio 0 and would otherwise be
    // stored first. Of several records with the same ratio the first one given stays, so 0xbb0000
    // wins at 100. Without the alpha flag the stored colours get an alpha of 0xff.
    const Case cases[] = {
        {"repeated ratio dropped, order by ratio",
         {{0xaa0000, 200}, {0xbb0000, 100}, {0xcc0000, 100}, {0xdd0000, 50}},
         {{0xffdd0000, 50}, {0xffbb0000, 100}, {0xffaa0000, 200}}},
        {"increasing ratios kept", {{0x1, 0}, {0x2, 255}}, {{0xff000001, 0}, {0xff000002, 255}}},
        {"ratio 255 twice", {{0x1, 255}, {0x2, 255}}, {{0xff000001, 255}}},
        {"more than eight cut to eight",
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 0}},
         {{0xff000001, 1},
          {0xff000002, 2},
          {0xff000003, 3},
          {0xff000004, 4},
          {0xff000005, 5},
          {0xff000006, 6},
          {0xff000007, 7},
          {0xff000008, 8}}},
    };
    for (const Case& c : cases) {
        ShapeBin shape;
        ASSERT_EQ(shape.AddGradientFill(FillType::kRadialGradient, c.given, nullptr, 0), 0)
            << c.name;
        const FillStyle& fill = shape.CurrentFillTable()[0];
        ASSERT_EQ(fill.gradient.size(), c.stored.size()) << c.name;
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            EXPECT_EQ(fill.gradient[i].color, c.stored[i].color) << c.name << " " << i;
            EXPECT_EQ(fill.gradient[i].ratio, c.stored[i].ratio) << c.name << " " << i;
        }
        EXPECT_EQ(shape.HasGradientAlpha(), 0);
    }

    ShapeBin shape;
    const std::vector<GradientRecord> records = {{0x80ff0000, 0}, {0x800000ff, 255}};
    Matrix matrix;
    matrix.tx = 300;
    // With the alpha flag the colours keep their 0x80, and only the gradient flag is raised, not
    // HasAlpha.
    EXPECT_EQ(shape.FindOrAddGradientFill(FillType::kLinearGradient, records, &matrix, 1), 0);
    EXPECT_EQ(shape.HasGradientAlpha(), 1);
    EXPECT_EQ(shape.HasAlpha(), 0);
    EXPECT_EQ(shape.CurrentFillTable()[0].gradient[0].color, 0x80ff0000u);
    EXPECT_EQ(shape.FindOrAddGradientFill(FillType::kLinearGradient, records, &matrix, 1), 0);
    EXPECT_EQ(shape.FindOrAddGradientFill(FillType::kRadialGradient, records, &matrix, 1), 1);
    EXPECT_EQ(shape.FindOrAddGradientFill(FillType::kLinearGradient, records, nullptr, 1), 2);
    // The arguments end in side and alpha flag here. The flag of 0 forces both colours to 0xff, so
    // none of the stored gradients, which kept 0x80, is the same, and a fourth style is added.
    EXPECT_EQ(shape.SetGradientFill(FillType::kLinearGradient, records, &matrix, 1, 0), 3);
    EXPECT_EQ(shape.AddGradientFill(FillType::kBitmapTiled, records, nullptr, 0), -1);

    // A gradient that begins like a stored one but has more records is a style of its own.
    ShapeBin prefixed;
    const std::vector<GradientRecord> shorter = {{0x1, 0}, {0x2, 100}};
    const std::vector<GradientRecord> longer = {{0x1, 0}, {0x2, 100}, {0x3, 200}};
    EXPECT_EQ(prefixed.FindOrAddGradientFill(FillType::kLinearGradient, longer, nullptr, 0), 0);
    EXPECT_EQ(prefixed.FindOrAddGradientFill(FillType::kLinearGradient, shorter, nullptr, 0), 1);
    EXPECT_EQ(prefixed.FindOrAddGradientFill(FillType::kLinearGradient, longer, nullptr, 0), 0);
}

TEST(ShapeBinStyles, PalettesHoldTheirOwnStyles) {
    ShapeBin shape;
    shape.SetSolidFill(0x111111, kFillSideLeft, 0);
    EXPECT_EQ(shape.SelectPalette(0), 1);  // the current one: nothing recorded
    EXPECT_EQ(shape.SelectPalette(1), 0);
    // The new palette becomes current, puts P1 into the edge list and resets the selected fill to
    // none.
    ASSERT_EQ(shape.AddPalette(), 1);
    EXPECT_EQ(shape.CurrentPaletteIndex(), 1u);
    EXPECT_EQ(shape.CurrentFill0(), -1);
    EXPECT_EQ(shape.SelectFillStyle(0, kFillSideLeft), -1);  // the new palette is empty
    EXPECT_EQ(shape.SetSolidFill(0x222222, kFillSideLeft, 0), 0);
    EXPECT_EQ(shape.Palette(0).fills[0].color, 0xff111111u);
    EXPECT_EQ(shape.Palette(1).fills[0].color, 0xff222222u);
    // SwitchPalette changes the current palette without a record, whereas SelectPalette writes
    // one. That is why the edge text below has no P0 and its last P1 comes from SelectPalette.
    EXPECT_EQ(shape.SwitchPalette(0), 1);
    EXPECT_EQ(shape.SwitchPalette(2), 0);
    // Back on the first palette, new styles go there.
    EXPECT_EQ(shape.AddLineStyle(0x333333, 20, 0), 0);
    EXPECT_EQ(shape.Palette(0).lines.size(), 1u);
    EXPECT_TRUE(shape.Palette(1).lines.empty());
    EXPECT_EQ(shape.SelectPalette(1), 1);
    EXPECT_EQ(EdgeText(shape), "SF0/0 P1 SF0/0 P1");
    // The result is 1 for the third palette too, so it reports success and is not an index.
    ASSERT_EQ(shape.AddPalette(), 1);
    EXPECT_EQ(shape.SetSolidFill(0x444444, kFillSideLeft, 0), 0);
    EXPECT_EQ(shape.Palette(2).fills[0].color, 0xff444444u);
    EXPECT_EQ(shape.Palette(1).fills.size(), 1u);

    // Clear goes back to what a new shape has: one empty palette, current, and no edges.
    shape.Clear();
    EXPECT_EQ(shape.PaletteCount(), 1u);
    EXPECT_EQ(shape.CurrentPaletteIndex(), 0u);
    EXPECT_TRUE(shape.CurrentFillTable().empty());
    EXPECT_EQ(shape.EdgeCount(), 0u);
    EXPECT_EQ(shape.HasAlpha(), 0);
}

// A shape with styles in two palettes, drawn the same way each time.
void DrawSample(ShapeBin& shape, std::uint32_t bitmapId) {
    // The bitmap lies in the first palette and the gradient in the second, which stays current. A
    // comparison that looked only at the current palette would miss a different bitmap id.
    Matrix matrix;
    matrix.a = 2 * kFixedOne;
    shape.SetLineStyle(0x336699, 40, 0);
    shape.SetFillStyle(FillType::kBitmapTiledHard, bitmapId, &matrix, kFillSideLeft);
    shape.Rectangle(0, 0, 100, 100, 1);
    shape.AddPalette();
    const GradientRecord records[] = {{0xff0000, 0}, {0x0000ff, 255}};
    shape.SetGradientFill(FillType::kLinearGradient, records, &matrix, kFillSideRight, 0);
    shape.CurveTo(200, 0, 200, 100);
}

TEST(ShapeBinKey, EqualShapesShareAndDifferencesDoNot) {
    ShapeBin a;
    ShapeBin b;
    ShapeBin otherBitmap;
    DrawSample(a, 5);
    DrawSample(b, 5);
    DrawSample(otherBitmap, 6);
    ASSERT_EQ(a.ComputeKey(), 1);
    b.ComputeKey();
    otherBitmap.ComputeKey();
    // Word 0 holds the number of palettes and word 2 the number of edges.
    EXPECT_EQ(a.Key().words[0], 2u);
    EXPECT_EQ(a.Key().words[2], a.EdgeCount());
    EXPECT_EQ(a.Key(), b.Key());
    EXPECT_TRUE(a.ContentEquals(b));
    EXPECT_NE(a.Key(), otherBitmap.Key());
    EXPECT_FALSE(a.ContentEquals(otherBitmap));
    // A style that only a later palette holds tells shapes apart too.
    ShapeBin moreStyles;
    DrawSample(moreStyles, 5);
    // The style is added but not selected, so the edge lists are the same and only the tables
    // differ.
    moreStyles.AddLineStyle(0x123456, 20, 0);
    EXPECT_FALSE(a.ContentEquals(moreStyles));

    // A gradient colour that differs in the second palette changes the key.
    ShapeBin otherGradient;
    DrawSample(otherGradient, 5);
    const GradientRecord records[] = {{0xff0000, 0}, {0x00ff00, 255}};
    Matrix matrix;
    otherGradient.SetGradientFill(FillType::kLinearGradient, records, &matrix, kFillSideRight, 0);
    // Gives b the same extra gradient as otherGradient. Its key was computed before this change,
    // so ComputeKey has to run again before the two are compared.
    b.SetGradientFill(FillType::kLinearGradient, records, &matrix, kFillSideRight, 0);
    otherGradient.ComputeKey();
    b.ComputeKey();
    EXPECT_EQ(otherGradient.Key(), b.Key());
}

TEST(ShapeBinKey, DictionarySharesOnlyTrueTwins) {
    // A move and a line to the same point hash alike; only the content check tells them apart.
    auto move = std::make_unique<ShapeBin>();
    auto line = std::make_unique<ShapeBin>();
    auto twin = std::make_unique<ShapeBin>();
    move->MoveTo(10, 20);
    line->LineTo(10, 20);
    twin->MoveTo(10, 20);
    // No key is computed here for twin, yet AddBin below still finds its match.
    move->ComputeKey();
    line->ComputeKey();
    EXPECT_EQ(move->Key(), line->Key());

    MovieDictionary dictionary;
    std::int32_t moveId = -1;  // negative: draw the next id
    std::int32_t id = -1;
    ASSERT_EQ(dictionary.AddBin(move, 1, &moveId), kAddBinAdded);
    EXPECT_EQ(dictionary.AddBin(line, 1, &id), kAddBinAdded);
    EXPECT_NE(id, moveId);
    // The variable still holds the id given to line; a negative value asks for the next free one
    // again.
    id = -1;
    EXPECT_EQ(dictionary.AddBin(twin, 1, &id), kAddBinShared);
    EXPECT_EQ(id, moveId);
    // When a bin is shared the caller keeps its own object, and only the id is set to that of the
    // stored bin.
    EXPECT_NE(twin, nullptr);
}

TEST(ShapeBinKey, ReadersLeaveTheCurrentPaletteAsItWas) {
    ShapeBin shape;
    DrawSample(shape, 5);
    // The recorded edges end in palette 1, so with palette 0 current a reader that walks them and
    // does not restore its starting point would be noticed.
    shape.SwitchPalette(0);
    shape.SetSolidFill(0x010203, kFillSideLeft, 0);
    const std::int32_t fill0 = shape.CurrentFill0();
    IdList ids;
    shape.ComputeKey();
    DumpText(shape, 0);
    EXPECT_EQ(shape.CollectReferencedIds(ids), 1);
    EXPECT_EQ(shape.CurrentPaletteIndex(), 0u);
    EXPECT_EQ(shape.CurrentFill0(), fill0);
    // The second round starts from the other palette, which catches a reader that simply resets to
    // palette 0.
    shape.SwitchPalette(1);
    shape.ComputeKey();
    DumpText(shape, 0);
    shape.CollectReferencedIds(ids);
    EXPECT_EQ(shape.CurrentPaletteIndex(), 1u);
}

TEST(ShapeBinKey, ReferencedIdsAreTheBitmapFillsOfEveryPalette) {
    ShapeBin shape;
    // The styles are added but not selected, so the ids have to come from the palette tables and
    // not from the edges. The bitmap fill with kNoBitmapId is skipped, and so is the solid fill,
    // whose 3 is a colour.
    shape.AddFillStyle(FillType::kBitmapTiled, 3, nullptr);
    shape.AddFillStyle(FillType::kBitmapClipped, kNoBitmapId, nullptr);
    shape.AddSolidFill(3, 0);
    shape.AddPalette();
    shape.AddFillStyle(FillType::kBitmapClippedHard, 9, nullptr);
    shape.AddFillStyle(FillType::kBitmapTiledHard, 3, nullptr);
    // The 42 shows that ids are appended to what the list holds. The result counts the three new
    // ones, and a bitmap used by two styles is listed twice.
    IdList ids = {42};
    EXPECT_EQ(shape.CollectReferencedIds(ids), 3);
    EXPECT_EQ(ids, (IdList{42, 3, 9, 3}));
}

TEST(ShapeBinDump, EveryEdgeAndFillKind) {
    ShapeBin shape;
    Matrix matrix;
    matrix.tx = 100;
    // Taken from MatrixText itself, so the expected dump does not fix the format of a matrix.
    const std::string mat = MatrixText(matrix).Get();
    shape.SetLineStyle(0x80336699, 40, 1);
    shape.SetSolidFill(0xabcdef, kFillSideLeft, 0);
    shape.SetFillStyle(FillType::kBitmapTiled, 7, &matrix, kFillSideRight);
    shape.SetFillStyle(FillType::kBitmapClipped, 8, &matrix, kFillSideRight);
    shape.SetFillStyle(FillType::kBitmapTiledHard, 9, &matrix, kFillSideRight);
    shape.MoveTo(10, 20);
    shape.LineTo(30, 20);
    shape.CurveTo(40, 30, 30, 40);
    shape.CubicTo(20, 50, 10, 50, 10, 20);
    // Clearing records the index -1, which the dump prints as the unsigned 4294967295 followed by
    // reset.
    shape.ClearLineStyle();
    shape.ClearFillStyle(kFillSideRight);
    shape.AddPalette();
    const GradientRecord records[] = {{0x112233, 0}, {0x445566, 255}};
    shape.SetGradientFill(FillType::kRadialGradient, records, &matrix, kFillSideLeft, 0);
    shape.SetLineStyle(0x000000, 20, 0);
    // Index 0 means the first palette's line again, colour 80336699 and not the second palette's
    // ff000000. The dump therefore has to follow the palette records while it looks up styles.
    shape.SelectPalette(0);
    shape.SelectLineStyle(0);
    // The drawn points span 10..40 by 20..50. Half the line width of 40 on each side gives -10 0
    // 60 70.
    const std::string expected =
        "  Shape numCommand=16 bounds=(-10 0 60 70)\n"
        "    0 STYLE_LINE id=0 color=80336699 width=40\n"
        "    1 STYLE_FILL id=0 side=left SOLID color=#ffabcdef\n"
        "    2 STYLE_FILL id=1 side=right BITMAP_TILED id=7 mat=" +
        mat +
        "\n"
        "    3 STYLE_FILL id=2 side=right BITMAP_CLIPPED id=8 mat=" +
        mat +
        "\n"
        "    4 STYLE_FILL id=3 side=right BITMAP_TILED_HARD id=9 mat=" +
        mat +
        "\n"
        "    5 MOVE 10,20\n"
        "    6 LINE 30,20\n"
        "    7 CURVE2 40,30 30,40\n"
        "    8 CURVE3 20,50 10,50 10,20\n"
        "    9 STYLE_LINE id=4294967295 reset\n"
        "    10 STYLE_FILL id=4294967295 side=right reset\n"
        "    11 PALETTE 1\n"
        "    12 STYLE_FILL id=0 side=left GRADIENT_RADIAL mat=" +
        mat +
        " 2 gradient: 0=#ff112233, 255=#ff445566, \n"
        "    13 STYLE_LINE id=0 color=ff000000 width=20\n"
        "    14 PALETTE 0\n"
        "    15 STYLE_LINE id=0 color=80336699 width=40\n";
    EXPECT_EQ(DumpText(shape, 1), expected);
    EXPECT_EQ(shape.CurrentPaletteIndex(), 0u);
}

}  // namespace
}  // namespace quenvar
