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

    std::int32_t operator()(std::int32_t from, std::int32_t to) const {
        return static_cast<std::int32_t>(std::lround(from + (static_cast<double>(to) - from) * t));
    }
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

bool IsPoints(EdgeType type) {
    return type == EdgeType::kMove || type == EdgeType::kLine || type == EdgeType::kCurve2 ||
           type == EdgeType::kCurve3;
}

quenvar::StylePalette BlendPalette(const quenvar::StylePalette& from,
                                   const quenvar::StylePalette* to, const Blend& blend) {
    quenvar::StylePalette out = from;
    if (to == nullptr) return out;
    for (std::size_t i = 0; i < out.lines.size() && i < to->lines.size(); ++i) {
        out.lines[i].color = blend.Color(from.lines[i].color, to->lines[i].color);
        out.lines[i].width = static_cast<std::uint16_t>(
            std::clamp(blend(from.lines[i].width, to->lines[i].width), 0, 0xffff));
    }
    for (std::size_t i = 0; i < out.fills.size() && i < to->fills.size(); ++i) {
        quenvar::FillStyle& fill = out.fills[i];
        const quenvar::FillStyle& end = to->fills[i];
        fill.color = blend.Color(fill.color, end.color);
        fill.matrix.a = blend(fill.matrix.a, end.matrix.a);
        fill.matrix.b = blend(fill.matrix.b, end.matrix.b);
        fill.matrix.c = blend(fill.matrix.c, end.matrix.c);
        fill.matrix.d = blend(fill.matrix.d, end.matrix.d);
        fill.matrix.tx = blend(fill.matrix.tx, end.matrix.tx);
        fill.matrix.ty = blend(fill.matrix.ty, end.matrix.ty);
        const std::size_t stops = std::min(fill.gradientCount, end.gradientCount);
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
    const Blend blend{std::min<std::uint32_t>(ratio, 65535) / 65535.0};
    const quenvar::ShapeBin& start = morph.StartShape();
    const quenvar::ShapeBin& end = morph.EndShape();

    MorphFrame frame;
    frame.edges.assign(start.Edges().begin(), start.Edges().end());
    const auto endEdges = end.Edges();
    for (std::size_t i = 0; i < frame.edges.size() && i < endEdges.size(); ++i) {
        EdgeRecord& edge = frame.edges[i];
        if (!IsPoints(edge.type) || endEdges[i].type != edge.type) continue;
        for (std::size_t v = 0; v < edge.values.size(); ++v) {
            edge.values[v] = blend(edge.values[v], endEdges[i].values[v]);
        }
    }
    for (std::uint32_t p = 0; p < start.PaletteCount(); ++p) {
        frame.palettes.push_back(BlendPalette(
            start.Palette(p), p < end.PaletteCount() ? &end.Palette(p) : nullptr, blend));
    }
    return frame;
}

}  // namespace plotvane
