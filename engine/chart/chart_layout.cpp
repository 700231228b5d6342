/*
 * Turns a chart's state into the numbers its markup is written from: the frame and legend first,
 * then the axis or pie geometry inside that frame. A fresh layout works the rectangles and font
 * sizes out and stores them in the ChartContext; a layout that uses the last context reads them
 * back and fits its texts to the kept frame. The geometry rests on the frame and the axis' ends,
 * so it is computed again when a later step moves either of them.
 */
#include "engine/chart/chart_layout.h"

#include <algorithm>
#include <limits>

#include "engine/chart/category_labels.h"
#include "engine/chart/chart_number.h"
#include "engine/chart/chart_text_fit.h"
#include "engine/chart/giving_way.h"
#include "engine/chart/largest_label_room.h"
#include "engine/chart/legend_layout.h"
#include "engine/chart/value_axis_labels.h"

namespace quenvar {

using namespace chart_layout;
using chart_text::TwipsOf;

namespace {

// A frame squeezed to nothing falls back to the whole chart within its borders.
void Guard(ChartState& s) {
    // A side under a twentieth of the chart counts as squeezed: in a chart 500 units wide a frame
    // of 20 is below the limit of 25 and is replaced. Width and height are tested apart, so a side
    // that is wide enough stays as it was laid out.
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
    // An axis from -20 to 80 has its zero at 0.2 of the length, which leaves 0.8 of it for
    // positive values. An axis that starts at 0 or above gives no positive fraction, and its
    // elements then grow from the frame's corner.
    s.zeroFraction = range != 0.0 ? -s.axisMinimum / range : 0.0;
    s.positiveSize = (1.0 - s.zeroFraction) * s.valueLength;
    if (s.zeroFraction > 0.0) {
        s.baseValue = 0.0;
        s.show |= kShowZeroInside;
    } else {
        s.baseValue = s.axisMinimum;
    }
    // Marks bound the intervals: five marks on 200 units stand 50 apart. With one mark or none the
    // divisor is 1, so the division holds.
    const double marks = s.axisMarks > 1 ? s.axisMarks - 1.0 : 1.0;
    s.indepLength = vertical ? f.bottom - f.top : f.right - f.left;
    s.valueSize = (vertical ? f.right - f.left : f.bottom - f.top) / marks;
    s.indepSize = s.indepLength / IndepCount(s);
    const ElementSpan span = ElementsOn(s, s.indepLength);
    s.elementWidth = span.width;
    s.gap = span.gap;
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
    // Two series with a factor of 0.5 count as 2.5 rings. With a radius of 100 and 0.3 of it kept
    // free, each ring is 70 / 2.5 = 28 wide and the gap between them 14.
    const double rings = (count - 1.0) * e + count;
    s.ringWidth =
        rings > 0.0 ? (1.0 - (s.outerElementFactor + s.innerElementFactor)) * radius / rings : 0.0;
    s.holeRadius = radius * s.innerElementFactor;
    s.ringGap = s.ringWidth * e;
    s.originX = s.frame.left + fw / 2.0;
    s.originY = s.frame.top + fh / 2.0;
}

}  // namespace

ElementSpan ElementsOn(const ChartState& s, double length) {
    const double n = IndepCount(s);
    const double e = s.extraElementFactor;
    const double count = static_cast<double>(s.SeriesCount());
    if (s.BaseKind() == kChartCluster) {
        // On 300 units with an IndepCount of 3, two series and a factor of 0.5, a bar is 300 /
        // (2.5 * 3) = 40 wide and the gap 20, so each row fills its 100 units. An isolated cluster
        // has its bars share one place, hence a count of 1.
        const double k = s.isolatedCluster ? 1.0 : count;
        const double width = length / ((k + e) * n);
        return {width, width * e};
    }
    const double a = length / ((count + e) * n);
    return {count * a, a * e};
}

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
        // The margin and gap are not kept in the context; they follow from the entry height just
        // read, so this must come after it.
        s.legendMargin = s.legendEntryHeight * s.legendMarginFactor;
        s.legendGap = s.legendEntryHeight * s.legendGapFactor;
        s.legendTextWidth = context.legendTextWidth;
        s.legendFontSizeFactor = context.legendFontSizeFactor;
        s.valueFontSize = context.valueFontSize;
        s.belowAxisDrop = context.belowAxisDrop;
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
        if (!s.IsPie() && (s.show & kShowValueAxis) != 0) {
            s.valueWidest = WidestValueLabel(s, measure, scale);
        }
        LayoutGivingWay(s, labels, measure, scale);
        Guard(s);
        context.frame = s.frame;
        context.legend = s.legendBox;
        context.legendEntryWidth = s.legendEntryWidth;
        context.legendEntryHeight = s.legendEntryHeight;
        context.legendTextWidth = s.legendTextWidth;
        context.legendFontSizeFactor = s.legendFontSizeFactor;
        context.valueFontSize = s.valueFontSize;
        context.belowAxisDrop = s.belowAxisDrop;
        context.indepAngle = s.indepAngle;
        const double own = s.frameFontSize * s.unitSize;
        // Kept as a share and not as a size, so that the next layout can apply it to its own font:
        // labels fitted at 9 units with a size of 12 store 0.75. A size of zero stores 1.
        context.indepShare = own > 0.0 ? std::min(1.0, s.indepFontSize / own) : 1.0;
    }
    if (s.IsPie()) {
        PieGeometry(s);
    } else {
        AxisGeometry(s);
        // This step runs on finished geometry, and when it returns true the geometry and the
        // stored frame are both brought up to date. A layout on the last context skips it, which
        // keeps its frame as it was.
        if (!s.useLastContext && ReserveLargestLabelRoom(s, measure, scale)) {
            AxisGeometry(s);
            context.frame = s.frame;
        }
        // The axis as it was before FitValueLabels, to tell below whether the fit moved it.
        const std::uint32_t marks = s.axisMarks;
        const double interval = s.axisInterval;
        const double minimum = s.axisMinimum;
        FitValueLabels(s, labels, measure, scale);
        // Ends moved out for the labels: the elements and the series tags take the axis too.
        // Both ends may move by one interval and keep the count of marks.
        if (s.axisMarks != marks || s.axisInterval != interval || s.axisMinimum != minimum) {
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
