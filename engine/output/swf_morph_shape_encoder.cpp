// The morph-shape half of the shape encoder: morph style arrays, the pairing of start and end
// records, and DefineMorphShape.
#include <algorithm>

#include "engine/movie/shape_fill.h"
#include "engine/output/swf_shape_encoder.h"

namespace quenvar {

// The start shape fixes the layout: the number of styles, each fill's type, its gradient length
// and its bitmap id. The end shape only supplies second values, so an end style of another type is
// still read as the start's type. Both shapes need a palette 0, which WriteMorphShape checks
// before it calls this.
void SwfShapeEncoder::WriteMorphStyles(const MorphShapeBin& morph) {
    const StylePalette& start = morph.StartShape().Palette(0);
    const StylePalette& end = morph.EndShape().Palette(0);
    WriteStyleCount(start.fills.size());
    // The same limit as in WriteStyleCount, so the entries written match the count announced
    // before them.
    const std::size_t fillCount = std::min<std::size_t>(start.fills.size(), kSwfMaxStyleCount);
    for (std::size_t i = 0; i < fillCount; ++i) {
        const FillStyle& from = start.fills[i];
        // A style missing from the end shape stays as it starts.
        const FillStyle& to = i < end.fills.size() ? end.fills[i] : from;
        stream_.WriteByte(EngineFillTypeToSwf(from.type));
        if (IsGradientFill(from.type)) {
            stream_.WriteMatrix(&from.matrix);
            stream_.WriteMatrix(&to.matrix);
            const std::uint32_t count = static_cast<std::uint32_t>(
                std::min<std::size_t>(from.gradient.size(), kMaxGradientRecords));
            stream_.WriteByte(count);
            for (std::uint32_t r = 0; r < count; ++r) {
                // A shorter end gradient falls back to the start's records: with 4 records against
                // 2, records 2 and 3 stay unchanged through the morph.
                const GradientRecord& toRecord =
                    r < to.gradient.size() ? to.gradient[r] : from.gradient[r];
                stream_.WriteByte(from.gradient[r].ratio);
                stream_.WriteRgba(from.gradient[r].color);
                stream_.WriteByte(toRecord.ratio);
                stream_.WriteRgba(toRecord.color);
            }
        } else if (IsBitmapFill(from.type)) {
            // One bitmap id serves both ends; only the matrix has a second value.
            stream_.WriteU16(from.bitmapId);
            stream_.WriteMatrix(&from.matrix);
            stream_.WriteMatrix(&to.matrix);
        } else {
            stream_.WriteRgba(from.color);
            stream_.WriteRgba(to.color);
        }
    }
    WriteStyleCount(start.lines.size());
    const std::size_t lineCount = std::min<std::size_t>(start.lines.size(), kSwfMaxStyleCount);
    for (std::size_t i = 0; i < lineCount; ++i) {
        const LineStyle& from = start.lines[i];
        const LineStyle& to = i < end.lines.size() ? end.lines[i] : from;
        stream_.WriteU16(from.width);
        stream_.WriteU16(to.width);
        stream_.WriteRgba(from.color);
        stream_.WriteRgba(to.color);
    }
}

// Rewrites both lists so that their moves and edges match one to one. It walks startOps, takes the
// end's records in order, and fills in for the side that lacks one with a move to, or an edge
// record at, that side's own pen. With start records move, E1, E2 and end records move, E1, the
// start's E2 is paired with edges that stay at the end pen. A start style change where neither
// side moves gets no partner. Both input lists are used up and then replaced.
void SwfShapeEncoder::PairMorphRecords(std::vector<RecordOp>& startOps,
                                       std::vector<RecordOp>& endOps) {
    // The end side contributes only its moves and its edges.
    std::vector<RecordOp> endTokens;
    for (RecordOp& op : endOps) {
        if (op.kind == RecordOp::Kind::kEdges) {
            endTokens.push_back(std::move(op));
        } else if (op.kind == RecordOp::Kind::kStyle && op.style.hasMove) {
            // The end's style selections are dropped here and only the position is kept. A fresh
            // RecordOp is a style record, which is how endMoves recognises a move.
            RecordOp move;
            move.style.hasMove = true;
            move.style.x = op.style.x;
            move.style.y = op.style.y;
            endTokens.push_back(std::move(move));
        }
    }
    std::vector<RecordOp> pairedStart;
    std::vector<RecordOp> pairedEnd;
    // The two pens track where each side stands after the records paired so far. They begin at 0,
    // 0, as the writer's pen does after ResetPen.
    std::int32_t startX = 0;
    std::int32_t startY = 0;
    std::int32_t endX = 0;
    std::int32_t endY = 0;
    std::size_t next = 0;
    const auto endMoves = [&] {
        return next < endTokens.size() && endTokens[next].kind == RecordOp::Kind::kStyle;
    };
    const auto moveTo = [](std::int32_t x, std::int32_t y) {
        RecordOp op;
        op.style.hasMove = true;
        op.style.x = x;
        op.style.y = y;
        return op;
    };
    const auto noEdge = [](std::int32_t x, std::int32_t y) {
        RecordOp op;
        op.kind = RecordOp::Kind::kEdges;
        op.startX = x;
        op.startY = y;
        return op;
    };
    const auto takeEndMove = [&] {
        endX = endTokens[next].style.x;
        endY = endTokens[next].style.y;
        pairedEnd.push_back(std::move(endTokens[next++]));
    };
    const auto pairEdges = [&](RecordOp a, RecordOp b) {
        // Both sides must end up with equally many pieces: 3 against 1 brings the single piece to
        // 3. When both are empty nothing is split and the pens stay put.
        const std::size_t count = std::max(a.pieces.size(), b.pieces.size());
        if (count != 0) {
            SplitPiecesTo(a.pieces, a.startX, a.startY, count);
            SplitPiecesTo(b.pieces, b.startX, b.startY, count);
        }
        if (!a.pieces.empty()) {
            startX = a.pieces.back().x;
            startY = a.pieces.back().y;
            endX = b.pieces.back().x;
            endY = b.pieces.back().y;
        }
        pairedStart.push_back(std::move(a));
        pairedEnd.push_back(std::move(b));
    };
    for (RecordOp& op : startOps) {
        if (op.kind == RecordOp::Kind::kStyle) {
            if (endMoves()) {
                // The end moves here: the start needs a move record to pair with.
                if (!op.style.hasMove) {
                    op.style.hasMove = true;
                    op.style.x = startX;
                    op.style.y = startY;
                }
                takeEndMove();
            } else if (op.style.hasMove) {
                // Only the start moves, so the end gets a move to where it already stands.
                pairedEnd.push_back(moveTo(endX, endY));
            }
            if (op.style.hasMove) {
                startX = op.style.x;
                startY = op.style.y;
            }
            pairedStart.push_back(std::move(op));
        } else if (op.kind == RecordOp::Kind::kEdges) {
            // End moves waiting in front of the next end edges are used up first, so that edges
            // are paired with edges and not with a move.
            while (endMoves()) {
                pairedStart.push_back(moveTo(startX, startY));
                takeEndMove();
            }
            pairEdges(std::move(op),
                      next < endTokens.size() ? std::move(endTokens[next++]) : noEdge(endX, endY));
        }
    }
    // The start has run out of records. Remaining end edges are paired with start edges that stay
    // at the start pen, so they grow out of that point.
    while (next < endTokens.size()) {
        if (endMoves()) {
            pairedStart.push_back(moveTo(startX, startY));
            takeEndMove();
        } else {
            pairEdges(noEdge(startX, startY), std::move(endTokens[next++]));
        }
    }
    startOps = std::move(pairedStart);
    endOps = std::move(pairedEnd);
}

// Returns 0 and writes nothing when either shape has no edges or no palette, and 1 once the tag is
// closed.
int SwfShapeEncoder::WriteMorphShape(std::uint32_t id, MorphShapeBin& morph) {
    ShapeBin& start = morph.StartShape();
    ShapeBin& end = morph.EndShape();
    if (start.EdgeCount() == 0 || end.EdgeCount() == 0 || start.PaletteCount() == 0 ||
        end.PaletteCount() == 0)
        return 0;
    std::vector<RecordOp> startOps = PlanRecords(start, true);
    std::vector<RecordOp> endOps = PlanRecords(end, true);
    PairMorphRecords(startOps, endOps);

    stream_.OpenTag(kSwfTagDefineMorphShape);
    stream_.WriteU16(id);
    stream_.WriteRect(start.GetBounds());
    stream_.WriteRect(end.GetBounds());
    const std::uint32_t offsetField = stream_.Position();
    stream_.WriteU32(0);
    WriteMorphStyles(morph);
    const StylePalette& first = start.Palette(0);
    WriteRecords(start, startOps, true, true, SwfStyleBits(first.fills.size()),
                 SwfStyleBits(first.lines.size()));
    // The offset counts from the byte after its own field to the end shape's records: a field at
    // 40 and a position of 100 give 56. It has to be taken between the two WriteRecords calls.
    stream_.PatchU32(offsetField, stream_.Position() - (offsetField + 4));
    // The end records carry only moves and edges, so no style index bits.
    WriteRecords(end, endOps, true, true, 0, 0);
    stream_.CloseTag();
    return 1;
}

}  // namespace quenvar
