// The text characters as SWF tags: a font as DefineFont2 (its used glyphs under the codes of the
// movie's text encoding), a static text as DefineText or DefineText2 and a text field as
// DefineEditText. Glyph outlines go through the shape encoder's edge records.
#pragma once

#include <cstdint>

#include "engine/output/swf_tag_stream.h"

namespace quenvar {

class FontBin;
class TextBin;
class TextFieldBin;

// Glyph shapes that, with a 16-bit offset table before them, reach this many bytes make the
// font use 32-bit offsets.
inline constexpr std::uint32_t kSwfWideOffsetLimit = 0xFFFD;
// Coordinates a static text can carry without scaling.
inline constexpr std::int32_t kSwfTextCoordMin = -32768;
inline constexpr std::int32_t kSwfTextCoordMax = 32767;
// Glyphs in one glyph record (a 7-bit count).
inline constexpr std::uint32_t kSwfMaxGlyphsPerRecord = 127;

class SwfTextEncoder {
public:
    explicit SwfTextEncoder(SwfTagStream& stream) : stream_(stream) {}

    // DefineFont2 of the font's used glyphs. `fixedBounds` writes every glyph bound as the
    // empty rectangle, `noKerning` writes no kerning pairs. 1, or 0 when the glyph shapes could
    // not be laid out (nothing written).
    int WriteDefineFont2(std::uint32_t id, FontBin& font, bool fixedBounds, bool noKerning);
    // DefineText, or DefineText2 when the text's colours carry alpha; texts whose bounds exceed
    // 16 bits go through WriteDefineTextScaled. 1, also when an empty text writes nothing.
    int WriteDefineText(std::uint32_t id, TextBin& text);
    // The same with positions, heights and advances multiplied by `scale` (below 1) and the
    // matrix enlarged by its inverse.
    int WriteDefineTextScaled(std::uint32_t id, TextBin& text, double scale);
    // DefineEditText; `font` (may be null) chooses the encoding of the initial text. 1.
    int WriteDefineEditText(std::uint32_t id, TextFieldBin& field, const FontBin* font);

private:
    SwfTagStream& stream_;
};

}  // namespace quenvar
