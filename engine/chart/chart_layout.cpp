#include "engine/chart/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/chart/chart_number.h"
#include "engine/core/math_util.h"
#include "engine/core/rect.h"
#include "engine/movie/rich_text_layout.h"

namespace quenvar {
namespace {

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

void LayoutLegend(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                  double scale) {
    const std::uint32_t legendFont =
        TwipsOf(s.legendFontSizeFactor * s.frameFontSize * s.unitSize * scale);
    Measured m;
    for (const std::u16string& label : labels.legend) {
        Rect r;
        if (Measure(measure, s, label, legendFont, r)) m.Add(r);
    }
    const double n = static_cast<double>(labels.legend.size());
    const double fe = s.legendElementExtraFactor;
    if ((s.legend & (kLegendLeft | kLegendRight)) != 0) {
        double w = m.any ? m.xmax - m.xmin : 10.0 * scale;
        double h = m.any ? m.ymax - m.ymin : 10.0 * scale;
        s.legendEntryHeight = h / scale;
        s.legendEntryWidth = s.legendEntryHeight * fe + w / scale;
        s.legendMargin = s.legendEntryHeight * s.legendMarginFactor;
        s.legendGap = s.legendEntryHeight * s.legendGapFactor;
        const double lw = s.legendEntryWidth + 2.0 * s.legendMargin;
        const double lh =
            2.0 * s.legendMargin + n * (s.legendEntryHeight + s.legendGap) - s.legendGap;
        if ((s.legend & kLegendRight) != 0) {
            s.legendBox.right = s.frame.right;
            s.legendBox.left = s.frame.right - lw;
            s.frame.right = s.legendBox.left - s.legendBorder;
        } else {
            s.legendBox.left = s.borderX;
            s.legendBox.right = s.borderX + lw;
            s.frame.left = s.legendBox.right + s.legendBorder;
        }
        s.legendBox.top = s.borderY + (s.frame.bottom - s.borderY - lh) / 2.0;
        s.legendBox.bottom = s.legendBox.top + lh;
    } else {
        double w = m.widthSum;
        double h = m.heightMax;
        if (w == 0.0) w = h = 10.0 * scale;
        s.legendEntryHeight = h / scale;
        s.legendEntryWidth = n * s.legendEntryHeight * fe + w / scale;
        s.legendMargin = s.legendEntryHeight * s.legendMarginFactor;
        s.legendGap = s.legendEntryHeight * s.legendGapFactor;
        const double lh = s.legendEntryHeight + 2.0 * s.legendMargin;
        const double lw = 2.0 * s.legendMargin + (n - 1.0) * s.legendGap + s.legendEntryWidth;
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

// The width (twips) of one independent position with the frame as it stands, the 3D room
// taken off: the column an upright label under a horizontal axis is set in.
std::int32_t SlotTwips(const ChartState& s, double scale) {
    double length = s.frame.right - s.frame.left;
    if (s.threeDDepth != 0.0) {
        double dx = s.threeDDepth;
        double dy = 0.0;
        RotatePoint(s.threeDAngle, dx, dy);
        length -= dx;
    }
    const double slot = std::max(length / IndepCount(s), 1.0);
    return static_cast<std::int32_t>(std::min(Floor(slot * scale + 0.5), 65535.0 * 20.0));
}

// How much taller (twips) the label grows when set in a column `width` twips wide than on one
// line: the room of the lines it wraps into.
double WrappedExtra(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                    std::uint32_t font, std::int32_t width) {
    Rect wrapped, single;
    if (font == 0 ||
        !measure.MeasureWrappedText(s.fontName, s.fontStyle, text, font, width, wrapped) ||
        !measure.MeasureWrappedText(s.fontName, s.fontStyle, text, font, kUnboundedLineWidth,
                                    single)) {
        return 0.0;
    }
    return std::max(0.0, static_cast<double>(wrapped.ymax - wrapped.ymin) -
                             static_cast<double>(single.ymax - single.ymin));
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

void LayoutAxisRoom(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                    double scale) {
    const std::uint32_t axisFont = TwipsOf(s.frameFontSize * s.unitSize * scale);
    const bool vertical = s.Vertical();
    const double leftLimit = s.frame.left;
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
    if ((s.show & kShowIndepAxis) != 0) {
        // Upright labels under a horizontal axis are set in their position's width and wrap
        // there: each keeps room for all its lines.
        const std::int32_t slot = !vertical && s.indepAngle == 0.0 ? SlotTwips(s, scale) : 0;
        Measured all;
        for (const std::u16string& cell : labels.indep) {
            const Measured one = GrownMeasure(measure, s, cell, axisFont);
            if (!one.any) continue;
            const double extra = slot > 0 ? WrappedExtra(measure, s, cell, axisFont, slot) : 0.0;
            Rect r;
            r.xmin = static_cast<std::int32_t>(one.xmin),
            r.xmax = static_cast<std::int32_t>(one.xmax);
            r.ymin = static_cast<std::int32_t>(one.ymin),
            r.ymax = static_cast<std::int32_t>(one.ymax + extra);
            all.Add(r);
        }
        double w = 0.0, h = 0.0;
        LabelRoom(all, axisFont, scale, w, h);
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
    if ((s.show & kShowIndepAxis) != 0 && !vertical && s.indepAngle != 0.0 &&
        !labels.indep.empty()) {
        KeepFirstLabelIn(s, GrownMeasure(measure, s, labels.indep.front(), axisFont), leftLimit,
                         scale);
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
    }
    if (s.IsPie()) {
        PieGeometry(s);
    } else {
        AxisGeometry(s);
    }
    if (s.Vertical()) s.show |= kShowVertical;
}

}  // namespace quenvar
