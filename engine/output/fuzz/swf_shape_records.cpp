// Draws shapes, morph shapes and raw edges chosen by the input and writes them as SWF records.
// Coordinates come straight from the data, so edges meet every length and the int32 extremes;
// besides crashes it checks that every edge piece fits a record and ends where it was aimed.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/movie/control_record.h"
#include "engine/movie/morph_shape_bin.h"
#include "engine/output/swf_edge_pieces.h"
#include "engine/output/swf_shape_encoder.h"
#include "engine/output/swf_tag_stream.h"
#include "tests/support/fuzz_input.h"

namespace {

using namespace quenvar;

class Input : public FuzzInput {
public:
    using FuzzInput::FuzzInput;

    // Mostly small coordinates, some beyond a shape's window, rarely any int32 (such edges
    // cost tens of thousands of records each).
    std::int32_t Coordinate() {
        // The byte both selects the range and, below 0xC0, gives the value: 0x01 is 700, 0x7F is
        // 88900 and 0x80 is -89600.
        const std::uint8_t kind = Byte();
        if (kind < 0xC0) return static_cast<std::int32_t>(static_cast<std::int8_t>(kind)) * 700;
        // The modulo is taken while the value is unsigned, then the range is shifted to run from
        // -16777216 to 16777215.
        if (kind < 0xFC) return static_cast<std::int32_t>(U32() % (1u << 25)) - (1 << 24);
        return static_cast<std::int32_t>(U32());
    }
};

// Walks the pieces from the pen position `x`, `y`. Every piece is measured from the end of the one
// before, as records store offsets, so the order of the pieces matters. An abort is what the
// fuzzer reports as a finding.
void CheckPieces(const std::vector<SwfEdgePiece>& pieces, std::int32_t x, std::int32_t y) {
    for (const SwfEdgePiece& piece : pieces) {
        if (EdgePieceExtent(piece, x, y) > static_cast<std::uint32_t>(kSwfMaxEdgeDelta)) {
            std::abort();
        }
        x = piece.x;
        y = piece.y;
    }
}

// One byte picks the command and the command then reads its own operands. Commands come in any
// order, so edges may be drawn before a style is set and styles may change in mid-outline.
void Draw(Input& in, ShapeBin& shape) {
    switch (in.Byte() % 9) {
        case 0:
            shape.MoveTo(in.Coordinate(), in.Coordinate());
            break;
        case 1:
            shape.LineTo(in.Coordinate(), in.Coordinate());
            break;
        case 2:
            shape.CurveTo(in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate());
            break;
        case 3:
            shape.CubicTo(in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate(),
                          in.Coordinate(), in.Coordinate());
            break;
        case 4:
            shape.SetSolidFill(in.U32(), in.Byte() % 2, in.Byte() % 2);
            break;
        case 5:
            shape.SetLineStyle(in.U32(), static_cast<std::uint16_t>(in.U32()), 1);
            break;
        case 6:
            shape.AddPalette();
            break;
        case 7: {
            // Braces evaluate from left to right, so the stops read their fields in written order.
            // Nothing sorts the two stops.
            const GradientRecord stops[] = {{in.U32(), in.Byte()}, {in.U32(), in.Byte()}};
            shape.SetGradientFill(FillType::kLinearGradient, stops, nullptr, in.Byte() % 2,
                                  in.Byte() % 2);
            break;
        }
        default:
            shape.ClearFillStyle(in.Byte() % 2);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    SwfTagStream stream;
    stream.Begin(0, 0, 1.0f);
    // The version is chosen once, before anything is encoded, and holds for the whole run.
    stream.SetVersion(in.Byte() % 2 == 0 ? 5 : 6);
    SwfShapeEncoder encoder(stream);
    ShapeBin shape;
    MorphShapeBin morph;
    int operations = 0;
    // At most 399 operations run, because the counter is raised before the comparison. The cap
    // bounds the time of a run, since a single extreme edge can cost many records.
    while (!in.Done() && ++operations < 400) {
        switch (in.Byte() % 5) {
            case 0:
                Draw(in, shape);
                break;
            case 1:
                // The start and end shapes are drawn independently, so they can reach
                // WriteMorphShape with different numbers and kinds of commands.
                Draw(in, morph.StartShape());
                break;
            case 2:
                Draw(in, morph.EndShape());
                break;
            case 3: {
                // Raw edges, as glyph outlines write them, without the shape's clamping.
                const std::int32_t x = encoder.PenX();
                // The pen has to be read before the encoder draws: it is the start point of the
                // approximation checked below. It carries over from the previous raw edges, as the
                // shapes are only encoded after the loop.
                const std::int32_t y = encoder.PenY();
                std::vector<SwfEdgePiece> pieces;
                const std::int32_t v[6] = {in.Coordinate(), in.Coordinate(), in.Coordinate(),
                                           in.Coordinate(), in.Coordinate(), in.Coordinate()};
                // The cubic is approximated here a second time, apart from the encoder's own call,
                // to get a list of pieces that can be checked. Its end point is `v[4]`, `v[5]`.
                ApproximateCubic(x, y, v[0], v[1], v[2], v[3], v[4], v[5], kSwfCurveTolerance,
                                 pieces);
                CheckPieces(pieces, x, y);
                stream.BeginBits();
                encoder.CubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
                // The cubic should have left the pen at `v[4]`, `v[5]` already, so this curve
                // starts and ends at the same point.
                encoder.MorphCurveTo(v[0], v[1], v[4], v[5]);
                // The comparison is exact: splitting and approximating may not move the end point
                // by even one unit, or the error would add up along an outline.
                if (encoder.PenX() != v[4] || encoder.PenY() != v[5]) std::abort();
                stream.FlushBits();
                break;
            }
            default: {
                ControlRecord record;
                record.type = ControlType::kPlace;
                // The flags are cut to their low eight bits, while the id, depth, ratio and clip
                // depth stay full 32-bit values.
                record.placeFlags = in.U32() & 0xFF;
                record.characterId = in.U32();
                record.depth = in.U32();
                record.matrix = {in.Coordinate(), in.Coordinate(), in.Coordinate(),
                                 in.Coordinate(), in.Coordinate(), in.Coordinate()};
                record.colorTransform.flags = in.Byte() % 8;
                for (ColorTerm& term : record.colorTransform.terms) {
                    term.multiply = static_cast<std::int16_t>(in.U32());
                    term.add = static_cast<std::int16_t>(in.U32());
                }
                record.ratio = in.U32();
                record.clipDepth = in.U32();
                stream.WritePlace(record);
                break;
            }
        }
    }
    // Both shapes are written even when no command reached them, so empty shapes are covered too.
    encoder.WriteShape(1, shape);
    encoder.WriteMorphShape(2, morph);
    // A failed stream counts as a finding here, whatever the input was.
    if (stream.Failed()) std::abort();
    return 0;
}
