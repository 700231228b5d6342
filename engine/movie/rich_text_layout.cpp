/*
 * Turns marked-up text into positioned text inside a set of rectangles. LayoutRichText parses the
 * markup into runs, then LineBreaker works line by line: FindFreeSpan gives the room at the
 * current height, BreakLine measures runs until it is full, and EmitTextLine writes them to the
 * TextBin. The runs are shared working state: measuring fills in advances, drops spaces and
 * unserved characters and cuts long words, so a line must be broken before it is emitted. A style
 * run stays in force across lines until the next one.
 */
#include "engine/movie/rich_text_layout.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/math_util.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace quenvar {

namespace {

constexpr char16_t kSpaceText[] = u" ";

// Limits a 64-bit width to 0..INT32_MAX, so an overfull line has no room left rather than a
// negative amount.
std::int32_t ClampWidth(std::int64_t width) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 0, INT32_MAX));
}

bool IsPreformatted(std::uint32_t align) {
    return (align & kTextPreformatted) != 0;
}

// A negative height becomes 0 before the cast, which would otherwise turn it into a huge unsigned
// value.
std::uint32_t HeightOf(const TextStyle& style) {
    return static_cast<std::uint32_t>(std::max(style.height, 0));
}

int SetStyle(TextBin& text, const TextStyle& style) {
    if (style.font == nullptr ||
        text.SetFont(static_cast<std::uint32_t>(style.font->Id()), style.font) == 0 ||
        text.SetHeight(HeightOf(style)) == 0) {
        return 0;
    }
    // The flag tells whether the top byte of the colour is below 0xff: 0x80FF0000 passes 1,
    // 0xFFFF0000 passes 0.
    return text.SetColor(style.color, (style.color >> 24) < 0xff ? 1 : 0);
}

// One line as the breaker found it.
struct Line {
    // Zero also means that nothing has been placed yet: BreakLine then drops leading spaces and
    // may cut a word, and Layout emits nothing.
    std::int64_t width = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::size_t end = 0;   // one past its last run
    std::size_t next = 0;  // where the next line starts
    // The word cut at the line's end (its remainder starts the next line); none when npos.
    std::size_t cut = static_cast<std::size_t>(-1);
};

// Lays out one run list once: it changes the runs and clears baselineOrigin_ as it goes. It keeps
// references, so runs, text, areas and state must outlive it.
class LineBreaker {
public:
    LineBreaker(std::vector<RichTextRun>& runs, TextBin& text, std::span<const Rect> areas,
                int baselineOrigin, CompileState& state)
        : runs_(runs),
          text_(text),
          areas_(areas),
          baselineOrigin_(baselineOrigin != 0),
          state_(state) {}

    // Places lines until the runs are used up. A failure returns 0 at once, and lines already
    // written stay in the TextBin.
    int Layout(const TextStyle& initial, RichTextLayoutReport& report) {
        std::int32_t y = 0;
        std::int32_t x = 0;
        // Stays in force while FindFreeSpan finds no area; below the last area, text goes on with
        // the x and width of the line before.
        std::int32_t width = kUnboundedLineWidth;
        TextStyle current = initial;
        // BreakLine moves `current` past the style changes within a line, but EmitTextLine replays
        // those changes and so needs the style the line began with.
        TextStyle lineStart = initial;
        std::uint32_t lineAlign = initial.align;
        std::size_t first = 0;
        while (first < runs_.size()) {
            FindFreeSpan(areas_, y, x, width);
            Line line;
            if (!BreakLine(first, width, current, lineAlign, line)) return 0;
            // Normally y is the top of the line. With baselineOrigin_ set, the first line takes y
            // as its baseline instead.
            std::int64_t baseline = y;
            if (!baselineOrigin_) baseline += line.ascent;
            baselineOrigin_ = false;
            // A blank line emits nothing but still moves y. A positive width means a run was
            // placed, so line.end - 1 cannot fall below `first`.
            if (line.width > 0 &&
                EmitTextLine(SaturateToInt32(baseline), x, SaturateToInt32(width - line.width),
                             lineAlign, lineStart, runs_, first, line.end - 1, text_) == 0) {
                return 0;
            }
            // From y 0 with ascent 180, descent 40 and leading 20, the baseline is 180, the next
            // line starts at 240 and report.bottom is 220, as the leading does not count there.
            y = SaturateToInt32(baseline + current.leading + line.descent);
            ++report.lines;
            report.bottom = SaturateToInt32(baseline + line.descent);
            lineStart = current;
            if (line.cut < runs_.size()) {
                report.wordCut = true;
                RichTextRun& word = runs_[line.cut];
                // Done after the line is emitted, since EmitTextLine reads begin and end as the
                // first part. A word of 10 characters cut at 6 is set as 0..6, then becomes 6..10
                // for the next line.
                word.begin = word.end;
                word.end = word.text.size();
            }
            first = line.next;
        }
        return 1;
    }

private:
    static void Grow(Line& line, const TextStyle& style) {
        const FontDescriptor& metrics = style.font->Descriptor();
        const std::int64_t height = HeightOf(style);
        // Ascent and descent grow separately, so styles of different size on one line share a
        // baseline. The product is formed in 64 bits.
        line.ascent =
            std::max(line.ascent, SaturateToInt32(height * metrics.ascent / kFontUnitsPerEm));
        line.descent =
            std::max(line.descent, SaturateToInt32(height * metrics.descent / kFontUnitsPerEm));
    }

    // Marks the run's glyphs used. A character that neither the font nor its default glyph
    // serves is reported once per font and left out, so the rest of the text still shows.
    void CheckGlyphs(RichTextRun& run, const TextStyle& style) {
        // A run can be measured again, when it moves to the next line or is the rest of a cut
        // word. A second pass would reset begin and end and set the first part twice.
        if (run.glyphsChecked) return;
        run.glyphsChecked = true;
        FontBin& font = *style.font;
        if (run.kind == RichTextRunKind::kSpace) {
            if (font.UseGlyph(u' ', 1) < 0) {
                ReportMissing(font, u' ');
                // From here on both BreakLine and EmitTextLine pass over this run.
                run.kind = RichTextRunKind::kDroppedSpace;
            }
            return;
        }
        std::u16string kept;
        kept.reserve(run.text.size());
        for (const char16_t unit : run.text) {
            if (font.UseGlyph(unit, 1) >= 0) {
                kept.push_back(unit);
            } else {
                ReportMissing(font, unit);
            }
        }
        run.text = std::move(kept);
        // The text may be shorter now, so the range and the advances are rebuilt to match it.
        run.begin = 0;
        run.end = run.text.size();
        run.advances.assign(run.text.size(), 0);
    }

    void ReportMissing(const FontBin& font, char16_t unit) {
        // The set lasts as long as this LineBreaker, so a repeated layout warns again.
        if (!reported_.emplace(&font, unit).second) return;
        state_.ReportError(kMessageWarning, -1, kMissingGlyphWarningCode,
                           u"Font '%ls' has no glyph for '%lc'", font.Descriptor().requestedName,
                           static_cast<int>(unit));
    }

    // Walks the runs from `first` until the line is full; false when a run cannot be measured.
    bool BreakLine(std::size_t first, std::int32_t width, TextStyle& current,
                   std::uint32_t& lineAlign, Line& line) {
        bool measured = false;
        for (std::size_t j = first; j < runs_.size(); ++j) {
            RichTextRun& run = runs_[j];
            switch (run.kind) {
                case RichTextRunKind::kStyle:
                    // `current` belongs to Layout, so the change carries over to the following
                    // lines.
                    current = run.style;
                    continue;
                case RichTextRunKind::kDroppedSpace:
                    continue;
                case RichTextRunKind::kLineBreak:
                    // Gives a line with no text the height of the current style, so that repeated
                    // breaks move down.
                    Grow(line, current);
                    // A line ended by a forced break is not stretched to the full width; justify
                    // becomes left for it.
                    if ((lineAlign & kTextAlignMask) == kAlignJustify)
                        lineAlign = (lineAlign & ~kTextAlignMask) | kAlignLeft;
                    line.end = j;
                    line.next = j + 1;
                    return true;
                case RichTextRunKind::kSpace:
                    // A space at the start of a line is dropped for good unless the text is
                    // preformatted, so EmitTextLine does not give it room either.
                    if (line.width == 0 && !IsPreformatted(current.align)) {
                        run.kind = RichTextRunKind::kDroppedSpace;
                        continue;
                    }
                    break;
                case RichTextRunKind::kWord:
                    break;
            }
            // The first measured run decides the alignment of the whole line; a change later in
            // the line takes effect on the next one.
            if (!measured) {
                lineAlign = current.align;
                measured = true;
            }
            CheckGlyphs(run, current);
            if (run.kind == RichTextRunKind::kDroppedSpace) continue;
            const bool word = run.kind == RichTextRunKind::kWord;
            // For the rest of a cut word, text and advances both start at run.begin, so they stay
            // in step.
            const std::u16string_view text =
                word ? std::u16string_view(run.text).substr(run.begin) : kSpaceText;
            const std::span<std::int32_t> advances =
                word ? std::span<std::int32_t>(run.advances).subspan(run.begin)
                     : std::span<std::int32_t>(&run.spaceAdvance, 1);
            std::int32_t fitWidth = 0;
            // Returns how many characters fit the room left on the line; a negative result means
            // that measuring failed.
            const std::int32_t taken =
                MeasureTextFit(*current.font, text, HeightOf(current), 1, current.spacing,
                               ClampWidth(width - line.width), advances, fitWidth);
            if (taken < 0) return false;
            Grow(line, current);
            if (static_cast<std::size_t>(taken) == text.size()) {
                line.width += fitWidth;
                continue;
            }
            // The run goes whole to the next line, where it is measured afresh. A space that did
            // not fit is dropped there as a leading one, unless preformatted.
            if (line.width != 0) {
                line.end = j;
                line.next = j;
                return true;
            }
            // Nothing on the line yet: keep what fits, at least one character.
            std::size_t kept = static_cast<std::size_t>(taken);
            line.width = fitWidth;
            // Not even one character fits. One is placed regardless, measured without a limit to
            // get its advance, because a line that took nothing would make Layout loop forever.
            if (kept == 0) {
                if (MeasureTextFit(*current.font, text.substr(0, 1), HeightOf(current), 1,
                                   current.spacing, INT32_MAX, advances, fitWidth) != 1) {
                    return false;
                }
                kept = 1;
                // A nominal width above zero, so that Layout emits the line.
                line.width = 1;
            }
            line.end = j + 1;
            line.next = j + 1;
            // `kept` counts from run.begin: a word with begin 6 that keeps 3 characters ends at 9.
            // The next line starts at the same run.
            if (word && kept < text.size()) {
                run.end = run.begin + kept;
                line.cut = j;
                line.next = j;
            }
            return true;
        }
        line.end = runs_.size();
        line.next = runs_.size();
        return true;
    }

    std::vector<RichTextRun>& runs_;
    TextBin& text_;
    std::span<const Rect> areas_;
    bool baselineOrigin_;
    CompileState& state_;
    std::set<std::pair<const FontBin*, char16_t>> reported_;
};

}  // namespace

// Finds the horizontal room at height y. Areas that contain y are merged from the leftmost to the
// rightmost edge, gaps included: 0..100 and 150..300 give x 0 and width 300. If none contains y, y
// moves down to the nearest area below; if there is none either, the outputs keep their values.
void FindFreeSpan(std::span<const Rect> areas, std::int32_t& y, std::int32_t& x,
                  std::int32_t& width) {
    const Rect* below = nullptr;
    bool found = false;
    std::int32_t left = 0;
    std::int32_t right = 0;
    for (const Rect& area : areas) {
        // Empty and inverted rectangles hold no line.
        if (area.ymin >= area.ymax || area.xmin > area.xmax) continue;
        // The bottom edge is exclusive, so of two stacked areas that share an edge just the lower
        // one counts there.
        if (area.ymin <= y && y < area.ymax) {
            left = found ? std::min(left, area.xmin) : area.xmin;
            right = found ? std::max(right, area.xmax) : area.xmax;
            found = true;
        } else if (area.ymin > y && (below == nullptr || area.ymin < below->ymin)) {
            below = &area;
        }
    }
    if (found) {
        x = left;
        // Subtracted in 64 bits, as edges far apart can exceed the 32-bit range.
        width = ClampWidth(std::int64_t{right} - left);
    } else if (below != nullptr) {
        y = below->ymin;
        x = below->xmin;
        width = ClampWidth(std::int64_t{below->xmax} - below->xmin);
    }
}

// Writes the runs first..last, both included, as one line. The advances must already have been
// measured by BreakLine for the spacing to be right. An empty or out-of-range span counts as
// success and writes nothing.
int EmitTextLine(std::int32_t baseline, std::int32_t x, std::int32_t freeSpace, std::uint32_t align,
                 const TextStyle& startStyle, std::span<const RichTextRun> runs, std::size_t first,
                 std::size_t last, TextBin& text) {
    if (first > last || last >= runs.size()) return 1;
    std::int64_t free = freeSpace;
    if (!IsPreformatted(align)) {
        // Trailing spaces are not set; their room goes to the alignment.
        std::size_t end = last + 1;
        // Stops at the last word, so style runs after it are skipped too; Layout still carries
        // them over in its own `current`.
        while (end > first && runs[end - 1].kind != RichTextRunKind::kWord) {
            if (runs[end - 1].kind == RichTextRunKind::kSpace) free += runs[end - 1].spaceAdvance;
            --end;
        }
        if (end == first) return 1;
        last = end - 1;
    }
    std::int64_t penX = x;
    std::int64_t extra = 0;
    // With 300 units free, right alignment shifts by 300 and centre by 150, while justify with
    // three spaces adds 100 to each.
    switch (align & kTextAlignMask) {
        case kAlignRight:
            penX += free;
            break;
        case kAlignCenter:
            penX += free >> 1;
            break;
        case kAlignJustify: {
            const auto spaces = std::count_if(
                runs.begin() + first, runs.begin() + last + 1,
                [](const RichTextRun& run) { return run.kind == RichTextRunKind::kSpace; });
            // Without spaces there is nothing to stretch, and the check avoids dividing by zero.
            // The remainder of the division is not spread.
            if (spaces > 0) extra = free / spaces;
            break;
        }
        default:
            break;
    }
    // Sets font, height and colour in full, since the TextBin may still hold those of an earlier
    // line. Later style runs send just what differs from `previous`.
    if (SetStyle(text, startStyle) == 0) return 0;
    TextStyle previous = startStyle;
    for (std::size_t i = first; i <= last; ++i) {
        const RichTextRun& run = runs[i];
        switch (run.kind) {
            case RichTextRunKind::kStyle:
                if (run.style.font == nullptr) return 0;
                if (run.style.font != previous.font &&
                    text.SetFont(static_cast<std::uint32_t>(run.style.font->Id()),
                                 run.style.font) == 0) {
                    return 0;
                }
                if (run.style.height != previous.height &&
                    text.SetHeight(HeightOf(run.style)) == 0) {
                    return 0;
                }
                if (run.style.color != previous.color &&
                    text.SetColor(run.style.color, (run.style.color >> 24) < 0xff ? 1 : 0) == 0) {
                    return 0;
                }
                previous = run.style;
                break;
            case RichTextRunKind::kWord: {
                // Guards the range before it is used to slice the text and the advances.
                if (run.begin > run.end || run.end > run.text.size()) return 0;
                const std::size_t count = run.end - run.begin;
                // A word that was never measured gets the font's own advances.
                const std::span<const std::int32_t> advances =
                    run.advances.size() >= run.end
                        ? std::span<const std::int32_t>(run.advances).subspan(run.begin, count)
                        : std::span<const std::int32_t>();
                // Spaces are not written as characters; they move penX, and the next word is
                // placed there.
                if (text.MoveTo(SaturateToInt32(penX), baseline) == 0 ||
                    text.AddText(std::u16string_view(run.text).substr(run.begin, count), advances,
                                 1) == 0) {
                    return 0;
                }
                // Read back from the TextBin, which knows where the word ended, whichever advances
                // it used.
                penX = text.PenX();
                break;
            }
            case RichTextRunKind::kSpace:
                penX += run.spaceAdvance + extra;
                break;
            case RichTextRunKind::kLineBreak:
            case RichTextRunKind::kDroppedSpace:
                break;
        }
    }
    return 1;
}

// Parses up to endTag and lays the runs out. An initial font is required because measuring follows
// the style's font pointer. The report is filled even when layout fails, and then covers the lines
// finished before the failure.
int LayoutRichText(MarkupReader& reader, std::u16string_view endTag, TextBin& text,
                   const TextStyle& initial, std::span<const Rect> areas, int baselineOrigin,
                   int htmlSizes, double scale, MovieDictionary& dictionary, CompileState& state,
                   RichTextLayoutReport* report) {
    if (initial.font == nullptr) return 0;
    std::vector<RichTextRun> runs;
    ParseRichTextRuns(runs, reader, endTag, initial, htmlSizes, scale, dictionary, state);
    RichTextLayoutReport made;
    const int laidOut = LineBreaker(runs, text, areas, baselineOrigin, state).Layout(initial, made);
    if (report != nullptr) *report = made;
    return laidOut;
}

}  // namespace quenvar
