#include "engine/chart/chart_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "engine/chart/category_labels.h"
#include "engine/chart/chart_text_fit.h"
#include "engine/chart/legend_layout.h"
#include "engine/core/math_util.h"
#include "engine/core/rect.h"

namespace quenvar::chart_layout {

using namespace chart_text;

namespace {

// Borders of a chart that gives way keep no more of its width or height than this, and no
// less than kSmallestBorder pixels of the published movie, so that its texts keep clear of its
// edges.
constexpr double kSmallBorderShare = 0.03;
constexpr double kSmallestBorder = 8.0;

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

}  // namespace

double CommonSize(const ChartState& s, double own, double share) {
    return std::max(own * share, SmallestLabelSize(own, s.textScale));
}

double SmallestBorder(const ChartState& s) {
    return kSmallestBorder / s.textScale;
}

bool KeepsItsShare(const ChartState& s) {
    constexpr double kShare = 0.5 - 1e-9;
    return s.frame.right - s.frame.left >= kShare * s.width &&
           s.frame.bottom - s.frame.top >= kShare * s.height;
}

namespace {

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
    if ((s.show & kShowIndepAxis) != 0 && s.indepAngle != 0.0 && !labels.indep.empty()) {
        // The first turned label reaches past its tick: the frame keeps it inside the chart.
        const Measured first = GrownMeasure(
            measure, s, s.indepShown.empty() ? labels.indep.front() : s.indepShown.front(),
            TwipsOf(s.indepFontSize * scale));
        KeepFirstLabelInside(s, first, vertical ? bottomLimit : leftLimit, scale);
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
        // The room of the widest label: every label at the ends, zero and between stands whole.
        double w = 0.0, h = 0.0;
        LabelRoom(
            s.valueWidest.empty() ? Measured{} : GrownMeasure(measure, s, s.valueWidest, valueFont),
            valueFont, scale, w, h);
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

}  // namespace

double LegendFactorAt(const ChartState& s, double own, const GiveWay& way) {
    const double font = own * s.frameFontSize * s.unitSize;
    if (!(font > 0.0)) return own;
    return own * CommonSize(s, font, way.legendShare > 0.0 ? way.legendShare : way.common) / font;
}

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

}  // namespace quenvar::chart_layout
