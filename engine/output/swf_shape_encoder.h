// Shapes and morph shapes as SWF shape records: style arrays, style-change records merged from
// the shape's separate move and style records, straight and curved edges, and cubic curves
// approximated by quadratic ones. Glyph outlines use the same edge operations.
//
// An edge record holds deltas of at most 17 bits (magnitude 65535); longer lines and curves are
// split into pieces that fit. In a morph shape every start edge pairs with one end edge and
// every start move with one end move, so both sides are cut into the same number of pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/movie/morph_shape_bin.h"
#include "engine/movie/shape_bin.h"
#include "engine/output/swf_edge_pieces.h"
#include "engine/output/swf_tag_stream.h"

namespace quenvar {

// Style arrays hold at most this many styles.
inline constexpr std::uint32_t kSwfMaxStyleCount = 0xFFFF;

// NumFillBits or NumLineBits for a style count (at most 15, what the 4-bit field holds).
int SwfStyleBits(std::size_t count);

// One style-change record without new styles. Indexes count from 1; 0 means none.
struct SwfStyleChange {
    bool hasMove = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool hasLine = false;
    std::uint32_t line = 0;
    bool hasFill0 = false;
    std::uint32_t fill0 = 0;
    bool hasFill1 = false;
    std::uint32_t fill1 = 0;
};

class SwfShapeEncoder {
public:
    explicit SwfShapeEncoder(SwfTagStream& stream) : stream_(stream) {}

    void ResetPen();
    std::int32_t PenX() const { return penX_; }
    std::int32_t PenY() const { return penY_; }

    // Records go into the bit group the caller opened (SwfTagStream::BeginBits ... FlushBits).
    // Style indexes are written in `fillBits` and `lineBits`; a move sets the pen.
    void WriteStyleChange(const SwfStyleChange& change, int fillBits, int lineBits);
    // The edge operations take absolute points and return the number of records written.
    // LineTo writes nothing for a zero-length line, CurveTo nothing when the anchor is the pen.
    int LineTo(std::int32_t x, std::int32_t y);
    int CurveTo(std::int32_t controlX, std::int32_t controlY, std::int32_t x, std::int32_t y);
    int CubicTo(std::int32_t control1X, std::int32_t control1Y, std::int32_t control2X,
                std::int32_t control2Y, std::int32_t x, std::int32_t y);
    // As LineTo and CurveTo, also for zero-length edges (morph edges must stay in step).
    int MorphLineTo(std::int32_t x, std::int32_t y);
    int MorphCurveTo(std::int32_t controlX, std::int32_t controlY, std::int32_t x, std::int32_t y);

    // A style count: one byte below 255, else 0xFF and a u16 (at most kSwfMaxStyleCount).
    void WriteStyleCount(std::size_t count);
    // FILLSTYLEARRAY and LINESTYLEARRAY of a palette; colours RGBA with alpha, else RGB.
    void WriteStyleArrays(const StylePalette& palette, bool withAlpha);
    // NumFillBits, NumLineBits, the shape's records from palette 0 and the end record.
    void WriteShapeRecords(const ShapeBin& shape, bool withAlpha);
    // DefineShape2, or DefineShape3 when the shape has alpha: 1, or 0 for a shape without
    // edges (nothing written).
    int WriteShape(std::uint32_t id, ShapeBin& shape);
    // DefineMorphShape: 1, or 0 when either side has no edges (nothing written).
    int WriteMorphShape(std::uint32_t id, MorphShapeBin& morph);

private:
    // A record as it will be written: a style change, an edge already cut into pieces (so that
    // morph sides can be paired before anything is written), or a new palette.
    struct RecordOp {
        enum class Kind { kStyle, kEdges, kPalette } kind = Kind::kStyle;
        SwfStyleChange style;
        std::vector<SwfEdgePiece> pieces;
        std::int32_t startX = 0;  // the pen where the pieces start
        std::int32_t startY = 0;
        std::uint32_t palette = 0;
    };

    // Hands each record to `sink` (called with a RecordOp&) as soon as it is planned. The
    // edge record's storage is reused for the next edge, so a sink that keeps it moves it.
    template <typename Sink>
    void PlanRecords(const ShapeBin& shape, bool morph, Sink&& sink) const;
    std::vector<RecordOp> PlanRecords(const ShapeBin& shape, bool morph) const;
    // Pairs the morph's start and end records one to one (see WriteMorphShape).
    static void PairMorphRecords(std::vector<RecordOp>& startOps, std::vector<RecordOp>& endOps);
    // NumFillBits, NumLineBits, the records and the end record.
    void WriteRecords(const ShapeBin& shape, const std::vector<RecordOp>& ops, bool morph,
                      bool withAlpha, int fillBits, int lineBits);
    // WriteRecords in steps: the bit counts, each record (a new palette changes the bit
    // counts), the end record.
    void BeginRecords(int fillBits, int lineBits);
    void WriteRecord(const ShapeBin& shape, const RecordOp& op, bool morph, bool withAlpha,
                     int& fillBits, int& lineBits);
    void EndRecords();
    // Writes the pieces from the pen; zero-length ones only when `keepZero`.
    int WritePieces(const std::vector<SwfEdgePiece>& pieces, bool keepZero);
    void WriteEdge(const SwfEdgePiece& piece);
    void WriteMorphStyles(const MorphShapeBin& morph);

    SwfTagStream& stream_;
    std::int32_t penX_ = 0;
    std::int32_t penY_ = 0;
    float curveTolerance_ = kSwfCurveTolerance;
};

}  // namespace quenvar
