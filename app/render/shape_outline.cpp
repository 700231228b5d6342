/*
 * Turns a flat list of edge records into contours that a painter can fill or stroke.
 * BuildShapeOutline walks the records with a pen and the current styles, collects segments under
 * their palette and style, and then chains the loose fill segments end to start; line runs keep
 * the order of the records. SplitWhereLinesTurnBack takes finished contours and cuts them where
 * they reverse. BuildGlyphContours is the short way for records without styles. Record order
 * matters in both builders, since an edge starts where the pen was left.
 */
#include "app/render/shape_outline.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace plotvane {

using quenvar::EdgeRecord;
using quenvar::EdgeType;

OutlineSegment OutlineSegment::Reversed() const {
    OutlineSegment reversed = *this;
    reversed.from = to;
    reversed.to = from;
    // A quadratic curve has one control point, which serves both directions; a cubic one must swap
    // its two or it would change shape.
    if (type == EdgeType::kCurve3) {
        reversed.c1 = c2;
        reversed.c2 = c1;
    }
    return reversed;
}

namespace {

// Both halves go through uint32 first, or a negative y would spread its sign bits over x: (1, -1)
// becomes 0x00000001FFFFFFFF.
std::uint64_t PointKey(const OutlinePoint& point) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(point.x)) << 32) |
           static_cast<std::uint32_t>(point.y);
}

// Chains segments into contours: from each unused segment, follow unused segments that start
// where the contour ends, until it closes or nothing follows; an open contour then grows
// backwards by segments that end where it starts (the edges of a left fill arrive reversed,
// last first). Linear in the segment count.
std::vector<OutlineContour> ChainSegments(std::vector<OutlineSegment> segments) {
    // Segments still to take, by start and by end point; each list is used from its back.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byStart;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byEnd;
    byStart.reserve(segments.size());
    byEnd.reserve(segments.size());
    // Filled from the last segment down, so that taking from the back yields the earliest segment
    // first.
    for (std::size_t i = segments.size(); i > 0; --i) {
        byStart[PointKey(segments[i - 1].from)].push_back(i - 1);
        byEnd[PointKey(segments[i - 1].to)].push_back(i - 1);
    }
    // Each segment stands in both indexes, so one taken through the first may still turn up in the
    // second; this marks it as gone.
    std::vector<bool> used(segments.size(), false);
    const auto take = [&](auto& index, const OutlinePoint& point) -> std::ptrdiff_t {
        const auto found = index.find(PointKey(point));
        if (found == index.end()) return -1;
        std::vector<std::size_t>& candidates = found->second;
        while (!candidates.empty()) {
            const std::size_t candidate = candidates.back();
            candidates.pop_back();  // every entry is looked at once, used or not
            if (!used[candidate]) {
                used[candidate] = true;
                return static_cast<std::ptrdiff_t>(candidate);
            }
        }
        return -1;
    };

    std::vector<OutlineContour> contours;
    for (std::size_t start = 0; start < segments.size(); ++start) {
        if (used[start]) continue;
        used[start] = true;
        OutlineContour contour;
        contour.segments.push_back(segments[start]);
        const OutlinePoint origin = segments[start].from;
        while (contour.segments.back().to != origin) {
            const std::ptrdiff_t next = take(byStart, contour.segments.back().to);
            if (next < 0) break;
            contour.segments.push_back(segments[static_cast<std::size_t>(next)]);
        }
        // Edges P0-P1 and P1-P2 with the fill on their left arrive as P1-P0 and P2-P1. Nothing
        // starts at P0, so the second is found by its end, P1, and goes in front.
        if (contour.segments.back().to != origin) {
            std::vector<OutlineSegment> before;
            OutlinePoint head = origin;
            while (head != contour.segments.back().to) {
                const std::ptrdiff_t previous = take(byEnd, head);
                if (previous < 0) break;
                before.push_back(segments[static_cast<std::size_t>(previous)]);
                head = before.back().from;
            }
            // Collected from the old start outwards, hence turned round on insertion.
            contour.segments.insert(contour.segments.begin(), before.rbegin(), before.rend());
        }
        contour.closed = contour.segments.back().to == contour.segments.front().from;
        contours.push_back(std::move(contour));
    }
    return contours;
}

// Segments collected per (palette, style) while the edges are walked.
struct LayerSegments {
    std::map<std::int32_t, std::vector<OutlineSegment>> fills;
    std::map<std::int32_t, std::vector<std::vector<OutlineSegment>>> lineRuns;
};

// The segment an edge draws from the pen, or false for records that draw nothing.
bool SegmentOf(const EdgeRecord& edge, const OutlinePoint& pen, OutlineSegment& out) {
    // Values are absolute points, not offsets from the pen, and the last pair used is the end.
    const auto& v = edge.values;
    out = OutlineSegment{};
    out.type = edge.type;
    out.from = pen;
    switch (edge.type) {
        case EdgeType::kLine:
            out.to = {v[0], v[1]};
            return true;
        case EdgeType::kCurve2:
            out.c1 = {v[0], v[1]};
            out.to = {v[2], v[3]};
            return true;
        case EdgeType::kCurve3:
            out.c1 = {v[0], v[1]};
            out.c2 = {v[2], v[3]};
            out.to = {v[4], v[5]};
            return true;
        default:
            return false;
    }
}

}  // namespace

ShapeOutline BuildShapeOutline(std::span<const EdgeRecord> edges) {
    std::map<std::uint32_t, LayerSegments> layers;
    std::uint32_t palette = 0;
    std::int32_t fill0 = -1;
    std::int32_t fill1 = -1;
    std::int32_t line = -1;
    bool lineRunOpen = false;
    OutlinePoint pen;
    layers[0];

    for (const EdgeRecord& edge : edges) {
        switch (edge.type) {
            case EdgeType::kMove:
                pen = {edge.values[0], edge.values[1]};
                lineRunOpen = false;
                continue;
            case EdgeType::kStyleLine:
                line = edge.values[0];
                lineRunOpen = false;
                continue;
            // A change of fill leaves the line run open, so a stroke goes on unbroken across it.
            case EdgeType::kStyleFill:
                (edge.values[1] == quenvar::kFillSideRight ? fill1 : fill0) = edge.values[0];
                continue;
            case EdgeType::kPalette:
                // A new palette starts without styles, as a new SWF style array does.
                palette = static_cast<std::uint32_t>(edge.values[0]);
                layers[palette];
                fill0 = fill1 = line = -1;
                lineRunOpen = false;
                continue;
            default:
                break;
        }
        OutlineSegment segment;
        if (!SegmentOf(edge, pen, segment)) continue;
        // The pen moves on even when the edge has neither fill nor line, as the next one starts
        // there.
        pen = segment.to;
        LayerSegments& layer = layers[palette];
        // The fill on the right follows the edge's direction; the left one runs against it, so
        // that every contour of a fill turns the same way.
        if (fill1 >= 0) layer.fills[fill1].push_back(segment);
        // With the same style on both sides the edge goes in once, in its own direction.
        if (fill0 >= 0 && fill0 != fill1) layer.fills[fill0].push_back(segment.Reversed());
        if (line >= 0) {
            auto& runs = layer.lineRuns[line];
            // Moves and changes of line style or palette clear lineRunOpen, so an open run belongs
            // to the current style.
            if (!lineRunOpen || runs.empty()) runs.emplace_back();
            runs.back().push_back(segment);
            lineRunOpen = true;
        }
    }

    ShapeOutline outline;
    // The maps are ordered, so layers come out by rising palette index and styles by rising style
    // index, whatever order the records used.
    for (auto& [index, segments] : layers) {
        OutlineLayer layer;
        layer.palette = index;
        for (auto& [style, fillSegments] : segments.fills) {
            layer.fills.push_back({style, ChainSegments(std::move(fillSegments))});
        }
        for (auto& [style, runs] : segments.lineRuns) {
            StyledContours lines{style, {}};
            for (auto& run : runs) {
                OutlineContour contour;
                // A run gets its first segment as soon as it is made, so front and back exist;
                // they must be read before the move empties the run.
                contour.closed = run.front().from == run.back().to;
                contour.segments = std::move(run);
                lines.contours.push_back(std::move(contour));
            }
            layer.lines.push_back(std::move(lines));
        }
        // Drops palettes that were selected but drew nothing, palette 0 included.
        if (!layer.fills.empty() || !layer.lines.empty())
            outline.layers.push_back(std::move(layer));
    }
    return outline;
}

namespace {

using Direction = std::pair<std::int64_t, std::int64_t>;

// Widened before subtracting, as the difference of two 32-bit coordinates can need 33 bits.
Direction Between(const OutlinePoint& from, const OutlinePoint& to) {
    return {std::int64_t{to.x} - from.x, std::int64_t{to.y} - from.y};
}

// A curve arrives along the line from its last control point; when that point lies on the end it
// gives no direction, and the chord from start to end stands in.
Direction Arriving(const OutlineSegment& s) {
    const OutlinePoint& last = s.type == EdgeType::kCurve3 ? s.c2 : s.c1;
    if (s.type != EdgeType::kLine && last != s.to) return Between(last, s.to);
    return Between(s.from, s.to);
}

// Twips differences fit in 33 bits, so the products cannot overflow.
bool TurnsBack(const OutlineSegment& before, const OutlineSegment& after) {
    const auto [inX, inY] = Arriving(before);
    const auto [outX, outY] = LeavingDirection(after);
    // Parallel (cross product 0) and opposed (dot product below 0). Arriving by (10, 0) and
    // leaving by (-5, 0) gives 0 and -50, a turn back; leaving by (0, 5) gives 50 and 0, a plain
    // corner. A zero-length direction has dot product 0 and makes no cut.
    return inX * outY - inY * outX == 0 && inX * outX + inY * outY < 0;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> LeavingDirection(const OutlineSegment& segment) {
    if (segment.type != EdgeType::kLine && segment.c1 != segment.from) {
        return Between(segment.from, segment.c1);
    }
    return Between(segment.from, segment.to);
}

std::vector<LinePiece> SplitWhereLinesTurnBack(std::span<const OutlineContour> contours) {
    std::vector<LinePiece> pieces;
    for (const OutlineContour& contour : contours) {
        if (contour.segments.empty()) continue;
        const std::size_t first = pieces.size();
        pieces.emplace_back();
        for (std::size_t i = 0; i < contour.segments.size(); ++i) {
            if (i > 0 && TurnsBack(contour.segments[i - 1], contour.segments[i])) {
                pieces.push_back({{}, true});
            }
            pieces.back().contour.segments.push_back(contour.segments[i]);
        }
        // No cut was made, so the contour keeps its closed flag; the pieces of a cut one stay
        // open.
        if (pieces.size() == first + 1) {
            pieces.back().contour.closed = contour.closed;
        } else if (contour.closed) {
            // With one turn the first and last piece meet at both ends and stay apart.
            if (pieces.size() == first + 2 ||
                TurnsBack(contour.segments.back(), contour.segments.front())) {
                pieces[first].afterTurn = true;
            } else {
                // The closing point joins the last piece to the first.
                std::vector<OutlineSegment>& head = pieces[first].contour.segments;
                std::vector<OutlineSegment>& tail = pieces.back().contour.segments;
                // Six segments cut before 2 and 4 give 0-1, 2-3 and 4-5; joined, the last becomes
                // 4-5-0-1.
                tail.insert(tail.end(), head.begin(), head.end());
                // The joined piece takes the first slot and brings its afterTurn flag, which is
                // true because it began at a cut.
                pieces[first] = std::move(pieces.back());
                pieces.pop_back();
            }
        }
    }
    return pieces;
}

std::vector<OutlineContour> BuildGlyphContours(std::span<const EdgeRecord> edges) {
    std::vector<OutlineContour> contours;
    OutlinePoint pen;
    bool open = false;
    for (const EdgeRecord& edge : edges) {
        if (edge.type == EdgeType::kMove) {
            pen = {edge.values[0], edge.values[1]};
            open = false;
            continue;
        }
        OutlineSegment segment;
        if (!SegmentOf(edge, pen, segment)) continue;
        pen = segment.to;
        // A contour begins with the first drawn edge after a move, so moves in a row leave no
        // empty contour and front and back below are valid.
        if (!open) contours.emplace_back();
        open = true;
        contours.back().segments.push_back(segment);
    }
    for (OutlineContour& contour : contours) {
        contour.closed = contour.segments.front().from == contour.segments.back().to;
    }
    return contours;
}

}  // namespace plotvane
