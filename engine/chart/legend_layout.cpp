#include "engine/chart/legend_layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/chart/chart_text_fit.h"
#include "engine/core/rect.h"

namespace quenvar {
namespace {

using namespace chart_text;

// What the text column of a legend entry has beyond its widest line (units), so that the text
// tag's own fitting keeps the lines measured here.
double LegendSlack(std::uint32_t font, double scale) {
    return 0.3 * font / scale;
}

// One legend label as measured once: its width on one line, its widest word and the least
// room it can stand in, its first word and an ellipsis or itself when shorter (units, 10 when
// it cannot be measured). Shortened to its first word, two labels may read alike; the room of
// the words that tell it from every other label (`tellingWords`, an ellipsis after them) is
// `telling`.
struct LegendLabel {
    double width = 10.0;
    double word = 10.0;
    double least = 10.0;
    double telling = 10.0;
    std::size_t tellingWords = 1;
    double bottom = 0.0;  // twips, how far its glyphs reach down
};

// The text entry k shows: shortened where the layout shortened it.
const std::u16string& ShownText(const ChartState& s, const ChartLabels& labels, std::size_t k) {
    return k < s.legendShown.size() ? s.legendShown[k] : labels.legend[k];
}

// Places the entries of `order` (the others are left out), each text in the column
// s.legendTextWidth wide (its lines broken between words there): in a left or right legend one
// under the other, in as many columns as the height `down` (units) needs; in a top or bottom one
// side by side, in as many rows as the width `across` needs. Entries from the first column past
// `across` (at the side) or the first row past `down` (at the top or bottom) on are left out.
// Returns the legend's size, margins included.
std::pair<double, double> PlaceLegendEntries(ChartState& s, const ChartLabels& labels,
                                             std::span<const LegendLabel> measured,
                                             std::span<const std::size_t> order,
                                             ChartTextMeasure& measure, std::uint32_t font,
                                             double across, double down, double scale) {
    const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
    const double swatch = s.legendEntryHeight * s.legendElementExtraFactor;
    const double fits = s.legendTextWidth - LegendSlack(font, scale);
    const double margin = s.legendMargin;
    s.legendSpots.assign(labels.legend.size(), {});
    for (LegendSpot& spot : s.legendSpots) spot.shown = false;
    // The line (a row, or a column at the side) being filled, and the ones before it.
    double x = margin, y = margin, line = 0.0, right = 0.0, bottom = 0.0;
    for (const std::size_t k : order) {
        LegendSpot& spot = s.legendSpots[k];
        const LegendLabel& label = measured[k];
        double height = s.legendEntryHeight;
        if (label.width > fits) {
            height += WrappedExtra(measure, s, ShownText(s, labels, k), font,
                                   TwipsWidth(s.legendTextWidth * scale), label.bottom) /
                      scale;
        }
        spot.width = swatch + std::min(label.width, s.legendTextWidth);
        if (sideways) {
            if (y > margin && y + height + margin > down) {
                x += line + s.legendGap;
                y = margin;
                line = 0.0;
            }
            if (x > margin && x + spot.width + margin > across) break;
            spot.x = x, spot.y = y, spot.shown = true;
            y += height + s.legendGap;
            line = std::max(line, spot.width);
            right = std::max(right, x + line);
            bottom = std::max(bottom, y - s.legendGap);
            continue;
        }
        if (x > margin && x + spot.width + margin > across) {
            x = margin;
            y += line + margin;
            line = 0.0;
        }
        if (y > margin && y + height + margin > down) break;
        spot.x = x, spot.y = y, spot.shown = true;
        x += spot.width + s.legendGap;
        line = std::max(line, height);
        right = std::max(right, x - s.legendGap);
        bottom = std::max(bottom, y + line);
    }
    if (labels.legend.empty()) return {2.0 * margin, 2.0 * margin};
    return {right + margin, bottom + margin};
}

std::vector<LegendLabel> MeasureLegend(const ChartState& s, const ChartLabels& labels,
                                       ChartTextMeasure& measure, std::uint32_t font, double scale,
                                       Measured& all) {
    std::vector<LegendLabel> measured(labels.legend.size());
    for (std::size_t k = 0; k < labels.legend.size(); ++k) {
        Rect r;
        const std::u16string& text = ShownText(s, labels, k);
        if (!Measure(measure, s, text, font, r)) continue;
        all.Add(r);
        LegendLabel& label = measured[k];
        label.width = (r.xmax - r.xmin) / scale;
        label.bottom = r.ymax;
        label.word = WidestWord(measure, s, text, font, r.xmax - r.xmin) / scale;
    }
    return measured;
}

std::uint32_t LegendFont(const ChartState& s, double scale) {
    return TwipsOf(s.legendFontSizeFactor * s.frameFontSize * s.unitSize * scale);
}

// The legend's labels measured at its font as it stands, with the entry height, margin and gap
// that font gives.
struct LegendMeasures {
    std::uint32_t font = 0;
    std::vector<LegendLabel> labels;
    double widest = 0.0;  // units, the widest label on one line
    double word = 0.0;    // units, the widest word
};

LegendMeasures MeasureAtFont(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                             double scale) {
    LegendMeasures m;
    m.font = LegendFont(s, scale);
    Measured all;
    m.labels = MeasureLegend(s, labels, measure, m.font, scale, all);
    for (const LegendLabel& label : m.labels) {
        m.widest = std::max(m.widest, label.width);
        m.word = std::max(m.word, label.word);
    }
    if ((s.legend & (kLegendLeft | kLegendRight)) != 0) {
        s.legendEntryHeight = (all.any ? all.ymax - all.ymin : 10.0 * scale) / scale;
        m.widest = all.any ? (all.xmax - all.xmin) / scale : 10.0;
    } else {
        s.legendEntryHeight = (all.widthSum == 0.0 ? 10.0 * scale : all.heightMax) / scale;
    }
    s.legendMargin = s.legendEntryHeight * s.legendMarginFactor;
    s.legendGap = s.legendEntryHeight * s.legendGapFactor;
    return m;
}

// Measures the least room of each label, where the legend runs short of room: to its first
// word, and to the words that tell it apart.
void MeasureLeast(const ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                  double scale, LegendMeasures& m) {
    const std::vector<std::size_t> telling = TellingWords(labels.legend);
    for (std::size_t k = 0; k < m.labels.size(); ++k) {
        LegendLabel& label = m.labels[k];
        // A label of one word stands whole or not at all.
        const double whole = label.width + 0.1 * m.font / scale;
        const auto leastTo = [&](std::size_t words) {
            const double shortest = StartShortened(measure, s, labels.legend[k], m.font, words);
            return shortest > 0.0 && label.word < whole ? std::min(whole, shortest / scale) : whole;
        };
        label.least = leastTo(1);
        label.tellingWords = k < telling.size() ? telling[k] : 1;
        label.telling = label.tellingWords > 1 ? leastTo(label.tellingWords) : label.least;
        // Shortened, a text may take the slack of its column too: its telling words stand in
        // a room that much narrower, less a little against rounding.
        if (label.telling < whole) {
            const double rounding = 0.05 * m.font / scale;
            label.telling =
                std::max(label.least, label.telling - LegendSlack(m.font, scale) + rounding);
        }
    }
}

// The entries in their order, or for a pie the largest slices first.
std::vector<std::size_t> EntryOrder(const ChartState& s, std::size_t count, bool largestFirst) {
    std::vector<std::size_t> order(count);
    for (std::size_t k = 0; k < count; ++k) order[k] = k;
    if (largestFirst && s.IsPie() && s.rows.size() == count) {
        std::ranges::stable_sort(order, std::greater<>{},
                                 [&](std::size_t k) { return s.rows[k].sum; });
    }
    return order;
}

// Places every entry with its text at most `share` (units) wide, less the margins and the
// swatch; a word alone may take more, up to what leaves the plot a fifth of the width. Returns
// the legend's size.
std::pair<double, double> TryLegend(ChartState& s, const ChartLabels& labels,
                                    ChartTextMeasure& measure, const LegendMeasures& m,
                                    double scale, double share, double down) {
    const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
    const double inner = std::max(s.width - 2.0 * s.borderX, 0.0);
    const double frame = 2.0 * s.legendMargin + s.legendEntryHeight * s.legendElementExtraFactor;
    const double most = sideways ? 0.8 * inner : inner;
    s.legendTextWidth =
        std::min(m.widest, std::max({share - frame, std::min(m.word, most - frame), 0.0})) +
        LegendSlack(m.font, scale);
    const std::vector<std::size_t> order = EntryOrder(s, labels.legend.size(), false);
    return PlaceLegendEntries(s, labels, m.labels, order, measure, m.font, sideways ? most : inner,
                              down, scale);
}

bool AllShown(const ChartState& s) {
    return std::ranges::all_of(s.legendSpots, [](const LegendSpot& spot) { return spot.shown; });
}

// The height (units) a top or bottom legend `across` units wide needs, at the font as measured,
// to set every entry on one line, shortened to the words that tell it apart where longer.
double LeastHeight(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                   const LegendMeasures& m, double scale, double across) {
    const double slack = LegendSlack(m.font, scale);
    std::vector<LegendLabel> least = m.labels;
    for (LegendLabel& label : least) {
        if (label.width > label.telling) label.width = label.telling + slack;
    }
    s.legendTextWidth = std::numeric_limits<double>::infinity();
    return PlaceLegendEntries(s, labels, least, EntryOrder(s, labels.legend.size(), false), measure,
                              m.font, across, std::numeric_limits<double>::infinity(), scale)
        .second;
}

// Sets the entries on one line each within `across` x `down` units, their texts shortened at
// the end of a word with an ellipsis to the widest room that lets them all stand, each keeping
// the words that tell it from the others, or where that leaves some out, its first word. When
// not even that holds them all, those that find room stand so, for a pie the largest slices
// first. Returns the legend's size.
std::pair<double, double> PlaceOnOneLine(ChartState& s, const ChartLabels& labels,
                                         ChartTextMeasure& measure, const LegendMeasures& m,
                                         double scale, double across, double down) {
    const std::size_t count = labels.legend.size();
    // One row of entries stands, however little height is left.
    down = std::max(down, s.legendEntryHeight + 2.0 * s.legendMargin);
    // The entries as wide as a text `room` units wide leaves them, placed without measuring.
    // A shortened text is set in a column of its room and the slack, and may take all of it.
    const double slack = LegendSlack(m.font, scale);
    bool telling = true;
    const auto shortenedTo = [&](double room, std::size_t k) {
        return std::max(room, telling ? m.labels[k].telling : m.labels[k].least);
    };
    std::vector<LegendLabel> trial = m.labels;
    // An entry wider than a top or bottom legend's room even on a row of its own is left out:
    // it would reach past the chart. A side legend wider than its room moves under the chart.
    const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
    const double alone =
        sideways ? std::numeric_limits<double>::infinity()
                 : across - 2.0 * s.legendMargin - s.legendEntryHeight * s.legendElementExtraFactor;
    std::vector<std::size_t> standing;
    const auto place = [&](double room, std::span<const std::size_t> order) {
        for (std::size_t k = 0; k < count; ++k) {
            const double width = shortenedTo(room, k);
            trial[k].width = m.labels[k].width > width ? width + slack : m.labels[k].width;
        }
        standing.clear();
        std::ranges::copy_if(order, std::back_inserter(standing),
                             [&](std::size_t k) { return trial[k].width <= alone + 1e-9; });
        s.legendTextWidth = std::numeric_limits<double>::infinity();
        const auto [w, h] =
            PlaceLegendEntries(s, labels, trial, standing, measure, m.font, across, down, scale);
        return AllShown(s) && w <= across + 1e-9 && h <= down + 1e-9;
    };
    std::vector<std::size_t> order = EntryOrder(s, count, false);
    double room = 0.0;
    bool all = place(room, order);
    if (!all) {
        telling = false;
        all = place(room, order);
    }
    if (all) {
        // The widest room that still holds every entry.
        double low = 0.0, high = m.widest;
        if (place(high, order)) {
            low = high;
        } else {
            for (int i = 0; i < 24 && high - low > 0.01; ++i) {
                const double middle = (low + high) / 2.0;
                (place(middle, order) ? low : high) = middle;
            }
        }
        room = low;
    } else {
        order = EntryOrder(s, count, true);
    }
    place(room, order);
    std::vector<std::size_t> placed;
    s.legendShown.assign(labels.legend.begin(), labels.legend.end());
    for (const std::size_t k : order) {
        if (!s.legendSpots[k].shown) continue;
        const double width = shortenedTo(room, k);
        if (m.labels[k].width <= width) {
            placed.push_back(k);
            continue;
        }
        s.legendShown[k] =
            Shortened(measure, s, labels.legend[k], m.font, TwipsWidth((width + slack) * scale),
                      0.0, telling ? m.labels[k].tellingWords : 1);
        if (!s.legendShown[k].empty()) placed.push_back(k);
    }
    // Entries keep their order, but for a pie that leaves some out: it names its largest slices
    // first.
    if (all || !s.IsPie()) std::ranges::sort(placed);
    Measured unused;
    const std::vector<LegendLabel> measured =
        MeasureLegend(s, labels, measure, m.font, scale, unused);
    double widest = 0.0;
    for (const std::size_t k : placed) widest = std::max(widest, measured[k].width);
    s.legendTextWidth = widest + slack;
    return PlaceLegendEntries(s, labels, measured, placed, measure, m.font, across, down, scale);
}

}  // namespace

// A legend keeps to its share of the chart: a left or right one to a third of the width and
// the height inside the borders, a top or bottom one to the width and a third of that height.
// Its entries wrap between words, take further columns at the side, and all take a smaller
// font, down to the smallest a reader reads; a bottom or top one may then take more of the
// height. Still too large, each entry keeps one line, shortened at the end of a word; only
// when not even that holds one line an entry are entries left out, a pie's smallest slices
// first.
bool LayoutLegend(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure, double scale,
                  double most) {
    s.legendShown.clear();
    const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
    const double inner = std::max(s.width - 2.0 * s.borderX, 0.0);
    const double innerHeight = std::max(s.height - 2.0 * s.borderY, 0.0);
    const double fontFactor = s.legendFontSizeFactor;
    const double font = fontFactor * s.frameFontSize * s.unitSize;
    const double smallest = SmallestLabelFactor(font, s.textScale);
    const double endless = std::numeric_limits<double>::infinity();
    s.legendLeastHeight = 0.0;
    if (!sideways) {
        s.legendFontSizeFactor = fontFactor * smallest;
        LegendMeasures least = MeasureAtFont(s, labels, measure, scale);
        MeasureLeast(s, labels, measure, scale, least);
        s.legendLeastHeight = LeastHeight(s, labels, measure, least, scale, inner);
    }
    // `most` limits a side legend's width, its texts' slack included, and a top or bottom
    // one's height.
    const double widest = sideways ? most - LegendSlack(LegendFont(s, scale), scale) : endless;
    // A top or bottom legend keeps to a third of the height, one row at least; at its smallest
    // font it may take 0.6 of it.
    const double roomiest = sideways ? innerHeight : std::min(0.6 * innerHeight, most);
    double tallest = innerHeight;
    double lw = 0.0, lh = 0.0;
    const auto fits = [&] {
        return AllShown(s) && lh <= tallest + 1e-9 && (!sideways || lw <= most);
    };
    const auto tryShare = [&](const LegendMeasures& m, double share, double down) {
        std::tie(lw, lh) = TryLegend(s, labels, measure, m, scale, share, down);
        return fits();
    };
    bool done = false;
    LegendMeasures m;
    for (double factor = 1.0; !done; factor -= 0.1) {
        const bool last = factor <= smallest + 1e-9;
        s.legendFontSizeFactor = fontFactor * std::max(factor, smallest);
        m = MeasureAtFont(s, labels, measure, scale);
        if (!sideways) {
            tallest = std::min(
                std::max(innerHeight / 3.0, s.legendEntryHeight + 2.0 * s.legendMargin), most);
            if (last) tallest = std::max(tallest, roomiest);
            done = tryShare(m, inner, endless);
        } else {
            // One column a third of the width, then half; then further columns, each with its
            // share.
            const double share = std::min(inner / 2.0, widest);
            done = (factor == 1.0 && tryShare(m, std::min(inner / 3.0, widest), endless)) ||
                   tryShare(m, share, endless);
            if (!done && lh > innerHeight && AllShown(s)) {
                done = tryShare(m, share / std::ceil(lh / innerHeight), innerHeight);
            }
        }
        if (last) break;
    }
    bool kept = done;
    if (!done) {
        // One line an entry.
        const double across = sideways ? std::min(most, 0.5 * inner) : inner;
        MeasureLeast(s, labels, measure, scale, m);
        std::tie(lw, lh) = PlaceOnOneLine(s, labels, measure, m, scale, across, roomiest);
        kept = !sideways || AllShown(s);
    }
    s.legendEntryWidth = sideways
                             ? lw - 2.0 * s.legendMargin
                             : lw - 2.0 * s.legendMargin -
                                   (static_cast<double>(labels.legend.size()) - 1.0) * s.legendGap;
    if (sideways) {
        if ((s.legend & kLegendRight) != 0) {
            s.legendBox.right = s.frame.right;
            s.legendBox.left = s.frame.right - lw;
            s.frame.right = s.legendBox.left - s.legendBorder;
        } else {
            s.legendBox.left = s.borderX;
            s.legendBox.right = s.borderX + lw;
            s.frame.left = s.legendBox.right + s.legendBorder;
        }
        s.legendBox.top = std::max(s.borderY, s.borderY + (s.frame.bottom - s.borderY - lh) / 2.0);
        s.legendBox.bottom = s.legendBox.top + lh;
    } else {
        if ((s.legend & kLegendBottom) != 0) {
            s.legendBox.bottom = s.frame.bottom;
            s.legendBox.top = s.frame.bottom - lh;
            s.frame.bottom = s.legendBox.top - s.legendBorder;
        } else {
            s.legendBox.top = s.borderY;
            s.legendBox.bottom = s.borderY + lh;
            s.frame.top = s.legendBox.bottom + s.legendBorder;
        }
        s.legendBox.left = s.borderX + (s.frame.right - s.borderX - lw) / 2.0;
        s.legendBox.right = s.legendBox.left + lw;
    }
    if (s.frame.right <= s.borderX) s.frame.right = s.width - s.borderX;
    if (s.width - s.borderX <= s.frame.left) s.frame.left = s.borderX;
    return kept && (!sideways || lw <= most);
}

void PlaceLegendEntriesAgain(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                             double scale) {
    s.legendShown.clear();
    const std::uint32_t font = LegendFont(s, scale);
    Measured unused;
    PlaceLegendEntries(s, labels, MeasureLegend(s, labels, measure, font, scale, unused),
                       EntryOrder(s, labels.legend.size(), false), measure, font,
                       s.legendBox.right - s.legendBox.left, s.legendBox.bottom - s.legendBox.top,
                       scale);
}

}  // namespace quenvar
