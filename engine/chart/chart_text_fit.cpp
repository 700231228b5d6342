/*
 * Measures chart labels and cuts them to the room they have. Font and column sizes are first
 * rounded to whole twips; the text is then measured on one line, word by word or wrapped in a
 * column, and Shortened combines these measures to find the longest start that fits. TellingWords
 * works on the words alone and gives the least number of them a shortened label must keep to stay
 * distinct. Nothing is stored between calls: the font comes from the chart state and the measuring
 * from the caller's ChartTextMeasure.
 */
#include "engine/chart/chart_text_fit.h"

#include <algorithm>
#include <vector>

#include "engine/core/math_util.h"
#include "engine/movie/rich_text_layout.h"

namespace quenvar::chart_text {

// 12.4 gives 12 and 12.5 gives 13. The negated test sends NaN to 0 along with sizes below a half,
// and Measure takes 0 as nothing to measure.
std::uint32_t TwipsOf(double size) {
    const double rounded = Floor(size + 0.5);
    if (!(rounded > 0.0)) return 0;
    return rounded > 65535.0 ? 65535u : static_cast<std::uint32_t>(rounded);
}

// At 2 pixels a unit a font of 12 may shrink to 4, while a font of 3 stays at 3.
double SmallestLabelSize(double font, double textScale) {
    const double pixels = textScale > 0.0 ? textScale : 1.0;
    return std::min(font, kSmallestLabelPixels / pixels);
}

double SmallestLabelFactor(double font, double textScale) {
    return font > 0.0 ? SmallestLabelSize(font, textScale) / font : 1.0;
}

void RaiseFontsToReadable(ChartState& s) {
    if (!(s.unitSize > 0.0)) return;
    // Font sizes count in unitSize, so the least size is divided by it: half a pixel a unit and a
    // unitSize of 2 give 8. textScale must be positive here, as there is no fallback to 1.
    const double least = kSmallestLabelPixels / s.textScale / s.unitSize;
    s.frameFontSize = std::max(s.frameFontSize, least);
    s.elementFontSize = std::max(s.elementFontSize, least);
    // The legend's size is a share of the frame font, so this must follow the raising of that
    // font.
    s.legendFontSizeFactor = std::max(s.legendFontSizeFactor, least / s.frameFontSize);
}

// A chart of 400 by 300 at one pixel a unit gives 15000 units; one of 100 by 50 would give 625 and
// gets 1024.
std::size_t MostLabelUnits(double width, double height, double textScale) {
    const double pixels = textScale > 0.0 ? textScale : 1.0;
    const double glyphs =
        std::max(0.0, width * pixels) * std::max(0.0, height * pixels) / kSmallestLabelPixels;
    // Compared as doubles: a chart's size comes from its file.
    if (!(glyphs < static_cast<double>(kMostLabelUnits))) return kMostLabelUnits;
    return std::max(kLeastLabelUnits, static_cast<std::size_t>(glyphs));
}

// Returns a view into text, whose owner must outlive it.
std::u16string_view LabelStart(std::u16string_view text, std::size_t units) {
    if (text.size() <= units) return text;
    // A high surrogate last would lose the low one after it.
    if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] < 0xDC00) --units;
    return text.substr(0, units);
}

void Measured::Add(const Rect& r) {
    // The first rectangle replaces the zeros; a plain union would pull the origin into the bounds.
    if (!any) {
        xmin = r.xmin, xmax = r.xmax, ymin = r.ymin, ymax = r.ymax;
    } else {
        xmin = std::min<double>(xmin, r.xmin), xmax = std::max<double>(xmax, r.xmax);
        ymin = std::min<double>(ymin, r.ymin), ymax = std::max<double>(ymax, r.ymax);
    }
    any = true;
    widthSum += r.xmax - r.xmin;
    heightMax = std::max<double>(heightMax, r.ymax - r.ymin);
}

// On a height of 0 the rectangle is left as it was, so callers check the result before reading it.
int Measure(ChartTextMeasure& measure, const ChartState& state, std::u16string_view text,
            std::uint32_t height, Rect& out) {
    if (height == 0) return 0;
    return measure.MeasureText(state.fontName, state.fontStyle, text, height, out);
}

double WidestWord(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                  std::uint32_t font, double whole) {
    // A tenth of the font size stands in for the side bearings. StartShortened adds the same
    // share, which keeps the two widths comparable.
    const double bearings = 0.1 * font;
    if (std::ranges::none_of(text, IsTextBlank)) return whole + bearings;
    double widest = 0.0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsTextBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsTextBlank(text[i])) ++i;
        Rect r;
        // A word that cannot be measured is passed over; a text of blanks alone comes to just the
        // bearings.
        if (i > start && Measure(measure, s, text.substr(start, i - start), font, r)) {
            widest = std::max<double>(widest, r.xmax - r.xmin);
        }
    }
    return widest + bearings;
}

double WrappedExtra(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                    std::uint32_t font, std::int32_t width, double bottom) {
    Rect wrapped;
    if (font == 0 ||
        !measure.MeasureWrappedText(s.fontName, s.fontStyle, text, font, width, wrapped)) {
        return 0.0;
    }
    // Glyphs reaching down to 200 on one line and to 450 when wrapped need 250 more.
    return std::max(0.0, wrapped.ymax - bottom);
}

namespace {

// The blank-separated words of `text`.
std::vector<std::u16string_view> WordsOf(std::u16string_view text) {
    std::vector<std::u16string_view> words;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && IsTextBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsTextBlank(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Where each word of `text` ends.
std::vector<std::size_t> WordEnds(std::u16string_view text) {
    std::vector<std::size_t> ends;
    for (const std::u16string_view word : WordsOf(text)) {
        // The subtraction works because the words are views into text itself. "ab cd" gives 2 and
        // 5.
        ends.push_back(static_cast<std::size_t>(word.data() - text.data()) + word.size());
    }
    return ends;
}

}  // namespace

std::u16string Shortened(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                         std::uint32_t font, std::int32_t width, double extraMost,
                         std::size_t leastWords) {
    // A text that cannot be measured counts as fitting, so it is never cut on a guess. The word
    // test comes first, as a word wider than the column could not be wrapped.
    const auto stands = [&](std::u16string_view candidate) {
        Rect line;
        if (!Measure(measure, s, candidate, font, line)) return true;
        if (WidestWord(measure, s, candidate, font, line.xmax - line.xmin) > width) return false;
        return WrappedExtra(measure, s, candidate, font, width, line.ymax) <= extraMost;
    };
    if (stands(text)) return std::u16string(text);
    // The ends of the words, from the last that could stand on.
    const std::vector<std::size_t> ends = WordEnds(text);
    const std::size_t least = std::max<std::size_t>(leastWords, 1);
    // Also keeps the loop's end below from lying before its start.
    if (ends.size() < least) return {};
    // Of four words with at least two to keep, it tries four, three and two, each with the
    // ellipsis, so the first fit is the longest.
    for (auto end = ends.rbegin(); end != ends.rend() - static_cast<std::ptrdiff_t>(least - 1);
         ++end) {
        std::u16string candidate(text.substr(0, *end));
        candidate += u'\u2026';
        if (stands(candidate)) return candidate;
    }
    return {};
}

double StartShortened(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                      std::uint32_t font, std::size_t words) {
    const std::vector<std::size_t> ends = WordEnds(text);
    // A text without words leaves the ellipsis alone to be measured.
    const std::size_t kept = std::min(std::max<std::size_t>(words, 1), ends.size());
    std::u16string start(text.substr(0, kept > 0 ? ends[kept - 1] : 0));
    start += u'\u2026';
    Rect r;
    if (!Measure(measure, s, start, font, r)) return 0.0;
    return r.xmax - r.xmin + 0.1 * font;
}

std::vector<std::size_t> TellingWords(std::span<const std::u16string> texts) {
    std::vector<std::vector<std::u16string_view>> words;
    words.reserve(texts.size());
    for (const std::u16string& text : texts) words.push_back(WordsOf(text));
    // In word order, the text sharing the most first words with another is its neighbour: each
    // is compared with the nearest text on either side that reads otherwise.
    std::vector<std::size_t> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Compares word by word, not letter by letter, and sorts indices so that the results can go
    // back to the texts' own places.
    std::ranges::stable_sort(order,
                             [&](std::size_t a, std::size_t b) { return words[a] < words[b]; });
    const auto shared = [&](std::size_t a, std::size_t b) {
        const auto [ia, ib] = std::ranges::mismatch(words[a], words[b]);
        return static_cast<std::size_t>(ia - words[a].begin());
    };
    std::vector<std::size_t> telling(texts.size(), 1);
    // Takes equal texts as one group, since a twin would share every word and force the full
    // length. "North East", "North West" and "South" get 2, 2 and 1.
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() && words[order[last]] == words[order[first]]) ++last;
        const std::size_t text = order[first];
        std::size_t most = 0;
        if (first > 0) most = std::max(most, shared(text, order[first - 1]));
        if (last < order.size()) most = std::max(most, shared(text, order[last]));
        // "Net" beside "Net income" shares one word but has no second, so it keeps 1 and the
        // longer text 2. A blank text still gets 1.
        const std::size_t count = std::max<std::size_t>(std::min(words[text].size(), most + 1), 1);
        for (std::size_t k = first; k < last; ++k) telling[order[k]] = count;
        first = last;
    }
    return telling;
}

std::int32_t TwipsWidth(double twips) {
    // Clamped while still a double, so that the cast stays in range; the upper end is 1,310,700.
    return static_cast<std::int32_t>(std::clamp(Floor(twips + 0.5), 1.0, 65535.0 * 20.0));
}

}  // namespace quenvar::chart_text
