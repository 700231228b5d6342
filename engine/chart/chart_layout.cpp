#include "engine/chart/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/chart/chart_number.h"
#include "engine/core/math_util.h"
#include "engine/core/rect.h"
#include "engine/movie/rich_text_layout.h"

namespace quenvar {
namespace {

// Labels smaller than this share of their font would not be read: past it category labels
// are drawn only every n-th.
constexpr double kSmallestLabelFactor = 0.6;

// The most of the frame's extent across the axis that turned category labels take.
constexpr double kTurnedLabelShare = 0.4;

std::uint32_t TwipsOf(double size) {
    const double rounded = Floor(size + 0.5);
    if (!(rounded > 0.0)) return 0;
    return rounded > 65535.0 ? 65535u : static_cast<std::uint32_t>(rounded);
}

// The union of the measured rectangles, or nothing when none could be measured.
struct Measured {
    bool any = false;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double widthSum = 0, heightMax = 0;

    void Add(const Rect& r) {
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
};

int Measure(ChartTextMeasure& measure, const ChartState& state, std::u16string_view text,
            std::uint32_t height, Rect& out) {
    if (height == 0) return 0;
    return measure.MeasureText(state.fontName, state.fontStyle, text, height, out);
}

// The room (twips) the widest blank-separated word of `text` takes on a line, the words a
// line never breaks inside: its measured width, which `whole` is for a text of one word, and
// the side bearings its glyphs' advances add.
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

// How much taller (twips) the label grows when set in a column `width` twips wide than on one
// line, whose glyphs reach down to `bottom` (its measured ymax): the room of the lines it wraps
// into. Both lay out from the same first baseline.
double WrappedExtra(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                    std::uint32_t font, std::int32_t width, double bottom) {
    Rect wrapped;
    if (font == 0 ||
        !measure.MeasureWrappedText(s.fontName, s.fontStyle, text, font, width, wrapped)) {
        return 0.0;
    }
    return std::max(0.0, wrapped.ymax - bottom);
}

// What the text column of a legend entry has beyond its widest line (units), so that the text
// tag's own fitting keeps the lines measured here.
double LegendSlack(std::uint32_t font, double scale) {
    return 0.3 * font / scale;
}

std::int32_t TwipsWidth(double twips) {
    return static_cast<std::int32_t>(std::clamp(Floor(twips + 0.5), 1.0, 65535.0 * 20.0));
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

// A legend keeps to its share of the chart: a left or right one to a third of the width and
// the height inside the borders, a top or bottom one to the width and a third of that height.
// Longer labels break between words; a legend still too tall takes half the width at the side,
// then a smaller font, down to the share of the category labels' smallest, and at the side
// last further columns.
void LayoutLegend(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                  double scale) {
    const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
    const double inner = std::max(s.width - 2.0 * s.borderX, 0.0);
    const double innerHeight = std::max(s.height - 2.0 * s.borderY, 0.0);
    const double fontFactor = s.legendFontSizeFactor;
    // A side legend is one column until nothing else is left.
    const double oneColumn = std::numeric_limits<double>::infinity();
    double lw = 0.0, lh = 0.0;
    std::tie(lw, lh) =
        TryLegend(s, labels, measure, scale, sideways ? inner / 3.0 : inner, oneColumn);
    // One row of entries at the top or bottom is never too tall.
    const double tallest =
        sideways ? innerHeight
                 : std::max(innerHeight / 3.0, s.legendEntryHeight + 2.0 * s.legendMargin);
    const auto tooLarge = [&] { return lh > tallest; };
    const double share = sideways ? inner / 2.0 : inner;
    if (sideways && tooLarge()) {
        std::tie(lw, lh) = TryLegend(s, labels, measure, scale, share, oneColumn);
    }
    for (double smaller = 0.9; tooLarge() && smaller >= kSmallestLabelFactor - 1e-9;
         smaller -= 0.1) {
        s.legendFontSizeFactor = fontFactor * smaller;
        std::tie(lw, lh) = TryLegend(s, labels, measure, scale, share, oneColumn);
    }
    if (sideways && lh > tallest) {
        // Still too tall: the entries go on in further columns, each with its share; those that
        // find no room even then are left out.
        const double columns = std::ceil(lh / tallest);
        std::tie(lw, lh) = TryLegend(s, labels, measure, scale, share / columns, tallest);
    } else if (!sideways && lh > 0.6 * innerHeight) {
        // The rows that 0.6 of the height cannot hold are left out, so the plot keeps its room.
        std::tie(lw, lh) = TryLegend(s, labels, measure, scale, share, 0.6 * innerHeight);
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
}

// The size of a grown label rectangle in units, or the fallback when nothing was measured.
void LabelRoom(const Measured& m, std::uint32_t font, double scale, double& w, double& h) {
    if (!m.any) {
        w = 4.0 * font / scale;
        h = static_cast<double>(font) / scale;
        return;
    }
    w = (m.xmax - m.xmin) / scale;
    h = (m.ymax - m.ymin) / scale;
}

Measured GrownMeasure(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                      std::uint32_t font) {
    Measured m;
    Rect r;
    if (Measure(measure, s, text, font, r)) {
        r.xmax += static_cast<std::int32_t>(0.4 * font);
        r.ymax += static_cast<std::int32_t>(0.2 * font);
        m.Add(r);
    }
    return m;
}

// Positions along the independent axis: one per row, or the intervals between the rows when
// an area runs from edge to edge.
double IndepCount(const ChartState& s) {
    double n = s.rowCount;
    if (s.area && s.rowCount >= 2) n = s.rowCount - 1;
    return n < 1.0 ? 1.0 : n;
}

// The distance (twips) between two independent positions with the frame as it stands, the 3D
// room taken off.
double IndepSpacing(const ChartState& s, double scale) {
    const bool vertical = s.Vertical();
    double length = vertical ? s.frame.bottom - s.frame.top : s.frame.right - s.frame.left;
    if (s.threeDDepth != 0.0) {
        double dx = s.threeDDepth;
        double dy = 0.0;
        RotatePoint(s.threeDAngle, dx, dy);
        length -= vertical ? dy : dx;
    }
    return std::min(std::max(length / IndepCount(s), 1.0 / scale) * scale, 65535.0 * 20.0);
}

// How far apart along an axis two equal labels `width` x `height` must stand not to touch when
// their lines run at `degrees` to the axis: side by side, or one beyond the other's end.
double AlongAxis(double width, double height, double degrees) {
    const double radians = degrees * (std::numbers::pi / 180.0);
    const double sine = std::fabs(std::sin(radians)), cosine = std::fabs(std::cos(radians));
    double need = std::numeric_limits<double>::infinity();
    if (sine > 1e-6) need = height / sine;
    if (cosine > 1e-6) need = std::min(need, width / cosine);
    return need;
}

// Every how many positions `spacing` apart a label is drawn so that labels stand `need` apart;
// at most `count`.
std::int32_t StepFor(double need, double spacing, double count) {
    if (!(need > spacing) || !(spacing > 0.0)) return 1;
    return static_cast<std::int32_t>(
        std::clamp(std::ceil(need / spacing - 1e-9), 1.0, std::max(count, 1.0)));
}

// The category labels' fitting: their size factor, the step between drawn labels, and what
// they need at full size to stand clear of each other (twips, the gap `pad` not included).
struct IndepFit {
    double factor = 1.0;
    std::int32_t step = 1;
    double need = 0.0;
    double pad = 0.0;
};

// One category label as measured once at the axis font (twips).
struct IndepLabel {
    Rect r;
    bool any = false;
    double extra = 0.0;  // the height its wrapped lines add
};

// Sizes the category labels so that none touches the next: first smaller, down to
// kSmallestLabelFactor of the axis font, then only every n-th drawn (the first always).
// Upright labels under a horizontal axis wrap between words in the room of their positions,
// labels beside a vertical axis in a column of at most a third of the chart; turned labels keep
// one line. Returns the room the drawn labels take, each grown as the value labels'.
Measured LayoutIndepLabels(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                           double scale, std::uint32_t axisFont, IndepFit& fit,
                           const ChartBox* limits) {
    const bool vertical = s.Vertical();
    const bool upright = !vertical && s.indepAngle == 0.0;
    double spacing = IndepSpacing(s, scale);
    fit.pad = 0.25 * axisFont;
    std::vector<IndepLabel> measured(labels.indep.size());
    double widest = 0.0, word = 0.0, tallest = 0.0;
    for (std::size_t i = 0; i < labels.indep.size(); ++i) {
        IndepLabel& label = measured[i];
        label.any = Measure(measure, s, labels.indep[i], axisFont, label.r) != 0;
        if (!label.any) continue;
        const double w = label.r.xmax - label.r.xmin;
        widest = std::max(widest, w);
        tallest = std::max<double>(tallest, label.r.ymax - label.r.ymin);
        if (s.indepAngle == 0.0) {
            word = std::max(word, WidestWord(measure, s, labels.indep[i], axisFont, w));
        }
    }
    double column = 0.0;  // twips, the text tag's width
    if (upright) {
        fit.need = word;
    } else if (vertical && s.indepAngle != 0.0) {
        // Turned labels beside a vertical axis keep one line and end at their tick.
        for (const IndepLabel& label : measured) {
            if (!label.any) continue;
            fit.need =
                std::max(fit.need, AlongAxis(label.r.xmax - label.r.xmin,
                                             label.r.ymax - label.r.ymin, 90.0 - s.indepAngle));
        }
        column = widest;
    } else if (vertical) {
        const double cap = std::max(0.3 * (s.width - 2.0 * s.borderX) * scale, word + fit.pad);
        column = std::min(widest + fit.pad, cap);
        for (std::size_t i = 0; i < labels.indep.size(); ++i) {
            IndepLabel& label = measured[i];
            if (!label.any) continue;
            const double w = label.r.xmax - label.r.xmin;
            if (w + fit.pad > column) {
                label.extra = WrappedExtra(measure, s, labels.indep[i], axisFont,
                                           TwipsWidth(column), label.r.ymax);
            }
            const double h = label.r.ymax - label.r.ymin + label.extra;
            fit.need = std::max(fit.need, AlongAxis(std::min(w, column), h, 90.0 - s.indepAngle));
        }
    } else {
        fit.need = AlongAxis(widest, tallest, s.indepAngle);
    }
    std::uint32_t font = axisFont;
    const auto fitLabels = [&] {
        fit.factor = 1.0;
        if (fit.need > 0.0 && fit.need + fit.pad > spacing) {
            fit.factor = std::max(kSmallestLabelFactor, (spacing - fit.pad) / fit.need);
        }
        if (s.indepAngle != 0.0 && limits != nullptr) {
            // A turned label keeps one line: one longer than a share of the frame across the axis
            // gets smaller still, so that the plot keeps its room.
            const double radians = s.indepAngle * (std::numbers::pi / 180.0);
            const double sine = std::fabs(std::sin(radians)), cosine = std::fabs(std::cos(radians));
            const double room =
                vertical ? widest * cosine + tallest * sine : widest * sine + tallest * cosine;
            const double most =
                kTurnedLabelShare * scale *
                (vertical ? s.frame.right - s.frame.left : s.frame.bottom - s.frame.top);
            if (room * fit.factor > most && room > 0.0) fit.factor = std::max(most, 0.0) / room;
            // Beside a vertical axis the first label reaches down past its tick by its turned
            // length: at most half the frame's height.
            const double reach = widest * sine + tallest * cosine / 2.0;
            const double below = 0.5 * scale * (s.frame.bottom - s.frame.top);
            if (vertical && reach * fit.factor > below && reach > 0.0) {
                fit.factor = std::max(below, 0.0) / reach;
            }
        }
        // Whole twips, rounded down so that the labels still fit.
        font = static_cast<std::uint32_t>(Floor(axisFont * fit.factor));
        fit.factor = axisFont > 0 ? static_cast<double>(font) / axisFont : 1.0;
        fit.step = StepFor(fit.need * fit.factor + fit.pad, spacing, s.rowCount);
        const bool fitted = fit.factor < 1.0 || fit.step > 1;
        if (upright) column = fit.step * spacing - (fitted ? fit.pad : 0.0);
    };
    fitLabels();
    if (upright && s.area && limits != nullptr && !measured.empty()) {
        // The first and last labels stand centred on the frame's edges: the frame keeps in by
        // half the first and the last drawn label's widest line, so that they stay within
        // `limits`; then the labels are fitted to the narrower positions.
        const auto reach = [&](std::size_t i) {
            const IndepLabel& label = measured[i];
            const double w = label.any ? (label.r.xmax - label.r.xmin) * fit.factor : 0.0;
            return std::min(w + 0.1 * font, column) / 2.0 / scale;
        };
        const std::size_t step = static_cast<std::size_t>(fit.step);
        const std::size_t last = (measured.size() - 1) / step * step;
        s.frame.left = std::max(s.frame.left, limits->left + reach(0));
        const double share = static_cast<double>(last) / IndepCount(s);
        const double right = limits->right - reach(last);
        if (share > 0.0 && s.frame.left + share * (s.frame.right - s.frame.left) > right) {
            s.frame.right = s.frame.left + (right - s.frame.left) / share;
        }
        spacing = IndepSpacing(s, scale);
        fitLabels();
    }
    if (vertical) column *= fit.factor;
    s.indepFontSize = font / scale;
    s.indepTextWidth = column / scale;
    s.indepLabelStep = fit.step;
    s.indepLift.clear();
    if (vertical && s.indepAngle == 0.0) {
        // Wrapped labels grow upwards from their tick, away from the value labels below.
        s.indepLift.resize(measured.size());
        for (std::size_t i = 0; i < measured.size(); ++i) {
            s.indepLift[i] = measured[i].extra * fit.factor / scale;
        }
    }

    Measured all;
    for (std::size_t i = 0; i < measured.size(); i += static_cast<std::size_t>(fit.step)) {
        const IndepLabel& label = measured[i];
        if (!label.any) continue;
        Rect r;
        r.xmin = static_cast<std::int32_t>(label.r.xmin * fit.factor);
        r.xmax = static_cast<std::int32_t>(label.r.xmax * fit.factor + 0.4 * font);
        r.ymin = static_cast<std::int32_t>(label.r.ymin * fit.factor);
        r.ymax = static_cast<std::int32_t>(label.r.ymax * fit.factor + 0.2 * font);
        if (vertical) {
            r.xmax = std::min<std::int32_t>(
                r.xmax, r.xmin + static_cast<std::int32_t>(column + 0.4 * font));
            r.ymax += static_cast<std::int32_t>(label.extra * fit.factor);
        } else if (upright && (label.r.xmax - label.r.xmin) * fit.factor + fit.pad > column) {
            r.ymax += static_cast<std::int32_t>(WrappedExtra(
                measure, s, labels.indep[i], font, TwipsWidth(column), label.r.ymax * fit.factor));
        }
        all.Add(r);
    }
    return all;
}

// A turned label under a horizontal axis ends at its tick and reaches left from there by its
// turned length; the frame's left edge moves right until the first one stays right of
// `leftLimit` (the border, or a left legend's room).
void KeepFirstLabelIn(ChartState& s, const Measured& first, double leftLimit, double scale) {
    if (!first.any) return;
    const double w = (first.xmax - first.xmin) / scale;
    const double h = (first.ymax - first.ymin) / scale;
    const double radians = s.indepAngle * (std::numbers::pi / 180.0);
    const double reach = std::fabs(w * std::cos(radians)) + std::fabs(h / 2.0 * std::sin(radians));
    // The first tick lies half a position in, or on the edge for an area.
    const double half = s.area ? 0.0 : 1.0 / (2.0 * IndepCount(s));
    const double tick = s.frame.left + (s.frame.right - s.frame.left) * half;
    if (tick - reach >= leftLimit) return;
    s.frame.left = (leftLimit + reach - s.frame.right * half) / (1.0 - half);
}

// A turned label beside a vertical axis ends at its tick and reaches down from there by its
// turned length; the frame's bottom edge moves up until the first one stays above
// `bottomLimit` (the border, or a bottom legend's room): it passes left of the value labels.
void KeepFirstLabelAbove(ChartState& s, const Measured& first, double bottomLimit, double scale) {
    if (!first.any) return;
    const double w = (first.xmax - first.xmin) / scale;
    const double h = (first.ymax - first.ymin) / scale;
    const double radians = s.indepAngle * (std::numbers::pi / 180.0);
    const double reach = std::fabs(w * std::sin(radians)) + std::fabs(h / 2.0 * std::cos(radians));
    const double half = s.area ? 0.0 : 1.0 / (2.0 * IndepCount(s));
    const double tick = s.frame.bottom - (s.frame.bottom - s.frame.top) * half;
    if (tick + reach <= bottomLimit) return;
    s.frame.bottom = (bottomLimit - reach - s.frame.top * half) / (1.0 - half);
}

void LayoutAxisRoom(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                    double scale) {
    const std::uint32_t axisFont = TwipsOf(s.frameFontSize * s.unitSize * scale);
    const bool vertical = s.Vertical();
    const double leftLimit = s.frame.left;
    const double bottomLimit = s.frame.bottom;
    // A label may reach into the gap before a right legend, or the border, but for two units.
    const double rightLimit =
        s.frame.right - 2.0 +
        ((s.legend & kLegendRight) != 0 && s.LegendLaidOut() ? s.legendBorder : s.borderX);
    if ((s.show & kShowValueAxis) != 0) {
        const double sample = s.axisMinimum < 0.0 && -10.0 * s.axisMinimum >= s.axisMaximum
                                  ? s.axisMinimum
                                  : s.axisMaximum;
        const std::u16string label = FormatAxisNumber(sample, s.precision, s.prefix, s.AxisSuffix(),
                                                      s.decimalSeparator, s.thousandSeparator);
        double w = 0.0, h = 0.0;
        LabelRoom(GrownMeasure(measure, s, label, axisFont), axisFont, scale, w, h);
        if (vertical) {
            RotatePoint(s.valueAngle, w, h);
            s.frame.bottom -= std::fabs(h);
        } else {
            RotatePoint(-s.valueAngle, w, h);
            s.frame.left += std::fabs(w);
        }
    }
    IndepFit fit;
    if ((s.show & kShowIndepAxis) != 0) {
        double w = 0.0, h = 0.0;
        const ChartBox limits{leftLimit, 0.0, rightLimit, 0.0};
        LabelRoom(LayoutIndepLabels(s, labels, measure, scale, axisFont, fit, &limits),
                  TwipsOf(s.indepFontSize * scale), scale, w, h);
        if (vertical) {
            RotatePoint(-s.indepAngle, w, h);
            s.frame.left += std::fabs(w);
        } else {
            RotatePoint(s.indepAngle, w, h);
            s.frame.bottom -= std::fabs(h);
        }
    }
    if (s.threeDDepth != 0.0) {
        double dx = s.threeDDepth;
        double dy = 0.0;
        RotatePoint(s.threeDAngle, dx, dy);
        s.frame.right -= dx;
        s.frame.top += dy;
    }
    if ((s.show & kShowIndepAxis) != 0 && vertical && s.indepAngle != 0.0 &&
        !labels.indep.empty()) {
        KeepFirstLabelAbove(
            s, GrownMeasure(measure, s, labels.indep.front(), TwipsOf(s.indepFontSize * scale)),
            bottomLimit, scale);
        s.indepLabelStep = std::max(s.indepLabelStep, StepFor(fit.need * fit.factor + fit.pad,
                                                              IndepSpacing(s, scale), s.rowCount));
    }
    if ((s.show & kShowIndepAxis) != 0 && !vertical && s.indepAngle != 0.0 &&
        !labels.indep.empty()) {
        KeepFirstLabelIn(
            s, GrownMeasure(measure, s, labels.indep.front(), TwipsOf(s.indepFontSize * scale)),
            leftLimit, scale);
        // The frame narrowed: the drawn labels may have to stand further apart.
        s.indepLabelStep = std::max(s.indepLabelStep, StepFor(fit.need * fit.factor + fit.pad,
                                                              IndepSpacing(s, scale), s.rowCount));
    }
}

// Labels only every n-th value mark when the labels of all marks would touch.
void FitValueLabels(ChartState& s, ChartTextMeasure& measure, double scale) {
    s.valueLabelStep = 1;
    if ((s.show & kShowValueAxis) == 0 || s.axisMarks < 2) return;
    const std::uint32_t font = TwipsOf(s.frameFontSize * s.unitSize * scale);
    const std::u16string suffix = s.AxisSuffix();
    double widest = 0.0, tallest = 0.0, first = 0.0;
    double value = s.axisMinimum;
    for (std::uint32_t i = 0; i < s.axisMarks; ++i, value += s.axisInterval) {
        Rect r;
        if (!Measure(measure, s,
                     FormatAxisNumber(value, s.precision, s.prefix, suffix, s.decimalSeparator,
                                      s.thousandSeparator),
                     font, r)) {
            continue;
        }
        widest = std::max<double>(widest, r.xmax - r.xmin);
        tallest = std::max<double>(tallest, r.ymax - r.ymin);
        if (i == 0) first = r.xmax - r.xmin;
    }
    const double pad = 0.3 * font;
    const double spacing = std::fabs(s.valueSize) * scale;
    const double along = s.Vertical() ? s.valueAngle : 90.0 - s.valueAngle;
    s.valueLabelStep = StepFor(AlongAxis(widest, tallest, along) + pad, spacing, s.axisMarks);
    if (s.Vertical() && s.valueAngle == 0.0) {
        // Under a horizontal axis the first label starts at its tick, clear of the category
        // labels beside the axis, and so reaches its whole width towards the next one.
        s.valueLabelStep =
            std::max(s.valueLabelStep, StepFor(first + widest / 2.0 + pad, spacing, s.axisMarks));
    }
}

void Guard(ChartState& s) {
    if (s.frame.right <= s.frame.left || s.frame.right - s.frame.left < 0.05 * s.width) {
        s.frame.left = 5.0 * s.borderX;
        s.frame.right = s.width - s.borderX;
    }
    if (s.frame.bottom <= s.frame.top || s.frame.bottom - s.frame.top < 0.05 * s.height) {
        s.frame.top = s.borderY;
        s.frame.bottom = s.height - s.borderY;
    }
}

void AxisGeometry(ChartState& s) {
    const bool vertical = s.Vertical();
    const ChartBox& f = s.frame;
    s.valueLength = vertical ? f.right - f.left : f.bottom - f.top;
    const double range = s.axisMaximum - s.axisMinimum;
    s.zeroFraction = range != 0.0 ? -s.axisMinimum / range : 0.0;
    s.positiveSize = (1.0 - s.zeroFraction) * s.valueLength;
    if (s.zeroFraction > 0.0) {
        s.baseValue = 0.0;
        s.show |= kShowZeroInside;
    } else {
        s.baseValue = s.axisMinimum;
    }
    const double n = IndepCount(s);
    const double marks = s.axisMarks > 1 ? s.axisMarks - 1.0 : 1.0;
    s.indepLength = vertical ? f.bottom - f.top : f.right - f.left;
    s.valueSize = (vertical ? f.right - f.left : f.bottom - f.top) / marks;
    s.indepSize = s.indepLength / n;
    const double e = s.extraElementFactor;
    const double count = static_cast<double>(s.SeriesCount());
    if (s.BaseKind() == kChartCluster) {
        const double k = s.isolatedCluster ? 1.0 : count;
        s.elementWidth = s.indepLength / ((k + e) * n);
        s.gap = s.elementWidth * e;
    } else {
        const double a = s.indepLength / ((count + e) * n);
        s.gap = a * e;
        s.elementWidth = count * a;
    }
    if (s.zeroFraction > 0.0) {
        s.originX = vertical ? f.right - s.positiveSize : f.left;
        s.originY = vertical ? f.bottom : f.top + s.positiveSize;
    } else {
        s.originX = f.left;
        s.originY = f.bottom;
    }
    if (s.IsStacked()) s.show |= kShowStacked;
    if (s.area) s.show |= kShowArea;
}

void PieGeometry(ChartState& s) {
    const double fw = s.frame.right - s.frame.left;
    const double fh = s.frame.bottom - s.frame.top;
    const double radius = std::min(fw, fh) / 2.0;
    s.show |= kShowPie;
    const double count = static_cast<double>(s.SeriesCount());
    const double e = s.extraElementFactor;
    const double rings = (count - 1.0) * e + count;
    s.ringWidth =
        rings > 0.0 ? (1.0 - (s.outerElementFactor + s.innerElementFactor)) * radius / rings : 0.0;
    s.holeRadius = radius * s.innerElementFactor;
    s.ringGap = s.ringWidth * e;
    s.originX = s.frame.left + fw / 2.0;
    s.originY = s.frame.top + fh / 2.0;
}

}  // namespace

std::u16string PieLegendLabel(const std::u16string* cell, std::size_t index) {
    if (cell != nullptr) return *cell;
    return u"Series " + ChartNumberText(static_cast<double>(index));
}

void LayoutChart(ChartState& s, const ChartLabels& labels, ChartContext& context,
                 ChartTextMeasure& measure, double scale) {
    if (s.useLastContext) {
        s.frame = context.frame;
        s.legendBox = context.legend;
        s.legendEntryWidth = context.legendEntryWidth;
        s.legendEntryHeight = context.legendEntryHeight;
        s.legendMargin = s.legendEntryHeight * s.legendMarginFactor;
        s.legendGap = s.legendEntryHeight * s.legendGapFactor;
        s.legendTextWidth = context.legendTextWidth;
        s.legendFontSizeFactor = context.legendFontSizeFactor;
        if (s.LegendLaidOut()) {
            const std::uint32_t font = LegendFont(s, scale);
            Measured unused;
            PlaceLegendEntries(s, labels, MeasureLegend(s, labels, measure, font, scale, unused),
                               measure, font, s.legendBox.right - s.legendBox.left,
                               s.legendBox.bottom - s.legendBox.top, scale);
        }
        // The frame stays; the category labels are fitted to it.
        if (!s.IsPie() && (s.show & kShowIndepAxis) != 0) {
            IndepFit fit;
            LayoutIndepLabels(s, labels, measure, scale,
                              TwipsOf(s.frameFontSize * s.unitSize * scale), fit, nullptr);
        }
    } else {
        s.frame = {s.borderX, s.borderY, s.width - s.borderX, s.height - s.borderY};
        s.legendBox = {};
        if (s.LegendLaidOut()) LayoutLegend(s, labels, measure, scale);
        if (!s.IsPie()) LayoutAxisRoom(s, labels, measure, scale);
        Guard(s);
        context.frame = s.frame;
        context.legend = s.legendBox;
        context.legendEntryWidth = s.legendEntryWidth;
        context.legendEntryHeight = s.legendEntryHeight;
        context.legendTextWidth = s.legendTextWidth;
        context.legendFontSizeFactor = s.legendFontSizeFactor;
    }
    if (s.IsPie()) {
        PieGeometry(s);
    } else {
        AxisGeometry(s);
        FitValueLabels(s, measure, scale);
    }
    if (s.Vertical()) s.show |= kShowVertical;
}

}  // namespace quenvar
