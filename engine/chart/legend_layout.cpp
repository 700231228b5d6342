#include "engine/chart/legend_layout.h"

#include <algorithm>
#include <cmath>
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

// One legend label as measured once: its width on one line and its widest word (units, 10
// when it cannot be measured).
struct LegendLabel {
    double width = 10.0;
    double word = 10.0;
    double bottom = 0.0;  // twips, how far its glyphs reach down
};

// Places the legend entries, each text in the column s.legendTextWidth wide (its lines broken
// between words there): in a left or right legend one under the other, in as many columns as
// the height `down` (units) needs; in a top or bottom one side by side, in as many rows as the
// width `across` needs. Entries from the first column past `across` (at the side) or the first
// row past `down` (at the top or bottom) on are left out. Returns the legend's size, margins
// included.
std::pair<double, double> PlaceLegendEntries(ChartState& s, const ChartLabels& labels,
                                             std::span<const LegendLabel> measured,
                                             ChartTextMeasure& measure, std::uint32_t font,
                                             double across, double down, double scale) {
    const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
    const double swatch = s.legendEntryHeight * s.legendElementExtraFactor;
    const double fits = s.legendTextWidth - LegendSlack(font, scale);
    const double margin = s.legendMargin;
    s.legendSpots.assign(labels.legend.size(), {});
    // The line (a row, or a column at the side) being filled, and the ones before it.
    double x = margin, y = margin, line = 0.0, right = 0.0, bottom = 0.0;
    bool full = false;
    for (std::size_t k = 0; k < labels.legend.size(); ++k) {
        LegendSpot& spot = s.legendSpots[k];
        if (full) {
            spot.shown = false;
            continue;
        }
        const LegendLabel& label = measured[k];
        double height = s.legendEntryHeight;
        if (label.width > fits) {
            height += WrappedExtra(measure, s, labels.legend[k], font,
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
            if (x > margin && x + spot.width + margin > across) {
                full = true;
                spot.shown = false;
                continue;
            }
            spot.x = x, spot.y = y;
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
        if (y > margin && y + height + margin > down) {
            full = true;
            spot.shown = false;
            continue;
        }
        spot.x = x, spot.y = y;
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
        if (!Measure(measure, s, labels.legend[k], font, r)) continue;
        all.Add(r);
        measured[k].width = (r.xmax - r.xmin) / scale;
        measured[k].bottom = r.ymax;
        measured[k].word = WidestWord(measure, s, labels.legend[k], font, r.xmax - r.xmin) / scale;
    }
    return measured;
}

std::uint32_t LegendFont(const ChartState& s, double scale) {
    return TwipsOf(s.legendFontSizeFactor * s.frameFontSize * s.unitSize * scale);
}

// Measures the legend labels at the legend font and places the entries with their texts at
// most `share` (units) wide, less the margins and the swatch; a word alone may take more, up to
// what leaves the plot a fifth of the width. Returns the legend's size.
std::pair<double, double> TryLegend(ChartState& s, const ChartLabels& labels,
                                    ChartTextMeasure& measure, double scale, double share,
                                    double down) {
    const std::uint32_t legendFont = LegendFont(s, scale);
    Measured m;
    const std::vector<LegendLabel> measured =
        MeasureLegend(s, labels, measure, legendFont, scale, m);
    const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
    const double inner = std::max(s.width - 2.0 * s.borderX, 0.0);
    double widest = 0.0, word = 0.0;
    for (const LegendLabel& label : measured) {
        widest = std::max(widest, label.width);
        word = std::max(word, label.word);
    }
    if (sideways) {
        s.legendEntryHeight = (m.any ? m.ymax - m.ymin : 10.0 * scale) / scale;
        widest = m.any ? (m.xmax - m.xmin) / scale : 10.0;
    } else {
        s.legendEntryHeight = (m.widthSum == 0.0 ? 10.0 * scale : m.heightMax) / scale;
    }
    s.legendMargin = s.legendEntryHeight * s.legendMarginFactor;
    s.legendGap = s.legendEntryHeight * s.legendGapFactor;
    const double frame = 2.0 * s.legendMargin + s.legendEntryHeight * s.legendElementExtraFactor;
    const double most = sideways ? 0.8 * inner : inner;
    s.legendTextWidth =
        std::min(widest, std::max({share - frame, std::min(word, most - frame), 0.0})) +
        LegendSlack(legendFont, scale);
    const double across = sideways ? most : inner;
    const auto size =
        PlaceLegendEntries(s, labels, measured, measure, legendFont, across, down, scale);
    s.legendEntryWidth = sideways
                             ? size.first - 2.0 * s.legendMargin
                             : size.first - 2.0 * s.legendMargin -
                                   (static_cast<double>(labels.legend.size()) - 1.0) * s.legendGap;
    return size;
}

}  // namespace

// A legend keeps to its share of the chart: a left or right one to a third of the width and
// the height inside the borders, a top or bottom one to the width and a third of that height.
// Longer labels break between words; a legend still too tall takes half the width at the side,
// then a smaller font, down to the share of the category labels' smallest, and at the side
// last further columns.
bool LayoutLegend(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure, double scale,
                  double most) {
    const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
    const double inner = std::max(s.width - 2.0 * s.borderX, 0.0);
    const double innerHeight = std::max(s.height - 2.0 * s.borderY, 0.0);
    const double fontFactor = s.legendFontSizeFactor;
    const double font = fontFactor * s.frameFontSize * s.unitSize;
    const double smallest = SmallestLabelFactor(font, s.textScale);
    // A side legend is one column until nothing else is left.
    const double oneColumn = std::numeric_limits<double>::infinity();
    double lw = 0.0, lh = 0.0;
    // `most` limits a side legend's width, its texts' slack included, and a top or bottom
    // one's height.
    const double widest = sideways ? most - LegendSlack(LegendFont(s, scale), scale)
                                   : std::numeric_limits<double>::infinity();
    std::tie(lw, lh) = TryLegend(s, labels, measure, scale,
                                 std::min(sideways ? inner / 3.0 : inner, widest), oneColumn);
    // One row of entries at the top or bottom is never too tall, unless `most` says so.
    const double tallest =
        sideways ? innerHeight
                 : std::min(std::max(innerHeight / 3.0, s.legendEntryHeight + 2.0 * s.legendMargin),
                            most);
    const auto tooLarge = [&] { return lh > tallest || (sideways && lw > most); };
    const double share = std::min(sideways ? inner / 2.0 : inner, widest);
    if (sideways && tooLarge()) {
        std::tie(lw, lh) = TryLegend(s, labels, measure, scale, share, oneColumn);
    }
    for (double smaller = 0.9; tooLarge() && smaller > smallest; smaller -= 0.1) {
        s.legendFontSizeFactor = fontFactor * std::max(smaller, smallest);
        std::tie(lw, lh) = TryLegend(s, labels, measure, scale, share, oneColumn);
    }
    if (tooLarge() && smallest < 1.0) {
        s.legendFontSizeFactor = fontFactor * smallest;
        std::tie(lw, lh) = TryLegend(s, labels, measure, scale, share, oneColumn);
    }
    if (sideways && lh > tallest) {
        // Still too tall: the entries go on in further columns, each with its share; those that
        // find no room even then are left out.
        const double columns = std::ceil(lh / tallest);
        std::tie(lw, lh) = TryLegend(s, labels, measure, scale, share / columns, tallest);
    } else if (!sideways && lh > std::min(0.6 * innerHeight, most)) {
        // The rows that 0.6 of the height cannot hold are left out, so the plot keeps its room.
        std::tie(lw, lh) =
            TryLegend(s, labels, measure, scale, share, std::min(0.6 * innerHeight, most));
    }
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
    return !sideways || lw <= most;
}

void PlaceLegendEntriesAgain(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                             double scale) {
    const std::uint32_t font = LegendFont(s, scale);
    Measured unused;
    PlaceLegendEntries(s, labels, MeasureLegend(s, labels, measure, font, scale, unused), measure,
                       font, s.legendBox.right - s.legendBox.left,
                       s.legendBox.bottom - s.legendBox.top, scale);
}

}  // namespace quenvar
