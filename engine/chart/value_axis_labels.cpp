#include "engine/chart/value_axis_labels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/chart/category_labels.h"
#include "engine/chart/chart_number.h"
#include "engine/chart/chart_text_fit.h"
#include "engine/core/rect.h"

namespace quenvar::chart_layout {

using namespace chart_text;

namespace {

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

// Boxes that only touch, to the rounding of the marks' places, do not meet: the frame makes the
// lowest number's room up to a legend under the plot exactly.
constexpr double kTouching = 1e-6;

bool BoxesMeet(const ChartBox& a, const ChartBox& b) {
    return a.left < b.right - kTouching && b.left < a.right - kTouching &&
           a.top < b.bottom - kTouching && b.top < a.bottom - kTouching;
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

// The axis with its ends at the first whole multiples of `times` intervals at or past the
// values it must reach, zero among them, with its gridlines as they are or `times` as far apart.
ValueMarks Widened(const ChartState& s, std::uint32_t times, bool coarse) {
    const double step = s.axisInterval * times;
    const double reachLow = std::min(std::max(s.reachMinimum, s.axisMinimum), 0.0);
    const double reachHigh = std::min(s.reachMaximum, s.axisMaximum);
    const double low = std::floor(reachLow / step + 1e-9) * step;
    const double high = std::max(std::ceil(reachHigh / step - 1e-9) * step, low + step);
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
                                  const ValueMarks& marks, double length) {
    ValueLabelRoom room;
    room.widths.assign(marks.count, 0.0);
    const std::uint32_t font = TwipsOf(s.valueFontSize * scale);
    double widest = 0.0, tallest = 0.0;
    for (std::uint32_t i = 0; i < marks.count; ++i) {
        Rect r;
        if (!Measure(measure, s, ValueLabelText(s, marks.minimum + i * marks.interval), font, r)) {
            continue;
        }
        room.widths[i] = (r.xmax - r.xmin) / scale;
        widest = std::max<double>(widest, r.xmax - r.xmin);
        tallest = std::max<double>(tallest, r.ymax - r.ymin);
    }
    if (marks.count >= 2) {
        const double spacing = length / (marks.count - 1.0) * scale;
        const double along = s.Vertical() ? s.valueAngle : 90.0 - s.valueAngle;
        room.apart = static_cast<std::uint32_t>(
            StepFor(AlongAxis(widest, tallest, along) + 0.3 * font, spacing, marks.count));
    }
    return room;
}

// Whether the axis may move its ends out to a longer step: its step is its own, not given.
bool MayWiden(const ChartState& s) {
    return !s.axisStepGiven && !s.useLastContext && s.axisInterval > 0.0 &&
           s.BaseKind() != kChartStackedPercent;
}

std::uint32_t Labelled(const ValueMarks& m, std::uint32_t n) {
    return n == 0 ? 0u : (m.count - 1) / n + 1;
}

}  // namespace

std::u16string ValueLabelText(const ChartState& s, double value) {
    return FormatAxisNumber(value, s.precision, s.prefix, s.AxisSuffix(), s.decimalSeparator,
                            s.thousandSeparator);
}

std::u16string WidestValueLabel(const ChartState& s, ChartTextMeasure& measure, double scale) {
    const std::uint32_t font = TwipsOf(s.frameFontSize * s.unitSize * scale);
    std::u16string widest;
    std::int32_t most = -1;
    for (std::uint32_t i = 0; i < s.axisMarks; ++i) {
        std::u16string text = ValueLabelText(s, s.axisMinimum + i * s.axisInterval);
        Rect r;
        if (Measure(measure, s, text, font, r) && r.xmax - r.xmin > most) {
            most = r.xmax - r.xmin;
            widest = std::move(text);
        }
    }
    return widest;
}

bool KeepsItsEnds(const ChartState& s, ChartTextMeasure& measure, double scale) {
    if ((s.show & kShowValueAxis) == 0 || s.valueLabelsLeftOut || !MayWiden(s) || s.axisMarks < 2) {
        return true;
    }
    const ValueMarks marks{s.axisMinimum, s.axisInterval, s.axisMarks};
    const double length =
        s.Vertical() ? s.frame.right - s.frame.left : s.frame.bottom - s.frame.top;
    const ValueLabelRoom room = MeasureValueLabels(s, measure, scale, marks, length);
    return Labelled(marks, EvenStep(marks.count, ZeroMark(s), room.apart)) >=
           std::min(3u, marks.count);
}

void FitValueLabels(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                    double scale) {
    const ChartBox first = FirstNameBox(s, labels, measure, scale);
    s.valueLabelStep = 1;
    s.valueLabelShown.assign(s.axisMarks, !s.valueLabelsLeftOut);
    if ((s.show & kShowValueAxis) == 0 || s.axisMarks < 1 || s.valueLabelsLeftOut) return;
    ValueMarks marks{s.axisMinimum, s.axisInterval, s.axisMarks};
    ValueLabelRoom room = MeasureValueLabels(s, measure, scale, marks, s.valueLength);
    std::uint32_t step = EvenStep(marks.count, ZeroMark(s), room.apart);
    const std::uint32_t font = TwipsOf(s.valueFontSize * scale);
    if (MayWiden(s) && Labelled(marks, step) < std::min(3u, marks.count)) {
        // Every step of the kind longer than the interval (or twice it), first keeping the
        // gridlines and labelling every n-th, then with the gridlines that far apart; the ends
        // reach at most 1000 intervals.
        bool found = false;
        const double range = s.axisMaximum - s.axisMinimum;
        // The layout gave the numbers room for the widest of these marks, beside a vertical axis
        // or, under a horizontal one, half of it past each end: new ends wider than that room
        // would be left out.
        double beside = std::numeric_limits<double>::infinity();
        Rect widest;
        if (s.valueAngle == 0.0 && !s.Vertical()) {
            beside = s.frame.left - 4.0 + 1e-9;
        } else if (s.valueAngle == 0.0 && !s.valueWidest.empty() &&
                   Measure(measure, s, s.valueWidest, font, widest)) {
            beside = (widest.xmax - widest.xmin) / scale + 1e-9;
        }
        for (std::uint32_t times = 2; times <= kMaxAxisMarks && !found; ++times) {
            if (s.axisInterval * times > 2.0 * range) break;
            // Every other gridline labelled reads as well as a step of the kind.
            const bool nice = NiceStep(s.axisInterval * times);
            if (!nice && times != 2) continue;
            for (const bool coarse : {false, true}) {
                if (coarse && !nice) continue;
                // The data keeps at least half the axis.
                const ValueMarks wide = Widened(s, times, coarse);
                if (wide.count > kMaxAxisMarks ||
                    (wide.count - 1.0) * wide.interval > 2.0 * range + 1e-9 * range) {
                    continue;
                }
                ValueLabelRoom wideRoom =
                    MeasureValueLabels(s, measure, scale, wide, s.valueLength);
                const auto zero =
                    static_cast<std::uint32_t>(std::lround(-wide.minimum / wide.interval));
                const std::uint32_t n = EvenStep(wide.count, zero, wideRoom.apart);
                const bool endsWhole =
                    wideRoom.widths.front() <= beside && wideRoom.widths.back() <= beside;
                if (n != 0 && Labelled(wide, n) >= std::min(3u, wide.count) && endsWhole) {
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
    // The label's room as the frame draws it, centred on its tick: under a vertical axis, where
    // the drop sets it lower, or beside a horizontal one, ending before it.
    const auto boxAt = [&](std::uint32_t i) -> ChartBox {
        if (s.Vertical()) {
            const double x = s.frame.left + i * s.valueSize;
            const double top = s.frame.bottom + 4.0 + s.belowAxisDrop;
            return {x - room.widths[i] / 2.0, top, x + room.widths[i] / 2.0, top + f};
        }
        const double y = s.frame.bottom - i * s.valueSize;
        return {s.frame.left - 4.0 - room.widths[i], y - 0.56 * f, s.frame.left - 4.0,
                y + 0.44 * f};
    };
    // Turned category labels beside a vertical axis pass left of the value labels.
    const bool turnedBeside = s.Vertical() && s.indepAngle != 0.0 && (s.show & kShowIndepAxis) != 0;
    const double leftmost = turnedBeside ? s.frame.left - 1.0 : 0.0;
    // The frame made room for the ends: every label stands on its own tick, or is left out.
    for (std::uint32_t i = 0; i < s.axisMarks; ++i) {
        const bool end = i == 0 || i == last || (i == zero && zero != 0 && zeroApart);
        const std::uint32_t apart = i > zero ? i - zero : zero - i;
        bool shown = end || (apart % step == 0 && (even || (i >= step && i + step <= last)));
        if (shown && s.valueAngle == 0.0) {
            const ChartBox box = boxAt(i);
            // The frame made the ends' room beside the first name.
            const bool outer = i == 0 || i == last;
            shown = box.left >= leftmost && box.right <= s.width && box.top >= 0.0 &&
                    box.bottom <= s.height && (outer || !BoxesMeet(box, first)) &&
                    !(s.LegendLaidOut() && BoxesMeet(box, s.legendBox));
        }
        s.valueLabelShown[i] = shown;
    }
}

}  // namespace quenvar::chart_layout
