#include "engine/chart/largest_label_room.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/chart/chart_layout.h"
#include "engine/chart/chart_text_fit.h"
#include "engine/chart/value_label_fit.h"
#include "engine/core/math_util.h"

namespace quenvar {
namespace {

// What value labels keep from the chart's edge or a legend past the frame: units, and pixels of
// the published movie where the chart is drawn smaller.
constexpr double kBeyondMargin = 2.0;
// A label beside its bar keeps a quarter of its size from the bar's end, and the fit's own
// rounding a little more.
constexpr double kPadShare = 0.3;

// The plot's length along its value axis.
double PlotLength(const ChartState& s) {
    return s.Vertical() ? s.frame.right - s.frame.left : s.frame.bottom - s.frame.top;
}

// The plot's least length that keeps the axis' end and zero numbers apart at their ticks: each
// as long as the widest number (beside columns, as tall as a number), with half a line between
// them. A zero too near an end to stand beside it at the plot's length gives way to the end (as
// the axis draws it) and asks no room.
double NumbersLength(const ChartState& s, ChartTextMeasure& measure, double scale) {
    Rect r;
    if (s.valueWidest.empty() || s.axisMarks < 2 ||
        !chart_text::Measure(measure, s, s.valueWidest,
                             chart_text::TwipsOf(s.valueFontSize * scale), r)) {
        return 0.0;
    }
    const double number = (s.Vertical() ? r.xmax - r.xmin : r.ymax - r.ymin) / scale;
    const double last = s.axisMarks - 1.0;
    const double zero = std::round(-s.axisMinimum / (s.axisMaximum - s.axisMinimum) * last);
    // The fewest marks between two numbers always drawn.
    const double marks = zero > 0.0 && zero < last ? std::min(zero, last - zero) : last;
    const double apart = number + 0.5 * s.valueFontSize;
    const double withZero = apart * last / marks;
    return withZero <= PlotLength(s) ? withZero : apart;
}

// The smallest size of a value label (units).
double SmallestSize(const ChartState& s) {
    return chart_text::SmallestLabelSize(s.elementFontSize * s.unitSize, s.textScale);
}

// How far a 3D element's far face stands past its value along the value axis (units).
double DepthAlong(const ChartState& s) {
    double x = s.threeDDepth, y = 0.0;
    RotatePoint(s.threeDAngle, x, y);
    return std::fabs(s.Vertical() ? x : y);
}

// How far the plot's far end is to move in so that each series' largest bar too thin for its
// label at `size` has that label's room past its end; 0 when none needs it. A column's label
// stands upright where the column is as wide as it, else turned along it.
double MoveInForLargest(const ChartState& s, ChartTextMeasure& measure, double scale, double size) {
    const double range = s.axisMaximum - s.axisMinimum;
    if (!KeepsLargestLabelRoom(s) || s.largestValues.empty() || !(range > 0.0) || !(scale > 0.0)) {
        return 0.0;
    }
    const bool columns = !s.Vertical();
    const double font = s.elementFontSize * s.unitSize;
    const double length = PlotLength(s);
    const double thickness =
        ElementsOn(s, columns ? s.frame.right - s.frame.left : s.frame.bottom - s.frame.top).width;
    // A 3D bar's label stands past its far face.
    const double depth = DepthAlong(s);
    double moveIn = 0.0;
    for (const LargestValue& largest : s.largestValues) {
        // Measured as the labels are placed: at the element font, then scaled to their size.
        Rect r;
        if (!(largest.value > 0.0) || largest.value > s.axisMaximum || !(font > 0.0) ||
            !chart_text::Measure(measure, s, largest.text, chart_text::TwipsOf(font * scale), r)) {
            continue;
        }
        const double wide = (r.xmax - r.xmin) / scale * size / font;
        const double tall = (r.ymax - r.ymin) / scale * size / font;
        const bool upright = columns && thickness >= wide;
        const double along = upright ? tall : wide;
        const double across = upright ? wide : tall;
        const double free = (s.axisMaximum - largest.value) / range;  // past the bar's end
        const double bar = (largest.value - std::max(s.axisMinimum, 0.0)) / range * length;
        // A bar as thick as the label and long enough holds it inside its end.
        if (thickness >= across && bar >= along + 2.0 * kPadShare * size) continue;
        const double need = along + kPadShare * size + depth - free * length - LabelRoomPastPlot(s);
        // The plot's end moves in by d: the bar's end by (1 - free) d, the room past the plot
        // grows by d.
        if (need > 0.0 && free < 1.0) moveIn = std::max(moveIn, need / (1.0 - free));
    }
    return moveIn;
}

// How far the plot's far end may move in: the plot keeps half the chart's width (columns' and
// lines' half its height) and its axis' end and zero numbers apart.
double MostMoveIn(const ChartState& s, ChartTextMeasure& measure, double scale) {
    const double half = 0.5 * (s.Vertical() ? s.width : s.height);
    return PlotLength(s) - std::max(half, NumbersLength(s, measure, scale));
}

// How far the plot's far end is to move in so that the labels `size` units long over the lines'
// highest point stand past it, clear of its marker; 0 when they have that room. Past a vertical
// value axis' end a label stands over the point, past a horizontal one's beside it. Where the
// extremes' points of its row lie under it closer together than a row of labels, half their
// labels stand in rows over it (the others under the lowest of them), apart as labels keep: as
// many of those rows as moving in by no more than `most` makes room for, at least one.
double MoveInForHighest(const ChartState& s, ChartTextMeasure& measure, double scale, double size,
                        double most) {
    const LargestValue& highest = s.highestPoint;
    const double range = s.axisMaximum - s.axisMinimum;
    const double font = s.elementFontSize * s.unitSize;
    const double length = PlotLength(s);
    Rect r;
    if (highest.text.empty() || !(range > 0.0) || !(scale > 0.0) || !(font > 0.0) ||
        !(length > 0.0) || highest.value > s.axisMaximum || highest.value < s.axisMinimum ||
        !chart_text::Measure(measure, s, highest.text, chart_text::TwipsOf(font * scale), r)) {
        return 0.0;
    }
    const double along = (s.Vertical() ? r.xmax - r.xmin : r.ymax - r.ymin) / scale * size / font;
    const double apart = kValueLabelGap * size;
    const double row = (along + apart) / length * range;  // along the value axis
    std::size_t rows = 1;
    for (const std::vector<double>& places : s.extremesUnderHighest) {
        double previous = highest.value;
        std::size_t meeting = 0;
        for (const double place : places) {
            if (!(previous - place < row)) break;
            ++meeting;
            previous = place;
        }
        rows = std::max(rows, (meeting + 1) / 2);
    }
    const double free = (s.axisMaximum - highest.value) / range;  // past the point
    if (!(free < 1.0)) return 0.0;
    for (;; --rows) {
        const double labels = static_cast<double>(rows) * (along + apart) - apart;
        const double need =
            kLineMarkerHalf + kPadShare * size + labels - free * length - LabelRoomPastPlot(s);
        // The plot's end moves in by d: the point by (1 - free) d, the room past the plot by d.
        const double moveIn = std::max(0.0, need / (1.0 - free));
        if (rows == 1 || moveIn <= most) return moveIn;
    }
}

// How far the plot's far end is to move in for the labels past the largest bars or the highest
// point at `size`.
double MoveInAt(const ChartState& s, ChartTextMeasure& measure, double scale, double size,
                double most) {
    return std::max(MoveInForLargest(s, measure, scale, size),
                    MoveInForHighest(s, measure, scale, size, most));
}

}  // namespace

double LabelRoomPastPlot(const ChartState& s) {
    if (s.Vertical()) return LabelRoomRightOfPlot(s);
    const ChartBox& legend = s.legendBox;
    const bool laidOut = legend.right > legend.left;
    const double beyond =
        s.frame.top - (laidOut && legend.bottom <= s.frame.top ? legend.bottom : 0.0);
    return std::max(0.0, beyond - std::max(kBeyondMargin, kBeyondMargin / s.textScale));
}

double LabelRoomRightOfPlot(const ChartState& s) {
    const ChartBox& legend = s.legendBox;
    const bool laidOut = legend.right > legend.left;
    const double beyond =
        (laidOut && legend.left >= s.frame.right ? legend.left : s.width) - s.frame.right;
    return std::max(0.0, beyond - std::max(kBeyondMargin, kBeyondMargin / s.textScale));
}

bool ShowsValueLabels(const ChartState& s, const ValueSeries& series) {
    return (s.show & kShowValueLabel) != 0 || series.labelledLater;
}

bool KeepsLargestLabelRoom(const ChartState& s) {
    return !s.area && s.BaseKind() == kChartCluster &&
           std::ranges::any_of(s.series,
                               [&](const ValueSeries& v) { return ShowsValueLabels(s, v); });
}

bool KeepsHighestPointRoom(const ChartState& s) {
    return s.area && !s.filled && !s.IsPie() &&
           std::ranges::any_of(s.series,
                               [&](const ValueSeries& v) { return ShowsValueLabels(s, v); });
}

double LargestLabelShortfall(const ChartState& s, ChartTextMeasure& measure, double scale) {
    // Columns take their labels' room from the plot's spare height alone: the texts give way
    // for horizontal bars' only.
    if (!s.Vertical()) return 0.0;
    const double moveIn = MoveInForLargest(s, measure, scale, SmallestSize(s));
    return moveIn > 0.0 ? std::max(0.0, moveIn - MostMoveIn(s, measure, scale)) : 0.0;
}

bool ReserveLargestLabelRoom(ChartState& s, ChartTextMeasure& measure, double scale) {
    // Where the plot can spare it, the room is that of the label one size above the smallest
    // the labels' fit tries: with room only at the smallest, a largest bar's label holds every
    // label to that size or gives its place up to an extreme that stands only at a larger one.
    // A bar that holds its label inside only at the smallest size keeps that room too.
    const double smallest = SmallestSize(s);
    const double font = s.elementFontSize * s.unitSize;
    const double above = std::min(font, smallest / kValueLabelSizeStep);
    const double most = MostMoveIn(s, measure, scale);
    const double moveIn = std::min(std::max(MoveInAt(s, measure, scale, smallest, most),
                                            MoveInAt(s, measure, scale, above, most)),
                                   most);
    if (!(moveIn > 0.0)) return false;
    if (s.Vertical()) {
        s.frame.right -= moveIn;
    } else {
        s.frame.top += moveIn;
    }
    return true;
}

}  // namespace quenvar
