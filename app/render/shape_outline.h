// A shape's edges regrouped for a painter: SWF edges carry a fill on each side and a line, so
// the outline of one fill is scattered over many edges. Here each fill style gets its edges,
// turned so that the fill lies on one side and chained into contours, and each line style gets
// its runs of connected edges. Layers follow the shape's palettes: a later palette paints over
// an earlier one, and within a palette the fills paint before the lines.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/movie/shape_bin.h"

namespace plotvane {

struct OutlinePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const OutlinePoint&) const = default;
};

// One edge with both ends: a line (no control point), a quadratic curve (c1) or a cubic
// curve (c1, c2).
struct OutlineSegment {
    quenvar::EdgeType type = quenvar::EdgeType::kLine;
    OutlinePoint from;
    OutlinePoint c1;
    OutlinePoint c2;
    OutlinePoint to;

    OutlineSegment Reversed() const;
};

// Segments that follow each other end to start. `closed` when the last ends where the first
// starts.
struct OutlineContour {
    std::vector<OutlineSegment> segments;
    bool closed = false;
};

struct StyledContours {
    std::int32_t style = 0;  // index into the layer's palette
    std::vector<OutlineContour> contours;
};

struct OutlineLayer {
    std::uint32_t palette = 0;
    std::vector<StyledContours> fills;  // by style index
    std::vector<StyledContours> lines;  // by style index
};

struct ShapeOutline {
    std::vector<OutlineLayer> layers;
};

// Regroups the edges of a shape (style records select fills and lines of the current palette).
ShapeOutline BuildShapeOutline(std::span<const quenvar::EdgeRecord> edges);

// A piece of a line that a player blends on its own (below). `afterTurn`: it starts where the
// piece before it ends (a turn, or where a closed line starts), whose round end covers that
// point.
struct LinePiece {
    OutlineContour contour;
    bool afterTurn = false;
};

// The pieces of line contours that a player blends one after another: a line that turns back
// over itself covers those pixels twice, and a see-through line shows it darker there, while
// a stroke drawn in one go covers each pixel once. A piece ends where the line leaves a point
// in the direction it came from; each contour starts a piece of its own.
std::vector<LinePiece> SplitWhereLinesTurnBack(std::span<const OutlineContour> contours);

// The direction in which a segment leaves its start.
std::pair<std::int64_t, std::int64_t> LeavingDirection(const OutlineSegment& segment);

// The edges of a glyph, which carry no styles: every run from a move is one contour of fill 0.
std::vector<OutlineContour> BuildGlyphContours(std::span<const quenvar::EdgeRecord> edges);

}  // namespace plotvane
