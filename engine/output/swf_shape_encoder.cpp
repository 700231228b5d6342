/*
 * Turns a shape's edge list and style palettes into the bit-packed records of SWF shape tags.
 * Edges are first planned into style, edge and palette records, which are then written through the
 * shared tag stream. A plain shape writes each record as soon as it is planned, while a morph
 * collects them in a list so that they can be paired first. Coordinates are written as differences
 * from a pen kept in the encoder, so records must be written in order and after the pen is reset.
 * The widths of the style index fields also carry over from record to record, until a new palette
 * changes them.
 */
#include "engine/output/swf_shape_encoder.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/math_util.h"
#include "engine/movie/shape_fill.h"

namespace quenvar {

namespace {

// Style counts from 255 on are escaped.
constexpr std::uint32_t kStyleCountEscape = 0xFF;
// The bit counts of style indexes are 4-bit fields.
constexpr int kMaxStyleBits = 15;

// Two 32-bit coordinates differ by at most 0xFFFFFFFF, so such differences pass through uncut; the
// limit only matters for larger values.
std::uint32_t Magnitude(std::int64_t value) {
    return static_cast<std::uint32_t>(std::min<std::int64_t>(std::llabs(value), 0xFFFFFFFFll));
}

// A style index that the field cannot hold is written as "none".
std::uint32_t FitStyleIndex(std::uint32_t index, int bits) {
    // Dropping the high bits instead would select some other, unrelated style.
    return index < (1u << bits) ? index : 0;
}

// Index 0 means "no style" in the file, so palette entry 0 becomes 1, entry 1 becomes 2, and a
// negative entry becomes 0.
std::uint32_t StyleIndexOf(std::int32_t value) {
    return value < 0 ? 0 : static_cast<std::uint32_t>(value) + 1;
}

}  // namespace

// The field must hold the count itself, not count - 1, because indexes start at 1: 3 styles need 2
// bits, 4 styles need 3.
int SwfStyleBits(std::size_t count) {
    return std::min(BitWidth(static_cast<std::uint32_t>(std::min<std::size_t>(count, 0xFFFFFFFFu))),
                    kMaxStyleBits);
}

void SwfShapeEncoder::ResetPen() {
    penX_ = 0;
    penY_ = 0;
}

// The flags go out as line, fill 1, fill 0, move, but the values follow in the reverse order:
// move, fill 0, fill 1, line. A change with no flag set must not be passed in, since its six zero
// bits are what EndRecords writes.
void SwfShapeEncoder::WriteStyleChange(const SwfStyleChange& change, int fillBits, int lineBits) {
    stream_.WriteBits(0, 2);  // TypeFlag, StateNewStyles
    stream_.WriteBits(change.hasLine ? 1 : 0, 1);
    stream_.WriteBits(change.hasFill1 ? 1 : 0, 1);
    stream_.WriteBits(change.hasFill0 ? 1 : 0, 1);
    stream_.WriteBits(change.hasMove ? 1 : 0, 1);
    if (change.hasMove) {
        // A move is absolute, not relative to the pen. Clamping keeps the width within its 5-bit
        // field, and the pen takes the clamped values so that the next edge is measured from the
        // point really written.
        const std::int32_t x = std::clamp(change.x, -kSwfMax31BitValue, kSwfMax31BitValue);
        const std::int32_t y = std::clamp(change.y, -kSwfMax31BitValue, kSwfMax31BitValue);
        const int bits = SwfSignedBits(MaxMagnitude(y, MaxMagnitude(x, 0)));
        stream_.WriteBits(static_cast<std::uint32_t>(bits), 5);
        stream_.WriteBits(static_cast<std::uint32_t>(x), bits);
        stream_.WriteBits(static_cast<std::uint32_t>(y), bits);
        penX_ = x;
        penY_ = y;
    }
    if (change.hasFill0) stream_.WriteBits(FitStyleIndex(change.fill0, fillBits), fillBits);
    if (change.hasFill1) stream_.WriteBits(FitStyleIndex(change.fill1, fillBits), fillBits);
    if (change.hasLine) stream_.WriteBits(FitStyleIndex(change.line, lineBits), lineBits);
}

// Writes one edge relative to the pen and moves the pen to its end. The width is stored less 2 in
// a 4-bit field, so differences must fit in 17 signed bits. Nothing here checks that; the callers
// fit or split their pieces beforehand.
void SwfShapeEncoder::WriteEdge(const SwfEdgePiece& piece) {
    if (!piece.curve) {
        const std::int64_t dx = std::int64_t{piece.x} - penX_;
        const std::int64_t dy = std::int64_t{piece.y} - penY_;
        // At least 2 bits, because the stored value is bits - 2 and cannot be negative.
        const int bits = std::max(SwfSignedBits(std::max(Magnitude(dx), Magnitude(dy))), 2);
        stream_.WriteBits(0x3, 2);  // TypeFlag, StraightFlag
        stream_.WriteBits(static_cast<std::uint32_t>(bits - 2), 4);
        if (dx != 0 && dy != 0) {
            stream_.WriteBits(1, 1);
            stream_.WriteBits(static_cast<std::uint32_t>(dx), bits);
            stream_.WriteBits(static_cast<std::uint32_t>(dy), bits);
        } else if (dx == 0) {
            // Purely vertical, so only dy is written. A line of zero length also lands here with
            // dy 0, which is how a morph edge that stays in place is stored.
            stream_.WriteBits(0x1, 2);  // GeneralLineFlag 0, VertLineFlag 1
            stream_.WriteBits(static_cast<std::uint32_t>(dy), bits);
        } else {
            stream_.WriteBits(0x0, 2);
            stream_.WriteBits(static_cast<std::uint32_t>(dx), bits);
        }
    } else {
        const std::int64_t cx = std::int64_t{piece.controlX} - penX_;
        const std::int64_t cy = std::int64_t{piece.controlY} - penY_;
        // The end point is measured from the control point, not from the pen: pen 0, 0 with
        // control 10, 20 and end 30, 20 writes 10, 20, 20, 0.
        const std::int64_t ax = std::int64_t{piece.x} - piece.controlX;
        const std::int64_t ay = std::int64_t{piece.y} - piece.controlY;
        const std::uint32_t magnitude =
            std::max({Magnitude(cx), Magnitude(cy), Magnitude(ax), Magnitude(ay)});
        const int bits = std::max(SwfSignedBits(magnitude), 2);
        stream_.WriteBits(0x2, 2);  // TypeFlag 1, StraightFlag 0
        stream_.WriteBits(static_cast<std::uint32_t>(bits - 2), 4);
        stream_.WriteBits(static_cast<std::uint32_t>(cx), bits);
        stream_.WriteBits(static_cast<std::uint32_t>(cy), bits);
        stream_.WriteBits(static_cast<std::uint32_t>(ax), bits);
        stream_.WriteBits(static_cast<std::uint32_t>(ay), bits);
    }
    penX_ = piece.x;
    penY_ = piece.y;
}

// Returns how many edge records were written. Morph callers set keepZero, because dropping a
// zero-length piece on one side would shift all later pairs of start and end edges.
int SwfShapeEncoder::WritePieces(const std::vector<SwfEdgePiece>& pieces, bool keepZero) {
    int count = 0;
    for (const SwfEdgePiece& piece : pieces) {
        // Compared with the live pen, which WriteEdge moves after each piece. Only the end point
        // counts, so a curve that returns to the pen is skipped too.
        if (!keepZero && piece.x == penX_ && piece.y == penY_) continue;
        WriteEdge(piece);
        ++count;
    }
    return count;
}

int SwfShapeEncoder::LineTo(std::int32_t x, std::int32_t y) {
    std::vector<SwfEdgePiece> pieces;
    AppendFittedPiece({false, 0, 0, x, y}, penX_, penY_, pieces);
    return WritePieces(pieces, false);
}

int SwfShapeEncoder::CurveTo(std::int32_t controlX, std::int32_t controlY, std::int32_t x,
                             std::int32_t y) {
    // The curve ends where it begins, so it is left out before any fitting; MorphCurveTo has no
    // such test.
    if (x == penX_ && y == penY_) return 0;
    std::vector<SwfEdgePiece> pieces;
    AppendFittedPiece({true, controlX, controlY, x, y}, penX_, penY_, pieces);
    return WritePieces(pieces, false);
}

// SWF edges are lines or quadratic curves, so the cubic is replaced by pieces within
// curveTolerance_. The return value can therefore be more than 1.
int SwfShapeEncoder::CubicTo(std::int32_t control1X, std::int32_t control1Y, std::int32_t control2X,
                             std::int32_t control2Y, std::int32_t x, std::int32_t y) {
    std::vector<SwfEdgePiece> pieces;
    ApproximateCubic(penX_, penY_, control1X, control1Y, control2X, control2Y, x, y,
                     curveTolerance_, pieces);
    return WritePieces(pieces, false);
}

// Unlike LineTo, keeps pieces of zero length, so that the edge still counts when start and end are
// matched.
int SwfShapeEncoder::MorphLineTo(std::int32_t x, std::int32_t y) {
    std::vector<SwfEdgePiece> pieces;
    AppendFittedPiece({false, 0, 0, x, y}, penX_, penY_, pieces);
    return WritePieces(pieces, true);
}

int SwfShapeEncoder::MorphCurveTo(std::int32_t controlX, std::int32_t controlY, std::int32_t x,
                                  std::int32_t y) {
    std::vector<SwfEdgePiece> pieces;
    AppendFittedPiece({true, controlX, controlY, x, y}, penX_, penY_, pieces);
    return WritePieces(pieces, true);
}

// Up to 254 the count takes one byte. From 255 on it is the byte 0xFF and then 16 bits, so 255
// itself needs three bytes. Larger counts are cut to kSwfMaxStyleCount, and the loops that write
// the entries must apply the same limit.
void SwfShapeEncoder::WriteStyleCount(std::size_t count) {
    const std::uint32_t written =
        static_cast<std::uint32_t>(std::min<std::size_t>(count, kSwfMaxStyleCount));
    if (written < kStyleCountEscape) {
        stream_.WriteByte(written);
    } else {
        stream_.WriteByte(kStyleCountEscape);
        stream_.WriteU16(written);
    }
}

// Writes fills, then lines. withAlpha must suit the tag that was opened, since it decides whether
// each colour takes four bytes or three; a mismatch would shift everything that follows.
void SwfShapeEncoder::WriteStyleArrays(const StylePalette& palette, bool withAlpha) {
    const auto writeColour = [this, withAlpha](std::uint32_t colour) {
        if (withAlpha) {
            stream_.WriteRgba(colour);
        } else {
            stream_.WriteRgb(colour);
        }
    };
    WriteStyleCount(palette.fills.size());
    const std::size_t fillCount = std::min<std::size_t>(palette.fills.size(), kSwfMaxStyleCount);
    for (std::size_t i = 0; i < fillCount; ++i) {
        const FillStyle& fill = palette.fills[i];
        stream_.WriteByte(EngineFillTypeToSwf(fill.type));
        if (IsGradientFill(fill.type)) {
            stream_.WriteMatrix(&fill.matrix);
            const std::uint32_t count = static_cast<std::uint32_t>(
                std::min<std::size_t>(fill.gradient.size(), kMaxGradientRecords));
            stream_.WriteByte(count);
            for (std::uint32_t r = 0; r < count; ++r) {
                stream_.WriteByte(fill.gradient[r].ratio);
                writeColour(fill.gradient[r].color);
            }
        } else if (IsBitmapFill(fill.type)) {
            stream_.WriteU16(fill.bitmapId);
            stream_.WriteMatrix(&fill.matrix);
        } else {
            writeColour(fill.color);
        }
    }
    WriteStyleCount(palette.lines.size());
    const std::size_t lineCount = std::min<std::size_t>(palette.lines.size(), kSwfMaxStyleCount);
    for (std::size_t i = 0; i < lineCount; ++i) {
        stream_.WriteU16(palette.lines[i].width);
        writeColour(palette.lines[i].color);
    }
}

// Walks the edge list once and hands each record to the sink as soon as it is complete. It follows
// a pen of its own from 0, 0 and writes nothing to the stream. The sink may move the contents out
// of the record it is given, so nothing planned is read back from a record after that call.
template <typename Sink>
void SwfShapeEncoder::PlanRecords(const ShapeBin& shape, bool morph, Sink&& sink) const {
    const std::span<const EdgeRecord> edges = shape.Edges();
    // One edge record for all edges, so its pieces keep their storage from edge to edge.
    RecordOp edgeOp;
    edgeOp.kind = RecordOp::Kind::kEdges;
    std::int32_t penX = 0;
    std::int32_t penY = 0;
    std::size_t i = 0;
    while (i < edges.size()) {
        const EdgeRecord& edge = edges[i];
        const auto& v = edge.values;
        switch (edge.type) {
            case EdgeType::kMove:
            case EdgeType::kStyleLine:
            case EdgeType::kStyleFill: {
                // One style-change record for the whole run of moves and style selections.
                RecordOp op;
                bool moved = false;
                std::int32_t moveX = penX;
                std::int32_t moveY = penY;
                // Later entries of a run override earlier ones. Moves to 5, 5 and then 20, 30
                // followed by line style 2 give one record with a move to 20, 30 and line index 3.
                // A fill selection for a side other than 0 or 1 is passed over without ending the
                // run.
                for (; i < edges.size(); ++i) {
                    const EdgeRecord& run = edges[i];
                    if (run.type == EdgeType::kMove) {
                        moved = true;
                        moveX = run.values[0];
                        moveY = run.values[1];
                    } else if (run.type == EdgeType::kStyleLine) {
                        op.style.hasLine = true;
                        op.style.line = StyleIndexOf(run.values[0]);
                    } else if (run.type == EdgeType::kStyleFill && run.values[1] == 0) {
                        op.style.hasFill0 = true;
                        op.style.fill0 = StyleIndexOf(run.values[0]);
                    } else if (run.type == EdgeType::kStyleFill && run.values[1] == 1) {
                        op.style.hasFill1 = true;
                        op.style.fill1 = StyleIndexOf(run.values[0]);
                    } else if (run.type != EdgeType::kStyleFill) {
                        break;
                    }
                }
                // A move to where the pen already is would change nothing and is dropped,
                // including a first move to 0, 0.
                if (moved && (moveX != penX || moveY != penY)) {
                    op.style.hasMove = true;
                    op.style.x = moveX;
                    op.style.y = moveY;
                    penX = moveX;
                    penY = moveY;
                }
                // A style change without state bits would read as the end record.
                if (op.style.hasMove || op.style.hasLine || op.style.hasFill0 || op.style.hasFill1)
                    sink(op);
                // The inner loop has already left i on the first entry after the run, so the
                // increment at the bottom must be skipped.
                continue;
            }
            case EdgeType::kLine:
            case EdgeType::kCurve2:
            case EdgeType::kCurve3: {
                std::vector<SwfEdgePiece>& pieces = edgeOp.pieces;
                // Needed even when the sink has moved the pieces out, because clearing puts the
                // vector back into a known, empty state.
                pieces.clear();
                edgeOp.startX = penX;
                edgeOp.startY = penY;
                if (edge.type == EdgeType::kLine) {
                    AppendFittedPiece({false, 0, 0, v[0], v[1]}, penX, penY, pieces);
                } else if (edge.type == EdgeType::kCurve2) {
                    // A plain shape drops a curve that ends at the pen. A morph keeps it, since
                    // the other shape's edge at the same place may have length.
                    if (morph || v[2] != penX || v[3] != penY)
                        AppendFittedPiece({true, v[0], v[1], v[2], v[3]}, penX, penY, pieces);
                } else {
                    ApproximateCubic(penX, penY, v[0], v[1], v[2], v[3], v[4], v[5],
                                     curveTolerance_, pieces);
                }
                // Done before the sink runs, as the sink may take the pieces. Without pieces the
                // pen stays where it was.
                if (!pieces.empty()) {
                    penX = pieces.back().x;
                    penY = pieces.back().y;
                }
                sink(edgeOp);
                break;
            }
            case EdgeType::kPalette:
                // Morph shapes have no new styles: their records keep palette 0.
                if (!morph && static_cast<std::uint32_t>(v[0]) < shape.PaletteCount()) {
                    RecordOp op;
                    op.kind = RecordOp::Kind::kPalette;
                    op.palette = static_cast<std::uint32_t>(v[0]);
                    sink(op);
                }
                break;
        }
        ++i;
    }
}

std::vector<SwfShapeEncoder::RecordOp> SwfShapeEncoder::PlanRecords(const ShapeBin& shape,
                                                                    bool morph) const {
    std::vector<RecordOp> ops;
    // Moving the record out spares a copy of its pieces.
    PlanRecords(shape, morph, [&ops](RecordOp& op) { ops.push_back(std::move(op)); });
    return ops;
}

// Starts a record list: pen at 0, 0, then the two index widths in 4 bits each. Every index up to
// the next palette record must use these same widths.
void SwfShapeEncoder::BeginRecords(int fillBits, int lineBits) {
    ResetPen();
    stream_.BeginBits();
    stream_.WriteBits(static_cast<std::uint32_t>(fillBits), 4);
    stream_.WriteBits(static_cast<std::uint32_t>(lineBits), 4);
}

// Six zero bits are a style change with no flags, which marks the end of the list. The flush then
// fills up the last byte, so that whatever follows starts on a whole byte.
void SwfShapeEncoder::EndRecords() {
    stream_.WriteBits(0, 6);
    stream_.FlushBits();
}

// The widths are passed by value, so a palette record among the ops changes only the local copies
// and not the caller's.
void SwfShapeEncoder::WriteRecords(const ShapeBin& shape, const std::vector<RecordOp>& ops,
                                   bool morph, bool withAlpha, int fillBits, int lineBits) {
    BeginRecords(fillBits, lineBits);
    for (const RecordOp& op : ops) WriteRecord(shape, op, morph, withAlpha, fillBits, lineBits);
    EndRecords();
}

// fillBits and lineBits are references because a palette record changes them for all records after
// it. shape is read only for such a record.
void SwfShapeEncoder::WriteRecord(const ShapeBin& shape, const RecordOp& op, bool morph,
                                  bool withAlpha, int& fillBits, int& lineBits) {
    switch (op.kind) {
        case RecordOp::Kind::kStyle:
            WriteStyleChange(op.style, fillBits, lineBits);
            break;
        case RecordOp::Kind::kEdges:
            WritePieces(op.pieces, morph);
            break;
        case RecordOp::Kind::kPalette: {
            const StylePalette& palette = shape.Palette(op.palette);
            // New styles with fill 0, fill 1 and line cleared in the same record: players
            // keep an old index selected otherwise, and it names nothing in the new arrays.
            stream_.WriteBits(0x1E, 6);
            // These three indexes still use the old widths; the new ones take effect only after
            // the new arrays.
            stream_.WriteBits(0, fillBits);
            stream_.WriteBits(0, fillBits);
            stream_.WriteBits(0, lineBits);
            // The style arrays are made of whole bytes, so the bits begun above are completed
            // first.
            stream_.FlushBits();
            WriteStyleArrays(palette, withAlpha);
            fillBits = SwfStyleBits(palette.fills.size());
            lineBits = SwfStyleBits(palette.lines.size());
            stream_.WriteBits(static_cast<std::uint32_t>(fillBits), 4);
            stream_.WriteBits(static_cast<std::uint32_t>(lineBits), 4);
            break;
        }
    }
}

// Palette 0 must already have been written by the caller, as WriteShape does; only its index
// widths are used here. Without a palette nothing is written, not even an end record.
void SwfShapeEncoder::WriteShapeRecords(const ShapeBin& shape, bool withAlpha) {
    if (shape.PaletteCount() == 0) return;
    const StylePalette& first = shape.Palette(0);
    int fillBits = SwfStyleBits(first.fills.size());
    int lineBits = SwfStyleBits(first.lines.size());
    // Records are written as they are planned: a plain shape pairs nothing.
    BeginRecords(fillBits, lineBits);
    PlanRecords(shape, false, [&](const RecordOp& op) {
        WriteRecord(shape, op, false, withAlpha, fillBits, lineBits);
    });
    EndRecords();
}

// Returns 0 without opening a tag when the shape has no edges or no palette, otherwise 1.
int SwfShapeEncoder::WriteShape(std::uint32_t id, ShapeBin& shape) {
    if (shape.EdgeCount() == 0 || shape.PaletteCount() == 0) return 0;
    // Transparency in plain colours or in gradients calls for DefineShape3, whose colours are
    // RGBA; DefineShape2 stores RGB. The same flag goes to the first arrays and to the records, so
    // that later palettes use the same colour size.
    const bool withAlpha = shape.HasAlpha() != 0 || shape.HasGradientAlpha() != 0;
    stream_.OpenTag(withAlpha ? kSwfTagDefineShape3 : kSwfTagDefineShape2);
    stream_.WriteU16(id);
    stream_.WriteRect(shape.GetBounds());
    WriteStyleArrays(shape.Palette(0), withAlpha);
    WriteShapeRecords(shape, withAlpha);
    stream_.CloseTag();
    return 1;
}

}  // namespace quenvar
