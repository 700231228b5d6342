#include "engine/chart/category_labels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/math_util.h"
#include "engine/core/rect.h"

namespace quenvar::chart_layout {

using namespace chart_text;

namespace {

// The most of the frame's extent across the axis that turned category labels take.
constexpr double kTurnedLabelShare = 0.4;
// Names keep at least this many pixels of the published movie inside the chart.
constexpr double kInsideChart = 2.0;

// One category label as measured once at the axis font (twips).
struct IndepLabel {
    Rect r;
    bool any = false;
    double extra = 0.0;  // the height its wrapped lines add
};

// The distance (twips) between the baselines of two lines of one wrapped text at `font`, and
// the room between them beyond each line's own height.
struct LineSpacing {
    double pitch = 0.0, gap = 0.0;

    // Lines beyond a wrapped text's first, from the ink they add: its last line's ink may end
    // higher than its first's.
    double WholeLines(double extra) const {
        return pitch > 0.0 ? std::round(extra / pitch) * pitch : extra;
    }
};

LineSpacing LinesAt(ChartTextMeasure& measure, const ChartState& s, std::uint32_t font) {
    Rect two;
    Rect line;
    if (!Measure(measure, s, u"Ag Ag", font, two) || !Measure(measure, s, u"Ag", font, line)) {
        return {};
    }
    const double pitch =
        WrappedExtra(measure, s, u"Ag Ag", font, TwipsWidth(two.xmax - two.xmin - 1.0), line.ymax);
    return {pitch, std::max(0.0, pitch - (line.ymax - line.ymin))};
}

// How far (twips) a name beside the axis, set at `font` in a column `width` twips wide, is
// lifted above its tick by its further lines, each a whole line's distance `lines`.
double LiftAsSet(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                 std::uint32_t font, double width, const LineSpacing& lines) {
    Rect r;
    return Measure(measure, s, text, font, r) != 0
               ? lines.WholeLines(WrappedExtra(measure, s, text, font, TwipsWidth(width), r.ymax))
               : 0.0;
}

// A wrapped name beside the axis stands centred on its tick, so that it reads as its own row's;
// below its first line it reaches no further than its row's lower edge, which keeps the lowest
// name off the numbers under the plot. How far below its first line's box a name at `font` may
// reach, in rows `spacing` apart (both twips, or both units).
double RoomBelowFirstLine(double spacing, double font) {
    return std::max(0.0, spacing / 2.0 - 0.8 * font);
}

// How far (twips) a name that its further lines make `lift` taller is raised, in rows `spacing`
// twips apart at `font`.
double Raised(double lift, double spacing, double font) {
    return lift - std::min(lift / 2.0, RoomBelowFirstLine(spacing, font));
}

// The most its further lines may add to a name raised at most `room` twips.
double MostLift(double room, double spacing, double font) {
    return room + std::min(room, RoomBelowFirstLine(spacing, font));
}

// The share of `axisFont` twips that draws the names at their smallest size: in whole twips
// rounded up, with a little to spare, so that a size rounded down to whole twips from it still
// draws them no smaller (a chart enlarged on its page loses up to a twip's share of a pixel).
double SmallestFactor(std::uint32_t axisFont, double scale, double textScale) {
    const double factor = SmallestLabelFactor(axisFont / scale, textScale);
    if (!(factor < 1.0) || axisFont == 0) return factor;
    return std::min(1.0, (std::ceil(axisFont * factor - 1e-6) + 1e-3) / axisFont);
}

// The room (twips) a name one above another takes beyond its lift: a line more, clearly further
// than two lines of one name stand apart.
double NameLineRoom(const LineSpacing& lines, std::uint32_t font) {
    return lines.pitch + 0.3 * font;
}

}  // namespace

double IndepCount(const ChartState& s) {
    double n = s.rowCount;
    if (s.area && !s.pointsCentred && s.rowCount >= 2) n = s.rowCount - 1;
    return n < 1.0 ? 1.0 : n;
}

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

double AlongAxis(double width, double height, double degrees) {
    const double radians = degrees * (std::numbers::pi / 180.0);
    const double sine = std::fabs(std::sin(radians)), cosine = std::fabs(std::cos(radians));
    double need = std::numeric_limits<double>::infinity();
    if (sine > 1e-6) need = height / sine;
    if (cosine > 1e-6) need = std::min(need, width / cosine);
    return need;
}

std::int32_t StepFor(double need, double spacing, double count) {
    if (!(need > spacing) || !(spacing > 0.0)) return 1;
    return static_cast<std::int32_t>(
        std::clamp(std::ceil(need / spacing - 1e-9), 1.0, std::max(count, 1.0)));
}

Measured LayoutIndepLabels(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                           double scale, std::uint32_t axisFont, IndepFit& fit,
                           const ChartBox* limits, double mostAcross, bool firstWords,
                           double share) {
    const bool vertical = s.Vertical();
    const bool upright = !vertical && s.indepAngle == 0.0;
    double spacing = IndepSpacing(s, scale);
    s.indepShown.clear();
    fit.pad = 0.25 * axisFont;
    if (vertical && s.indepAngle == 0.0) {
        // Names one above another stand clearly further apart than two lines of one name.
        fit.pad = std::max(fit.pad, LinesAt(measure, s, axisFont).gap + 0.3 * axisFont);
    }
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
    const auto shownText = [&](std::size_t i) -> const std::u16string& {
        return i < s.indepShown.size() ? s.indepShown[i] : labels.indep[i];
    };
    const double smallest = SmallestFactor(axisFont, scale, s.textScale);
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
        // Whole twips, rounded down so that the labels still fit, but not below the smallest.
        font = static_cast<std::uint32_t>(Floor(axisFont * std::max(fit.factor, smallest)));
        fit.factor = axisFont > 0 ? static_cast<double>(font) / axisFont : 1.0;
        if (vertical && s.indepAngle == 0.0 && font > 0) {
            // Lines keep their distance in whole units, and a smaller size may wrap a name
            // into more lines than at full size: the wrapped names, as set, may take more than
            // their share and meet the next. They get smaller still, and at the smallest size the
            // names stand further apart.
            const LineSpacing lines = LinesAt(measure, s, font);
            bool wraps = false;
            double lift = 0.0;
            for (std::size_t i = 0; i < measured.size(); ++i) {
                if (!(measured[i].extra > 0.0)) continue;
                wraps = true;
                lift = std::max(
                    lift, LiftAsSet(measure, s, shownText(i), font, column * fit.factor, lines));
            }
            const double apart =
                std::max((tallest + fit.pad) * fit.factor, NameLineRoom(lines, font)) + lift;
            if (wraps && apart > spacing) {
                fit.need = std::max(fit.need, apart / fit.factor - fit.pad);
                font = static_cast<std::uint32_t>(
                    Floor(axisFont * std::max(smallest, fit.factor * spacing / apart)));
                fit.factor = static_cast<double>(font) / axisFont;
            }
        }
        fit.step = StepFor(fit.Apart(), spacing, s.rowCount);
        const bool fitted = fit.factor < 1.0 || fit.step > 1;
        if (upright) column = fit.step * spacing - (fitted ? fit.pad * fit.factor : 0.0);
    };
    fitLabels();
    if (vertical && s.indepAngle == 0.0 && fit.step > 1) {
        // Names beside the axis that even at their smallest wrap into more lines than their row
        // holds keep to the lines it holds, shortened after a word.
        // Lines as set at the smallest size, in whole lines, keep their distance at that size.
        const auto least = static_cast<std::uint32_t>(Floor(axisFont * smallest));
        const LineSpacing set = LinesAt(measure, s, least);
        const double pitch = set.pitch / smallest;
        // The most a name may be lifted as set, and the lines that leaves beyond its first.
        const double liftMost = std::max(0.0, spacing - NameLineRoom(set, least));
        const double linesMost = set.pitch > 0.0 ? std::floor(liftMost / set.pitch) : 0.0;
        const auto lift = [&](const std::u16string& text) {
            return LiftAsSet(measure, s, text, least, column * smallest, set);
        };
        if (s.indepShown.empty()) s.indepShown.assign(labels.indep.begin(), labels.indep.end());
        fit.need = 0.0;
        for (std::size_t i = 0; i < measured.size(); ++i) {
            IndepLabel& label = measured[i];
            if (!label.any) continue;
            // A name whose first word does not stand on its own line keeps its lines.
            std::u16string shown;
            if (label.extra > 0.0 && lift(labels.indep[i]) > liftMost) {
                // Shortened at full size, a name may wrap into more lines as set: then it keeps
                // to fewer.
                const auto shortened = [&](double lines) {
                    return Shortened(measure, s, labels.indep[i], axisFont,
                                     TwipsWidth(column - fit.pad), lines * pitch + 1.0);
                };
                const double first = StartShortened(measure, s, labels.indep[i], axisFont);
                for (double lines = linesMost;; --lines) {
                    shown = shortened(lines);
                    // The column grows, where it may, to hold the first word and the ellipsis.
                    if (shown.empty() && first > 0.0 && first + 1.5 * fit.pad <= columnMost) {
                        // Some slack, or a text set just as wide as its column may break at a
                        // hyphen.
                        column = std::max(column, first + 1.5 * fit.pad);
                        shown = shortened(lines);
                    }
                    if (shown.empty() || lines <= 0.0 || lift(shown) <= liftMost) break;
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
        // Wrapped labels are raised to stand centred on their ticks: one that would reach past
        // the chart's top, or a legend there, keeps to fewer lines, shortened, or is left out.
        const ChartBox& legend = s.legendBox;
        const double top = legend.right > legend.left && legend.bottom <= s.frame.top
                               ? legend.bottom
                               : kInsideChart / s.textScale;
        const double size = font / scale;
        const LineSpacing lines = LinesAt(measure, s, axisFont);
        // Lines as set keep their distance in whole units, which at a smaller size may take more
        // than their share: a name's lift is measured as it is set (twips).
        const LineSpacing set = LinesAt(measure, s, font);
        const auto setLift = [&](const std::u16string& text) {
            return LiftAsSet(measure, s, text, font, column * fit.factor, set);
        };
        for (std::size_t i = 0; i < measured.size(); i += static_cast<std::size_t>(fit.step)) {
            IndepLabel& label = measured[i];
            if (!label.any || !(label.extra > 0.0) || !(fit.factor > 0.0)) continue;
            const double tick =
                s.frame.bottom - (static_cast<double>(i) + (s.area ? 0.0 : 0.5)) * spacing / scale;
            const double room = MostLift((tick - 0.7 * size - top) * scale, spacing, font);
            if (setLift(shownText(i)) <= room) {
                continue;
            }
            if (s.indepShown.empty()) s.indepShown.assign(labels.indep.begin(), labels.indep.end());
            // As many further lines as stand as set, fewer where the text wraps otherwise there.
            double extraLines = set.pitch > 0.0 ? std::floor(std::max(room, 0.0) / set.pitch) : 0.0;
            for (;; --extraLines) {
                const double most = set.pitch > 0.0 ? extraLines * lines.pitch + 1.0
                                                    : std::max(room, 0.0) / fit.factor;
                s.indepShown[i] = Shortened(measure, s, labels.indep[i], axisFont,
                                            TwipsWidth(column - fit.pad), most);
                if (s.indepShown[i].empty() || extraLines <= 0.0 ||
                    setLift(s.indepShown[i]) <= room) {
                    break;
                }
            }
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
        // label whose first word does not stand in the room is left out. Its room has some
        // slack, or a first word set just as wide as its room may break at a hyphen.
        for (const std::u16string& text : labels.indep) {
            if (!firstWords) break;
            longest = std::max(longest, StartShortened(measure, s, text, font) + fit.pad);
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
        // The rows whose shown name a try changed: the next try puts back only those, as a
        // fresh copy of every name for each step tried grows with the rows times the steps.
        std::vector<std::size_t> changed;
        // Shortens the drawn names to their room; false when one after the first is left out,
        // which a wider step may name: nearer the middle the last drawn one has more room.
        const auto shorten = [&] {
            const bool every = word * fit.factor > column || std::isfinite(mostAcross);
            const auto step = static_cast<std::size_t>(fit.step);
            // A try that leaves a name out is given up at its first, a wider step following:
            // from the last, as the last drawn, nearest the edge, is the one most often left out.
            const bool wider = fit.step < s.rowCount;
            bool named = true;
            for (std::size_t k = (labels.indep.size() + step - 1) / step;
                 k > 0 && (named || !wider);) {
                const std::size_t i = --k * step;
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
                changed.push_back(i);
                s.indepShown[i] = edge ? Shortened(measure, s, labels.indep[i], font,
                                                   TwipsWidth(std::max(room, 1.0)), 0.0)
                                       : Shortened(measure, s, labels.indep[i], font,
                                                   TwipsWidth(column), extraMost);
                named = named &&
                        ((edge && i == 0) || !s.indepShown[i].empty() || labels.indep[i].empty());
            }
            return named;
        };
        // Names are thinned evenly: rather than leave one out here and there, every n-th is
        // drawn, n growing until each drawn one stands.
        while (!shorten() && fit.step < s.rowCount) {
            ++fit.step;
            column = fit.step * spacing - fit.pad * fit.factor;
            for (const std::size_t i : changed) s.indepShown[i] = labels.indep[i];
            changed.clear();
        }
        // Names all as they are need no copy.
        if (changed.empty()) s.indepShown.clear();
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
        // A drawn name is lifted by its lines as set, each a whole line's distance: smaller lines
        // keep their distance in whole units, and a last line's ink may end higher than a
        // first's.
        s.indepLift.resize(measured.size());
        const LineSpacing lines = LinesAt(measure, s, font);
        // A drawn name keeps clear of the next drawn one, which its lift brings it toward: one
        // that wraps into more lines as set than its row holds (at their smaller size lines may
        // break otherwise than measured) keeps to the lines it holds, shortened after a word. A
        // name whose first word does not stand so keeps its lines.
        const double liftMost = std::max(0.0, fit.step * spacing - NameLineRoom(lines, font));
        for (std::size_t i = 0; i < measured.size(); ++i) {
            if (!measured[i].any || i % static_cast<std::size_t>(fit.step) != 0) {
                s.indepLift[i] = Raised(measured[i].extra * fit.factor, spacing, font) / scale;
                continue;
            }
            double lift = LiftAsSet(measure, s, shownText(i), font, column, lines);
            for (double extraLines = lines.pitch > 0.0 ? std::floor(liftMost / lines.pitch) : 0.0;
                 lift > liftMost && extraLines >= 0.0; --extraLines) {
                std::u16string shown =
                    Shortened(measure, s, labels.indep[i], font, TwipsWidth(column),
                              extraLines * lines.pitch + 1.0);
                if (shown.empty()) break;
                if (s.indepShown.empty()) {
                    s.indepShown.assign(labels.indep.begin(), labels.indep.end());
                }
                s.indepShown[i] = std::move(shown);
                lift = LiftAsSet(measure, s, s.indepShown[i], font, column, lines);
            }
            s.indepLift[i] = Raised(lift, spacing, font) / scale;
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

void KeepFirstLabelInside(ChartState& s, const Measured& first, double limit, double scale) {
    if (!first.any) return;
    const bool vertical = s.Vertical();
    const double w = (first.xmax - first.xmin) / scale;
    const double h = (first.ymax - first.ymin) / scale;
    const double radians = s.indepAngle * (std::numbers::pi / 180.0);
    double along = std::cos(radians), across = std::sin(radians);
    if (vertical) std::swap(along, across);
    const double reach = std::fabs(w * along) + std::fabs(h / 2.0 * across);
    // The first tick lies half a position in from the axis' start, or on it for an area. That
    // edge (the left, or the bottom of a vertical axis) moves in; `sign` turns distances from it
    // inward positive.
    const double half = s.area ? 0.0 : 1.0 / (2.0 * IndepCount(s));
    const double sign = vertical ? -1.0 : 1.0;
    double& start = vertical ? s.frame.bottom : s.frame.left;
    const double end = vertical ? s.frame.top : s.frame.right;
    const double tick = start + (end - start) * half;
    if (sign * (tick - limit) >= reach) return;
    start = (limit + sign * reach - end * half) / (1.0 - half);
}

void KeepLastLabelInside(ChartState& s, const ChartLabels& labels, double limit) {
    if (s.Vertical() || s.indepAngle == 0.0 || labels.indep.empty()) return;
    const double radians = s.indepAngle * (std::numbers::pi / 180.0);
    const double reach = 0.58 * s.indepFontSize * std::fabs(std::sin(radians));
    // The last row whose name is drawn: every step-th, where it has a text.
    const auto step = static_cast<std::size_t>(std::max(s.indepLabelStep, 1));
    std::size_t last = (labels.indep.size() - 1) / step * step;
    const auto drawn = [&](std::size_t i) {
        return !(i < s.indepShown.size() ? s.indepShown[i] : labels.indep[i]).empty();
    };
    while (last > 0 && !drawn(last)) last -= step;
    if (!drawn(last)) return;
    // The last tick's share of the frame's width from its left edge.
    const double share = (static_cast<double>(last) + (s.area ? 0.0 : 0.5)) / IndepCount(s);
    const double tick = s.frame.left + share * (s.frame.right - s.frame.left);
    if (share > 0.0 && tick + reach > limit) {
        s.frame.right = s.frame.left + (limit - reach - s.frame.left) / share;
    }
}

ChartBox FirstNameBox(const ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                      double scale) {
    if ((s.show & kShowIndepAxis) == 0 || labels.indep.empty()) return {};
    const double font = s.indepFontSize;
    const bool vertical = s.Vertical();
    const double row =
        (vertical ? s.frame.bottom - s.frame.top : s.frame.right - s.frame.left) / IndepCount(s);
    const double half = s.area ? 0.0 : row / 2.0;
    // Names under a horizontal axis start lower by the drop.
    const double top = s.frame.bottom + s.belowAxisDrop;
    if (s.indepAngle != 0.0) {
        if (vertical) return {};
        // A turned label under the axis ends at its tick, 4 units under the axis: its end's
        // corner, a line's height across, stands below and left of it; at 90 degrees its line
        // stands centred on it.
        const double tick = s.frame.left + half;
        const double left = std::fabs(s.indepAngle) == 90.0 ? 0.7 : 1.2;
        return {tick - left * font, top + 4.0, tick + 0.2 * font, top + 4.0 + 1.2 * font};
    }
    if (vertical) {
        // Raised to stand centred on its tick, a wrapped name reaches below its first line as far
        // as it is raised, at most to its row's lower edge.
        const double tick = s.frame.bottom - half;
        const double raised = s.indepLift.empty() ? 0.0 : s.indepLift.front();
        const double below = std::min(raised, RoomBelowFirstLine(row, font));
        return {s.frame.left - 4.0 - s.indepTextWidth, tick - 0.7 * font - raised,
                s.frame.left - 4.0, tick + 0.8 * font + below};
    }
    // An upright one stands centred on its tick, an area's on the frame's left edge.
    const std::u16string& text = s.indepShown.empty() ? labels.indep.front() : s.indepShown.front();
    Rect r;
    if (text.empty() || !Measure(measure, s, text, TwipsOf(font * scale), r)) return {};
    const double width = std::min((r.xmax - r.xmin) / scale, s.indepTextWidth) / 2.0;
    const double tick = s.frame.left + half;
    return {tick - width, top + 4.0 + 0.2 * font, tick + width, top + 4.0 + 1.2 * font};
}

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

bool NamedEvenly(const ChartState& s, const ChartLabels& labels) {
    const auto step = static_cast<std::size_t>(std::max(s.indepLabelStep, 1));
    for (std::size_t i = 0; i < labels.indep.size() && i < s.indepShown.size(); i += step) {
        if (!labels.indep[i].empty() && s.indepShown[i].empty()) return false;
    }
    return true;
}

void KeepApart(ChartState& s, IndepFit& fit, std::uint32_t axisFont, double scale) {
    const double spacing = IndepSpacing(s, scale);
    const double apart = fit.Apart();
    const double smallest = SmallestFactor(axisFont, scale, s.textScale);
    if (apart > spacing && fit.factor > smallest && axisFont > 0) {
        const double factor = std::max(smallest, fit.factor * spacing / apart);
        const auto font = static_cast<std::uint32_t>(Floor(axisFont * factor));
        fit.factor = static_cast<double>(font) / axisFont;
        s.indepFontSize = font / scale;
    }
    s.indepLabelStep = std::max(s.indepLabelStep, StepFor(fit.Apart(), spacing, s.rowCount));
}

}  // namespace quenvar::chart_layout
