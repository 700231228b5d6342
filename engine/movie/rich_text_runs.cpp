/*
 * Turns markup text into a flat list of style, word, space and line-break runs. ParseRichTextRuns
 * builds a RunParser whose Run alternates between the text after the current tag, which CutText
 * cuts up, and the next tag, which OpenTag or CloseTag handles. Styles of open tags nest on a
 * stack, and a style that is pushed or restored is also appended as a run, so a consumer walking
 * the list in order needs no stack of its own. Tag sizes become twips here through the scale and,
 * if asked for, the HTML size table.
 */
#include "engine/movie/rich_text_runs.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/core/markup_reader.h"
#include "engine/core/math_util.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/font_lookup.h"
#include "engine/movie/text_field_bin.h"

namespace quenvar {

namespace {

// Room reserved for the runs and for the style stack alike; it is no limit, both may grow beyond
// it.
constexpr std::size_t kInitialRuns = 128;

std::int32_t RoundToInt(double x) {
    return TruncateToInt32(Round(x));
}

// Heights are em sizes: never negative.
std::int32_t ClampHeight(std::int64_t height) {
    // Takes 64 bits so that callers can pass an unclamped sum: a height of 100 with a step of -200
    // gives 0, not -100.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 0, INT32_MAX));
}

bool IsLineEnd(char16_t unit) {
    return unit == u'\r' || unit == u'\n';
}

// The copy supplies the terminating zero that the comparison reads up to; a view cut out of a
// longer name need not have one.
bool NameIs(std::u16string_view name, const char16_t* wanted) {
    const std::u16string copy(name);
    return StrEqualNoCaseW(copy.c_str(), wanted) != 0;
}

// A number attribute of the top tag; nothing when absent or not a number.
std::optional<double> NumberAttribute(const MarkupReader& reader, const char16_t* name) {
    const std::optional<std::u16string> text = reader.GetAttributeTrimmed(name);
    double value = 0;
    if (!text || ParseDoubleW(text->c_str(), &value) == 0) return std::nullopt;
    return value;
}

// Lives for one parse and holds references to its arguments, `initial` included, so these must
// outlive it.
class RunParser {
public:
    RunParser(std::vector<RichTextRun>& runs, MarkupReader& reader, const TextStyle& initial,
              int htmlSizes, double scale, MovieDictionary& dictionary, CompileState& state)
        : runs_(runs),
          reader_(reader),
          initial_(initial),
          htmlSizes_(htmlSizes),
          scale_(scale),
          dictionary_(dictionary),
          state_(state) {}

    void Run(std::u16string_view endTag) {
        runs_.reserve(runs_.size() + kInitialRuns);
        stack_.reserve(kInitialRuns);
        AddStyleRun(initial_);
        // A tag without content has no text of its own to read.
        if (reader_.TopCursor() == nullptr || reader_.CurrentHasContent() == 0) return;
        // Closing names are compared below with their slash removed, so the wanted name must lose
        // its own.
        if (!endTag.empty() && endTag.front() == u'/') endTag.remove_prefix(1);
        std::u16string name;
        for (;;) {
            // The text must be taken before SeekTag, since it belongs to the tag the reader stands
            // on and the seek moves to the next one.
            if (const std::optional<std::u16string> text = reader_.GetTextAfterTag(1))
                CutText(*text);
            if (reader_.SeekTag(&name, nullptr, nullptr, nullptr, 0) == nullptr) return;
            if (!name.empty() && name.front() == u'/') {
                const std::u16string_view closed = std::u16string_view(name).substr(1);
                // Tested before CloseTag, so the end tag itself pops no style and adds no line
                // break. Nesting is not counted: the first closing tag of this name ends the
                // parse.
                if (EqualNoCase(closed, endTag)) return;
                CloseTag(closed);
            } else {
                OpenTag(name);
            }
        }
    }

private:
    const TextStyle& Current() const { return stack_.empty() ? initial_ : stack_.back(); }

    static bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
        if (a.size() != b.size()) return false;
        const std::u16string copy(b);
        return NameIs(a, copy.c_str());
    }

    void AddStyleRun(const TextStyle& style) {
        RichTextRun run;
        run.kind = RichTextRunKind::kStyle;
        run.style = style;
        runs_.push_back(std::move(run));
    }

    void AddRun(RichTextRunKind kind) {
        RichTextRun run;
        run.kind = kind;
        runs_.push_back(std::move(run));
    }

    void AddWord(std::u16string_view text) {
        RichTextRun run;
        run.kind = RichTextRunKind::kWord;
        run.text.assign(text);
        // The range starts out as the whole word; a line that cuts the word narrows it later.
        run.end = run.text.size();
        runs_.push_back(std::move(run));
    }

    void CutText(std::u16string_view text) {
        if ((Current().align & kTextPreformatted) != 0) {
            CutPreformatted(text);
            return;
        }
        std::size_t i = 0;
        // Each stretch of blanks becomes one space run: " a  b " gives space, a, space, b, space.
        // Blanks on both sides of a tag stay separate, so "a <b> b" gives two space runs with a
        // style run between them.
        if (!text.empty() && IsTextBlank(text.front())) AddRun(RichTextRunKind::kSpace);
        while (i < text.size()) {
            while (i < text.size() && IsTextBlank(text[i])) ++i;
            const std::size_t start = i;
            while (i < text.size() && !IsTextBlank(text[i])) ++i;
            if (i == start) break;
            AddWord(text.substr(start, i - start));
            if (i < text.size()) AddRun(RichTextRunKind::kSpace);
        }
    }

    // Lines keep their blanks; CR, LF and CR LF each end one line.
    void CutPreformatted(std::u16string_view text) {
        // `start` is the first unit not yet put out. For "a\r\n\nb" the runs are a, break, break,
        // b: the CR takes its LF along, and the second LF finds an empty line, which gets a break
        // but no word.
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!IsLineEnd(text[i])) continue;
            if (i > start) AddWord(text.substr(start, i - start));
            AddRun(RichTextRunKind::kLineBreak);
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
        if (start < text.size()) AddWord(text.substr(start));
    }

    // The stack and the run list change together; a style put on only one of them would make later
    // text differ from what Current reports.
    void Push(const TextStyle& style) {
        stack_.push_back(style);
        AddStyleRun(style);
    }

    // The stack keeps no tag names, so a closing tag undoes the latest push whichever tag made it.
    // With nothing pushed it does nothing, and Current falls back to the initial style.
    void Pop() {
        if (!stack_.empty()) stack_.pop_back();
    }

    // The font of the same family and charset with `bit` added; unchanged when it cannot be made.
    void AddStyleBit(TextStyle& style, std::uint32_t bit) {
        if (style.font == nullptr) return;
        const FontDescriptor& descriptor = style.font->Descriptor();
        FontBin* font = FindOrCreateFontBin(descriptor.requestedName, descriptor.style | bit,
                                            descriptor.charset, dictionary_, state_);
        if (font != nullptr) style.font = font;
    }

    // At a scale of 20, size 3 maps to 16 points and so to 320 twips.
    std::int32_t HtmlHeight(std::int64_t size) const {
        const std::int32_t points = HtmlSizeToHeight(SaturateToInt32(size));
        return ClampHeight(RoundToInt(points * scale_));
    }

    // `text` must not be empty; it only tells whether a sign was written, as `size` already
    // carries it. At a scale of 20 without HTML sizes, "12" gives 240, and "-2" on 240 gives 200.
    // With HTML sizes, "+1" on 240 goes through points: 12 points is size 1, plus 1 is size 2,
    // which is 14 points or 280 twips.
    void ApplySize(TextStyle& style, std::u16string_view text, double size) const {
        const bool relative = text.front() == u'+' || text.front() == u'-';
        if (htmlSizes_ == 0) {
            const std::int64_t step = RoundToInt(size * scale_);
            style.height = ClampHeight(relative ? style.height + step : step);
        } else if (!relative) {
            style.height = HtmlHeight(RoundToInt(size));
        } else {
            const std::int32_t points = RoundToInt(style.height / scale_);
            style.height = HtmlHeight(std::int64_t{HeightToHtmlSize(points)} + RoundToInt(size));
        }
    }

    void ApplyFontTag(TextStyle& style) {
        if (const std::optional<std::u16string> color = reader_.GetAttributeTrimmed(u"color")) {
            std::uint32_t value = 0;
            const int digits = ParseColorW(color->c_str(), &value);
            // A result of 1 gets its top byte filled with 0xff, a result of 2 is taken as it
            // stands, and any other leaves the inherited colour.
            if (digits == 1) style.color = value | 0xff000000u;
            if (digits == 2) style.color = value;
        }
        const std::optional<std::u16string> size = reader_.GetAttributeTrimmed(u"size");
        double sizeValue = 0;
        if (size && !size->empty() && ParseDoubleW(size->c_str(), &sizeValue) != 0)
            ApplySize(style, *size, sizeValue);

        // Face, style and charset go into one font lookup, each falling back to the current font's
        // value. With neither a face nor a current font there is nothing to look up, and the tag
        // changes only colour and size.
        const FontDescriptor* current = style.font != nullptr ? &style.font->Descriptor() : nullptr;
        char16_t face[kFontNameUnits] = {};
        if (const std::optional<std::u16string> value = reader_.GetAttribute(u"face")) {
            SetFontName(face, FirstFamily(*value));
        } else if (current != nullptr) {
            SetFontName(face, current->requestedName);
        } else {
            return;
        }
        // A style attribute replaces the inherited bits, whereas the b and i tags add theirs to
        // them.
        std::uint32_t fontStyle = current != nullptr ? current->style : 0;
        if (const std::optional<std::u16string> value = reader_.GetAttribute(u"style"))
            fontStyle = ParseFontStyle(value->c_str());
        std::int32_t charset = current != nullptr ? current->charset : kAnyCharset;
        if (const std::optional<std::u16string> value = reader_.GetAttributeTrimmed(u"charset")) {
            std::uint32_t number = 0;
            if (ParseUIntW(value->c_str(), &number) != 0)
                charset = static_cast<std::int32_t>(number);
        }
        // When no font results, the inherited one stays.
        if (FontBin* font = FindOrCreateFontBin(face, fontStyle, charset, dictionary_, state_))
            style.font = font;
    }

    // An absent attribute, or a leading or spacing that is no number, leaves the inherited value.
    // At a scale of 20, a leading of 2 is stored as 40.
    void ApplyParagraph(TextStyle& style) const {
        if (const std::optional<std::u16string> align = reader_.GetAttribute(u"align"))
            style.align = ParseAlignWord(align->c_str());
        if (const std::optional<double> leading = NumberAttribute(reader_, u"leading"))
            style.leading = RoundToInt(*leading * scale_);
        if (const std::optional<double> spacing = NumberAttribute(reader_, u"spacing"))
            style.spacing = RoundToInt(*spacing * scale_);
    }

    // Works on a copy of the current style and pushes it at the end. Tags that CloseTag ignores
    // must return before the push, or their style would stay on the stack and shift every later
    // pop.
    void OpenTag(std::u16string_view name) {
        TextStyle style = Current();
        if (NameIs(name, u"b") || NameIs(name, u"i")) {
            // Without the font the style stays, but is still pushed for the closing tag to pop.
            AddStyleBit(style, NameIs(name, u"b") ? kFontStyleBold : kFontStyleItalic);
        } else if (name.size() >= 2 && NameIs(name.substr(0, 2), u"br")) {
            // Only the first two letters were compared, so a name such as "br/" lands here too.
            AddRun(RichTextRunKind::kLineBreak);
            return;
        } else if (NameIs(name, u"font")) {
            ApplyFontTag(style);
        } else if (NameIs(name, u"p") || NameIs(name, u"textformat")) {
            ApplyParagraph(style);
        } else if (NameIs(name, u"pre")) {
            // Only the alignment field is rewritten; the bits outside the mask survive, and
            // alignments other than justify pass through.
            if ((style.align & kTextAlignMask) == kAlignJustify)
                style.align = (style.align & ~kTextAlignMask) | kAlignLeft;
            style.align |= kTextPreformatted;
        } else {
            return;
        }
        Push(style);
    }

    void CloseTag(std::u16string_view name) {
        if (NameIs(name, u"b") || NameIs(name, u"font") || NameIs(name, u"i")) {
            Pop();
        } else if (NameIs(name, u"p") || NameIs(name, u"textformat") || NameIs(name, u"pre")) {
            Pop();
            // The opening tag adds no break; the paragraph ends here. The break goes ahead of the
            // restored style, which therefore takes effect after it.
            AddRun(RichTextRunKind::kLineBreak);
        } else {
            return;
        }
        AddStyleRun(Current());
    }

    std::vector<RichTextRun>& runs_;
    MarkupReader& reader_;
    const TextStyle& initial_;
    const int htmlSizes_;
    const double scale_;
    MovieDictionary& dictionary_;
    CompileState& state_;
    std::vector<TextStyle> stack_;
};

}  // namespace

std::int32_t HtmlSizeToHeight(std::int32_t size) {
    static constexpr std::int32_t kPoints[] = {10, 10, 14, 16, 19, 24, 32, 48};
    if (size < 0) return 10;
    if (size <= 7) return kPoints[size];
    // Continues the table, as size 8 gives 80. The product is formed in 64 bits because 32 times a
    // large size does not fit in 32.
    return SaturateToInt32(std::int64_t{32} * size - 176);
}

// Each limit is the first height past its size: 13 gives 1, 14 gives 2, 79 gives 7. From 80 on the
// formula takes over, with 80 giving 8, so the heights of sizes 1 and up map back to their size.
std::int32_t HeightToHtmlSize(std::int32_t points) {
    static constexpr std::int32_t kLimits[] = {14, 16, 19, 24, 32, 48, 80};
    for (std::int32_t i = 0; i < 7; ++i) {
        if (points < kLimits[i]) return i + 1;
    }
    return (points - 48) / 32 + 7;
}

int ParseRichTextRuns(std::vector<RichTextRun>& runs, MarkupReader& reader,
                      std::u16string_view endTag, const TextStyle& initial, int htmlSizes,
                      double scale, MovieDictionary& dictionary, CompileState& state) {
    // The runs are appended; what the vector already holds stays.
    RunParser(runs, reader, initial, htmlSizes, scale, dictionary, state).Run(endTag);
    return 1;
}

bool IsTextBlank(char16_t unit) {
    // Takes in tab, CR, LF and the other control characters; a no-break space (0xA0) lies above
    // the limit and stays inside its word.
    return unit <= 32;
}

}  // namespace quenvar
