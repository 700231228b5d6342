// The layout of frame, legend, axes and pie rings, measured with fixed metrics.
#include "engine/chart/chart_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quenvar {
namespace {

// Every text measures `width` x `height` units at a scale of 20, or nothing at all.
class FixedMeasure : public ChartTextMeasure {
public:
    FixedMeasure(double width, double height, bool works = true)
        : width_(width), height_(height), works_(works) {}
    int MeasureText(std::u16string_view, std::uint32_t, std::u16string_view, std::uint32_t,
                    Rect& out) override {
        if (!works_) return 0;
        out = Rect{0, static_cast<std::int32_t>(width_ * 20), 0,
                   static_cast<std::int32_t>(height_ * 20)};
        return 1;
    }
    // Lines of the full height, as many as the column needs for the width.
    int MeasureWrappedText(std::u16string_view, std::uint32_t, std::u16string_view, std::uint32_t,
                           std::int32_t column, Rect& out) override {
        if (!works_) return 0;
        const auto width = static_cast<std::int32_t>(width_ * 20);
        const auto lines = static_cast<std::int32_t>(
            column > 0 ? std::max<std::int64_t>(1, (std::int64_t{width} + column - 1) / column)
                       : 1);
        out = Rect{0, std::min(width, column), 0, static_cast<std::int32_t>(height_ * 20) * lines};
        return 1;
    }

private:
    double width_, height_;
    bool works_;
};

ChartState Bars(std::int32_t legend, std::int32_t show = 0) {
    ChartState s;
    s.kind = kChartCluster;
    s.width = 400;
    s.height = 300;
    s.unitSize = 1;
    s.threeDDepth = 0;
    s.legend = legend;
    s.show = show;
    s.series.resize(3);
    s.series[0].title = u"A";
    s.rowCount = 4;
    s.axisMinimum = 0;
    s.axisMaximum = 100;
    s.axisMarks = 5;
    return s;
}

TEST(ChartLayout, RightLegendTakesItsRoomAndTheBorder) {
    ChartState s = Bars(kLegendRight);
    ChartContext context;
    FixedMeasure measure(40, 12);
    LayoutChart(s, {{u"a", u"b", u"c"}, {}}, context, measure, 20.0);
    EXPECT_DOUBLE_EQ(s.legendEntryHeight, 12);
    EXPECT_DOUBLE_EQ(s.legendEntryWidth, 58);
    EXPECT_DOUBLE_EQ(s.legendBox.right - s.legendBox.left, 82);
    EXPECT_DOUBLE_EQ(s.legendBox.bottom - s.legendBox.top, 84);
    EXPECT_DOUBLE_EQ(s.frame.right, 380 - 82 - 20);
    EXPECT_DOUBLE_EQ(context.frame.right, s.frame.right);
}

TEST(ChartLayout, LegendCasesAndGuards) {
    ChartContext context;
    {  // unmeasurable labels take 10 units
        ChartState s = Bars(kLegendLeft);
        FixedMeasure none(0, 0, false);
        LayoutChart(s, {{u"a"}, {}}, context, none, 20.0);
        EXPECT_DOUBLE_EQ(s.legendEntryHeight, 10);
        EXPECT_DOUBLE_EQ(s.legendEntryWidth, 25);
    }
    {  // no legend: zeros, borders only
        ChartState s = Bars(0);
        FixedMeasure measure(40, 12);
        LayoutChart(s, {{u"a"}, {}}, context, measure, 20.0);
        EXPECT_DOUBLE_EQ(s.legendBox.right, 0);
        EXPECT_DOUBLE_EQ(s.frame.left, 20);
        EXPECT_DOUBLE_EQ(s.frame.right, 380);
        EXPECT_DOUBLE_EQ(s.frame.bottom, 280);
    }
    {  // a legend wider than the chart: the frame left goes back to the border
        ChartState s = Bars(kLegendLeft);
        FixedMeasure wide(1000, 12);
        LayoutChart(s, {{u"a"}, {}}, context, wide, 20.0);
        EXPECT_DOUBLE_EQ(s.frame.left, 20);
    }
    {  // value labels wider than 95 % of the chart: five borders to one
        ChartState s = Bars(0, kShowValueAxis);
        FixedMeasure wide(2000, 12);
        LayoutChart(s, {{}, {}}, context, wide, 20.0);
        EXPECT_DOUBLE_EQ(s.frame.left, 100);
        EXPECT_DOUBLE_EQ(s.frame.right, 380);
    }
    {  // bottom legend entries side by side
        ChartState s = Bars(kLegendBottom);
        FixedMeasure measure(40, 12);
        LayoutChart(s, {{u"a", u"b"}, {}}, context, measure, 20.0);
        EXPECT_DOUBLE_EQ(s.legendEntryWidth, 2 * 12 * 1.5 + 80);
        EXPECT_DOUBLE_EQ(s.legendBox.bottom, 280);
        EXPECT_DOUBLE_EQ(s.frame.bottom, 280 - 36 - 20);
    }
}

TEST(ChartLayout, CategoryLabelRoomForWrappedAndTurnedLabels) {
    // Labels 200 x 12 units (with the growth of 0.4 and 0.2 of the 12-unit axis font, 204.8 x
    // 14.4) under four positions 90 units wide.
    ChartContext context;
    FixedMeasure measure(200, 12);
    const ChartLabels labels{{}, {u"a", u"b", u"c", u"d"}};
    {  // upright: set in the 90-unit column the label takes three lines
        ChartState s = Bars(0, kShowIndepAxis);
        LayoutChart(s, labels, context, measure, 20.0);
        EXPECT_DOUBLE_EQ(s.frame.bottom, 280 - 14.4 - 2 * 12);
        EXPECT_DOUBLE_EQ(s.frame.left, 20);
    }
    {  // turned upright: one line as long as the room is deep, no wrapping
        ChartState s = Bars(0, kShowIndepAxis);
        s.indepAngle = 90;
        LayoutChart(s, labels, context, measure, 20.0);
        EXPECT_NEAR(s.frame.bottom, 280 - 204.8, 1e-9);
        EXPECT_DOUBLE_EQ(s.frame.left, 20);
    }
    {  // at 45 degrees the first label reaches left of the border: the frame moves right until
       // it ends at its tick and starts on the border
        ChartState s = Bars(0, kShowIndepAxis);
        s.indepAngle = 45;
        LayoutChart(s, labels, context, measure, 20.0);
        const double reach = (204.8 + 14.4 / 2) * std::sqrt(0.5);
        const double tick = s.frame.left + (s.frame.right - s.frame.left) / 8;
        EXPECT_NEAR(tick - reach, 20, 1e-9);
        EXPECT_NEAR(s.frame.bottom, 280 - (204.8 + 14.4) * std::sqrt(0.5), 1e-9);
    }
}

TEST(ChartLayout, AxisGeometry) {
    ChartContext context;
    FixedMeasure measure(0, 0, false);
    ChartState s = Bars(0);
    s.axisMinimum = -50;
    s.axisMaximum = 150;
    LayoutChart(s, {{}, {}}, context, measure, 20.0);
    EXPECT_DOUBLE_EQ(s.zeroFraction, 0.25);
    EXPECT_DOUBLE_EQ(s.originY, 20 + 0.75 * 260);
    EXPECT_NE(s.show & kShowZeroInside, 0);
    EXPECT_DOUBLE_EQ(s.baseValue, 0);
    EXPECT_DOUBLE_EQ(s.elementWidth, 360.0 / 12);

    ChartState area = Bars(0);
    area.area = true;
    area.rowCount = 6;
    LayoutChart(area, {{}, {}}, context, measure, 20.0);
    EXPECT_DOUBLE_EQ(area.indepSize, 360.0 / 5);
    EXPECT_EQ(area.show & kShowZeroInside, 0);
    EXPECT_DOUBLE_EQ(area.originY, 280);
}

TEST(ChartLayout, PieRings) {
    ChartContext context;
    FixedMeasure measure(0, 0, false);
    ChartState s = Bars(0);
    s.kind = kChartPie;
    s.series.resize(2);
    s.innerElementFactor = 0.2;
    s.outerElementFactor = 0.1;
    s.extraElementFactor = 0.5;
    s.width = 240;
    s.height = 240;
    LayoutChart(s, {{}, {}}, context, measure, 20.0);
    EXPECT_DOUBLE_EQ(s.ringWidth, 28);
    EXPECT_DOUBLE_EQ(s.holeRadius, 20);
    EXPECT_DOUBLE_EQ(s.ringGap, 14);
    EXPECT_DOUBLE_EQ(s.originX, 120);
    EXPECT_NE(s.show & kShowPie, 0);
}

}  // namespace
}  // namespace quenvar
