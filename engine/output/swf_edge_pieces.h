// The geometry behind SWF edge records: edges as absolute pieces, cubic curves approximated by
// quadratic ones, and the splitting that keeps every piece within what an edge record holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenvar {

// Largest delta magnitude an edge record can carry (4-bit NumBits - 2, so 17-bit fields).
inline constexpr std::int32_t kSwfMaxEdgeDelta = 65535;
// Squared twips by which the midpoint of a quadratic piece may miss the cubic's.
inline constexpr float kSwfCurveTolerance = 9.0f;

// One edge in absolute twips: a line to (x, y), or a quadratic curve through its control point.
struct SwfEdgePiece {
    bool curve = false;
    std::int32_t controlX = 0;
    std::int32_t controlY = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Appends the quadratic (and straight) pieces that approximate the cubic from (x0, y0) through
// the two control points to (x3, y3), each within `tolerance` at its midpoint and each fitting
// an edge record. Pieces that would not move the pen are left out.
void ApproximateCubic(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                      std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3,
                      float tolerance, std::vector<SwfEdgePiece>& out);

// Largest delta of the piece when it starts at (x, y).
std::uint32_t EdgePieceExtent(const SwfEdgePiece& piece, std::int32_t x, std::int32_t y);

// Appends the piece starting at (x, y), halved until every delta fits an edge record.
void AppendFittedPiece(const SwfEdgePiece& piece, std::int32_t x, std::int32_t y,
                       std::vector<SwfEdgePiece>& out);

// Cuts the pieces (which start at (x, y)) into `count` pieces without changing the outline,
// longer pieces into more; an empty list first gets a zero-length line at (x, y). Gives a morph
// side as many edges as the other.
void SplitPiecesTo(std::vector<SwfEdgePiece>& pieces, std::int32_t x, std::int32_t y,
                   std::size_t count);

}  // namespace quenvar
