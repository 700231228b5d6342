// DefineFont2: the font's used glyphs in code-table order, their outlines as shape records, the
// target codes and, for fonts that text fields lay out, the metrics.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/core/code_pages.h"
#include "engine/movie/font_bin.h"
#include "engine/output/swf_shape_encoder.h"
#include "engine/output/swf_text_encoder.h"

namespace quenvar {
namespace {

// DefineFont2 flag bits.
constexpr std::uint32_t kFont2HasLayout = 0x80;
constexpr std::uint32_t kFont2ShiftJis = 0x40;
constexpr std::uint32_t kFont2Unicode = 0x20;
constexpr std::uint32_t kFont2Ansi = 0x10;
constexpr std::uint32_t kFont2WideOffsets = 0x08;
constexpr std::uint32_t kFont2WideCodes = 0x04;
constexpr std::uint32_t kFont2Italic = 0x02;
constexpr std::uint32_t kFont2Bold = 0x01;

// The name field: a count byte, so at most 254 bytes and the converter's terminator.
constexpr std::size_t kFontNameBytes = 255;
// The count field of the glyphs.
constexpr std::size_t kMaxFontGlyphs = 0xFFFF;
// NumFillBits 1, NumLineBits 0: glyphs fill with the one implied style.
constexpr std::uint32_t kGlyphStyleBits = 0x10;
// Must agree with the fill bit count in kGlyphStyleBits, because a reader takes the width of each
// fill index from there.
constexpr int kGlyphFillBits = 1;

// A bold Windows-1252 font with narrow offsets and codes and no layout gives 0x11; with pixel
// alignment in version 6 it gives 0x31. A font without glyphs never gets the layout flag, so no
// metrics are written for it.
std::uint32_t FontFlags(const FontBin& font, std::size_t glyphCount, bool wideOffsets,
                        std::uint32_t version) {
    std::uint32_t flags = 0;
    if (glyphCount > 0 && (font.flags & kFontFlagNeedsLayout) != 0) flags |= kFont2HasLayout;
    if (wideOffsets) flags |= kFont2WideOffsets;
    switch (font.targetEncoding) {
        case FontTargetEncoding::kWindows1252:
            flags |= kFont2Ansi;
            break;
        case FontTargetEncoding::kShiftJis:
            flags |= kFont2ShiftJis;
            break;
        case FontTargetEncoding::kUnicode:
            flags |= kFont2Unicode;
            break;
    }
    // Takes the same value that WriteDefineFont2 uses for the width of its codes; the two must
    // agree or a reader misreads the code table.
    if (font.WideCodesUsed() != 0) flags |= kFont2WideCodes;
    const std::uint32_t style = font.Descriptor().style;
    if ((style & kFontStyleItalic) != 0) flags |= kFont2Italic;
    if ((style & kFontStyleBold) != 0) flags |= kFont2Bold;
    // Pixel-aligned fonts carry the same bit from version 6 on.
    if ((font.flags & kFontFlagPixelAlign) != 0 && version >= 6) flags |= kFont2Unicode;
    return flags;
}

// The requested name in the font's target encoding, without terminator.
std::span<const std::uint8_t> ConvertFontName(const FontBin& font,
                                              std::array<char, kFontNameBytes>& buffer) {
    const FontDescriptor& descriptor = font.Descriptor();
    int length = 0;
    switch (font.targetEncoding) {
        case FontTargetEncoding::kWindows1252:
            length = WideToCP1252(buffer.data(), descriptor.requestedName, buffer.size(),
                                  descriptor.defaultGlyphCode);
            break;
        case FontTargetEncoding::kShiftJis:
            length = WideToShiftJIS(buffer.data(), descriptor.requestedName, buffer.size(),
                                    descriptor.defaultGlyphCode);
            break;
        case FontTargetEncoding::kUnicode:
            length = WideToUTF8(buffer.data(), descriptor.requestedName, buffer.size());
            break;
    }
    // The result points into the caller's buffer, which must outlive it. A negative length from a
    // converter becomes an empty name.
    return {reinterpret_cast<const std::uint8_t*>(buffer.data()),
            static_cast<std::size_t>(std::max(length, 0))};
}

// One glyph's SHAPE from the pen at (0, 0): its edges as records, the first one selecting the
// fill. The edge run is cut to the edges the glyph shape holds.
void WriteGlyphShape(SwfShapeEncoder& encoder, SwfTagStream& shapes, const ShapeBin& glyphShape,
                     const GlyphRecord* glyph) {
    // Each glyph starts from its own origin, so the pen left by the glyph before must not carry
    // over into the deltas.
    encoder.ResetPen();
    shapes.BeginBits();
    shapes.WriteBits(kGlyphStyleBits, 8);
    const std::span<const EdgeRecord> edges = glyphShape.Edges();
    std::span<const EdgeRecord> run;
    // With no glyph, or a start beyond the edges, the run stays empty and the shape is just its
    // style bits and end record, which is a valid blank glyph.
    if (glyph != nullptr && glyph->shapePos < edges.size()) {
        run = edges.subspan(glyph->shapePos, std::min<std::size_t>(glyph->shapeSize,
                                                                   edges.size() - glyph->shapePos));
    }
    for (std::size_t i = 0; i < run.size(); ++i) {
        const EdgeRecord& edge = run[i];
        const auto& v = edge.values;
        // The fill is selected once, by the first edge. A leading move shares its record with the
        // fill; a leading line or curve gets a record with the fill alone and is then drawn below.
        // Later moves carry only the move.
        if (i == 0 || edge.type == EdgeType::kMove) {
            SwfStyleChange change;
            change.hasFill1 = i == 0;
            change.fill1 = 1;
            change.hasMove = edge.type == EdgeType::kMove;
            change.x = v[0];
            change.y = v[1];
            encoder.WriteStyleChange(change, kGlyphFillBits, 0);
            if (edge.type == EdgeType::kMove) continue;
        }
        switch (edge.type) {
            case EdgeType::kLine:
                encoder.LineTo(v[0], v[1]);
                break;
            case EdgeType::kCurve2:
                encoder.CurveTo(v[0], v[1], v[2], v[3]);
                break;
            case EdgeType::kCurve3:
                encoder.CubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
                break;
            default:
                // Style records have no place in a glyph.
                break;
        }
    }
    // Six zero bits are a non-edge record with no change flags set, which a reader takes as the
    // end of the shape.
    shapes.WriteBits(0, 6);  // end record
    shapes.FlushBits();
}

// Empty bounds in the form players expect of fixed glyph bounds: Nbits 1 and four zeros.
void WriteFixedGlyphBounds(SwfTagStream& stream) {
    stream.BeginBits();
    stream.WriteBits(1, 5);
    stream.WriteBits(0, 4);
    stream.FlushBits();
}

// Used for the code table and the kerning pairs alike, so both keep the width that the flag byte
// announces.
void WriteCode(SwfTagStream& stream, std::uint32_t code, bool wideCodes) {
    if (wideCodes) {
        stream.WriteU16(code);
    } else {
        stream.WriteByte(code);
    }
}

}  // namespace

// Each failure returns 0 before the tag is opened, so a refused font leaves nothing half written
// in the output. Code table, shape offsets, advances and bounds all follow the order of `codes`,
// because a glyph is identified by its index alone.
int SwfTextEncoder::WriteDefineFont2(std::uint32_t id, FontBin& font, bool fixedBounds,
                                     bool noKerning) {
    if (font.BuildCodeTable(1) < 0) return 0;
    const std::span<const FontCodeEntry> codes =
        font.CodeTable().first(std::min(font.CodeTable().size(), kMaxFontGlyphs));

    // The shapes go to a scratch stream first: their size decides the width of the offsets.
    SwfTagStream shapes;
    if (shapes.Begin(4096, 4096, 2.0f) == 0) return 0;
    SwfShapeEncoder encoder(shapes);
    std::vector<std::uint32_t> starts;
    starts.reserve(codes.size());
    for (const FontCodeEntry& entry : codes) {
        // Positions in the scratch stream, counted from its beginning; the size of the offset
        // table is added once its width is known.
        starts.push_back(shapes.Position());
        const GlyphRecord* glyph =
            entry.glyphIndex >= 0 ? font.Glyphs().At(static_cast<std::uint32_t>(entry.glyphIndex))
                                  : nullptr;
        // An entry without a glyph still writes a blank shape, so that the indexes of later glyphs
        // do not shift.
        WriteGlyphShape(encoder, shapes, font.GlyphShape(), glyph);
    }
    if (shapes.Failed()) return 0;
    const std::uint32_t shapeBytes = shapes.Position();
    // One slot for each glyph and one more for the offset of the code table.
    const auto slots = static_cast<std::uint32_t>(codes.size() + 1);
    // Tested with 2-byte slots, since the question is whether the narrow form would hold the last
    // and largest offset.
    const bool wideOffsets = slots * 2u + std::uint64_t{shapeBytes} >= kSwfWideOffsetLimit;
    const std::uint32_t tableBytes = slots * (wideOffsets ? 4u : 2u);
    // Added in 64 bits because even the wide offsets are 32-bit fields, and a sum that wrapped
    // would point into the wrong bytes.
    if (std::uint64_t{tableBytes} + shapeBytes > std::numeric_limits<std::uint32_t>::max()) {
        return 0;
    }
    const bool wideCodes = font.WideCodesUsed() != 0;
    const std::uint32_t flags = FontFlags(font, codes.size(), wideOffsets, stream_.Version());

    stream_.OpenTag(kSwfTagDefineFont2);
    stream_.WriteU16(id);
    stream_.WriteByte(flags);
    stream_.WriteByte(font.languageCode);
    std::array<char, kFontNameBytes> nameBuffer{};
    const std::span<const std::uint8_t> name = ConvertFontName(font, nameBuffer);
    stream_.WriteByte(static_cast<std::uint32_t>(name.size()));
    stream_.WriteBytes(name);
    stream_.WriteU16(static_cast<std::uint32_t>(codes.size()));
    const auto writeOffset = [&](std::uint32_t offset) {
        if (wideOffsets) {
            stream_.WriteU32(offset);
        } else {
            stream_.WriteU16(offset);
        }
    };
    // Offsets count from the start of the offset table. Three narrow glyphs of 10 bytes each have
    // 4 slots, so the table takes 8 bytes, the shapes start at 8, 18 and 28, and the code table is
    // at 38.
    for (const std::uint32_t start : starts) writeOffset(tableBytes + start);
    writeOffset(tableBytes + shapeBytes);  // the code table follows the shapes
    stream_.WriteBytes({shapes.Data(), shapeBytes});
    for (const FontCodeEntry& entry : codes) WriteCode(stream_, entry.targetCode, wideCodes);

    // Tests the flag already written rather than the font again, so the block is present exactly
    // when the flag byte says so.
    if ((flags & kFont2HasLayout) != 0) {
        const FontDescriptor& descriptor = font.Descriptor();
        stream_.WriteU16(static_cast<std::uint32_t>(descriptor.ascent));
        stream_.WriteU16(static_cast<std::uint32_t>(descriptor.descent));
        stream_.WriteU16(static_cast<std::uint32_t>(descriptor.leading));
        // The format wants all advances before all bounds, so the glyphs are looked up once and
        // walked twice.
        std::vector<const GlyphRecord*> glyphs;
        glyphs.reserve(codes.size());
        for (const FontCodeEntry& entry : codes) {
            glyphs.push_back(entry.glyphIndex >= 0
                                 ? font.Glyphs().At(static_cast<std::uint32_t>(entry.glyphIndex))
                                 : nullptr);
        }
        for (const GlyphRecord* glyph : glyphs) {
            // A code without a glyph has no advance but keeps its entry, as the table is read by
            // index.
            stream_.WriteU16(glyph != nullptr ? static_cast<std::uint32_t>(glyph->advance) : 0);
        }
        for (const GlyphRecord* glyph : glyphs) {
            if (fixedBounds || glyph == nullptr) {
                WriteFixedGlyphBounds(stream_);
            } else {
                stream_.WriteRect(glyph->bounds);
            }
        }
        // Collected before writing because the count comes first and must leave out missing pairs.
        // It is a 16-bit field, so pairs beyond 65535 are dropped; without kerning the count is
        // still written, as 0.
        std::vector<const KerningPair*> pairs;
        if (!noKerning) {
            for (const std::uint32_t index : font.KerningUseList()) {
                const KerningPair* pair = font.Kerning().At(index);
                if (pair != nullptr && pairs.size() < 0xFFFF) pairs.push_back(pair);
            }
        }
        stream_.WriteU16(static_cast<std::uint32_t>(pairs.size()));
        for (const KerningPair* pair : pairs) {
            // Pairs are stored as target codes, like the code table, so they are converted here.
            WriteCode(stream_, font.ToTargetCode(pair->first), wideCodes);
            WriteCode(stream_, font.ToTargetCode(pair->second), wideCodes);
            stream_.WriteU16(static_cast<std::uint32_t>(pair->adjustment));
        }
    }
    stream_.CloseTag();
    return 1;
}

}  // namespace quenvar
