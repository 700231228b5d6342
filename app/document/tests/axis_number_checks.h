// Checks of where a chart's value-axis numbers and category names stand, read off the texts as
// the movie draws them: each number centred on its own mark, and names set apart from each other
// more than the lines of one name. Included by long_text_chart_test.cpp after its drawn-text
// types.
#pragma once

// A number stands on its mark when its centre is within this many pixels of it, or within this
// share of the room between the marks of two numbers.
constexpr double kOffMarkPixels = 1.5;
constexpr double kOffMarkShare = 0.06;
// Two names stand at least this share of their size further apart than two lines of one name.
constexpr double kNamesApart = 0.3;

// Where the value axis runs: along x under the plot (horizontal bars) or along y beside it,
// from the value `low` at the plot's start to `high` at its end.
struct ValueAxisSpan {
    bool underPlot = false;
    double low = 0.0, high = 0.0;
};

// The axis from the chart's variables: the last mark's value is its end, and the length above
// zero sets where zero and the start lie. `number` reads a variable.
template <class ReadNumber>
ValueAxisSpan ReadValueAxisSpan(bool underPlot, ReadNumber number) {
    const double high = number(u"__chart.value");
    const double length =
        underPlot ? number(u"__chart.frame.width") : number(u"__chart.frame.height");
    const double positive = number(u"__chart.frame.positivesize");
    const double low = positive > 0.0 ? high - high * length / positive : 0.0;
    return {underPlot, low, high};
}

// The value a value-axis number reads: a number left of the plot or under it.
std::optional<double> AxisNumber(const DrawnChart& chart, const Text& text) {
    const auto& e = text.extent;
    if (text.source != nullptr || text.unknown ||
        (e[2] > chart.plot[0] + kTouchTolerance && e[1] < chart.plot[3] - kTouchTolerance)) {
        return std::nullopt;
    }
    std::string number = Utf8(text.Content());
    std::erase_if(number, [](char ch) { return ch == ',' || ch == '%'; });
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size()) return std::nullopt;
    return value;
}

// Every value-axis number stands centred on its own mark: under the plot its ink's middle
// across, beside it the middle of its digits' height.
void CheckNumbersOnMarks(const DrawnChart& chart, const ValueAxisSpan& span,
                         Violations& violations) {
    if (!(span.high > span.low)) return;
    const double start = span.underPlot ? chart.plot[0] : chart.plot[3];
    const double end = span.underPlot ? chart.plot[2] : chart.plot[1];
    const auto mark = [&](double value) {
        return start + (value - span.low) / (span.high - span.low) * (end - start);
    };
    std::vector<std::pair<double, const Text*>> numbers;
    for (const Text& text : chart.texts) {
        if (const std::optional<double> value = AxisNumber(chart, text)) {
            numbers.emplace_back(*value, &text);
        }
    }
    std::ranges::sort(numbers, {}, &std::pair<double, const Text*>::first);
    double room = 1e18;
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        room = std::min(room, std::abs(mark(numbers[i].first) - mark(numbers[i - 1].first)));
    }
    const double allowed =
        std::max(kOffMarkPixels, numbers.size() > 1 ? kOffMarkShare * room : 0.0);
    for (const auto& [value, text] : numbers) {
        const auto& e = text->extent;
        const double centre = span.underPlot ? (e[0] + e[2]) / 2.0 : (e[1] + e[3]) / 2.0;
        if (std::abs(centre - mark(value)) > allowed) {
            char how[96];
            std::snprintf(how, sizeof how, " stands %.1f px from its mark (%.1f allowed)",
                          centre - mark(value), allowed);
            violations.Add("number off its mark", text->Name() + how);
        }
    }
}

// The value axis keeps its end numbers: where it draws any, one at or past the largest value
// it shows and one at or below the smallest, `lowest` and `highest` in the axis' own numbers (a
// stack's sums, a chart of shares' percent) or, where those are not known, the axis' own ends,
// which lie within a step of the data.
void CheckEndNumbers(const DrawnChart& chart, double lowest, double highest,
                     Violations& violations) {
    std::vector<double> numbers;
    for (const Text& text : chart.texts) {
        if (const std::optional<double> value = AxisNumber(chart, text)) numbers.push_back(*value);
    }
    if (numbers.empty() || !(highest >= lowest)) return;
    const double slack = 1e-6 * (highest - lowest) + 1e-9;
    char how[128];
    if (std::ranges::max(numbers) < highest - slack) {
        std::snprintf(how, sizeof how, "the highest number drawn is %g, under %g",
                      std::ranges::max(numbers), highest);
        violations.Add("value axis without its end number", how);
    }
    if (std::ranges::min(numbers) > lowest + slack) {
        std::snprintf(how, sizeof how, "the lowest number drawn is %g, over %g",
                      std::ranges::min(numbers), lowest);
        violations.Add("value axis without its end number", how);
    }
}

// Names one above another (beside the axis of horizontal bars) stand further apart than two
// lines of one name by kNamesApart of their size: from the last line of one to the first line
// of the next, their baselines. Checked where some name wraps and shows its lines' distance.
void CheckNamesApart(const DrawnChart& chart, Violations& violations) {
    std::vector<const Text*> names;
    std::vector<double> pitches;
    for (const Text& text : chart.texts) {
        if (text.source == nullptr || text.source->kind != "row name") continue;
        const std::vector<DrawnGlyph>& glyphs = text.lines.front().glyphs;
        if (glyphs.empty() ||
            std::abs(glyphs.front().ink.corner[0][1] - glyphs.front().ink.corner[1][1]) > 0.5) {
            return;  // turned names
        }
        names.push_back(&text);
        for (std::size_t i = 1; i < text.lines.size(); ++i) {
            pitches.push_back(text.lines[i].origin[1] - text.lines[i - 1].origin[1]);
        }
    }
    if (pitches.empty()) return;
    const double pitch = Median(pitches);
    std::ranges::sort(names, {}, [](const Text* t) { return t->extent[1]; });
    for (std::size_t i = 1; i < names.size(); ++i) {
        const Text& upper = *names[i - 1];
        const Text& lower = *names[i];
        // Side by side, under the axis, names do not follow one another down.
        if (lower.extent[0] >= upper.extent[2] || upper.extent[0] >= lower.extent[2] ||
            lower.extent[1] < upper.extent[3]) {
            continue;
        }
        const double apart = lower.lines.front().origin[1] - upper.lines.back().origin[1];
        const double em = lower.lines.front().em;
        if (apart < pitch + kNamesApart * em - 0.25) {
            char how[96];
            std::snprintf(how, sizeof how, ": lines %.1f px apart, %.1f within a name", apart,
                          pitch);
            violations.Add("names run together", upper.Name() + " and " + lower.Name() + how);
        }
    }
}

// Names beside the axis of horizontal bars stand centred on their own rows, the first row's at
// the plot's bottom: the middle of a name's lines (a capital's middle, 0.35 of its size above
// its baselines) within kNameOffRow of its size from its row's middle. A name taller than its
// row stands no lower than its row's lower edge: there its last line ends at that edge. Only
// whole names of one row tell their rows: a shortened one may show the start of several.
constexpr double kNameOffRow = 0.4;

void CheckNamesOnTheirRows(const DrawnChart& chart, const std::vector<Source>& sources,
                           Violations& violations) {
    const auto first = std::ranges::find(sources, std::string("row name"), &Source::kind);
    const auto rows = std::ranges::count(sources, std::string("row name"), &Source::kind);
    if (rows == 0) return;
    const double row = (chart.plot[3] - chart.plot[1]) / static_cast<double>(rows);
    for (const Text& text : chart.texts) {
        if (text.source == nullptr || text.source->kind != "row name" || !text.whole ||
            text.extent[2] > chart.plot[0] + kTouchTolerance) {
            continue;
        }
        if (std::ranges::count(sources, text.source->text, &Source::text) > 1) continue;
        const double index = static_cast<double>(text.source - &*first);
        const double middle = chart.plot[3] - (index + 0.5) * row;
        const double em = text.lines.front().em;
        const double last = text.lines.back().origin[1];
        const double lines = (text.lines.front().origin[1] + last) / 2.0 - 0.35 * em;
        const bool lowest = lines < middle && last >= middle + row / 2.0 - 0.75 * em;
        if (std::abs(lines - middle) > kNameOffRow * em && !lowest) {
            char how[96];
            std::snprintf(how, sizeof how, " stands %.1f px from its row's middle (%.1f allowed)",
                          lines - middle, kNameOffRow * em);
            violations.Add("name off its row", text.Name() + how);
        }
    }
}
