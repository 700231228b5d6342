#include "engine/chart/chart_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <tuple>

#include "engine/chart/category_labels.h"
#include "engine/chart/chart_text_fit.h"
#include "engine/chart/legend_layout.h"
#include "engine/chart/value_axis_labels.h"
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
// Every text keeps at least this many pixels of the published movie inside the chart.
constexpr double kInsideChart = 2.0;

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

// A label's measured box grown by 0.4 of its font along its line and 0.2 across.
bool GrownRect(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
               std::uint32_t font, Rect& r) {
    if (!Measure(measure, s, text, font, r)) return false;
    r.xmax += static_cast<std::int32_t>(0.4 * font);
    r.ymax += static_cast<std::int32_t>(0.2 * font);
    return true;
}

Measured GrownMeasure(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                      std::uint32_t font) {
    Measured m;
    Rect r;
    if (GrownRect(measure, s, text, font, r)) m.Add(r);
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

// How far (units) the lowest value-axis number's ink reaches below its digits' at size `f`: a
// comma's tail. An axis below zero may yet move its lowest end out to a longer step, which then
// reads like the widest number.
double TailBelowDigits(const ChartState& s, ChartTextMeasure& measure, double scale, double f) {
    if (s.axisMarks == 0) return 0.0;
    const std::u16string lowest = s.axisMinimum < 0.0 && !s.valueWidest.empty()
                                      ? s.valueWidest
                                      : ValueLabelText(s, s.axisMinimum);
    const std::uint32_t font = TwipsOf(f * scale);
    Rect digit, number;
    if (!Measure(measure, s, u"0", font, digit) || !Measure(measure, s, lowest, font, number)) {
        return 0.0;
    }
    return std::max(0, number.ymax - digit.ymax) / scale;
}

// Room for the value axis' end numbers, each centred on its own mark: under a vertical axis the
// plot's ends move in by half the widest number where it would reach past `leftLimit` or
// `rightLimit`; beside a horizontal one the plot keeps the top and bottom numbers off a legend
// and the chart's edge. The texts under the plot start lower where the first text beside the
// axis would reach down to them. `across` takes the names' drop.
void MakeRoomForEndNumbers(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                           double scale, const GiveWay& way, double leftLimit, double rightLimit,
                           double& across) {
    s.belowAxisDrop = 0.0;
    if ((s.show & kShowValueAxis) == 0 || way.noValueLabels || s.valueAngle != 0.0) return;
    const double f = s.valueFontSize;
    const double gap = 0.1 * f;
    const ChartBox& legend = s.legendBox;
    const bool legendLaid = s.LegendLaidOut() && legend.right > legend.left;
    if (s.Vertical()) {
        Rect r;
        if (s.valueWidest.empty() || !Measure(measure, s, s.valueWidest, TwipsOf(f * scale), r)) {
            return;
        }
        const double half = (r.xmax - r.xmin) / scale / 2.0;
        // Like the right end, the left one may reach into the gap before a legend but for two
        // units.
        const bool legendLeft = legendLaid && legend.right <= leftLimit;
        const double lowest = std::max(legendLeft ? legend.right + 2.0 : 0.0, SmallestBorder(s));
        s.frame.right = std::min(s.frame.right, rightLimit - half);
        s.frame.left = std::max(s.frame.left, lowest + half);
        if ((s.show & kShowIndepAxis) == 0 || s.indepAngle != 0.0 || half <= 4.0) return;
        // The lowest name beside the axis reaches 0.8 of its size below its tick, half a row
        // up from the plot's bottom (an area's on it); the row shrinks with the drop.
        const double rows = IndepCount(s);
        const double centred = s.area ? 0.0 : 0.5;
        const double reach =
            0.8 * s.indepFontSize + gap - 4.0 - centred * (s.frame.bottom - s.frame.top) / rows;
        if (reach > 0.0) {
            s.belowAxisDrop = reach / (1.0 - centred / rows);
            s.frame.bottom -= s.belowAxisDrop;
        }
        return;
    }
    // The numbers stand right-aligned between `leftLimit` and 4 units before the plot, their
    // digits centred on their mark: from 0.56 of their size above it to 0.44 below it.
    const double column = s.frame.left - 4.0;
    const auto overNumbers = [&](const ChartBox& box) {
        return box.right > box.left && box.left < column && box.right > leftLimit;
    };
    // The top number's ink keeps a gap from a legend over it, as from the names under it.
    if (legendLaid && legend.bottom <= s.frame.top && overNumbers(legend)) {
        s.frame.top = std::max(s.frame.top, legend.bottom + 0.56 * f + gap);
    }
    // The lowest number's digits end 0.36 of its size under its mark, a comma's tail further
    // beside upright names; turned glyphs may reach a little past their line's box, which keeps
    // them clear of the tail.
    const ChartBox first = FirstNameBox(s, labels, measure, scale);
    const bool turned = s.indepAngle != 0.0;
    const double top = first.top - (turned ? 0.25 * s.indepFontSize : 0.0);
    const double tail = turned ? 0.0 : TailBelowDigits(s, measure, scale, f);
    const double low = s.frame.bottom + 0.36 * f + tail + 0.5 * gap;
    if (overNumbers(first) && top < low) {
        s.belowAxisDrop = low - top;
        // The names' room holds their boxes grown by 0.4 of their size along their lines and 0.2
        // across: they drop into that first.
        const double radians = s.indepAngle * (std::numbers::pi / 180.0);
        const double grown = s.indepFontSize * (0.4 * std::fabs(std::sin(radians)) +
                                                0.2 * std::fabs(std::cos(radians)));
        const double more = std::max(0.0, s.belowAxisDrop - grown);
        s.frame.bottom -= more;
        across += more;
    }
    double bottom = s.height - kInsideChart / s.textScale - 0.44 * f;
    if (legendLaid && legend.top >= s.frame.bottom && overNumbers(legend)) {
        bottom = std::min(bottom, legend.top - 0.44 * f);
    }
    s.frame.bottom = std::min(s.frame.bottom, bottom);
}

// The room (units) across their axis of category labels whose box is `w` x `h` units as they
// read, turned to their angle.
double Across(const ChartState& s, double w, double h) {
    RotatePoint(s.Vertical() ? -s.indepAngle : s.indepAngle, w, h);
    return std::fabs(s.Vertical() ? w : h);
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
        across = Across(s, w, h);
        if (vertical) {
            s.frame.left += across;
        } else {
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
        const std::int32_t step = s.indepLabelStep;
        KeepFirstLabelInside(s, first, vertical ? bottomLimit : leftLimit, scale);
        KeepLastLabelInside(s, labels, rightLimit);
        KeepApart(s, fit, axisFont, scale);
        if (s.indepLabelStep != step) {
            // A wider step draws other names, which may take more room across the axis.
            const std::uint32_t font = TwipsOf(s.indepFontSize * scale);
            Measured drawn;
            for (std::size_t i = 0; i < labels.indep.size();
                 i += static_cast<std::size_t>(s.indepLabelStep)) {
                const std::u16string& text =
                    i < s.indepShown.size() ? s.indepShown[i] : labels.indep[i];
                Rect r;
                if (!text.empty() && GrownRect(measure, s, text, font, r)) drawn.Add(r);
            }
            double w = 0.0, h = 0.0;
            if (drawn.any) LabelRoom(drawn, font, scale, w, h);
            const double more = Across(s, w, h) - across;
            if (more > 0.0 && vertical) {
                s.frame.left += more;
            } else if (more > 0.0) {
                s.frame.bottom -= more;
            }
            across += std::max(more, 0.0);
        }
    }
    MakeRoomForEndNumbers(s, labels, measure, scale, way, leftLimit, rightLimit, across);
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
            s.frame.top = std::max(s.frame.top, 0.56 * s.valueFontSize + SmallestBorder(s));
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
    // where any does, and thinning the names evenly where any does.
    if ((s.show & kShowIndepAxis) == 0 || vertical || s.indepAngle != 0.0 || !way.turn) {
        return across;
    }
    const auto score = [&] {
        bool every = false;
        const std::size_t named = NamedRows(s, labels, every);
        const bool within = KeepsItsShare(s);
        return std::tuple(within && every, every, within, NamedEvenly(s, labels), named);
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
    if (way.legendBeside && (s.legend & (kLegendTop | kLegendBottom)) != 0) {
        s.legend = (s.legend & ~(kLegendTop | kLegendBottom)) | kLegendRight;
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
