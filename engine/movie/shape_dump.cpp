// The text of a shape, as the listing writer prints it.
#include <cstdio>

#include "engine/core/geometry_text.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {
namespace {

// DumpFill calls this only after IsBitmapFill has accepted the type, so the default branch stands
// for the remaining bitmap kind. A bitmap kind added to the enum would print as CLIPPED_HARD until
// it gets a case here.
const char* BitmapFillName(FillType type) {
    switch (type) {
        case FillType::kBitmapTiled:
            return "TILED";
        case FillType::kBitmapClipped:
            return "CLIPPED";
        case FillType::kBitmapTiledHard:
            return "TILED_HARD";
        default:
            return "CLIPPED_HARD";
    }
}

// Continues the line that Dump has opened, so each piece starts with a space, uses level 0 and
// adds no newline. A type that is neither solid, gradient nor bitmap prints nothing.
void DumpFill(std::FILE* file, const FillStyle& fill) {
    if (fill.type == FillType::kSolid) {
        DumpPrintf(file, 0, " SOLID color=#%x", fill.color);
    } else if (IsGradientFill(fill.type)) {
        // The MatrixText temporary lives until the end of this statement, which keeps the text
        // from Get() valid during the call; the pointer must not be stored for later.
        DumpPrintf(file, 0, " GRADIENT_%s mat=%s %u gradient: ",
                   fill.type == FillType::kLinearGradient ? "LINEAR" : "RADIAL",
                   MatrixText(fill.matrix).Get(), static_cast<unsigned>(fill.gradient.size()));
        for (const GradientRecord& record : fill.gradient) {
            DumpPrintf(file, 0, "%u=#%x, ", static_cast<unsigned>(record.ratio), record.color);
        }
    } else if (IsBitmapFill(fill.type)) {
        DumpPrintf(file, 0, " BITMAP_%s id=%u mat=%s", BitmapFillName(fill.type), fill.bitmapId,
                   MatrixText(fill.matrix).Get());
    }
}

}  // namespace

// Walks the edge records in drawing order and resolves each style index against the palette in
// force at that point, so the order of the records decides which styles are printed.
void ShapeBin::Dump(std::FILE* file, int level) {
    // A local palette index: dumping leaves the shape's current palette alone.
    std::uint32_t palette = 0;
    const Rect& bounds = GetBounds();
    DumpPrintf(file, level, "Shape numCommand=%u bounds=(%i %i %i %i)\n", EdgeCount(), bounds.xmin,
               bounds.ymin, bounds.xmax, bounds.ymax);
    for (std::uint32_t i = 0; i < EdgeCount(); ++i) {
        const EdgeRecord& edge = edges_[i];
        const std::array<std::int32_t, 6>& v = edge.values;
        DumpPrintf(file, level + 1, "%u ", i);
        // Worked out before the switch, so a palette record takes effect from the next record on.
        // It is false for a shape without palettes, and then Palette() is not called.
        const bool paletteOk = palette < PaletteCount();
        switch (edge.type) {
            case EdgeType::kMove:
                DumpPrintf(file, 0, "MOVE %i,%i", v[0], v[1]);
                break;
            case EdgeType::kLine:
                DumpPrintf(file, 0, "LINE %i,%i", v[0], v[1]);
                break;
            case EdgeType::kCurve2:
                DumpPrintf(file, 0, "CURVE2 %i,%i %i,%i", v[0], v[1], v[2], v[3]);
                break;
            case EdgeType::kCurve3:
                DumpPrintf(file, 0, "CURVE3 %i,%i %i,%i %i,%i", v[0], v[1], v[2], v[3], v[4], v[5]);
                break;
            case EdgeType::kStyleLine: {
                DumpPrintf(file, 0, "STYLE_LINE id=%u", static_cast<unsigned>(v[0]));
                // The tests run from left to right: paletteOk has to hold before Palette(palette)
                // is evaluated. An index that is negative or past the end of the lines prints
                // "reset".
                if (v[0] >= 0 && paletteOk &&
                    static_cast<std::size_t>(v[0]) < Palette(palette).lines.size()) {
                    const LineStyle& line = Palette(palette).lines[static_cast<std::size_t>(v[0])];
                    DumpPrintf(file, 0, " color=%x width=%i", line.color, line.width);
                } else {
                    DumpPrintf(file, 0, " reset");
                }
                break;
            }
            case EdgeType::kStyleFill:
                // The index is printed unsigned, so -1 appears as 4294967295. Any side value other
                // than 1 prints as left.
                DumpPrintf(file, 0, "STYLE_FILL id=%u side=%s", static_cast<unsigned>(v[0]),
                           v[1] == 1 ? "right" : "left");
                // Unlike a line style, only a negative index prints "reset" here; an index past
                // the end of the fills prints the id and side alone.
                if (v[0] < 0) {
                    DumpPrintf(file, 0, " reset");
                } else if (paletteOk &&
                           static_cast<std::size_t>(v[0]) < Palette(palette).fills.size()) {
                    DumpFill(file, Palette(palette).fills[static_cast<std::size_t>(v[0])]);
                }
                break;
            case EdgeType::kPalette:
                DumpPrintf(file, 0, "PALETTE %u", static_cast<unsigned>(v[0]));
                // A number out of range is printed but leaves the earlier palette in force, the
                // same rule that ComputeKey follows. The unsigned cast makes negative numbers fail
                // the test too.
                if (static_cast<std::uint32_t>(v[0]) < PaletteCount()) {
                    palette = static_cast<std::uint32_t>(v[0]);
                }
                break;
        }
        DumpPrintf(file, 0, "\n");
    }
}

}  // namespace quenvar
