// Sharing of identical shapes: the content key, the content comparison behind it, and the
// bitmaps a shape uses.
#include <algorithm>

#include "engine/core/checksum.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/shape_fill.h"

namespace quenvar {
namespace {

// The hash depends on the order of the values, so all callers have to mix a matrix through this
// one sequence to get comparable keys.
std::uint32_t MixMatrix(std::uint32_t hash, const Matrix& matrix) {
    for (const std::int32_t value :
         {matrix.tx, matrix.ty, matrix.a, matrix.b, matrix.c, matrix.d}) {
        hash = CRC32MixU32(hash, static_cast<std::uint32_t>(value));
    }
    return hash;
}

// Mixes the fields that FillStylesEqual compares for the same type and leaves out the rest; a
// solid fill's matrix or bitmap id, for instance, must not separate two fills that count as equal.
// A field added to one function belongs in the other as well.
std::uint32_t MixFill(std::uint32_t hash, const FillStyle& fill) {
    if (fill.type == FillType::kSolid) return CRC32MixU32(hash, fill.color);
    hash = CRC32MixU32(hash, static_cast<std::uint32_t>(fill.type));
    if (IsGradientFill(fill.type)) {
        hash = MixMatrix(hash, fill.matrix);
        // The record count goes in ahead of the records, so gradients of different lengths feed
        // different sequences to the hash.
        hash = CRC32MixU32(hash, static_cast<std::uint32_t>(fill.gradient.size()));
        for (const GradientRecord& record : fill.gradient) {
            hash = CRC32MixU32(hash, record.color);
            hash = CRC32MixU32(hash, record.ratio);
        }
        return hash;
    }
    hash = CRC32MixU32(hash, fill.bitmapId);
    return MixMatrix(hash, fill.matrix);
}

// Only the values that the edge type uses are compared, so differing contents in the unused slots
// do not make two edges unequal.
bool EdgesEqual(const EdgeRecord& a, const EdgeRecord& b) {
    if (a.type != b.type) return false;
    const int count = EdgeValueCount(a.type);
    return std::equal(a.values.begin(), a.values.begin() + count, b.values.begin());
}

// Passing both end iterators makes std::equal compare the lengths too. Styles must match position
// by position, because edges refer to them by index.
bool PalettesEqual(const StylePalette& a, const StylePalette& b) {
    return std::equal(a.lines.begin(), a.lines.end(), b.lines.begin(), b.lines.end(),
                      [](const LineStyle& x, const LineStyle& y) {
                          return x.color == y.color && x.width == y.width;
                      }) &&
           std::equal(a.fills.begin(), a.fills.end(), b.fills.begin(), b.fills.end(),
                      FillStylesEqual);
}

}  // namespace

// Fields that have no meaning for the type are ignored: two solid fills of the same colour are
// equal whatever their matrices hold. Types that are neither solid nor gradient are compared as
// bitmap fills.
bool FillStylesEqual(const FillStyle& a, const FillStyle& b) {
    if (a.type != b.type) return false;
    if (a.type == FillType::kSolid) return a.color == b.color;
    if (IsGradientFill(a.type)) {
        return a.gradient.size() == b.gradient.size() &&
               GradientRecordsEqual(static_cast<std::uint32_t>(a.gradient.size()), a.gradient,
                                    b.gradient) != 0 &&
               a.matrix.Equals(b.matrix) != 0;
    }
    return a.bitmapId == b.bitmapId && a.matrix.Equals(b.matrix) != 0;
}

// Hashes the edges together with the styles they select, looked up through the palette in force.
// Equal keys do not prove equal shapes: the alpha flags, the edge types and styles that no edge
// selects stay out of the hash, and ContentEquals is what compares them.
int ShapeBin::ComputeKey() {
    // A local palette index: computing the key leaves the shape's current palette alone.
    std::uint32_t palette = 0;
    std::uint32_t hash = CRC32MixU32(kCRC32Start, EdgeCount());
    for (const EdgeRecord& edge : edges_) {
        const std::int32_t index = edge.values[0];
        switch (edge.type) {
            case EdgeType::kPalette:
                // A palette record mixes in no value of its own; it shows through the edge count
                // and the styles that later indices select. A number out of range leaves the
                // palette unchanged, as in Dump.
                if (static_cast<std::uint32_t>(index) < PaletteCount()) {
                    palette = static_cast<std::uint32_t>(index);
                }
                continue;
            case EdgeType::kStyleLine:
                hash = CRC32MixU32(hash, static_cast<std::uint32_t>(index));
                // The index itself is already in the hash, so a style that cannot be resolved
                // still counts; only its contents are left out. The palette test must precede the
                // call of Palette().
                if (index >= 0 && palette < PaletteCount() &&
                    static_cast<std::size_t>(index) < Palette(palette).lines.size()) {
                    const LineStyle& line = Palette(palette).lines[static_cast<std::size_t>(index)];
                    hash = CRC32MixU32(hash, line.color);
                    hash = CRC32MixU32(hash, line.width);
                }
                continue;
            case EdgeType::kStyleFill:
                hash = CRC32MixU32(hash, static_cast<std::uint32_t>(index));
                // The side is mixed as well, so the same fill on the left and on the right gives
                // different input.
                hash = CRC32MixU32(hash, static_cast<std::uint32_t>(edge.values[1]));
                if (index >= 0 && palette < PaletteCount() &&
                    static_cast<std::size_t>(index) < Palette(palette).fills.size()) {
                    hash = MixFill(hash, Palette(palette).fills[static_cast<std::size_t>(index)]);
                }
                continue;
            // Moves, lines and curves add their coordinates but not their type: a move and a line
            // to the same point feed the same values, and EdgesEqual tells them apart.
            default:
                for (int i = 0; i < EdgeValueCount(edge.type); ++i) {
                    hash = CRC32MixU32(hash, static_cast<std::uint32_t>(edge.values[i]));
                }
                continue;
        }
    }
    // The kind in the first word keeps shape keys apart from those of bins that store another kind
    // there.
    Key().words[0] = static_cast<std::uint32_t>(BinKind::kShape);
    Key().words[1] = hash;
    Key().words[2] = EdgeCount();
    return 1;
}

bool ShapeBin::ContentEquals(const Bin& other) const {
    // The kind has to be checked before the downcast, which would be undefined for a bin of
    // another class.
    if (other.Kind() != BinKind::kShape) return false;
    const ShapeBin& shape = static_cast<const ShapeBin&>(other);
    // The cheap flag comparison runs first and the palettes last. Palettes are compared whole,
    // including styles that no edge uses.
    return hasAlpha_ == shape.hasAlpha_ && hasGradientAlpha_ == shape.hasGradientAlpha_ &&
           std::equal(edges_.begin(), edges_.end(), shape.edges_.begin(), shape.edges_.end(),
                      EdgesEqual) &&
           PalettesEqual(firstPalette_, shape.firstPalette_) &&
           std::equal(laterPalettes_.begin(), laterPalettes_.end(), shape.laterPalettes_.begin(),
                      shape.laterPalettes_.end(), PalettesEqual);
}

// Goes through the palettes and not the edges, so a bitmap counts even when no edge selects its
// fill. Duplicates are kept: two fills with the same bitmap add its id twice and raise the result
// by 2.
int ShapeBin::CollectReferencedIds(IdList& ids) {
    int found = 0;
    for (std::uint32_t palette = 0; palette < PaletteCount(); ++palette) {
        for (const FillStyle& fill : Palette(palette).fills) {
            if (!IsBitmapFill(fill.type) || fill.bitmapId == kNoBitmapId) continue;
            // When memory runs out, the exception stops here and the result still equals the
            // number of ids appended, since a failed push_back leaves the list as it was.
            try {
                ids.push_back(static_cast<std::int32_t>(fill.bitmapId));
            } catch (const std::bad_alloc&) {
                return found;
            }
            ++found;
        }
    }
    return found;
}

}  // namespace quenvar
