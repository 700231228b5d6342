// The SWF importer's shapes: style arrays, shape records and morph shapes drive the shape
// character's own drawing operations, so an imported shape is held like a drawn one.
#include <array>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/import/swf/swf_import_messages.h"
#include "engine/import/swf/swf_importer.h"
#include "engine/movie/morph_shape_bin.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/shape_fill.h"

namespace quenvar {
namespace {

// Reads how many styles follow. A byte below 255 is the count itself; 255 announces a u16 that
// holds it, so the bytes FF 2C 01 give 300.
std::uint32_t StyleCount(SwfCursor& in) {
    std::uint32_t count = in.U8();
    if (count == 0xFF) count = in.U16();
    return count;
}

// The low four bits of a gradient's count byte count its records (the rest are its spread
// and interpolation modes); every record is read, the first eight kept.
std::uint32_t GradientCount(SwfCursor& in) {
    return in.U8() & 0x0Fu;
}

}  // namespace

// Reads fill styles, then line styles, and appends them to the shape in stream order. That order
// matters because shape records pick styles by position, so an entry must not be left out. Nothing
// is returned on a short body: both loops stop at the overrun, and the caller learns of it from
// ReadShapeRecords or from the cursor.
void SwfImporter::ReadStyleArrays(SwfCursor& in, ShapeBin& shape, bool hasAlpha) {
    const std::uint32_t fills = StyleCount(in);
    for (std::uint32_t i = 0; i < fills && !in.Overrun(); ++i) {
        const FillType type = SwfFillTypeToEngine(in.U8());
        if (type == FillType::kSolid) {
            shape.AddSolidFill(in.ReadColor(hasAlpha), hasAlpha ? 1 : 0);
        } else if (IsGradientFill(type)) {
            const Matrix matrix = in.ReadMatrix();
            const std::uint32_t count = GradientCount(in);
            std::vector<GradientRecord> records;
            for (std::uint32_t k = 0; k < count; ++k) {
                GradientRecord record;
                record.ratio = in.U8();
                record.color = in.ReadColor(hasAlpha);
                // Records beyond the limit are still read, so that the cursor stands at the next
                // style; only storing them stops.
                if (records.size() < kMaxGradientRecords) records.push_back(record);
            }
            shape.AddGradientFill(type, records, &matrix, hasAlpha ? 1 : 0);
        } else {
            const std::int32_t bitmap = ResolveId(in.U16());
            const Matrix matrix = in.ReadMatrix();
            // A bitmap without a dictionary id still adds its fill, with kNoBitmapId, so the
            // styles after it keep their positions.
            shape.AddFillStyle(type, bitmap < 0 ? kNoBitmapId : static_cast<std::uint32_t>(bitmap),
                               &matrix);
        }
    }
    const std::uint32_t lines = StyleCount(in);
    for (std::uint32_t i = 0; i < lines && !in.Overrun(); ++i) {
        // The width precedes the colour in the stream. It has its own statement because C++ does
        // not fix the order in which call arguments are evaluated.
        const std::uint16_t width = in.U16();
        shape.AddLineStyle(in.ReadColor(hasAlpha), width, hasAlpha ? 1 : 0);
    }
}

// Replays one list of shape records as drawing calls on the shape, until an end record. True means
// the end record was reached within the body; on false the shape may already hold some of the
// edges, so callers give it up. Glyph outlines call this repeatedly on one shape, each list adding
// to the edges before it.
bool SwfImporter::ReadShapeRecords(SwfCursor& in, ShapeBin& shape, bool hasAlpha) {
    in.AlignBits();
    int fillBits = static_cast<int>(in.Bits(4));
    int lineBits = static_cast<int>(in.Bits(4));
    for (;;) {
        if (in.Overrun()) return false;
        if (in.Bits(1) != 0) {
            const bool straight = in.Bits(1) != 0;
            // The stored width is two less than the real one: 0 to 15 stands for 2 to 17 bits per
            // delta.
            const int n = static_cast<int>(in.Bits(4)) + 2;
            if (straight) {
                std::int32_t dx = 0;
                std::int32_t dy = 0;
                // The first bit set means both deltas follow. Otherwise one more bit tells a
                // vertical line (dy only) from a horizontal one (dx only), and the other delta
                // stays 0.
                if (in.Bits(1) != 0) {
                    dx = in.SignedBits(n);
                    dy = in.SignedBits(n);
                } else if (in.Bits(1) != 0) {
                    dy = in.SignedBits(n);
                } else {
                    dx = in.SignedBits(n);
                }
                shape.LineToRelative(dx, dy);
            } else {
                const std::int32_t cx = in.SignedBits(n);
                const std::int32_t cy = in.SignedBits(n);
                const std::int32_t ax = in.SignedBits(n);
                const std::int32_t ay = in.SignedBits(n);
                shape.CurveToRelative(cx, cy, ax, ay);
            }
            continue;
        }
        // These five bits are read after a type bit of 0: 0x01 moves the pen, 0x02 and 0x04 set
        // the two fills, 0x08 sets the line, 0x10 brings new styles. None set ends the list.
        const std::uint32_t flags = in.Bits(5);
        if (flags == 0) return !in.Overrun();
        if ((flags & 0x01) != 0) {
            const int n = static_cast<int>(in.Bits(5));
            const std::int32_t x = in.SignedBits(n);
            const std::int32_t y = in.SignedBits(n);
            shape.MoveTo(x, y);
        }
        // A record that brings new style arrays starts them bare: players select its style
        // indices from the new arrays, and writers clear all three to 0 in that record.
        std::array<std::uint32_t, 2> fill{};
        std::uint32_t line = 0;
        // The indices are read here at the old bit widths, but applied only after any new style
        // arrays are in, since they may refer to those.
        if ((flags & 0x02) != 0) fill[0] = in.Bits(fillBits);
        if ((flags & 0x04) != 0) fill[1] = in.Bits(fillBits);
        if ((flags & 0x08) != 0) line = in.Bits(lineBits);
        const bool newStyles = (flags & 0x10) != 0;
        if (newStyles) {
            shape.AddPalette();
            ReadStyleArrays(in, shape, hasAlpha);
            // New widths follow the arrays on a byte boundary and hold for the records after this
            // one.
            in.AlignBits();
            fillBits = static_cast<int>(in.Bits(4));
            lineBits = static_cast<int>(in.Bits(4));
        }
        // A side whose flag is clear keeps its current fill. Movie indices count from 1, with 0
        // for no fill, so index 3 selects style 2.
        for (int side = 0; side < 2; ++side) {
            if ((flags & (side == 0 ? 0x02u : 0x04u)) == 0) continue;
            const std::uint32_t index = fill[static_cast<std::size_t>(side)];
            if (index != 0) {
                shape.SelectFillStyle(static_cast<std::int32_t>(index - 1), side);
            } else if (!newStyles) {
                shape.ClearFillStyle(side);
            }
        }
        if ((flags & 0x08) != 0) {
            if (line != 0) {
                shape.SelectLineStyle(static_cast<std::int32_t>(line - 1));
            } else if (!newStyles) {
                shape.ClearLineStyle();
            }
        }
    }
}

// Only variant 3 has colours with alpha. A return of 0 means no id could be had or registering
// failed; a broken or empty shape is skipped with 1.
int SwfImporter::ReadDefineShape(Tag& tag, int variant) {
    SwfCursor& in = tag.body;
    const std::uint32_t movieId = in.U16();
    // The movie's bounds are only read past; the checks below use the shape's own.
    in.ReadRect();
    const bool hasAlpha = variant == 3;
    auto shape = std::make_unique<ShapeBin>();
    ReadStyleArrays(in, *shape, hasAlpha);
    if (!ReadShapeRecords(in, *shape, hasAlpha)) {
        Report(kMessageError, kSwfMsgShape, u"Error loading shape");
        return 1;
    }
    if (shape->IsBoundsEmpty() || shape->IsBoundsDegenerate()) return 1;
    // The id is requested last, so a shape skipped above asks for none.
    const std::int32_t id = NewCharacterId(movieId);
    if (id < 0) return 0;
    return RegisterShared(std::move(shape), movieId, id) ? 1 : 0;
}

// Fills two shapes from one tag. Styles come in start and end pairs and are added to both shapes
// in step, so that an index means the same pair in each.
int SwfImporter::ReadDefineMorphShape(Tag& tag) {
    SwfCursor& in = tag.body;
    const std::uint32_t movieId = in.U16();
    in.ReadRect();
    in.ReadRect();
    in.U32();  // offset of the end edges: both lists are read in order
    auto morph = std::make_unique<MorphShapeBin>();
    ShapeBin& start = morph->StartShape();
    ShapeBin& end = morph->EndShape();
    start.SetKeepMoves(1);
    end.SetKeepMoves(1);
    const std::uint32_t fills = StyleCount(in);
    for (std::uint32_t i = 0; i < fills && !in.Overrun(); ++i) {
        const FillType type = SwfFillTypeToEngine(in.U8());
        if (type == FillType::kSolid) {
            start.AddSolidFill(in.ReadColor(true), 1);
            end.AddSolidFill(in.ReadColor(true), 1);
        } else if (IsGradientFill(type)) {
            const Matrix startMatrix = in.ReadMatrix();
            const Matrix endMatrix = in.ReadMatrix();
            const std::uint32_t count = GradientCount(in);
            std::vector<GradientRecord> startRecords;
            std::vector<GradientRecord> endRecords;
            for (std::uint32_t k = 0; k < count; ++k) {
                GradientRecord a;
                a.ratio = in.U8();
                a.color = in.ReadColor(true);
                GradientRecord b;
                b.ratio = in.U8();
                b.color = in.ReadColor(true);
                // One check guards both lists, which keeps them equally long and their records
                // paired.
                if (startRecords.size() < kMaxGradientRecords) {
                    startRecords.push_back(a);
                    endRecords.push_back(b);
                }
            }
            start.AddGradientFill(type, startRecords, &startMatrix, 1);
            end.AddGradientFill(type, endRecords, &endMatrix, 1);
        } else {
            // The bitmap is named once and shared; only the matrix differs between start and end.
            const std::int32_t bitmap = ResolveId(in.U16());
            const auto bitmapId = bitmap < 0 ? kNoBitmapId : static_cast<std::uint32_t>(bitmap);
            const Matrix startMatrix = in.ReadMatrix();
            const Matrix endMatrix = in.ReadMatrix();
            start.AddFillStyle(type, bitmapId, &startMatrix);
            end.AddFillStyle(type, bitmapId, &endMatrix);
        }
    }
    std::uint32_t widest = 0;
    const std::uint32_t lines = StyleCount(in);
    for (std::uint32_t i = 0; i < lines && !in.Overrun(); ++i) {
        const std::uint16_t startWidth = in.U16();
        const std::uint16_t endWidth = in.U16();
        const std::uint32_t startColor = in.ReadColor(true);
        const std::uint32_t endColor = in.ReadColor(true);
        start.AddLineStyle(startColor, startWidth, 1);
        end.AddLineStyle(endColor, endWidth, 1);
        // The widest line counts over both shapes, whether or not an edge uses it.
        widest = std::max<std::uint32_t>({widest, startWidth, endWidth});
    }
    // The start edges must be read first: the end edges begin where that list stops, and
    // ReadShapeRecords aligns to the next byte itself.
    if (!ReadShapeRecords(in, start, true) || !ReadShapeRecords(in, end, true)) {
        Report(kMessageError, kSwfMsgMorphShape, u"Error loading morph shape");
        return 1;
    }
    if (widest > 0) {
        // Half the line width lies outside the edge, rounded up: a width of 5 grows each side by
        // 3.
        const auto grow = static_cast<std::int32_t>((widest + 1) >> 1);
        for (ShapeBin* shape : {&start, &end}) {
            Rect bounds = shape->EdgeBounds();
            // Growing an empty rectangle would make it look filled and defeat the check below.
            if (IsRectEmpty(bounds)) continue;
            bounds.xmin -= grow;
            bounds.ymin -= grow;
            bounds.xmax += grow;
            bounds.ymax += grow;
            shape->SetBounds(bounds);
        }
    }
    // One empty side is accepted, as a morph may start from or end in nothing; both empty is
    // skipped.
    if ((start.IsBoundsEmpty() && end.IsBoundsEmpty()) || morph->IsBoundsDegenerate()) return 1;
    const std::int32_t id = NewCharacterId(movieId);
    if (id < 0) return 0;
    return RegisterShared(std::move(morph), movieId, id) ? 1 : 0;
}

}  // namespace quenvar
