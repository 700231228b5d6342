// Embeds the movie's fonts in a PDF document: each font character becomes one or more Type 1
// subfonts of at most 255 glyphs (glyph p of the font's glyph table is byte code p mod 255 of
// subfont p / 255), each with its font program, descriptor, encoding and ToUnicode map. While
// pages are drawn it tells which subfont and byte code draw a character.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/output/pdf_text.h"

namespace quenvar {

class FontBin;
class PdfSecurityHandler;

inline constexpr std::uint32_t kPdfGlyphsPerSubfont = 255;

// Where a character of a font is drawn.
struct PdfGlyphSlot {
    std::uint32_t subfont = 0;  // object number of the subfont's Font object (its /F name)
    std::uint8_t code = 0;      // byte code inside the subfont
};

class PdfFontWriter {
public:
    // Writes every object of the font into `out`, numbering them from `nextObject` (advanced);
    // a font already added is skipped. Streams are compressed at `level` and encrypted with
    // `security` when given.
    void AddFont(std::int32_t fontId, const FontBin& font, PdfText& out, std::uint32_t& nextObject,
                 std::int32_t level, const PdfSecurityHandler* security);

    bool HasFont(std::int32_t fontId) const { return fonts_.contains(fontId); }
    // The Font object of the font's subfont 0 (subfont a is that plus a); 0 for an unknown font.
    std::uint32_t FirstSubfont(std::int32_t fontId) const;
    // The subfont and byte code of a character (the font's default glyph when it lacks the
    // character); false for a font that was not added.
    bool SlotOfCode(std::int32_t fontId, std::uint16_t code, PdfGlyphSlot& slot) const;
    // Number of subfonts of the font, -1 when it was not added.
    std::int32_t SubfontCount(std::int32_t fontId) const;

private:
    struct Entry {
        const FontBin* font = nullptr;
        std::uint32_t first = 0;  // Font object of subfont 0; subfont a is first + a
        std::uint32_t count = 0;  // subfonts
    };

    void WriteSubfont(const FontBin& font, std::uint32_t fontObject, std::uint32_t firstGlyph,
                      std::uint32_t glyphCount, PdfText& out, std::uint32_t& nextObject,
                      std::int32_t level, const PdfSecurityHandler* security);

    std::unordered_map<std::int32_t, Entry> fonts_;
};

}  // namespace quenvar
