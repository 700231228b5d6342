/*
 * Turns a field's text into one static text with a set place for each line, and works out the box
 * around it. VisibleFieldText gives the characters with a style each, FieldLayout breaks them into
 * FieldLine records, and LayOutTextField aligns those lines and hands them to a TextBin run by
 * run. Measuring and drawing share one FieldFonts table, so both look up the same glyphs.
 * Positions are summed in 64 bits and clamped to 32 only when they are stored.
 */
#include "app/render/text_field_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/render/player_font.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace plotvane {

using quenvar::FontBin;
using quenvar::TextFieldBin;

namespace {

constexpr std::int32_t kTwipsPerPixel = 20;

// Metrics of a font that carries none, in font units.
constexpr std::int32_t kFallbackAscent = 905;
constexpr std::int32_t kFallbackDescent = 212;

// One line to set: characters with their styles and advances in twips.
struct FieldLine {
    // Entry i of text.text, text.styles and advances belongs to the same character, so the three
    // must grow and be cut together.
    FieldText text;
    std::vector<std::int32_t> advances;
    // A running total of all characters while Wrap fills the line; once the line is finished,
    // trailing spaces are left out.
    std::int64_t width = 0;
    // Decides whether the line gets the field's indent; lines made by wrapping clear it.
    bool firstOfParagraph = true;
};

// The field's font in each style: the movie's font of the same name and style, else the base.
struct FieldFonts {
    // Indexed by the two low style bits, with ids in step. Every slot starts as the base font, so
    // none is null and lookups need no check.
    std::array<quenvar::FontBin*, 4> fonts{};
    std::array<std::uint32_t, 4> ids{};

    FieldFonts(FontBin& base, std::uint32_t baseId, const quenvar::MovieDictionary& dictionary) {
        fonts.fill(&base);
        ids.fill(baseId);
        const std::uint32_t baseStyle = base.Descriptor().style;
        for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
            quenvar::Bin* bin = dictionary.EntryAt(i)->bin;
            if (bin == nullptr || bin->Kind() != quenvar::BinKind::kFont) continue;
            auto* font = static_cast<FontBin*>(bin);
            const std::uint32_t style = font->Descriptor().style & 3u;
            // The base keeps the slot of its own style. A slot that is already filled is left
            // alone, so of two fonts with the same name and style the first in the dictionary
            // wins.
            if (font == &base || style == baseStyle ||
                quenvar::StrEqualNoCaseW(font->Descriptor().requestedName,
                                         base.Descriptor().requestedName) == 0 ||
                fonts[style] != &base) {
                continue;
            }
            fonts[style] = font;
            ids[style] = static_cast<std::uint32_t>(font->Id());
        }
    }
};

// Measures and breaks the text of one field. It holds references to the field and the font table,
// so both must outlive it.
class FieldLayout {
public:
    // With `pixelAdvances` each character moves the pen by whole pixels, as the player sets
    // text in its own font.
    FieldLayout(const TextFieldBin& field, FieldFonts& fonts, std::uint32_t height,
                bool pixelAdvances)
        : field_(field), fonts_(fonts), pixelAdvances_(pixelAdvances) {
        // Twips per font unit at this text height; the cast keeps the division from being done in
        // integers.
        scale_ = static_cast<double>(height) / quenvar::kFontUnitsPerEm;
    }

    // Splits the text into lines, wrapping at `width` twips (none when not positive).
    std::vector<FieldLine> Lines(const FieldText& text, std::int64_t width) {
        std::vector<FieldLine> lines;
        const std::u16string_view all = text.text;
        std::size_t start = 0;
        for (;;) {
            std::size_t end = all.find_first_of(u"\r\n", start);
            if (end == std::u16string_view::npos) end = all.size();
            Wrap(text, start, end, width, lines);
            if (end == all.size()) break;
            // CR LF ends one line.
            start = end +
                    ((all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n') ? 2 : 1);
            // A line end that closes the text adds no empty line: "a\r\n" gives one line, while
            // "a\n\nb" gives three, the middle one empty.
            if (start == all.size()) break;
        }
        return lines;
    }

private:
    // A character without a glyph measures 0, which matches the drawing loop in LayOutTextField,
    // where it is dropped.
    std::int32_t Advance(char16_t c, std::uint8_t style) {
        const quenvar::GlyphRecord* glyph = fonts_.fonts[style & 3u]->FindOrLoadGlyph(c, 1);
        if (glyph == nullptr) return 0;
        if (pixelAdvances_) {
            // Rounds to pixels first and then goes back to twips: 130 twips are 6.5 pixels, which
            // become 7 pixels or 140 twips.
            return kTwipsPerPixel *
                   static_cast<std::int32_t>(std::lround(glyph->advance * scale_ / kTwipsPerPixel));
        }
        return static_cast<std::int32_t>(std::lround(glyph->advance * scale_));
    }

    // Sets the characters [from, to) of one paragraph and appends at least one line, an empty one
    // when the range is empty, so that blank lines keep their height.
    void Wrap(const FieldText& text, std::size_t from, std::size_t to, std::int64_t width,
              std::vector<FieldLine>& lines) {
        const bool wrap = (field_.flags & quenvar::kEditWordWrap) != 0 && width > 0;
        FieldLine line;
        std::int64_t room = width - Indent();
        std::size_t lastSpace = std::u16string::npos;
        for (std::size_t i = from; i < to; ++i) {
            const char16_t c = text.text[i];
            const std::uint8_t style = text.styles[i];
            const std::int32_t advance = Advance(c, style);
            // A space never starts a new line; it may hang over the edge and is trimmed from the
            // width later. An empty line takes any character, so a glyph wider than the room still
            // gets placed.
            if (wrap && !line.text.text.empty() && c != u' ' && line.width + advance > room) {
                // Break after the last space, or inside a word that fills the line alone.
                FieldLine next;
                next.firstOfParagraph = false;
                // With advances of 100 and a width of 450, "ab cd" overflows at "d": "ab " stays
                // with a width of 200, "c" moves to the next line and "d" follows it there.
                // Without a space the whole line is kept and the current character opens the next
                // one.
                if (lastSpace != std::u16string::npos) {
                    const auto keep = static_cast<std::ptrdiff_t>(lastSpace + 1);
                    next.text.text = line.text.text.substr(lastSpace + 1);
                    next.text.styles.assign(line.text.styles.begin() + keep,
                                            line.text.styles.end());
                    next.advances.assign(line.advances.begin() + keep, line.advances.end());
                    line.text.text.resize(lastSpace + 1);
                    line.text.styles.resize(lastSpace + 1);
                    line.advances.resize(lastSpace + 1);
                }
                line.width = Measure(line, true);
                lines.push_back(std::move(line));
                line = std::move(next);
                // The carried characters must count in the running total before the current one is
                // added to it.
                line.width = Measure(line, false);
                // Only the first line of a paragraph gives up room for the indent.
                room = width;
                lastSpace = std::u16string::npos;
            }
            // Taken before the push, so it is the index this space is about to get.
            if (c == u' ') lastSpace = line.text.text.size();
            line.text.text.push_back(c);
            line.text.styles.push_back(style);
            line.advances.push_back(advance);
            line.width += advance;
        }
        line.width = Measure(line, true);
        lines.push_back(std::move(line));
    }

    // The line's width; trailing spaces do not count for alignment.
    static std::int64_t Measure(const FieldLine& line, bool trimSpaces) {
        std::size_t count = line.text.text.size();
        while (trimSpaces && count > 0 && line.text.text[count - 1] == u' ') --count;
        std::int64_t width = 0;
        for (std::size_t i = 0; i < count; ++i) width += line.advances[i];
        return width;
    }

    std::int64_t Indent() const {
        return (field_.flags & quenvar::kEditHasLayout) != 0 ? field_.Indent() : 0;
    }

    const TextFieldBin& field_;
    FieldFonts& fonts_;
    bool pixelAdvances_;
    double scale_ = 0.0;
};

}  // namespace

FieldText VisibleFieldText(const TextFieldBin& field) {
    return VisibleFieldText(field, field.Text() != nullptr ? field.Text() : u"");
}

FieldText VisibleFieldText(const TextFieldBin& field, std::u16string_view text) {
    FieldText shown;
    if ((field.flags & quenvar::kEditHTML) != 0) {
        shown = quenvar::HtmlFieldCharacters(text);
    } else {
        shown.text = text;
        // Wrap reads a style for each character, so plain text needs a full row of zeros.
        shown.styles.assign(shown.text.size(), 0);
    }
    // Masking follows the HTML step, so tags yield no asterisks. Line ends stay, which keeps the
    // line breaks of the real text.
    if ((field.flags & quenvar::kEditPassword) != 0) {
        for (char16_t& c : shown.text) {
            if (c != u'\r' && c != u'\n') c = u'*';
        }
    }
    return shown;
}

LaidOutField LayOutTextField(const TextFieldBin& field,
                             const quenvar::MovieDictionary& dictionary) {
    return LayOutTextField(field, dictionary, field.Text() != nullptr ? field.Text() : u"");
}

LaidOutField LayOutTextField(const TextFieldBin& field, const quenvar::MovieDictionary& dictionary,
                             std::u16string_view shownText) {
    LaidOutField out;
    // GetBounds only reads the stored box.
    quenvar::Rect& box = out.box = const_cast<TextFieldBin&>(field).GetBounds();
    // A field without a font shows its text in the player's own.
    const bool ownFont = !field.FontIds().empty();
    // ownFont means that the field names a font, not that the player's font is used. Only the
    // first id counts; 0 stands in when there is none.
    const std::int32_t fontId = ownFont ? static_cast<std::int32_t>(field.FontIds().front()) : 0;
    auto* font = ownFont
                     ? static_cast<FontBin*>(dictionary.FindBin(fontId, quenvar::BinKind::kFont))
                     : &PlayerDefaultFont();
    const std::uint32_t height = ownFont ? field.FontHeight() : kPlayerFontHeight;
    const FieldText text = VisibleFieldText(field, shownText);
    // The box is already filled in here, so a field without text returns its stored box, even with
    // AutoSize.
    if (font == nullptr || height == 0 || text.text.empty()) return out;

    auto bin = std::make_unique<quenvar::TextBin>();
    const bool layout = (field.flags & quenvar::kEditHasLayout) != 0;
    const std::int64_t left =
        std::int64_t{box.xmin} + kFieldGutter + (layout ? field.LeftMargin() : 0);
    std::int64_t right = std::int64_t{box.xmax} - kFieldGutter - (layout ? field.RightMargin() : 0);
    const std::uint32_t align = layout ? field.Align() : quenvar::kAlignLeft;
    // Leading is a signed 16-bit value.
    const std::int64_t leading = layout ? static_cast<std::int16_t>(field.Leading()) : 0;

    const double scale = static_cast<double>(height) / quenvar::kFontUnitsPerEm;
    std::int32_t ascent = font->Descriptor().ascent;
    std::int32_t descent = font->Descriptor().descent;
    if (ascent <= 0 && descent <= 0) {
        ascent = kFallbackAscent;
        descent = kFallbackDescent;
    }
    // The first baseline lies the ascent, cut to whole twips, below the gutter; the player's
    // own font has its descent cut likewise.
    const auto ascentTwips = static_cast<std::int64_t>(ascent * scale);
    // With an ascent of 217.6 and a descent of 50.8 twips, a movie font gives 268 (the sum
    // rounded) and the player's font 267 (217 + 50).
    const std::int64_t textHeight = ownFont
                                        ? std::llround((ascent + descent) * scale)
                                        : ascentTwips + static_cast<std::int64_t>(descent * scale);
    const std::int64_t lineHeight = textHeight + leading;

    FieldFonts fonts(*font, static_cast<std::uint32_t>(fontId), dictionary);
    FieldLayout lines(field, fonts, height, !ownFont);
    const bool multiLine = (field.flags & quenvar::kEditMultiLine) != 0;
    std::vector<FieldLine> laid = lines.Lines(text, right - left);
    // A single-line field shows just the first line, whether the rest came from line ends or from
    // wrapping. Cutting here, before AutoSize, keeps dropped lines out of the box.
    if (!multiLine && laid.size() > 1) laid.resize(1);
    const auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    if ((field.flags & quenvar::kEditAutoSize) != 0) {
        // A wrapping field keeps its width, since the lines were broken to fit it; only its height
        // follows the text.
        if ((field.flags & quenvar::kEditWordWrap) == 0) {
            std::int64_t widest = 0;
            for (const FieldLine& line : laid) {
                const std::int64_t indent = layout && line.firstOfParagraph ? field.Indent() : 0;
                widest = std::max(widest, indent + line.width);
            }
            // The lines fill the new width: alignment moves none of them.
            right = left + widest;
            box.xmax =
                clamp32(std::int64_t{box.xmin} + kAutoSizeExtraWidth + widest +
                        (layout ? std::int64_t{field.LeftMargin()} + field.RightMargin() : 0));
        }
        const auto count = static_cast<std::int64_t>(laid.size());
        // Leading counts between lines but not after the last: three lines of 260 with a leading
        // of 40 take 3 * 300 - 40 = 860 twips, plus the extra height.
        box.ymax =
            clamp32(std::int64_t{box.ymin} + kAutoSizeExtraHeight + count * lineHeight - leading);
    }

    const std::uint32_t color =
        (field.flags & quenvar::kEditHasTextColor) != 0 ? field.Color() : 0xff000000u;
    bin->SetColor(color, 1);
    // Starts from the top of the box, which AutoSize leaves in place.
    std::int64_t baseline = std::int64_t{box.ymin} + kFieldGutter + ascentTwips;
    for (const FieldLine& line : laid) {
        const std::int64_t indent = layout && line.firstOfParagraph ? field.Indent() : 0;
        std::int64_t x = left + indent;
        const std::int64_t room = right - x;
        // With 2000 twips of room, a line of 500 moves 1500 to the right when right-aligned and
        // 750 when centred. A line wider than its room gives a negative shift and starts further
        // left.
        if (align == quenvar::kAlignRight) {
            x += room - line.width;
        } else if (align == quenvar::kAlignCenter) {
            x += (room - line.width) / 2;
        }
        bin->MoveTo(clamp32(x), clamp32(baseline));
        // One run per style; characters without any glyph take no room and draw nothing.
        std::size_t i = 0;
        while (i < line.text.text.size()) {
            const std::uint8_t style = line.text.styles[i] & 3u;
            FontBin& runFont = *fonts.fonts[style];
            std::u16string shown;
            std::vector<std::int32_t> advances;
            // The first character always matches its own style, so each pass moves i forward, even
            // when no glyph is found and the run is skipped.
            for (; i < line.text.text.size() && (line.text.styles[i] & 3u) == style; ++i) {
                if (runFont.FindOrLoadGlyph(line.text.text[i], 1) == nullptr) continue;
                shown.push_back(line.text.text[i]);
                advances.push_back(line.advances[i]);
            }
            if (shown.empty()) continue;
            bin->SetFont(fonts.ids[style], &runFont);
            bin->SetHeight(height);
            // A run that adds nothing ends the layout with a null text, though the box keeps any
            // size AutoSize gave it.
            if (bin->AddText(shown, advances, 1) == 0) return out;
        }
        baseline += lineHeight;
    }
    out.text = std::move(bin);
    return out;
}

}  // namespace plotvane
