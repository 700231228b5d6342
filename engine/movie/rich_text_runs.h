// The rich text of a static text element (a small HTML-like language: b, i, font, p,
// textformat, pre, br and entities) read into a flat list of runs: words, spaces, line breaks
// and the style changes between them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class CompileState;
class FontBin;
class MarkupReader;
class MovieDictionary;

// Bits of TextStyle::align beside the alignment (kAlignLeft ... kAlignJustify).
inline constexpr std::uint32_t kTextAlignMask = 0x3f;
inline constexpr std::uint32_t kTextPreformatted = 0x40;

struct TextStyle {
    FontBin* font = nullptr;  // not owned (the dictionary's)
    std::int32_t height = 0;  // twips, the em size
    std::uint32_t color = 0xff000000;
    std::uint32_t align = 0;
    std::int32_t spacing = 0;  // twips added to every character's advance
    std::int32_t leading = 0;  // twips added below each line
};

enum class RichTextRunKind : std::uint8_t {
    kStyle = 0,
    kWord = 1,
    kSpace = 2,
    kLineBreak = 3,
    // A space at the start of a line: neither measured nor set.
    kDroppedSpace = 4,
};

struct RichTextRun {
    RichTextRunKind kind = RichTextRunKind::kStyle;
    TextStyle style;  // kStyle: applies from here on
    // kWord: the text and, once measured, one step per unit.
    std::u16string text;
    std::vector<std::int32_t> advances;
    // kWord: the units [begin, end) that the line being set holds (a word cut at the end of a
    // line continues from `end` on the next).
    std::size_t begin = 0;
    std::size_t end = 0;
    // kSpace: the measured advance.
    std::int32_t spaceAdvance = 0;
    // The run's glyphs were marked used (missing ones reported and removed).
    bool glyphsChecked = false;
};

// HTML font size number to points: 10, 10, 14, 16, 19, 24, 32, 48 for 0 to 7, 32n - 176 above,
// 10 below 0.
std::int32_t HtmlSizeToHeight(std::int32_t size);
// Points to the HTML size number whose range holds them.
std::int32_t HeightToHtmlSize(std::int32_t points);

// Reads the runs from the text after the reader's top tag up to the end tag named `endTag`
// (with or without its '/', compared without case) or the end of the markup; the reader's top
// cursor is left on that end tag. Sizes of font tags are HTML size numbers when `htmlSizes` is
// set; `scale` is the twips per markup unit. The first run is `initial`. 1.
int ParseRichTextRuns(std::vector<RichTextRun>& runs, MarkupReader& reader,
                      std::u16string_view endTag, const TextStyle& initial, int htmlSizes,
                      double scale, MovieDictionary& dictionary, CompileState& state);

// The units that part words: lines break only at them.
bool IsTextBlank(char16_t unit);

}  // namespace quenvar
