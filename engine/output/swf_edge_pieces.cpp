/*
 * Turns cubic curves and long edges into pieces that fit SWF edge records, and cuts an outline
 * into a wanted number of pieces. Pieces hold absolute points but no start, so every function
 * takes or tracks the point where a piece begins, which is the end of the one before. Cubics are
 * subdivided in floating point, rounded to integers on output, and then passed through the same
 * halving that fits single pieces. Splitting to a count works on the finished list and does not
 * use the edge limit.
 */
#include "engine/output/swf_edge_pieces.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/math_util.h"

namespace quenvar {

namespace {

// Each split halves the deltas, so 24 levels cover any distance between int32 points.
constexpr int kMaxSplitDepth = 24;
// End the cubic subdivision even where float rounding keeps the halves from shrinking, and
// bound the work one cubic can cause.
constexpr int kMaxCubicDepth = 24;
// Counts calls for one whole cubic, since the depth limit alone would still allow millions of
// them.
constexpr int kMaxCubicSteps = 1 << 14;
// Two points closer than this (squared twips) count as one in the cubic approximation.
constexpr float kNearDistance = 2.0f;

struct PointF {
    float x;
    float y;
};

PointF operator+(PointF a, PointF b) {
    return {a.x + b.x, a.y + b.y};
}
PointF operator-(PointF a, PointF b) {
    return {a.x - b.x, a.y - b.y};
}
PointF operator*(PointF a, float s) {
    return {a.x * s, a.y * s};
}

float Distance2(PointF a, PointF b) {
    const PointF d = a - b;
    return d.x * d.x + d.y * d.y;
}

// The limit is inclusive and squared: points one twip apart on both axes give 2 and are near,
// points two apart on one axis give 4 and are not.
bool Near(PointF a, PointF b) {
    return Distance2(a, b) <= kNearDistance;
}

// Rounds down for negative values too, so -0.5 becomes -1 where plain truncation would give 0.
std::int32_t FloorToInt(float v) {
    return TruncateToInt32(FloorF(v));
}

// The sum is taken in 64 bits, so two large coordinates cannot overflow. The shift rounds down:
// the middle of -3 and 0 is -2.
std::int32_t Mid(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>((std::int64_t{a} + b) >> 1);
}

// Callers pass 64-bit differences of int32 points, which can exceed the int32 range but still fit
// the unsigned result.
std::uint32_t Magnitude(std::int64_t value) {
    return static_cast<std::uint32_t>(std::min<std::int64_t>(std::llabs(value), 0xFFFFFFFFll));
}

// The two halves of a piece that starts at (x, y): lines at their midpoint, curves by
// de Casteljau at t = 0.5.
void HalvePiece(const SwfEdgePiece& piece, std::int32_t x, std::int32_t y, SwfEdgePiece& first,
                SwfEdgePiece& second) {
    if (!piece.curve) {
        first = {false, 0, 0, Mid(x, piece.x), Mid(y, piece.y)};
        second = piece;
        return;
    }
    const std::int32_t leftX = Mid(x, piece.controlX);
    const std::int32_t leftY = Mid(y, piece.controlY);
    const std::int32_t rightX = Mid(piece.controlX, piece.x);
    const std::int32_t rightY = Mid(piece.controlY, piece.y);
    // The first half ends exactly where the second starts to be drawn, so rounding the midpoint
    // leaves no gap between them.
    first = {true, leftX, leftY, Mid(leftX, rightX), Mid(leftY, rightY)};
    second = {true, rightX, rightY, piece.x, piece.y};
}

// Appends the piece cut into `parts` pieces by repeated halving.
void SplitInto(const SwfEdgePiece& piece, std::int32_t x, std::int32_t y, std::size_t parts,
               std::vector<SwfEdgePiece>& out) {
    // An odd count gives the first half the extra piece: 5 parts become 3 and 2, and the 3 become
    // 2 and 1. The counts at the leaves therefore add up to `parts`.
    if (parts <= 1) {
        out.push_back(piece);
        return;
    }
    SwfEdgePiece first;
    SwfEdgePiece second;
    HalvePiece(piece, x, y, first, second);
    SplitInto(first, x, y, (parts + 1) / 2, out);
    SplitInto(second, first.x, first.y, parts / 2, out);
}

// A line from x = 0 to x = 200000 is halved to 100000, still above 65535, and again to 50000,
// giving four pieces in drawing order.
void AppendFitted(const SwfEdgePiece& piece, std::int32_t x, std::int32_t y,
                  std::vector<SwfEdgePiece>& out, int depth) {
    if (depth >= kMaxSplitDepth ||
        EdgePieceExtent(piece, x, y) <= static_cast<std::uint32_t>(kSwfMaxEdgeDelta)) {
        out.push_back(piece);
        return;
    }
    SwfEdgePiece first;
    SwfEdgePiece second;
    HalvePiece(piece, x, y, first, second);
    AppendFitted(first, x, y, out, depth + 1);
    AppendFitted(second, first.x, first.y, out, depth + 1);
}

// Holds the state of one cubic: the integer pen, which is the end of the last piece emitted, and
// the step count. Recursion must run from start to end, because each piece is fitted from the
// current pen.
class CubicApproximation {
public:
    CubicApproximation(std::int32_t x, std::int32_t y, float tolerance,
                       std::vector<SwfEdgePiece>& out)
        : penX_(x), penY_(y), tolerance_(tolerance), out_(out) {}

    void Approximate(PointF p0, PointF p1, PointF p2, PointF p3, int depth) {
        // At a limit, or when the curve has shrunk to nearly a point, a line to the end keeps the
        // outline connected at the cost of accuracy.
        if (++steps_ > kMaxCubicSteps || depth >= kMaxCubicDepth ||
            (Near(p1, p0) && Near(p2, p0) && Near(p3, p0))) {
            Line(FloorToInt(p3.x), FloorToInt(p3.y));
            return;
        }
        PointF q;
        // A control point that sits on its end gives no usable tangent there, so the other control
        // point serves as the quadratic's. Two controls close together are replaced by their
        // average.
        if (Near(p2, p3)) {
            q = p1;
        } else if (Near(p1, p0)) {
            q = p2;
        } else if (Near(p1, p2)) {
            q = (p1 + p2) * 0.5f;
        } else {
            // Where the tangents at both ends meet.
            const PointF u = p1 - p0;
            const PointF v = p3 - p2;
            // Solves p0 + u * t on the line through p2 along v, as t = e / d. With points (0,0),
            // (0,10), (10,20), (20,20), d is -100 and e is -200, so t is 2 and q is (0,20).
            const float d = u.x * v.y - u.y * v.x;
            const float e = (p0.y - p2.y) * v.x - (p0.x - p2.x) * v.y;
            // Zero means parallel tangents. When e is not zero they lie on different lines and
            // never meet, so only a split can help.
            if (d == 0.0f) {
                if (e != 0.0f) return Split(p0, p1, p2, p3, depth);
                // All four points on one line.
                Line(TruncateToInt32(p3.x), TruncateToInt32(p3.y));
                return;
            }
            const float t = e / d;
            // A negative t puts the meeting point behind the start, where it would bend the curve
            // the wrong way. The negated test also catches NaN.
            if (!(t >= 0.0f)) return Split(p0, p1, p2, p3, depth);
            q = p0 + u * t;
        }
        // Both curves are evaluated at t = 0.5. In the example above the midpoints are (5,15) and
        // (6.25,13.75), a squared distance of 3.125, so a tolerance of 9 accepts the quadratic.
        const PointF quadMid = (q * 2.0f + p3 + p0) * 0.25f;
        const PointF cubicMid = ((p1 + p2) * 3.0f + p3 + p0) * 0.125f;
        if (Distance2(quadMid, cubicMid) > tolerance_) return Split(p0, p1, p2, p3, depth);

        const std::int32_t x0 = FloorToInt(p0.x);
        const std::int32_t y0 = FloorToInt(p0.y);
        const std::int32_t x3 = FloorToInt(p3.x);
        const std::int32_t y3 = FloorToInt(p3.y);
        const std::int32_t qx = FloorToInt(q.x);
        const std::int32_t qy = FloorToInt(q.y);
        // Compared with the pen, not with floor(p0): after a truncated line the two differ,
        // and the cubic's end point must still be reached.
        if (x3 == penX_ && y3 == penY_) return;
        // A control point that rounds onto either end bends nothing, so a straight edge does the
        // same job.
        if ((qx == x0 && qy == y0) || (qx == x3 && qy == y3)) {
            Line(x3, y3);
        } else {
            Emit({true, qx, qy, x3, y3});
        }
    }

private:
    // Cuts the cubic at t = 0.5 by de Casteljau; both halves share `mid`, and the first must be
    // drawn before the second.
    void Split(PointF p0, PointF p1, PointF p2, PointF p3, int depth) {
        const PointF a = (p0 + p1) * 0.5f;
        const PointF b = (p1 + p2) * 0.5f;
        const PointF c = (p2 + p3) * 0.5f;
        const PointF ab = (a + b) * 0.5f;
        const PointF bc = (b + c) * 0.5f;
        const PointF mid = (ab + bc) * 0.5f;
        Approximate(p0, a, ab, mid, depth + 1);
        Approximate(mid, bc, c, p3, depth + 1);
    }

    void Line(std::int32_t x, std::int32_t y) {
        if (x != penX_ || y != penY_) Emit({false, 0, 0, x, y});
    }

    // However many pieces the fitting makes, the last ends at the given point, so the pen can move
    // there directly.
    void Emit(const SwfEdgePiece& piece) {
        AppendFitted(piece, penX_, penY_, out_, 0);
        penX_ = piece.x;
        penY_ = piece.y;
    }

    std::int32_t penX_;
    std::int32_t penY_;
    float tolerance_;
    std::vector<SwfEdgePiece>& out_;
    int steps_ = 0;
};

}  // namespace

void ApproximateCubic(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                      std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3,
                      float tolerance, std::vector<SwfEdgePiece>& out) {
    const auto point = [](std::int32_t x, std::int32_t y) {
        return PointF{static_cast<float>(x), static_cast<float>(y)};
    };
    CubicApproximation(x0, y0, tolerance, out)
        .Approximate(point(x0, y0), point(x1, y1), point(x2, y2), point(x3, y3), 0);
}

// A curve is measured as its record stores it: control relative to start, then end relative to
// control. The distance from start to end does not count.
std::uint32_t EdgePieceExtent(const SwfEdgePiece& piece, std::int32_t x, std::int32_t y) {
    if (!piece.curve)
        return std::max(Magnitude(std::int64_t{piece.x} - x), Magnitude(std::int64_t{piece.y} - y));
    return std::max({Magnitude(std::int64_t{piece.controlX} - x),
                     Magnitude(std::int64_t{piece.controlY} - y),
                     Magnitude(std::int64_t{piece.x} - piece.controlX),
                     Magnitude(std::int64_t{piece.y} - piece.controlY)});
}

void AppendFittedPiece(const SwfEdgePiece& piece, std::int32_t x, std::int32_t y,
                       std::vector<SwfEdgePiece>& out) {
    AppendFitted(piece, x, y, out, 0);
}

void SplitPiecesTo(std::vector<SwfEdgePiece>& pieces, std::int32_t x, std::int32_t y,
                   std::size_t count) {
    if (pieces.empty()) pieces.push_back({false, 0, 0, x, y});
    // Never merges pieces: a list that already has `count` or more is left as it is.
    if (count <= pieces.size()) return;
    // Each piece gets a share of the new edges in proportion to its extent; the rounding rest
    // goes to the largest ones.
    std::vector<std::uint64_t> extents;
    std::uint64_t total = 0;
    std::int32_t startX = x;
    std::int32_t startY = y;
    for (const SwfEdgePiece& piece : pieces) {
        extents.push_back(EdgePieceExtent(piece, startX, startY));
        total += extents.back();
        startX = piece.x;
        startY = piece.y;
    }
    const std::size_t extra = count - pieces.size();
    std::vector<std::size_t> parts(pieces.size(), 1);
    std::size_t given = 0;
    // Shares are rounded down. Extents 200, 100, 100 with 3 extra pieces give 1, 0 and 0, leaving
    // 2 to hand out. When every extent is 0 the loop is skipped, which avoids dividing by zero.
    for (std::size_t i = 0; i < pieces.size() && total != 0; ++i) {
        const auto share = static_cast<std::size_t>(static_cast<long double>(extra) * extents[i] /
                                                    static_cast<long double>(total));
        parts[i] += share;
        given += share;
    }
    std::vector<std::size_t> order(pieces.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&extents](std::size_t a, std::size_t b) { return extents[a] > extents[b]; });
    // Deals the rest out one at a time from the largest extent down, wrapping round if needed. In
    // the case above the parts end as 3, 2 and 1, and the total reaches `count` exactly.
    for (std::size_t k = 0; given < extra; ++k, ++given) ++parts[order[k % order.size()]];

    std::vector<SwfEdgePiece> result;
    result.reserve(count);
    startX = x;
    startY = y;
    // The original pieces supply the starts, since the parts of a piece end where it ended.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SplitInto(pieces[i], startX, startY, parts[i], result);
        startX = pieces[i].x;
        startY = pieces[i].y;
    }
    pieces = std::move(result);
}

}  // namespace quenvar
