#include "engine/chart/chart_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <tuple>
#include <vector>

#include "engine/chart/chart_number.h"
#include "engine/chart/chart_text_fit.h"
#include "engine/chart/legend_layout.h"
#include "engine/core/math_util.h"
#include "engine/core/rect.h"

namespace quenvar {
namespace {

using namespace chart_text;

// The most of the frame's extent across the axis that turned category labels take.
constexpr double kTurnedLabelShare = 0.4;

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
    if (s.area && !s.pointsCentred && s.rowCount >= 2) n = s.rowCount - 1;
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

    // How far apart (twips) two drawn labels stand, with a gap in step with their size.
    double Apart() const { return (need + pad) * factor; }
};

// One category label as measured once at the axis font (twips).
struct IndepLabel {
    Rect r;
    bool any = false;
    double extra = 0.0;  // the height its wrapped lines add
};

// Sizes the category labels so that none touches the next: first smaller, down to what the
// published movie draws 8 px high, then only every n-th drawn (the first always).
// Upright labels under a horizontal axis wrap between words in the room of their positions,
// labels beside a vertical axis in a column of at most a third of the chart; turned labels keep
// one line. Returns the room the drawn labels take, each grown as the value labels'.
Measured LayoutIndepLabels(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                           double scale, std::uint32_t axisFont, IndepFit& fit,
                           const ChartBox* limits, double mostAcross, bool firstWords,
                           double share) {
    const bool vertical = s.Vertical();
    const bool upright = !vertical && s.indepAngle == 0.0;
    double spacing = IndepSpacing(s, scale);
    s.indepShown.clear();
    fit.pad = 0.25 * axisFont;
    if (mostAcross <= 0.0) {
        // No room across the axis at all: every label is left out.
        s.indepShown.assign(labels.indep.size(), std::u16string());
        s.indepFontSize = axisFont / scale;
        s.indepTextWidth = 0.0;
        s.indepLabelStep = 1;
        s.indepLift.clear();
        return {};
    }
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
    const double smallest = SmallestLabelFactor(axisFont / scale, s.textScale);
    // The most the labels' size factor may be: their share of the chart's texts, less where
    // their words are wider than the room.
    double cap = share;
    // The widest the column of labels beside a vertical axis may grow to (twips, at the axis
    // font).
    double columnMost = std::numeric_limits<double>::infinity();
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
        // A third of the chart, or less when it gives way: labels with a word wider than that
        // are shortened, or left out.
        const double third = 0.3 * (s.width - 2.0 * s.borderX) * scale;
        const double room = std::min(third, mostAcross * scale);
        // A word wider than the room makes the labels smaller first, down to their smallest;
        // only then are labels shortened, or left out. Widths here are at the axis font.
        if (std::isfinite(mostAcross) && word + fit.pad > room && word > 0.0) {
            cap = std::min(share, std::clamp((room - fit.pad) / word, smallest, 1.0));
        }
        const double roomAt = room / cap;
        if (std::isfinite(mostAcross)) columnMost = roomAt;
        const bool shorten = std::isfinite(mostAcross) && word + fit.pad > roomAt;
        const double wide = std::max(third, word + fit.pad);
        column = std::min(widest + fit.pad, shorten                     ? roomAt
                                            : std::isfinite(mostAcross) ? std::min(roomAt, wide)
                                                                        : wide);
        if (shorten) s.indepShown.resize(labels.indep.size());
        for (std::size_t i = 0; i < labels.indep.size(); ++i) {
            IndepLabel& label = measured[i];
            if (shorten) {
                s.indepShown[i] =
                    Shortened(measure, s, labels.indep[i], axisFont, TwipsWidth(column - fit.pad),
                              std::numeric_limits<double>::infinity());
                label.any = !s.indepShown[i].empty() &&
                            Measure(measure, s, s.indepShown[i], axisFont, label.r) != 0;
            }
            if (!label.any) continue;
            const double w = label.r.xmax - label.r.xmin;
            if (w + fit.pad > column) {
                label.extra = WrappedExtra(measure, s, shorten ? s.indepShown[i] : labels.indep[i],
                                           axisFont, TwipsWidth(column), label.r.ymax);
            }
            const double h = label.r.ymax - label.r.ymin + label.extra;
            fit.need = std::max(fit.need, AlongAxis(std::min(w, column), h, 90.0 - s.indepAngle));
        }
    } else {
        fit.need = AlongAxis(widest, tallest, s.indepAngle);
    }
    if (upright && std::isfinite(mostAcross) && tallest > 0.0) {
        // Upright labels under the axis get smaller, down to their smallest, to keep to the
        // height the chart leaves them.
        cap = std::min(share,
                       std::clamp(mostAcross * scale / (tallest + 0.2 * axisFont), smallest, 1.0));
    }
    std::uint32_t font = axisFont;
    const auto fitLabels = [&] {
        fit.factor = 1.0;
        if (fit.need > 0.0 && fit.need + fit.pad > spacing) {
            // The labels keep a gap of a quarter of their own size.
            fit.factor = std::max(smallest, spacing / (fit.need + fit.pad));
        }
        if (s.indepAngle != 0.0 && limits != nullptr) {
            // A turned label keeps one line: one longer than a share of the frame across the axis
            // gets smaller still, so that the plot keeps its room.
            const double radians = s.indepAngle * (std::numbers::pi / 180.0);
            const double sine = std::fabs(std::sin(radians)), cosine = std::fabs(std::cos(radians));
            const double room =
                vertical ? widest * cosine + tallest * sine : widest * sine + tallest * cosine;
            // A chart that gives way may leave them less room still.
            const double most = std::min(
                kTurnedLabelShare * scale *
                    (vertical ? s.frame.right - s.frame.left : s.frame.bottom - s.frame.top),
                mostAcross * scale);
            if (room * fit.factor > most && room > 0.0) {
                fit.factor = std::max(smallest, std::max(most, 0.0) / room);
            }
            // Beside a vertical axis the first label reaches down past its tick by its turned
            // length: at most half the frame's height.
            const double reach = widest * sine + tallest * cosine / 2.0;
            const double below = 0.5 * scale * (s.frame.bottom - s.frame.top);
            if (vertical && reach * fit.factor > below && reach > 0.0) {
                fit.factor = std::max(smallest, std::max(below, 0.0) / reach);
            }
        }
        fit.factor = std::min(fit.factor, cap);
        // Whole twips, rounded down so that the labels still fit.
        font = static_cast<std::uint32_t>(Floor(axisFont * fit.factor));
        fit.factor = axisFont > 0 ? static_cast<double>(font) / axisFont : 1.0;
        fit.step = StepFor(fit.Apart(), spacing, s.rowCount);
        const bool fitted = fit.factor < 1.0 || fit.step > 1;
        if (upright) column = fit.step * spacing - (fitted ? fit.pad * fit.factor : 0.0);
    };
    fitLabels();
    if (vertical && s.indepAngle == 0.0 && fit.step > 1) {
        // Names beside the axis that even at their smallest wrap into more lines than their row
        // holds keep to the lines it holds, shortened after a word.
        const double most = spacing / smallest - fit.pad;
        if (s.indepShown.empty()) s.indepShown.assign(labels.indep.begin(), labels.indep.end());
        fit.need = 0.0;
        for (std::size_t i = 0; i < measured.size(); ++i) {
            IndepLabel& label = measured[i];
            if (!label.any) continue;
            const double line = label.r.ymax - label.r.ymin;
            // A name whose first word does not stand on its own line keeps its lines.
            std::u16string shown;
            if (label.extra > 0.0 && line + label.extra > most) {
                shown = Shortened(measure, s, labels.indep[i], axisFont,
                                  TwipsWidth(column - fit.pad), std::max(0.0, most - line));
                // The column grows, where it may, to hold the first word and the ellipsis.
                const double first = StartShortened(measure, s, labels.indep[i], axisFont);
                if (shown.empty() && first > 0.0 && first + 1.5 * fit.pad <= columnMost) {
                    // Some slack, or a text set just as wide as its column may break at a hyphen.
                    column = std::max(column, first + 1.5 * fit.pad);
                    shown = Shortened(measure, s, labels.indep[i], axisFont,
                                      TwipsWidth(column - fit.pad), std::max(0.0, most - line));
                }
            }
            Rect r;
            if (!shown.empty() && Measure(measure, s, shown, axisFont, r) != 0) {
                s.indepShown[i] = std::move(shown);
                label.r = r;
                label.extra = WrappedExtra(measure, s, s.indepShown[i], axisFont,
                                           TwipsWidth(column), label.r.ymax);
            }
            const double w = label.r.xmax - label.r.xmin;
            fit.need = std::max(
                fit.need,
                AlongAxis(std::min(w, column), label.r.ymax - label.r.ymin + label.extra, 90.0));
        }
        fitLabels();
    }
    if (upright && s.area && limits != nullptr && !measured.empty()) {
        // The first and last labels stand centred on the frame's edges: the frame keeps in by
        // half the first and the last drawn label's widest line, so that they stay within
        // `limits`; then the labels are fitted to the narrower positions. A chart giving way
        // keeps its frame, and these labels keep to the room at the edges.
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
    if (vertical && s.indepAngle == 0.0 && limits != nullptr) {
        // Wrapped labels grow upwards from their ticks: one that would reach past the chart's
        // top, or a legend there, keeps to fewer lines, shortened, or is left out.
        const ChartBox& legend = s.legendBox;
        const double top =
            legend.right > legend.left && legend.bottom <= s.frame.top ? legend.bottom : 0.0;
        const double size = font / scale;
        for (std::size_t i = 0; i < measured.size(); i += static_cast<std::size_t>(fit.step)) {
            IndepLabel& label = measured[i];
            if (!label.any || !(label.extra > 0.0) || !(fit.factor > 0.0)) continue;
            const double tick =
                s.frame.bottom - (static_cast<double>(i) + (s.area ? 0.0 : 0.5)) * spacing / scale;
            const double most = (tick - 0.7 * size - top) * scale / fit.factor;
            if (label.extra <= most) continue;
            if (s.indepShown.empty()) s.indepShown.assign(labels.indep.begin(), labels.indep.end());
            s.indepShown[i] = Shortened(measure, s, labels.indep[i], axisFont,
                                        TwipsWidth(column - fit.pad), std::max(most, 0.0));
            label.any = !s.indepShown[i].empty() &&
                        Measure(measure, s, s.indepShown[i], axisFont, label.r) != 0;
            label.extra = label.any ? WrappedExtra(measure, s, s.indepShown[i], axisFont,
                                                   TwipsWidth(column), label.r.ymax)
                                    : 0.0;
        }
    }
    // A label that would break inside a word, or take more than `mostAcross` units under the
    // axis, is shortened at the end of a word with an ellipsis, or left out.
    if (s.indepAngle != 0.0 && std::isfinite(mostAcross)) {
        // A turned label keeps one line, as long as its turned box fits the room: under the
        // axis its height, beside it its width.
        const double radians = s.indepAngle * (std::numbers::pi / 180.0);
        double sine = std::fabs(std::sin(radians)), cosine = std::fabs(std::cos(radians));
        if (vertical) std::swap(sine, cosine);
        const double line = tallest * fit.factor + 0.2 * font;
        double longest = sine > 1e-6 ? (mostAcross * scale - line * cosine) / sine - 0.4 * font
                                     : std::numeric_limits<double>::infinity();
        // Each keeps at least its first word, unless the chart has no room for that: then a
        // label whose first word does not stand in the room is left out.
        for (const std::u16string& text : labels.indep) {
            if (!firstWords) break;
            longest = std::max(longest, StartShortened(measure, s, text, font));
        }
        s.indepShown.resize(labels.indep.size());
        // Every row's, as the frame may yet narrow and the step grow.
        for (std::size_t i = 0; i < labels.indep.size(); ++i) {
            s.indepShown[i] = Shortened(measure, s, labels.indep[i], font,
                                        TwipsWidth(std::min(longest, 65535.0 * 20.0)), 0.0);
        }
    } else if (upright) {
        const double extraMost =
            std::isfinite(mostAcross)
                ? std::max(0.0, mostAcross * scale - tallest * fit.factor - 0.2 * font)
                : std::numeric_limits<double>::infinity();
        // Shortens the drawn names to their room; false when one away from the chart's edges
        // is left out, which a wider step may name.
        const auto shorten = [&] {
            const bool every = word * fit.factor > column || std::isfinite(mostAcross);
            bool named = true;
            for (std::size_t i = 0; i < labels.indep.size();
                 i += static_cast<std::size_t>(fit.step)) {
                // Centred on its tick, a label near the chart's edge has less room than its
                // column: there it keeps to one line within that room.
                double room = column;
                if (limits != nullptr) {
                    const double tick = s.frame.left * scale +
                                        (static_cast<double>(i) + (s.area ? 0.0 : 0.5)) * spacing;
                    room = std::min(room, 2.0 * std::min(tick - limits->left * scale,
                                                         limits->right * scale - tick));
                }
                const IndepLabel& label = measured[i];
                const double width =
                    label.any ? (label.r.xmax - label.r.xmin) * fit.factor + 0.1 * font : 0.0;
                const bool edge = room < column && width > room;
                if (!every && !edge) continue;
                if (s.indepShown.empty()) {
                    s.indepShown.assign(labels.indep.begin(), labels.indep.end());
                }
                s.indepShown[i] = edge ? Shortened(measure, s, labels.indep[i], font,
                                                   TwipsWidth(std::max(room, 1.0)), 0.0)
                                       : Shortened(measure, s, labels.indep[i], font,
                                                   TwipsWidth(column), extraMost);
                named = named && (edge || !s.indepShown[i].empty() || labels.indep[i].empty());
            }
            return named;
        };
        // Names are thinned evenly: rather than leave one out here and there, every n-th is
        // drawn, n growing until each drawn one stands.
        while (!shorten() && fit.step < s.rowCount) {
            ++fit.step;
            column = fit.step * spacing - fit.pad * fit.factor;
            s.indepShown.clear();
        }
    }
    if (!s.indepShown.empty()) {
        // One left out here and there, at the chart's edges or short of room across the axis:
        // the least wider step whose every name stands, so that they stay even. Turned names
        // were shortened for every row, the others only for those drawn.
        const auto fitted = static_cast<std::size_t>(
            s.indepAngle != 0.0 && std::isfinite(mostAcross) ? 1 : fit.step);
        const auto even = [&](std::size_t n) {
            for (std::size_t i = 0; i < labels.indep.size(); i += n) {
                if (!labels.indep[i].empty() &&
                    (i >= s.indepShown.size() || s.indepShown[i].empty())) {
                    return false;
                }
            }
            return true;
        };
        if (!even(static_cast<std::size_t>(fit.step))) {
            for (std::size_t n = static_cast<std::size_t>(fit.step) + 1; n < labels.indep.size();
                 ++n) {
                if (n % fitted == 0 && even(n)) {
                    fit.step = static_cast<std::int32_t>(n);
                    break;
                }
            }
        }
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
        if (vertical && (s.indepAngle == 0.0 || s.indepShown.empty())) {
            r.xmax = std::min<std::int32_t>(
                r.xmax, r.xmin + static_cast<std::int32_t>(column + 0.4 * font));
            r.ymax += static_cast<std::int32_t>(label.extra * fit.factor);
        } else if (!s.indepShown.empty()) {
            Rect shown;
            if (!Measure(measure, s, s.indepShown[i], font, shown)) continue;
            r = shown;
            r.xmax += static_cast<std::int32_t>(0.4 * font);
            r.ymax += static_cast<std::int32_t>(0.2 * font);
            if (upright) {
                r.ymax += static_cast<std::int32_t>(WrappedExtra(measure, s, s.indepShown[i], font,
                                                                 TwipsWidth(column), shown.ymax));
            }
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

// How many rows a drawn name stands at, and whether that is every row with a name.
std::size_t NamedRows(const ChartState& s, const ChartLabels& labels, bool& every) {
    const auto step = static_cast<std::size_t>(std::max(s.indepLabelStep, 1));
    std::size_t named = 0, names = 0;
    for (std::size_t i = 0; i < labels.indep.size(); ++i) {
        if (labels.indep[i].empty()) continue;
        ++names;
        if (i % step == 0 && (i >= s.indepShown.size() || !s.indepShown[i].empty())) ++named;
    }
    every = named == names;
    return named;
}

// How far a chart gives way when its plot would keep less than half of the chart's width or
// height: each step on top of those before.
struct GiveWay {
    bool smallBorders = false;   // borders of at most kSmallBorderShare of the chart
    double valueFont = 0.0;      // units: the value-axis labels' size when they give way
    bool legendUnder = false;    // a side legend moved under the chart
    bool noLegend = false;       // every legend entry left out
    bool noValueLabels = false;  // every value-axis label left out
    double legendMost = std::numeric_limits<double>::infinity();  // units across its side
    double indepMost = std::numeric_limits<double>::infinity();   // units across the axis
    bool firstWords = true;  // each category label keeps its first word, whatever its room
    // The share of the user's size that the category names, the value-axis numbers and the
    // legend take together, each no smaller than a reader reads.
    double common = 1.0;
    double namesShare = 0.0;   // the category names' own share when they grew back; else `common`
    double legendShare = 0.0;  // the legend's own share when it grew back; else `common`
    bool turn = true;          // upright names under the axis may turn when they have no room
};

// The size (units) of a role whose own size is `own` at the common share `share`: never
// smaller than a reader reads, nor larger than its own.
double CommonSize(const ChartState& s, double own, double share) {
    return std::max(own * share, SmallestLabelSize(own, s.textScale));
}

// Borders of a chart that gives way keep no more of its width or height than this, and no
// less than kSmallestBorder pixels of the published movie, so that its texts keep clear of its
// edges.
constexpr double kSmallBorderShare = 0.03;
constexpr double kSmallestBorder = 8.0;

// kSmallestBorder in the chart's units.
double SmallestBorder(const ChartState& s) {
    return kSmallestBorder / s.textScale;
}

// Returns the room (units) the category labels take across their axis.
// Whether the plot keeps at least half of the chart's width and half of its height.
bool KeepsItsShare(const ChartState& s) {
    constexpr double kShare = 0.5 - 1e-9;
    return s.frame.right - s.frame.left >= kShare * s.width &&
           s.frame.bottom - s.frame.top >= kShare * s.height;
}

// The frame narrowed under turned labels: they get smaller still, down to their smallest, then
// stand further apart.
void KeepApart(ChartState& s, IndepFit& fit, std::uint32_t axisFont, double scale) {
    const double spacing = IndepSpacing(s, scale);
    const double apart = fit.Apart();
    const double smallest = SmallestLabelFactor(axisFont / scale, s.textScale);
    if (apart > spacing && fit.factor > smallest && axisFont > 0) {
        const double factor = std::max(smallest, fit.factor * spacing / apart);
        const auto font = static_cast<std::uint32_t>(Floor(axisFont * factor));
        fit.factor = static_cast<double>(font) / axisFont;
        s.indepFontSize = font / scale;
    }
    s.indepLabelStep = std::max(s.indepLabelStep, StepFor(fit.Apart(), spacing, s.rowCount));
}

// Places the category labels and the 3D room in the frame as the value-axis labels left it;
// returns the room (units) the labels take across their axis.
double PlaceIndepLabels(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                        double scale, const GiveWay& way, std::uint32_t axisFont, double leftLimit,
                        double bottomLimit, double rightLimit) {
    const bool vertical = s.Vertical();
    IndepFit fit;
    double across = 0.0;
    if ((s.show & kShowIndepAxis) != 0) {
        double w = 0.0, h = 0.0;
        const ChartBox limits{leftLimit, 0.0, rightLimit, 0.0};
        const double own = s.frameFontSize * s.unitSize;
        const double share =
            own > 0.0 ? CommonSize(s, own, way.namesShare > 0.0 ? way.namesShare : way.common) / own
                      : 1.0;
        const Measured room = LayoutIndepLabels(s, labels, measure, scale, axisFont, fit, &limits,
                                                way.indepMost, way.firstWords, share);
        // Labels all left out take no room.
        if (room.any || s.indepShown.empty()) {
            LabelRoom(room, TwipsOf(s.indepFontSize * scale), scale, w, h);
        }
        if (vertical) {
            RotatePoint(-s.indepAngle, w, h);
            across = std::fabs(w);
            s.frame.left += across;
        } else {
            RotatePoint(s.indepAngle, w, h);
            across = std::fabs(h);
            s.frame.bottom -= across;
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
            s,
            GrownMeasure(measure, s,
                         s.indepShown.empty() ? labels.indep.front() : s.indepShown.front(),
                         TwipsOf(s.indepFontSize * scale)),
            bottomLimit, scale);
        KeepApart(s, fit, axisFont, scale);
    }
    if ((s.show & kShowIndepAxis) != 0 && !vertical && s.indepAngle != 0.0 &&
        !labels.indep.empty()) {
        KeepFirstLabelIn(
            s,
            GrownMeasure(measure, s,
                         s.indepShown.empty() ? labels.indep.front() : s.indepShown.front(),
                         TwipsOf(s.indepFontSize * scale)),
            leftLimit, scale);
        KeepApart(s, fit, axisFont, scale);
    }
    return across;
}

double LayoutAxisRoom(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                      double scale, const GiveWay& way, double& valueRoom) {
    const double own = s.frameFontSize * s.unitSize;
    s.valueFontSize = way.valueFont > 0.0 ? way.valueFont : CommonSize(s, own, way.common);
    valueRoom = 0.0;
    const std::uint32_t axisFont = TwipsOf(own * scale);
    const std::uint32_t valueFont = TwipsOf(s.valueFontSize * scale);
    const bool vertical = s.Vertical();
    const double leftLimit = s.frame.left;
    const double bottomLimit = s.frame.bottom;
    // A label may reach into the gap before a right legend, or the border, but for two units.
    // It keeps clear of the chart's edge by the smallest border.
    const double rightLimit = std::min(
        s.frame.right - 2.0 +
            ((s.legend & kLegendRight) != 0 && s.LegendLaidOut() ? s.legendBorder : s.borderX),
        s.width - SmallestBorder(s));
    if ((s.show & kShowValueAxis) != 0 && !way.noValueLabels) {
        const double sample = s.axisMinimum < 0.0 && -10.0 * s.axisMinimum >= s.axisMaximum
                                  ? s.axisMinimum
                                  : s.axisMaximum;
        const std::u16string label = FormatAxisNumber(sample, s.precision, s.prefix, s.AxisSuffix(),
                                                      s.decimalSeparator, s.thousandSeparator);
        double w = 0.0, h = 0.0;
        LabelRoom(GrownMeasure(measure, s, label, valueFont), valueFont, scale, w, h);
        if (vertical) {
            RotatePoint(s.valueAngle, w, h);
            valueRoom = std::fabs(h);
            s.frame.bottom -= std::fabs(h);
        } else {
            RotatePoint(-s.valueAngle, w, h);
            valueRoom = std::fabs(w);
            s.frame.left += std::fabs(w);
            // The highest label stands centred on the frame's top: it keeps clear of the edge.
            s.frame.top = std::max(s.frame.top, 0.7 * s.valueFontSize + SmallestBorder(s));
        }
    }
    const ChartBox before = s.frame;
    double across = PlaceIndepLabels(s, labels, measure, scale, way, axisFont, leftLimit,
                                     bottomLimit, rightLimit);
    // Upright names under the axis that even at their smallest cannot stand one a row turn, to
    // 45 degrees and then to 90, where they stand a line's height apart. An angle the chart
    // sets is kept.
    // Names that keep their first words may leave the plot less than its share: the angle that
    // names every row and leaves the plot its share is kept, else one that names every row (the
    // chart gives way to it), else the one that names the most, leaving the plot its share
    // where any does.
    if ((s.show & kShowIndepAxis) == 0 || vertical || s.indepAngle != 0.0 || !way.turn) {
        return across;
    }
    const auto score = [&] {
        bool every = false;
        const std::size_t named = NamedRows(s, labels, every);
        const bool within = KeepsItsShare(s);
        return std::tuple(within && every, every, within, named);
    };
    auto best = score();
    double bestAngle = 0.0;
    for (const double angle : {45.0, 90.0}) {
        if (std::get<0>(best)) break;
        s.frame = before;
        s.indepAngle = angle;
        across = PlaceIndepLabels(s, labels, measure, scale, way, axisFont, leftLimit, bottomLimit,
                                  rightLimit);
        if (const auto now = score(); now > best) best = now, bestAngle = angle;
    }
    if (bestAngle != s.indepAngle) {
        s.frame = before;
        s.indepAngle = bestAngle;
        across = PlaceIndepLabels(s, labels, measure, scale, way, axisFont, leftLimit, bottomLimit,
                                  rightLimit);
    }
    return across;
}

// The mark of the value 0 when it lies inside the axis, else the first.
std::uint32_t ZeroMark(const ChartState& s) {
    if (!(s.axisMinimum < 0.0 && s.axisMaximum > 0.0 && s.axisInterval > 0.0)) return 0;
    const double at = std::round(-s.axisMinimum / s.axisInterval);
    if (at >= s.axisMarks ||
        std::fabs(s.axisMinimum + at * s.axisInterval) > 1e-6 * s.axisInterval) {
        return 0;
    }
    return static_cast<std::uint32_t>(at);
}

bool BoxesMeet(const ChartBox& a, const ChartBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The box of the first category label where it may meet the value labels: an area's under its
// axis, centred on the frame's left edge, the end of a turned one under the axis, or an upright
// one beside a vertical axis, whose last line stands at its tick; empty elsewhere.
ChartBox FirstCategoryLabel(const ChartState& s, const ChartLabels& labels,
                            ChartTextMeasure& measure, double scale) {
    if ((s.show & kShowIndepAxis) == 0 || labels.indep.empty()) return {};
    const double font = s.indepFontSize;
    if (s.indepAngle != 0.0) {
        if (s.Vertical()) return {};
        // A turned label under the axis ends at its tick: its end's corner, a line's height
        // across, stands below and left of it; at 90 degrees its line stands centred on it.
        const double tick = s.frame.left + (s.area ? 0.0 : s.indepSize / 2.0);
        const double left = std::fabs(s.indepAngle) == 90.0 ? 0.7 : 1.2;
        return {tick - left * font, s.frame.bottom, tick + 0.2 * font,
                s.frame.bottom + 4.0 + 1.2 * font};
    }
    if (s.Vertical()) {
        const double tick = s.frame.bottom - (s.area ? 0.0 : s.indepSize / 2.0);
        return {s.frame.left - 4.0 - s.indepTextWidth, tick - 0.7 * font, s.frame.left - 4.0,
                tick + 0.8 * font};
    }
    if (!s.area) return {};
    const std::u16string& text = s.indepShown.empty() ? labels.indep.front() : s.indepShown.front();
    Rect r;
    if (text.empty() || !Measure(measure, s, text, TwipsOf(font * scale), r)) return {};
    const double half = std::min((r.xmax - r.xmin) / scale, s.indepTextWidth) / 2.0;
    return {s.frame.left - half, s.frame.bottom + 4.0 + 0.2 * font, s.frame.left + half,
            s.frame.bottom + 4.0 + 1.2 * font};
}

// The value axis as labelled: its first value, interval and marks.
struct ValueMarks {
    double minimum = 0.0;
    double interval = 0.0;
    std::uint32_t count = 0;
};

// The smallest step of at least `least` marks from the first that lands on the last mark and on
// `zero`: the ends and the zero line are labelled, the marks between evenly. 0 when none does.
std::uint32_t EvenStep(std::uint32_t count, std::uint32_t zero, std::uint32_t least) {
    if (count < 2) return 1;
    const std::uint32_t last = count - 1;
    for (std::uint32_t n = std::max(least, 1u); n <= last; ++n) {
        if (last % n == 0 && zero % n == 0) return n;
    }
    return 0;
}

// Whether a step is of the axis' own kind: 1, 2 or 5 times a power of ten.
bool NiceStep(double step) {
    if (!(step > 0.0) || !std::isfinite(step)) return false;
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return std::ranges::any_of(std::array{1.0, 2.0, 5.0, 10.0},
                               [&](double nice) { return std::fabs(mantissa - nice) < 1e-6; });
}

// The axis with its ends moved out to whole multiples of `times` intervals, zero among them,
// with its gridlines as they are or `times` as far apart.
ValueMarks Widened(const ChartState& s, std::uint32_t times, bool coarse) {
    const double step = s.axisInterval * times;
    const double low = std::floor(s.axisMinimum / step + 1e-9) * step;
    const double high = std::ceil(s.axisMaximum / step - 1e-9) * step;
    const double interval = coarse ? step : s.axisInterval;
    return {low, interval, static_cast<std::uint32_t>(std::lround((high - low) / interval)) + 1};
}

// The labels of the value axis as it would stand with `marks`: their widths (units) and every
// how many marks they must be apart not to touch, at least 1.
struct ValueLabelRoom {
    std::vector<double> widths;
    std::uint32_t apart = 1;
};

ValueLabelRoom MeasureValueLabels(const ChartState& s, ChartTextMeasure& measure, double scale,
                                  const ValueMarks& marks) {
    ValueLabelRoom room;
    room.widths.assign(marks.count, 0.0);
    const std::uint32_t font = TwipsOf(s.valueFontSize * scale);
    const std::u16string suffix = s.AxisSuffix();
    double widest = 0.0, tallest = 0.0;
    for (std::uint32_t i = 0; i < marks.count; ++i) {
        Rect r;
        if (!Measure(measure, s,
                     FormatAxisNumber(marks.minimum + i * marks.interval, s.precision, s.prefix,
                                      suffix, s.decimalSeparator, s.thousandSeparator),
                     font, r)) {
            continue;
        }
        room.widths[i] = (r.xmax - r.xmin) / scale;
        widest = std::max<double>(widest, r.xmax - r.xmin);
        tallest = std::max<double>(tallest, r.ymax - r.ymin);
    }
    if (marks.count >= 2) {
        const double spacing = s.valueLength / (marks.count - 1.0) * scale;
        const double along = s.Vertical() ? s.valueAngle : 90.0 - s.valueAngle;
        room.apart = static_cast<std::uint32_t>(
            StepFor(AlongAxis(widest, tallest, along) + 0.3 * font, spacing, marks.count));
    }
    return room;
}

// How far (units, along the screen's x for a horizontal value axis, y for a vertical one) an
// end label in `box` moves toward the axis' middle, by no more than its own extent, to stand
// clear of the chart's edges and of the first category label or the legend beyond it; `low` is
// the first mark's.
double EndShift(const ChartState& s, const ChartBox& box, bool low, const ChartBox& first,
                double leftmost) {
    const bool vertical = s.Vertical();
    double move = 0.0;
    const auto away = [&](const ChartBox& other) {
        if (!BoxesMeet(box, other)) return;
        if (vertical) {
            const bool beyond = low ? other.left < box.left : other.right > box.right;
            if (beyond)
                move = std::max(move, low ? other.right - box.left : box.right - other.left);
        } else {
            const bool beyond = low ? other.bottom > box.bottom : other.top < box.top;
            if (beyond)
                move = std::max(move, low ? box.bottom - other.top : other.bottom - box.top);
        }
    };
    away(first);
    if (s.LegendLaidOut()) away(s.legendBox);
    if (vertical) {
        move = std::max(move, low ? leftmost - box.left : box.right - s.width);
    } else {
        move = std::max(move, low ? box.bottom - s.height : -box.top);
    }
    move = std::min(move, vertical ? box.right - box.left : box.bottom - box.top);
    // Inward is to the right along a horizontal axis, up from the first mark of a vertical one.
    const bool forward = vertical ? low : !low;
    return forward ? move : -move;
}

// The value axis keeps its scale: the labels at its ends and at zero are always drawn, those
// between every n-th from the first, with one n that lands on the ends and zero. When no n
// both keeps the labels apart and leaves one between the ends, the axis's ends move out to a
// longer step of its own kind (1, 2 or 5) that does; an axis whose interval or marks were given
// keeps them and labels the ends, zero and every n-th from zero that stands clear of them.
// Each label stands centred on its tick; one between the ends that would reach out of the chart
// or onto the legend or the first category label is left out.
void FitValueLabels(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                    double scale) {
    const ChartBox first = FirstCategoryLabel(s, labels, measure, scale);
    s.valueLabelStep = 1;
    s.valueLabelShown.assign(s.axisMarks, !s.valueLabelsLeftOut);
    s.valueLabelShift.assign(s.axisMarks, 0.0);
    if ((s.show & kShowValueAxis) == 0 || s.axisMarks < 1 || s.valueLabelsLeftOut) return;
    ValueMarks marks{s.axisMinimum, s.axisInterval, s.axisMarks};
    ValueLabelRoom room = MeasureValueLabels(s, measure, scale, marks);
    const auto labelled = [](const ValueMarks& m, std::uint32_t n) {
        return n == 0 ? 0u : (m.count - 1) / n + 1;
    };
    std::uint32_t step = EvenStep(marks.count, ZeroMark(s), room.apart);
    const bool mayWiden = !s.axisStepGiven && !s.useLastContext && s.axisInterval > 0.0 &&
                          s.BaseKind() != kChartStackedPercent;
    if (mayWiden && labelled(marks, step) < std::min(3u, marks.count)) {
        // Every step of the kind longer than the interval, first keeping the gridlines and
        // labelling every n-th, then with the gridlines that far apart; the ends reach at
        // most 1000 intervals.
        bool found = false;
        const double range = s.axisMaximum - s.axisMinimum;
        for (std::uint32_t times = 2; times <= kMaxAxisMarks && !found; ++times) {
            if (s.axisInterval * times > 2.0 * range) break;
            if (!NiceStep(s.axisInterval * times)) continue;
            for (const bool coarse : {false, true}) {
                // The data keeps at least half the axis.
                const ValueMarks wide = Widened(s, times, coarse);
                if (wide.count > kMaxAxisMarks ||
                    (wide.count - 1.0) * wide.interval > 2.0 * range + 1e-9 * range) {
                    continue;
                }
                ValueLabelRoom wideRoom = MeasureValueLabels(s, measure, scale, wide);
                const auto zero =
                    static_cast<std::uint32_t>(std::lround(-wide.minimum / wide.interval));
                const std::uint32_t n = EvenStep(wide.count, zero, wideRoom.apart);
                if (n != 0 && labelled(wide, n) >= std::min(3u, wide.count)) {
                    marks = wide, room = std::move(wideRoom), step = n, found = true;
                    break;
                }
            }
        }
        if (found) {
            s.axisMinimum = marks.minimum;
            s.axisMaximum = marks.minimum + (marks.count - 1.0) * marks.interval;
            s.axisInterval = marks.interval;
            s.axisMarks = marks.count;
            s.valueSize = s.valueLength / (marks.count - 1.0);
            s.valueLabelShown.assign(s.axisMarks, true);
        }
    }
    const std::uint32_t zero = ZeroMark(s);
    const std::uint32_t last = s.axisMarks - 1;
    // Without a step that lands on the ends and zero, the marks between them are labelled every
    // n-th from zero where they stand n marks clear of the ends.
    const bool even = step != 0;
    if (!even) step = room.apart;
    // Zero too near an end for both to stand gives way to the end.
    const bool zeroApart = zero == 0 || (zero >= room.apart && zero + room.apart <= last);
    s.valueLabelStep = static_cast<std::int32_t>(step);
    const double f = s.valueFontSize;
    // The label's room as the frame draws it: under a horizontal axis centred on its tick,
    // beside a vertical one ending before it.
    const auto boxAt = [&](std::uint32_t i) -> ChartBox {
        if (s.Vertical()) {
            const double x = s.frame.left + i * s.valueSize;
            return {x - room.widths[i] / 2.0, s.frame.bottom + 4.0, x + room.widths[i] / 2.0,
                    s.frame.bottom + 4.0 + f};
        }
        const double y = s.frame.bottom - i * s.valueSize;
        return {s.frame.left - 4.0 - room.widths[i], y - 0.7 * f, s.frame.left - 4.0, y + 0.3 * f};
    };
    // Turned category labels beside a vertical axis pass left of the value labels.
    const bool turnedBeside = s.Vertical() && s.indepAngle != 0.0 && (s.show & kShowIndepAxis) != 0;
    const double leftmost = turnedBeside ? s.frame.left - 1.0 : 0.0;
    const auto inside = [&](const ChartBox& box) {
        return box.left >= leftmost && box.right <= s.width && box.top >= 0.0 &&
               box.bottom <= s.height;
    };
    const auto clear = [&](const ChartBox& box) {
        return inside(box) && !BoxesMeet(box, first) &&
               !(s.LegendLaidOut() && BoxesMeet(box, s.legendBox));
    };
    s.valueLabelShift.assign(s.axisMarks, 0.0);
    std::vector<ChartBox> boxes(s.axisMarks);
    for (std::uint32_t i = 0; i < s.axisMarks; ++i) {
        const bool end = i == 0 || i == last || (i == zero && zero != 0 && zeroApart);
        const std::uint32_t apart = i > zero ? i - zero : zero - i;
        bool shown = end || (apart % step == 0 && (even || (i >= step && i + step <= last)));
        if (shown && s.valueAngle == 0.0) {
            boxes[i] = boxAt(i);
            if (!end) {
                shown = clear(boxes[i]);
            } else if ((i == 0 || i == last) && !clear(boxes[i])) {
                // An end moves in along its axis, off the chart's edge, the first category
                // label or the legend.
                const double shift = EndShift(s, boxes[i], i == 0, first, leftmost);
                s.valueLabelShift[i] = shift;
                ChartBox& b = boxes[i];
                if (s.Vertical()) {
                    b.left += shift, b.right += shift;
                } else {
                    b.top += shift, b.bottom += shift;
                }
                // What no move along the axis clears (a label wider than its room beside the
                // axis) leaves it out.
                shown = clear(b);
            }
        }
        s.valueLabelShown[i] = shown;
    }
    // A label between the ends gives way to an end moved in onto it.
    for (const std::uint32_t e : {0u, last}) {
        if (s.valueLabelShift[e] == 0.0) continue;
        for (std::uint32_t i = 1; i < last; ++i) {
            if (s.valueLabelShown[i] && i != zero && BoxesMeet(boxes[i], boxes[e])) {
                s.valueLabelShown[i] = false;
            }
        }
    }
}

// The legend's font factor, its own being `own`, at the way's share: its own share when it grew
// back, else the common one.
double LegendFactorAt(const ChartState& s, double own, const GiveWay& way) {
    const double font = own * s.frameFontSize * s.unitSize;
    if (!(font > 0.0)) return own;
    return own * CommonSize(s, font, way.legendShare > 0.0 ? way.legendShare : way.common) / font;
}

// The frame and legend for one way of giving way; returns whether the legend kept to its room,
// and the room the category labels take across their axis in `across`.
bool LayoutFrame(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure, double scale,
                 const GiveWay& way, double& across, double& valueRoom) {
    if (way.smallBorders) {
        s.borderX = std::min(s.borderX, std::max(kSmallBorderShare * s.width, SmallestBorder(s)));
        s.borderY = std::min(s.borderY, std::max(kSmallBorderShare * s.height, SmallestBorder(s)));
    }
    if (way.legendUnder && (s.legend & (kLegendLeft | kLegendRight)) != 0) {
        s.legend = (s.legend & ~(kLegendLeft | kLegendRight)) | kLegendBottom;
    }
    if (way.noLegend) s.legend = 0;
    s.valueLabelsLeftOut = way.noValueLabels;
    s.frame = {s.borderX, s.borderY, s.width - s.borderX, s.height - s.borderY};
    s.legendBox = {};
    bool kept = true;
    if (s.LegendLaidOut()) {
        s.legendFontSizeFactor = LegendFactorAt(s, s.legendFontSizeFactor, way);
        kept = LayoutLegend(s, labels, measure, scale, way.legendMost);
    }
    across = 0.0;
    valueRoom = 0.0;
    if (!s.IsPie()) across = LayoutAxisRoom(s, labels, measure, scale, way, valueRoom);
    return kept;
}

// What a chart was before it gave way, restored before each way is tried; the angle is the
// category names' as chosen.
struct Undone {
    double borderX = 0.0, borderY = 0.0;
    std::int32_t legend = 0;
    double legendFactor = 0.0;
    double angle = 0.0;
};

void Restore(ChartState& s, const Undone& undone) {
    s.borderX = undone.borderX, s.borderY = undone.borderY;
    s.legend = undone.legend;
    s.legendFontSizeFactor = undone.legendFactor;
    s.indepAngle = undone.angle;
}

// Lays the frame out from the common share the search chose, and gives way in steps while the
// plot keeps less than its share or a category goes unnamed: a legend that
// keeps to less room (narrower, smaller and wrapped, at the side), a side legend moved under
// the chart when it cannot keep to its room or that gives the plot more, smaller borders and
// value-axis labels, a legend under or over the chart that keeps to less height, category
// labels shortened to the room left; only when even that leaves the plot short are legend
// entries left out, to the last one, then the value-axis labels and the category labels.
// Returns the way it laid the chart out.
GiveWay GiveWayInSteps(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                       double scale, const Undone& undone, GiveWay way) {
    Restore(s, undone);
    double across = 0.0, valueRoom = 0.0;
    bool kept = LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
    // Each round takes one more step; a step that changes nothing ends them.
    // Category names left unnamed while the value-axis labels could be smaller: those give way
    // first.
    const auto numbersGive = [&] {
        bool every = false;
        NamedRows(s, labels, every);
        return !s.IsPie() && !every && (s.show & kShowIndepAxis) != 0 &&
               (s.show & kShowValueAxis) != 0 && !way.noValueLabels &&
               s.valueFontSize >
                   SmallestLabelSize(s.frameFontSize * s.unitSize, s.textScale) + 1e-9;
    };
    for (int round = 0; round < 16 && (!KeepsItsShare(s) || !kept || numbersGive()); ++round) {
        const double shortX = 0.5 * s.width - (s.frame.right - s.frame.left);
        const double shortY = 0.5 * s.height - (s.frame.bottom - s.frame.top);
        const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
        // Value-axis labels take width beside a vertical axis, height under a horizontal one.
        const double valueShort = s.Vertical() ? shortY : shortX;
        const double smallestValue = SmallestLabelSize(s.frameFontSize * s.unitSize, s.textScale);
        const double legendWidth = s.legendBox.right - s.legendBox.left;
        const double legendHeight = s.legendBox.bottom - s.legendBox.top;
        // A legend that is to keep to less room must make some.
        const auto less = [&](double room) { return room < way.legendMost - 0.5; };
        // Category labels under the axis take height; turned ones reach left of the frame by
        // their turned length too. They keep at least half their room each round.
        const bool turnedUnder = !s.IsPie() && !s.Vertical() && s.indepAngle != 0.0;
        // An area's first and last labels, centred on the frame's edges, keep it in.
        const bool edges = !s.IsPie() && !s.Vertical() && s.area;
        const double labelShort = turnedUnder || edges ? std::max(shortX, shortY)
                                  : s.Vertical()       ? shortX
                                                       : shortY;
        const double labelRoom = std::max(0.5 * across, across - labelShort);
        const bool labelsGive =
            !s.IsPie() && across > 0.0 && labelShort > 0.0 && labelRoom < way.indepMost - 0.5;
        // The category labels can make room as long as they can be shortened or thinned.
        const bool labelsMayGive = !s.IsPie() && across > 0.0 && (way.firstWords || labelsGive);
        if (KeepsItsShare(s) && kept) {
            way.valueFont = smallestValue;
        } else if (s.LegendLaidOut() && sideways && !kept) {
            way.legendUnder = true;
            way.legendMost = std::numeric_limits<double>::infinity();
        } else if (s.LegendLaidOut() && sideways && shortX > 0.0) {
            // Under the chart a legend takes height, which a plot short of width can spare.
            if (shortY <= 0.0 || legendWidth - shortX <= 0.0 || !less(legendWidth - shortX)) {
                way.legendUnder = true;
                way.legendMost = std::numeric_limits<double>::infinity();
            } else {
                way.legendMost = legendWidth - shortX;
            }
        } else if (!way.smallBorders) {
            // The value-axis labels get smaller as far as the plot is short of their room.
            way.smallBorders = true;
            if (valueShort > 0.0 && valueRoom > 0.0) {
                way.valueFont =
                    std::max(smallestValue,
                             s.valueFontSize * std::max(0.0, valueRoom - valueShort) / valueRoom);
            }
        } else if (valueRoom > 0.0 && s.valueFontSize > smallestValue + 1e-9) {
            // Still short: they take their smallest size, also above the plot.
            way.valueFont = smallestValue;
        } else if (s.LegendLaidOut() && !sideways && shortY > 0.0 &&
                   less(std::max(labelsMayGive ? s.legendLeastHeight : 0.0,
                                 legendHeight - shortY))) {
            // It keeps a line for each entry while the category labels can still give way.
            way.legendMost =
                std::max(labelsMayGive ? s.legendLeastHeight : 0.0, legendHeight - shortY);
        } else if (labelsGive) {
            way.indepMost = labelRoom;
        } else if (!s.IsPie() && across > 0.0 && labelShort > 0.0 && way.firstWords) {
            // Labels whose first word cannot stand in the room are left out, the rest kept.
            way.firstWords = false;
            way.indepMost = std::min(way.indepMost, labelRoom);
        } else if (s.LegendLaidOut()) {
            way.noLegend = true;
        } else if ((s.show & kShowValueAxis) != 0 && !way.noValueLabels) {
            way.noValueLabels = true;
        } else if (!s.IsPie() && across > 0.0 && way.indepMost > 0.0) {
            way.indepMost = 0.0;
        } else {
            break;
        }
        Restore(s, undone);
        kept = LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
    }
    return way;
}

// The size (twips) of category names at their share of the chart's texts, as they are set.
std::uint32_t NamesTwips(const ChartState& s, double share, double scale) {
    const double own = s.frameFontSize * s.unitSize;
    if (!(own > 0.0)) return 0;
    return static_cast<std::uint32_t>(
        Floor(TwipsOf(own * scale) * CommonSize(s, own, share) / own));
}

// Common shares closer than this are one size to the reader.
constexpr double kShareStep = 0.02;
// Upright names are kept while their share is within this of a turned angle's.
constexpr double kUprightKept = 0.9;
// A role grows back while the plot keeps this much of its width and height: past that it takes
// the plot's room, not room it had to spare.
constexpr double kPlotKeptOnGrowing = 0.9;
// The legend grows back to no more than this times the larger of the names and the numbers,
// the numbers to no more than this times the names.
constexpr double kLegendOverTexts = 1.5;

// Whether every role stands whole at the way's common share after LayoutFrame: each category
// named on its own at its full share and at `angle`, each legend entry whole at its share, and
// the plot keeps its half.
bool AllWhole(const ChartState& s, const ChartLabels& labels, const GiveWay& way,
              const Undone& undone, bool kept, double scale) {
    if (!kept || !KeepsItsShare(s)) return false;
    if (s.LegendLaidOut()) {
        const double factor = LegendFactorAt(s, undone.legendFactor, way);
        if (std::fabs(s.legendFontSizeFactor - factor) > 1e-9 * std::max(factor, 1.0) ||
            !std::ranges::all_of(s.legendSpots,
                                 [](const LegendSpot& spot) { return spot.shown; }) ||
            (!s.legendShown.empty() && s.legendShown != labels.legend)) {
            return false;
        }
    }
    if ((s.show & kShowIndepAxis) == 0) return true;
    if (s.indepAngle != undone.angle || s.indepLabelStep != 1 ||
        TwipsOf(s.indepFontSize * scale) < NamesTwips(s, way.common, scale)) {
        return false;
    }
    for (std::size_t i = 0; i < s.indepShown.size() && i < labels.indep.size(); ++i) {
        if (s.indepShown[i] != labels.indep[i]) return false;
    }
    return true;
}

// The largest common share, from the whole size down to the smallest a reader reads, at which
// every role stands whole with the names at `undone.angle`; 0 when none does. Each share tried
// measures each role once.
double LargestWholeShare(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                         double scale, const Undone& undone, GiveWay way) {
    way.turn = false;
    const double own = s.frameFontSize * s.unitSize;
    const auto whole = [&](double share) {
        Restore(s, undone);
        way.common = share;
        double across = 0.0, valueRoom = 0.0;
        const bool kept = LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
        return AllWhole(s, labels, way, undone, kept, scale);
    };
    const double least = SmallestLabelFactor(own, s.textScale);
    if (!whole(least)) return 0.0;
    if (least >= 1.0 - kShareStep || whole(1.0)) return 1.0;
    double low = least, high = 1.0;
    if ((s.show & kShowIndepAxis) != 0 && TwipsOf(own * scale) > 0) {
        // The names set themselves as large as they stand: where they are what holds the
        // share back, theirs is the share.
        const double taken =
            std::min(1.0, (TwipsOf(s.indepFontSize * scale) + 0.5) / TwipsOf(own * scale));
        if (taken > least && taken < 1.0) {
            if (whole(taken)) return taken;
            high = taken;
        }
    }
    while (high - low > kShareStep) {
        const double mid = (low + high) / 2.0;
        (whole(mid) ? low : high) = mid;
    }
    return low;
}

// Where no angle holds every role whole even at the smallest size: the gentlest of `ways` (as
// is, smaller borders, a side legend under the chart) at which the plot keeps its half with the
// names at their smallest and at the angle that thins them least; where none does, the one that
// names the most rows. Thinning is the last resort, so these outer steps come before it: the
// steps that follow would stop at the first angle that leaves the plot its half.
GiveWay LeastThinnedWay(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                        double scale, const Undone& undone, std::span<const GiveWay> ways) {
    const double least = SmallestLabelFactor(s.frameFontSize * s.unitSize, s.textScale);
    GiveWay best = ways.front();
    best.common = least;
    if ((s.show & kShowIndepAxis) == 0) return best;
    std::tuple<bool, bool, bool, std::size_t> bestScore{};
    for (std::size_t i = 0; i < ways.size(); ++i) {
        GiveWay way = ways[i];
        way.common = least;
        Restore(s, undone);
        double across = 0.0, valueRoom = 0.0;
        const bool within =
            LayoutFrame(s, labels, measure, scale, way, across, valueRoom) && KeepsItsShare(s);
        bool every = false;
        const std::size_t named = NamedRows(s, labels, every);
        const auto score = std::tuple(within && every, every, within, named);
        if (i == 0 || score > bestScore) bestScore = score, best = way;
        // A gentler way that keeps the plot's half is not given up for more names.
        if (within) break;
    }
    return best;
}

// Chooses the common share of the category names, the value-axis numbers and the legend, and
// the names' angle: for each angle tried (upright, 45 and 90 degrees, or only the one the chart
// sets), the largest share at which every role stands whole and the plot keeps its half. The
// largest wins, upright while within kUprightKept of it. Where none holds even at the smallest
// size, the borders get smaller and a side legend moves under the chart; where still none, all
// take their smallest size and the names are shortened or thinned in the steps that follow.
GiveWay ChooseCommonShare(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                          double scale, Undone& undone) {
    GiveWay way;
    if (s.IsPie()) return way;
    const bool turns = (s.show & kShowIndepAxis) != 0 && !s.Vertical() && s.indepAngle == 0.0;
    const double least = SmallestLabelFactor(s.frameFontSize * s.unitSize, s.textScale);
    std::vector<GiveWay> ways(1);
    ways.push_back(ways.back());
    ways.back().smallBorders = true;
    if (s.LegendLaidOut() && (s.legend & (kLegendLeft | kLegendRight)) != 0) {
        ways.push_back(ways.back());
        ways.back().legendUnder = true;
    }
    if ((s.show & kShowIndepAxis) != 0) {
        // Names that even at their smallest, a line and its gap apart, outnumber the axis'
        // length cannot stand one a row at any angle or share: they thin at their smallest.
        const double line = 1.25 * CommonSize(s, s.frameFontSize * s.unitSize, least);
        const double length = s.Vertical() ? s.height - 2.0 * s.borderY : s.width - 2.0 * s.borderX;
        if (IndepCount(s) * line > length) {
            return LeastThinnedWay(s, labels, measure, scale, undone, ways);
        }
    }
    std::vector<double> angles{s.indepAngle};
    if (turns) angles = {0.0, 45.0, 90.0};
    double bestShare = 0.0, bestAngle = undone.angle;
    GiveWay best;
    for (const GiveWay& outer : ways) {
        double share = 0.0, angle = undone.angle, upright = 0.0;
        for (const double a : angles) {
            Undone at = undone;
            at.angle = a;
            const double whole = LargestWholeShare(s, labels, measure, scale, at, outer);
            if (a == 0.0) upright = whole;
            if (whole > share) share = whole, angle = a;
            if (share >= 1.0) break;
        }
        if (upright > 0.0 && upright >= kUprightKept * share) share = upright, angle = 0.0;
        // An earlier, gentler way is kept while within a tenth of a later one.
        if (share > 0.0 && (bestShare == 0.0 || bestShare < kUprightKept * share)) {
            bestShare = share, bestAngle = angle, best = outer;
        }
        if (bestShare >= 1.0) break;
    }
    if (bestShare > 0.0) {
        best.common = bestShare;
        best.turn = false;
        undone.angle = bestAngle;
    } else {
        best = LeastThinnedWay(s, labels, measure, scale, undone, ways);
    }
    return best;
}

// What a further growing must keep of the chart as it was laid out.
struct LaidOut {
    std::uint32_t names = 0;  // twips
    std::int32_t step = 1;
    double angle = 0.0;
    std::vector<std::u16string> shown;
    std::vector<bool> entries;
    double legendFactor = 0.0;
    double plotWidth = 0.0, plotHeight = 0.0;
    bool share = false;
    bool kept = false;

    LaidOut(const ChartState& s, double scale, bool legendKept)
        : names(TwipsOf(s.indepFontSize * scale)),
          step(s.indepLabelStep),
          angle(s.indepAngle),
          shown(s.indepShown),
          legendFactor(s.legendFontSizeFactor),
          plotWidth(s.frame.right - s.frame.left),
          plotHeight(s.frame.bottom - s.frame.top),
          share(KeepsItsShare(s)),
          kept(legendKept) {
        for (const LegendSpot& spot : s.legendSpots) entries.push_back(spot.shown);
    }
    // Whether `now` keeps every name, entry and the plot's room of this layout, the names at
    // `grownNames` twips or more, where they grew, else at their size.
    bool KeptBy(const LaidOut& now, std::uint32_t grownNames = 0) const {
        return (grownNames > 0 ? now.names >= grownNames : now.names == names) &&
               now.step == step && now.angle == angle && now.shown == shown &&
               now.entries == entries && now.legendFactor >= legendFactor - 1e-9 &&
               (now.share || !share) && (now.kept || !kept) &&
               now.plotWidth >= kPlotKeptOnGrowing * plotWidth &&
               now.plotHeight >= kPlotKeptOnGrowing * plotHeight;
    }
};

// The category names, the value-axis numbers, then the legend grow back toward their own size
// where they have room to spare: the names, entries and the plot keep what they have. The
// numbers grow to no more than kLegendOverTexts times the names, the legend times the larger of
// the names and the numbers. Leaves the chart laid out.
void GrowBack(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure, double scale,
              const Undone& undone, GiveWay way) {
    double across = 0.0, valueRoom = 0.0;
    Restore(s, undone);
    LaidOut base(s, scale, LayoutFrame(s, labels, measure, scale, way, across, valueRoom));
    const bool whole =
        s.indepLabelStep == 1 && (s.indepShown.empty() || s.indepShown == labels.indep);
    const double own = s.frameFontSize * s.unitSize;
    const auto grows = [&](const GiveWay& trial) {
        Restore(s, undone);
        const bool kept = LayoutFrame(s, labels, measure, scale, trial, across, valueRoom);
        const std::uint32_t names =
            trial.namesShare > 0.0 ? NamesTwips(s, trial.namesShare, scale) : 0;
        return base.KeptBy(LaidOut(s, scale, kept), names);
    };
    // The largest size from `from` to `to` at which `set` keeps the chart, by halves.
    const auto largest = [&](double from, double to, const auto& set) {
        if (!(to > from * (1.0 + kShareStep))) return from;
        GiveWay trial = way;
        set(trial, to);
        if (grows(trial)) return to;
        for (int i = 0; i < 3; ++i) {
            const double mid = (from + to) / 2.0;
            trial = way;
            set(trial, mid);
            (grows(trial) ? from : to) = mid;
        }
        return from;
    };
    const double common = CommonSize(s, own, way.common);
    if ((s.show & kShowIndepAxis) != 0 && whole && base.names == NamesTwips(s, way.common, scale)) {
        // Names that stand whole may grow, every one still whole; the others then keep them
        // at that size, and the plot the room it had.
        const double names =
            largest(common, own, [&](GiveWay& w, double size) { w.namesShare = size / own; });
        if (names > common) {
            way.namesShare = names / own;
            Restore(s, undone);
            const bool kept = LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
            LaidOut grown(s, scale, kept);
            grown.plotWidth = base.plotWidth, grown.plotHeight = base.plotHeight;
            base = std::move(grown);
        }
    }
    const bool numbers = (s.show & kShowValueAxis) != 0 && !way.noValueLabels;
    if (numbers) {
        const double now = way.valueFont > 0.0 ? way.valueFont : CommonSize(s, own, way.common);
        // In proportion to the names beside them: no more than the legend is.
        const double most = (s.show & kShowIndepAxis) != 0
                                ? std::min(own, kLegendOverTexts * base.names / scale)
                                : own;
        way.valueFont =
            largest(now, std::max(now, most), [](GiveWay& w, double size) { w.valueFont = size; });
    }
    const double legendOwn = undone.legendFactor * own;
    if (s.LegendLaidOut() && !way.noLegend && legendOwn > 0.0) {
        const double texts =
            std::max(numbers ? way.valueFont : 0.0,
                     (s.show & kShowIndepAxis) != 0 && !s.IsPie() ? base.names / scale : 0.0);
        const double most = texts > 0.0 ? std::min(legendOwn, kLegendOverTexts * texts) : legendOwn;
        const double now = base.legendFactor * own;
        const double size = largest(
            now, most, [&](GiveWay& w, double grown) { w.legendShare = grown / legendOwn; });
        if (size > now) way.legendShare = size / legendOwn;
    }
    Restore(s, undone);
    LayoutFrame(s, labels, measure, scale, way, across, valueRoom);
}

// Lays the chart out: one common share for its texts and the names' angle, the steps that give
// way below the smallest size, then the roles with room to spare grown back.
void LayoutGivingWay(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                     double scale) {
    Undone undone{s.borderX, s.borderY, s.legend, s.legendFontSizeFactor, s.indepAngle};
    GiveWay way = ChooseCommonShare(s, labels, measure, scale, undone);
    way = GiveWayInSteps(s, labels, measure, scale, undone, way);
    // A chart that turned its names in the steps keeps that angle.
    undone.angle = s.indepAngle;
    GrowBack(s, labels, measure, scale, undone, way);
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
    // Points over the rows' centres start half a row in.
    if (s.pointsCentred) {
        if (vertical) {
            s.originY -= s.indepSize / 2.0;
        } else {
            s.originX += s.indepSize / 2.0;
        }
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
        s.valueFontSize = context.valueFontSize;
        // The category labels keep the angle they were turned to.
        if (s.indepAngle == 0.0) s.indepAngle = context.indepAngle;
        if (s.LegendLaidOut()) PlaceLegendEntriesAgain(s, labels, measure, scale);
        // The frame stays; the category labels are fitted to it.
        if (!s.IsPie() && (s.show & kShowIndepAxis) != 0) {
            IndepFit fit;
            LayoutIndepLabels(s, labels, measure, scale,
                              TwipsOf(s.frameFontSize * s.unitSize * scale), fit, nullptr,
                              std::numeric_limits<double>::infinity(), true, context.indepShare);
        }
    } else {
        LayoutGivingWay(s, labels, measure, scale);
        Guard(s);
        context.frame = s.frame;
        context.legend = s.legendBox;
        context.legendEntryWidth = s.legendEntryWidth;
        context.legendEntryHeight = s.legendEntryHeight;
        context.legendTextWidth = s.legendTextWidth;
        context.legendFontSizeFactor = s.legendFontSizeFactor;
        context.valueFontSize = s.valueFontSize;
        context.indepAngle = s.indepAngle;
        const double own = s.frameFontSize * s.unitSize;
        context.indepShare = own > 0.0 ? std::min(1.0, s.indepFontSize / own) : 1.0;
    }
    if (s.IsPie()) {
        PieGeometry(s);
    } else {
        AxisGeometry(s);
        const std::uint32_t marks = s.axisMarks;
        const double interval = s.axisInterval;
        FitValueLabels(s, labels, measure, scale);
        // Ends moved out for the labels: the elements and the series tags take the axis too.
        if (s.axisMarks != marks || s.axisInterval != interval) {
            AxisGeometry(s);
            context.axisMinimum = s.axisMinimum;
            context.axisMaximum = s.axisMaximum;
            context.axisInterval = s.axisInterval;
            context.axisMarks = static_cast<std::int32_t>(s.axisMarks);
        }
    }
    if (s.Vertical()) s.show |= kShowVertical;
}

}  // namespace quenvar
