#include "engine/chart/chart_text_fit.h"

#include <algorithm>
#include <vector>

#include "engine/core/math_util.h"
#include "engine/movie/rich_text_layout.h"

namespace quenvar::chart_text {

std::uint32_t TwipsOf(double size) {
    const double rounded = Floor(size + 0.5);
    if (!(rounded > 0.0)) return 0;
    return rounded > 65535.0 ? 65535u : static_cast<std::uint32_t>(rounded);
}

double SmallestLabelSize(double font, double textScale) {
    const double pixels = textScale > 0.0 ? textScale : 1.0;
    return std::min(font, kSmallestLabelPixels / pixels);
}

double SmallestLabelFactor(double font, double textScale) {
    return font > 0.0 ? SmallestLabelSize(font, textScale) / font : 1.0;
}

void RaiseFontsToReadable(ChartState& s) {
    if (!(s.unitSize > 0.0)) return;
    const double least = kSmallestLabelPixels / s.textScale / s.unitSize;
    s.frameFontSize = std::max(s.frameFontSize, least);
    s.elementFontSize = std::max(s.elementFontSize, least);
    s.legendFontSizeFactor = std::max(s.legendFontSizeFactor, least / s.frameFontSize);
}

void Measured::Add(const Rect& r) {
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

int Measure(ChartTextMeasure& measure, const ChartState& state, std::u16string_view text,
            std::uint32_t height, Rect& out) {
    if (height == 0) return 0;
    return measure.MeasureText(state.fontName, state.fontStyle, text, height, out);
}

double WidestWord(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                  std::uint32_t font, double whole) {
    const double bearings = 0.1 * font;
    if (std::ranges::none_of(text, IsTextBlank)) return whole + bearings;
    double widest = 0.0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsTextBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsTextBlank(text[i])) ++i;
        Rect r;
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
    return std::max(0.0, wrapped.ymax - bottom);
}

std::u16string Shortened(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                         std::uint32_t font, std::int32_t width, double extraMost) {
    const auto stands = [&](std::u16string_view candidate) {
        Rect line;
        if (!Measure(measure, s, candidate, font, line)) return true;
        if (WidestWord(measure, s, candidate, font, line.xmax - line.xmin) > width) return false;
        return WrappedExtra(measure, s, candidate, font, width, line.ymax) <= extraMost;
    };
    if (stands(text)) return std::u16string(text);
    // The ends of the words, from the last that could stand on.
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsTextBlank(text[i]) && (i + 1 == text.size() || IsTextBlank(text[i + 1]))) {
            ends.push_back(i + 1);
        }
    }
    for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
        std::u16string candidate(text.substr(0, *end));
        candidate += u'\u2026';
        if (stands(candidate)) return candidate;
    }
    return {};
}

double FirstWordShortened(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                          std::uint32_t font) {
    const auto blank = std::ranges::find_if(text, IsTextBlank);
    std::u16string word(text.substr(0, static_cast<std::size_t>(blank - text.begin())));
    word += u'\u2026';
    Rect r;
    if (!Measure(measure, s, word, font, r)) return 0.0;
    return r.xmax - r.xmin + 0.1 * font;
}

std::int32_t TwipsWidth(double twips) {
    return static_cast<std::int32_t>(std::clamp(Floor(twips + 0.5), 1.0, 65535.0 * 20.0));
}

}  // namespace quenvar::chart_text
