/*
 * Blends the start and end shapes of a morph into one set of edges and palettes. The ratio becomes
 * a weight from 0 to 1, and one pass over the start edges pulls the matching end edges from a
 * second cursor. The start shape decides how many edges and palettes come out and where the style
 * records sit. A pen is tracked for each shape, because a straight edge can become a curve only
 * when its starting point is known. Palettes are blended by index afterwards.
 */
#include "app/render/morph_frame.h"

#include <algorithm>
#include <cmath>

#include "engine/movie/morph_shape_bin.h"

namespace plotvane {

using quenvar::EdgeRecord;
using quenvar::EdgeType;

namespace {

struct Blend {
    double t = 0;

    // The subtraction is done in double, so two distant 32-bit values cannot overflow. Halves
    // round away from zero: 10 to 15 at t = 0.5 gives 12.5, hence 13.
    std::int32_t operator()(std::int32_t from, std::int32_t to) const {
        return static_cast<std::int32_t>(std::lround(from + (static_cast<double>(to) - from) * t));
    }
    // Each byte is blended by itself, since blending the whole word would carry from one channel
    // into the next. At t = 0.2 a channel going from 100 to 200 becomes 120.
    std::uint32_t Color(std::uint32_t from, std::uint32_t to) const {
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const auto channel = [shift](std::uint32_t c) {
                return static_cast<std::int32_t>((c >> shift) & 0xff);
            };
            out |=
                static_cast<std::uint32_t>(std::clamp((*this)(channel(from), channel(to)), 0, 255))
                << shift;
        }
        return out;
    }
};

// Records that fail this test hold no points to pair, so they are copied from the start shape and
// skipped in the end shape.
bool IsPoints(EdgeType type) {
    return type == EdgeType::kMove || type == EdgeType::kLine || type == EdgeType::kCurve2 ||
           type == EdgeType::kCurve3;
}

// Where a point record leaves the pen.
std::pair<std::int32_t, std::int32_t> EndOf(const EdgeRecord& edge) {
    switch (edge.type) {
        case EdgeType::kCurve2:
            return {edge.values[2], edge.values[3]};
        case EdgeType::kCurve3:
            return {edge.values[4], edge.values[5]};
        default:
            return {edge.values[0], edge.values[1]};
    }
}

// A straight edge as the curve it equals, its control point halfway.
EdgeRecord AsCurve(const EdgeRecord& line, std::pair<std::int32_t, std::int32_t> pen) {
    // The copy keeps the record's other members. Sums are taken in 64 bits so that two large
    // coordinates cannot overflow; a line from (0, 0) to (100, 50) gets the control point (50, 25)
    // and keeps its end.
    EdgeRecord curve = line;
    curve.type = EdgeType::kCurve2;
    curve.values = {static_cast<std::int32_t>((std::int64_t{pen.first} + line.values[0]) / 2),
                    static_cast<std::int32_t>((std::int64_t{pen.second} + line.values[1]) / 2),
                    line.values[0],
                    line.values[1],
                    0,
                    0};
    return curve;
}

quenvar::StylePalette BlendPalette(const quenvar::StylePalette& from,
                                   const quenvar::StylePalette* to, const Blend& blend) {
    // Starting from a copy leaves whatever is not blended below, including styles beyond the end
    // palette's count, at its start value.
    quenvar::StylePalette out = from;
    if (to == nullptr) return out;
    for (std::size_t i = 0; i < out.lines.size() && i < to->lines.size(); ++i) {
        out.lines[i].color = blend.Color(from.lines[i].color, to->lines[i].color);
        // Clamped before the cast, because narrowing to 16 bits would otherwise wrap.
        out.lines[i].width = static_cast<std::uint16_t>(
            std::clamp(blend(from.lines[i].width, to->lines[i].width), 0, 0xffff));
    }
    for (std::size_t i = 0; i < out.fills.size() && i < to->fills.size(); ++i) {
        quenvar::FillStyle& fill = out.fills[i];
        const quenvar::FillStyle& end = to->fills[i];
        // `fill` still holds the start value here, so each member is read as the start and then
        // overwritten with the blend.
        fill.color = blend.Color(fill.color, end.color);
        fill.matrix.a = blend(fill.matrix.a, end.matrix.a);
        fill.matrix.b = blend(fill.matrix.b, end.matrix.b);
        fill.matrix.c = blend(fill.matrix.c, end.matrix.c);
        fill.matrix.d = blend(fill.matrix.d, end.matrix.d);
        fill.matrix.tx = blend(fill.matrix.tx, end.matrix.tx);
        fill.matrix.ty = blend(fill.matrix.ty, end.matrix.ty);
        // Surplus start stops keep their colour and ratio, and surplus end stops are ignored.
        const std::size_t stops = std::min(fill.gradient.size(), end.gradient.size());
        for (std::size_t s = 0; s < stops; ++s) {
            fill.gradient[s].color = blend.Color(fill.gradient[s].color, end.gradient[s].color);
            fill.gradient[s].ratio = static_cast<std::uint8_t>(
                std::clamp(blend(fill.gradient[s].ratio, end.gradient[s].ratio), 0, 255));
        }
    }
    return out;
}

}  // namespace

MorphFrame InterpolateMorph(const quenvar::MorphShapeBin& morph, std::uint32_t ratio) {
    // Ratios above 65535 count as the end, which keeps t within 0 to 1; 13107 gives 0.2.
    const Blend blend{std::min<std::uint32_t>(ratio, 65535) / 65535.0};
    const quenvar::ShapeBin& start = morph.StartShape();
    const quenvar::ShapeBin& end = morph.EndShape();

    // The end edges carry no style records: the n-th point record of one side pairs with the
    // n-th of the other, and a straight edge bends to pair with a curve.
    MorphFrame frame;
    frame.edges.reserve(start.Edges().size());
    const auto endEdges = end.Edges();
    std::size_t next = 0;
    std::pair<std::int32_t, std::int32_t> startPen{0, 0};
    std::pair<std::int32_t, std::int32_t> endPen{0, 0};
    for (const EdgeRecord& edge : start.Edges()) {
        if (!IsPoints(edge.type)) {
            frame.edges.push_back(edge);
            continue;
        }
        while (next < endEdges.size() && !IsPoints(endEdges[next].type)) ++next;
        EdgeRecord from = edge;
        // Once the end shape runs out of points, the edge is paired with itself and so comes
        // through unchanged.
        EdgeRecord to = next < endEdges.size() ? endEdges[next++] : edge;
        if (from.type == EdgeType::kLine && to.type == EdgeType::kCurve2)
            from = AsCurve(from, startPen);
        // At most one of the two conversions happens for a pair. Both need the pens as the
        // previous pair left them, so the pens move only afterwards.
        if (from.type == EdgeType::kCurve2 && to.type == EdgeType::kLine) to = AsCurve(to, endPen);
        startPen = EndOf(edge);
        endPen = EndOf(to);
        // Types that still differ, such as a move against a line, leave the start record as it is.
        if (from.type == to.type) {
            for (std::size_t v = 0; v < from.values.size(); ++v) {
                from.values[v] = blend(from.values[v], to.values[v]);
            }
        }
        frame.edges.push_back(from);
    }
    for (std::uint32_t p = 0; p < start.PaletteCount(); ++p) {
        frame.palettes.push_back(BlendPalette(
            start.Palette(p), p < end.PaletteCount() ? &end.Palette(p) : nullptr, blend));
    }
    return frame;
}

}  // namespace plotvane
