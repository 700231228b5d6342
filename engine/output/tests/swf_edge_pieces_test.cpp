/*
 * Checks how cubics are turned into lines and quadratic curves, how long edges are cut to fit an
 * edge record, and how a list of pieces is stretched to a given count. A piece holds its absolute
 * end point and, for a curve, its control point, but not where it starts. The tests therefore walk
 * each list with a pen that moves to the end of every piece. Expected positions come from the
 * curve formulas evaluated in double precision.
 */
#include "engine/output/swf_edge_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace quenvar {
namespace {

struct Point {
    double x;
    double y;
};

Point Cubic(const Point p[4], double t) {
    const double s = 1 - t;
    const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
            a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

Point Quadratic(Point p0, Point p1, Point p2, double t) {
    const double s = 1 - t;
    return {s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x,
            s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y};
}

// Projects the point onto the line through a and b and clamps t to stay on the segment. For (13,4)
// and the segment (0,0) to (10,0), t = 1.3 becomes 1 and the distance is hypot(3,4) = 5. A segment
// of zero length would divide by zero, so it is measured as the point a.
double SegmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Distance from a point to the cubic, measured against a fine polyline of it.
double DistanceToCubic(Point p, const std::vector<Point>& polyline) {
    double best = 1e300;
    for (std::size_t i = 1; i < polyline.size(); ++i)
        best = std::min(best, SegmentDistance(p, polyline[i - 1], polyline[i]));
    return best;
}

TEST(SwfEdgePiecesTest, RandomCubicsStayWithinTheCurveTolerance) {
    // Midpoints may miss by sqrt(9) twips, and flooring to whole twips adds up to about 1.5.
    const double kAllowed = 3.0 + 1.5;
    // The fixed seed makes a failing cubic come back on the next run with the same standard
    // library.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> coordinate(-20000, 20000);
    for (int round = 0; round < 80; ++round) {
        int v[8];
        for (int& value : v) value = coordinate(random);
        if (round % 3 == 0) {
            // Smaller curves exercise the near-point rules.
            for (int i = 2; i < 8; ++i) v[i] = v[i % 2] + v[i] / 500;
        }
        SCOPED_TRACE(testing::Message()
                     << "cubic " << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " " << v[4]
                     << "," << v[5] << " " << v[6] << "," << v[7]);
        const Point p[4] = {{double(v[0]), double(v[1])},
                            {double(v[2]), double(v[3])},
                            {double(v[4]), double(v[5])},
                            {double(v[6]), double(v[7])}};
        std::vector<Point> polyline;
        for (int i = 0; i <= 2048; ++i) polyline.push_back(Cubic(p, i / 2048.0));

        std::vector<SwfEdgePiece> pieces;
        ApproximateCubic(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], kSwfCurveTolerance,
                         pieces);
        // A cubic that ends where it starts may yield no pieces. Any other must end exactly on its
        // last point, since an error there would shift whatever is drawn next.
        if (v[0] != v[6] || v[1] != v[7]) {
            ASSERT_FALSE(pieces.empty());
            EXPECT_EQ(pieces.back().x, v[6]);
            EXPECT_EQ(pieces.back().y, v[7]);
        }
        Point start = p[0];
        for (const SwfEdgePiece& piece : pieces) {
            const Point end = {double(piece.x), double(piece.y)};
            // A quadratic whose control point is the midpoint of its ends is a straight line, so
            // lines and curves can share the sampling below.
            const Point control = piece.curve
                                      ? Point{double(piece.controlX), double(piece.controlY)}
                                      : Point{(start.x + end.x) / 2, (start.y + end.y) / 2};
            for (int i = 0; i <= 8; ++i) {
                const Point q = Quadratic(start, control, end, i / 8.0);
                ASSERT_LE(DistanceToCubic(q, polyline), kAllowed);
            }
            start = end;
        }
    }
}

TEST(SwfEdgePiecesTest, CollinearAndDegenerateCubicsBecomeOneLineOrNothing) {
    std::vector<SwfEdgePiece> pieces;
    // All four points lie on y = x / 2, so one line is exact.
    ApproximateCubic(0, 0, 100, 50, 300, 150, 400, 200, kSwfCurveTolerance, pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_FALSE(pieces[0].curve);
    EXPECT_EQ(pieces[0].x, 400);
    EXPECT_EQ(pieces[0].y, 200);

    pieces.clear();
    // The cubic returns to (5,5) and strays less than one unit from it, so nothing is left to
    // draw.
    ApproximateCubic(5, 5, 6, 5, 5, 6, 5, 5, kSwfCurveTolerance, pieces);
    EXPECT_TRUE(pieces.empty());
}

TEST(SwfEdgePiecesTest, LongEdgesAreSplitIntoPiecesThatFitAnEdgeRecord) {
    // The fields are the curve flag, control point and end point. From -65535 to 65534 is a
    // distance of 131069, too long for one edge. The last case is far larger, yet its differences
    // still fit in 32 bits: 2000000000 + 65535 = 2000065535.
    const SwfEdgePiece cases[] = {
        {false, 0, 0, 65534, 65534},
        {false, 0, 0, -65535, 3},
        {true, 65534, -65535, -65535, 65534},
        {true, -65535, -65535, 65534, -65535},
        {false, 0, 0, 2000000000, -2000000000},
    };
    for (const SwfEdgePiece& edge : cases) {
        for (const auto& [x, y] : {std::pair{-65535, -65535}, std::pair{65534, 0}}) {
            SCOPED_TRACE(testing::Message()
                         << "to " << edge.x << "," << edge.y << " from " << x << "," << y);
            std::vector<SwfEdgePiece> pieces;
            AppendFittedPiece(edge, x, y, pieces);
            ASSERT_FALSE(pieces.empty());
            EXPECT_EQ(pieces.back().x, edge.x);
            EXPECT_EQ(pieces.back().y, edge.y);
            // The extent of a piece depends on where it starts, so the pen has to follow the
            // pieces in order.
            std::int32_t penX = x, penY = y;
            for (const SwfEdgePiece& piece : pieces) {
                EXPECT_LE(EdgePieceExtent(piece, penX, penY),
                          static_cast<std::uint32_t>(kSwfMaxEdgeDelta));
                EXPECT_EQ(piece.curve, edge.curve);
                penX = piece.x;
                penY = piece.y;
            }
            if (edge.curve) {
                // The halves trace the same curve, within rounding.
                const Point p0 = {double(x), double(y)};
                const Point c = {double(edge.controlX), double(edge.controlY)};
                const Point p2 = {double(edge.x), double(edge.y)};
                for (const SwfEdgePiece& piece : pieces) {
                    // Finds the nearest sample of the original curve to the end of this piece. A
                    // cut at t = 1/2 falls on sample 2048, which leaves just the rounding to
                    // measure.
                    double best = 1e300;
                    for (int i = 0; i <= 4096; ++i) {
                        const Point q = Quadratic(p0, c, p2, i / 4096.0);
                        best = std::min(best, std::hypot(q.x - piece.x, q.y - piece.y));
                    }
                    EXPECT_LE(best, 40.0);  // sampling step of the reference curve
                }
            }
        }
    }
}

TEST(SwfEdgePiecesTest, SplittingToACountKeepsTheOutlineAndFavoursLongPieces) {
    std::vector<SwfEdgePiece> pieces;
    // An empty list is filled with zero-length pieces at the given pen position, so a side with
    // nothing to draw can still match a count.
    SplitPiecesTo(pieces, 10, 20, 3);
    ASSERT_EQ(pieces.size(), 3u);
    for (const SwfEdgePiece& piece : pieces) {
        EXPECT_EQ(piece.x, 10);
        EXPECT_EQ(piece.y, 20);
    }

    pieces = {{false, 0, 0, 100, 0}, {true, 100, 1000, 0, 1000}};
    // One more piece is needed, and it comes from cutting the curve, which is longer than the line
    // of 100. The cut is at x = (100 + 2 * 100 + 0) / 4 = 75 and y = (0 + 2 * 1000 + 1000) / 4 =
    // 750.
    SplitPiecesTo(pieces, 0, 0, 3);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_FALSE(pieces[0].curve);
    EXPECT_TRUE(pieces[1].curve);
    EXPECT_EQ(pieces[1].x, 75);  // de Casteljau midpoint of (100,0) (100,1000) (0,1000)
    EXPECT_EQ(pieces[1].y, 750);
    EXPECT_EQ(pieces[2].x, 0);
    EXPECT_EQ(pieces[2].y, 1000);

    pieces = {{false, 0, 0, 1000, 0}};
    SplitPiecesTo(pieces, 0, 0, 5);
    ASSERT_EQ(pieces.size(), 5u);
    std::int32_t x = 0;
    for (const SwfEdgePiece& piece : pieces) {
        // Strictly rising x means that no piece has zero length and none turns back.
        EXPECT_GT(piece.x, x);
        EXPECT_EQ(piece.y, 0);
        x = piece.x;
    }
    EXPECT_EQ(x, 1000);
}

}  // namespace
}  // namespace quenvar
