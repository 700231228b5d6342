// The layout of frame, legend, axes and pie rings, measured with fixed metrics.
#include "engine/chart/chart_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/chart/category_labels.h"
#include "engine/chart/chart_text_fit.h"

namespace quenvar {
namespace {

// A text of one character measures `width` x `height` units at a scale of 20, a longer one as
// many times that width as it has characters; or nothing at all.
class FixedMeasure : public ChartTextMeasure {
public:
    FixedMeasure(double width, double height, bool works = true)
        : width_(width), height_(height), works_(works) {}
    int MeasureText(std::u16string_view, std::uint32_t, std::u16string_view text, std::uint32_t,
                    Rect& out) override {
        if (!works_) return 0;
        out = Rect{0, Width(text), 0, static_cast<std::int32_t>(height_ * 20)};
        return 1;
    }
    // Lines of the full height, as many as the column needs for the width.
    int MeasureWrappedText(std::u16string_view, std::uint32_t, std::u16string_view text,
                           std::uint32_t, std::int32_t column, Rect& out) override {
        if (!works_) return 0;
        const std::int32_t width = Width(text);
        const auto lines = static_cast<std::int32_t>(
            column > 0 ? std::max<std::int64_t>(1, (std::int64_t{width} + column - 1) / column)
                       : 1);
        out = Rect{0, std::min(width, column), 0, static_cast<std::int32_t>(height_ * 20) * lines};
        return 1;
    }

private:
    std::int32_t Width(std::u16string_view text) const {
        return static_cast<std::int32_t>(width_ * 20 * std::max<std::size_t>(text.size(), 1));
    }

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
    {  // a word wider than the chart: beside the plot the legend would leave it less than half
       // the width, so it moves under the chart, where the plot keeps half the height
        ChartState s = Bars(kLegendLeft);
        FixedMeasure wide(1000, 12);
        LayoutChart(s, {{u"a"}, {}}, context, wide, 20.0);
        EXPECT_EQ(s.legend & (kLegendLeft | kLegendBottom), kLegendBottom);
        EXPECT_GE(s.frame.right - s.frame.left, 200);
        EXPECT_GE(s.frame.bottom - s.frame.top, 150);
        EXPECT_LE(s.frame.bottom, s.legendBox.top);
    }
    {  // value labels wider than the chart even at their smallest: the borders give way to 3 %
       // of the chart, then the labels are left out and take no room
        ChartState s = Bars(0, kShowValueAxis);
        FixedMeasure wide(2000, 12);
        LayoutChart(s, {{}, {}}, context, wide, 20.0);
        EXPECT_TRUE(s.valueLabelsLeftOut);
        EXPECT_DOUBLE_EQ(s.frame.left, 12);
        EXPECT_DOUBLE_EQ(s.frame.right, 388);
        EXPECT_TRUE(std::none_of(s.valueLabelShown.begin(), s.valueLabelShown.end(),
                                 [](bool shown) { return shown; }));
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
    // Labels 100 x 12 units (with the growth of 0.4 and 0.2 of the 12-unit axis font, 104.8 x
    // 14.4) under four positions 90 units wide, in a frame 260 units high.
    ChartContext context;
    FixedMeasure measure(100, 12);
    const ChartLabels labels{{}, {u"a", u"b", u"c", u"d"}};
    {  // upright: words of 40 units set in the 90-unit column take three lines
        ChartState s = Bars(0, kShowIndepAxis);
        FixedMeasure words(20, 12);
        const std::u16string label = u"aa aa aa aa";  // 220 units
        LayoutChart(s, {{}, {label, label, label, label}}, context, words, 20.0);
        EXPECT_DOUBLE_EQ(s.frame.bottom, 280 - 14.4 - 2 * 12);
        EXPECT_DOUBLE_EQ(s.frame.left, 20);
        EXPECT_DOUBLE_EQ(s.indepTextWidth, 90);
    }
    {  // turned upright: one line as long as the room is deep, no wrapping
        ChartState s = Bars(0, kShowIndepAxis);
        s.indepAngle = 90;
        LayoutChart(s, labels, context, measure, 20.0);
        EXPECT_NEAR(s.frame.bottom, 280 - 104.8, 1e-9);
        EXPECT_DOUBLE_EQ(s.frame.left, 20);
    }
    {  // at 45 degrees the first label reaches left of the border: the frame moves right until
       // it ends at its tick and starts on the border
        ChartState s = Bars(0, kShowIndepAxis);
        s.indepAngle = 45;
        LayoutChart(s, labels, context, measure, 20.0);
        const double reach = (104.8 + 14.4 / 2) * std::sqrt(0.5);
        const double tick = s.frame.left + (s.frame.right - s.frame.left) / 8;
        EXPECT_NEAR(tick - reach, 20, 1e-9);
        EXPECT_NEAR(s.frame.bottom, 280 - (104.8 + 14.4) * std::sqrt(0.5), 1e-9);
    }
}

// Category labels that do not fit their room get smaller, down to 8 pixels of the published
// movie (4 units at two pixels a unit); upright ones under the axis turn to 45 degrees or 90
// where that holds them larger, upright kept within a tenth; only below the smallest size is
// every n-th drawn. Labels keep a
// gap of a quarter of their size; upright ones are set in the room of n positions less it. Turned
// labels longer than 0.4 of the frame get smaller too, to the same floor. Labels that fit keep
// their size, one per row; an angle the chart sets stays.
TEST(ChartLayout, CategoryLabelsShrinkTurnThenSkipRows) {
    struct Case {
        const char* what;
        double width;  // of the one-word labels
        std::int32_t rows;
        double angle;
        bool vertical;
        double font;
        std::int32_t step;
        double textWidth;
        double drawnAngle;
    };
    // Under the axis the positions are 360 / rows wide; beside it 260 / rows high.
    const Case cases[] = {
        {"fits", 60, 4, 0, false, 12, 1, 90, 0},
        // 90 / (95 + 1.2 + 3) of the font, the word's side bearings and the gap counted, in
        // whole twips; the gap shrinks with the font. Within a tenth of 45 degrees' whole size,
        // upright stays
        {"smaller", 95, 4, 0, false, 10.85, 1, 90 - 3 * 10.85 / 12, 0},
        // upright they would stand at 8.65 and 5.25: at 45 degrees they are larger
        {"turned to 45 at its size", 120, 4, 0, false, 12, 1, 0, 45},
        {"turned to 45, smaller", 200, 4, 0, false, 8.3, 1, 0, 45},
        // even 4 units upright are too wide: turned, where they stand 12 / sin 45 apart
        {"turned to 45", 200, 8, 0, false, 8.3, 1, 0, 45},
        // 6 apart: at 45 even 4 units need 6.7, at 90 (12 + 3) x 0.4
        {"turned to 90", 80, 58, 0, false, 4.9, 1, 0, 90},
        // 9 apart: (12 + 3) x 0.6, a little less where the first label keeps the frame in
        {"turned, 40 rows", 80, 40, 90, false, 7.15, 1, 0, 90},
        {"turned, fits", 80, 10, 45, false, 12, 1, 0, 45},  // 36 apart
        // turned, longer than 0.4 of the 260-unit frame: smaller, to that share
        {"turned, too long", 170, 10, 90, false, 7.3, 1, 0, 90},
        // one above another they keep 0.3 of their size more than their lines' gap (none here):
        // 6.5 apart, (12 + 3.6) x 0.42
        {"beside a vertical axis", 50, 40, 0, true, 5, 1, 53.6 * 5 / 12, 0},
        {"beside, 60 rows", 50, 60, 0, true, 4, 2, 53.6 / 3.0, 0},
        {"beside, fits", 50, 10, 0, true, 12, 1, 53.6, 0},
    };
    for (const Case& c : cases) {
        ChartState s = Bars(0, kShowIndepAxis);
        s.textScale = 2.0;
        if (c.vertical) s.kind |= kChartVertical;
        s.rowCount = c.rows;
        s.indepAngle = c.angle;
        FixedMeasure measure(c.width, 12);
        ChartLabels labels;
        labels.indep.assign(static_cast<std::size_t>(c.rows), u"a");
        ChartContext context;
        LayoutChart(s, labels, context, measure, 20.0);
        EXPECT_NEAR(s.indepFontSize, c.font, 1e-9) << c.what;
        EXPECT_EQ(s.indepLabelStep, c.step) << c.what;
        EXPECT_EQ(s.indepAngle, c.drawnAngle) << c.what;
        if (c.textWidth != 0) {
            EXPECT_NEAR(s.indepTextWidth, c.textWidth, 1e-9) << c.what;
        }
    }
    {  // turned labels that at their full size would leave the plot less than half the chart's
       // height get smaller instead of being left out, and the plot keeps its half
        ChartState s = Bars(0, kShowIndepAxis);
        s.textScale = 2.0;
        s.rowCount = 10;
        s.indepAngle = 90;
        FixedMeasure measure(200, 12);
        ChartLabels labels;
        labels.indep.assign(10, u"a");
        ChartContext context;
        LayoutChart(s, labels, context, measure, 20.0);
        EXPECT_TRUE(std::none_of(s.indepShown.begin(), s.indepShown.end(),
                                 [](const std::u16string& shown) { return shown.empty(); }));
        EXPECT_EQ(s.indepLabelStep, 1);
        EXPECT_GE(s.indepFontSize, 4.0);
        EXPECT_LT(s.indepFontSize, 12.0);
        EXPECT_GE(s.frame.bottom - s.frame.top, 150);
    }
}

// At a pixel a unit no category label gets smaller than 8 units, 8 pixels: labels that would
// need less turn.
TEST(ChartLayout, CategoryLabelsKeepTheirSizeInPixels) {
    ChartState s = Bars(0, kShowIndepAxis);
    s.rowCount = 4;
    FixedMeasure measure(200, 12);
    ChartLabels labels;
    labels.indep.assign(4, u"a");
    ChartContext context;
    LayoutChart(s, labels, context, measure, 20.0);
    EXPECT_GE(s.indepFontSize, 8.0);
    EXPECT_EQ(s.indepAngle, 45.0);
    EXPECT_EQ(s.indepLabelStep, 1);
}

// Many more rows than the axis can name: the names are thinned, every n-th drawn, n growing
// until the last drawn one clears the chart's edge. The work stays in step with the rows: each
// wider step tried gives up at the first name left out, not measuring every drawn name again.
TEST(ChartLayout, ThinnedNamesTakeWorkInStepWithTheRows) {
    // Counts the texts measured.
    class Counting : public FixedMeasure {
    public:
        Counting() : FixedMeasure(6, 12) {}
        int MeasureText(std::u16string_view font, std::uint32_t style, std::u16string_view text,
                        std::uint32_t size, Rect& out) override {
            ++calls;
            return FixedMeasure::MeasureText(font, style, text, size, out);
        }
        int MeasureWrappedText(std::u16string_view font, std::uint32_t style,
                               std::u16string_view text, std::uint32_t size, std::int32_t column,
                               Rect& out) override {
            ++calls;
            return FixedMeasure::MeasureWrappedText(font, style, text, size, column, out);
        }
        std::size_t calls = 0;
    };
    const auto work = [](std::int32_t rows) {
        ChartState s = Bars(kLegendRight, kShowIndepAxis | kShowValueAxis);
        s.rowCount = rows;
        ChartLabels labels;
        for (std::int32_t i = 0; i < rows; ++i) {
            labels.indep.push_back(u"Region " +
                                   std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
        }
        Counting measure;
        ChartContext context;
        LayoutChart(s, labels, context, measure, 20.0);
        EXPECT_GT(s.indepLabelStep, 1) << rows;
        return measure.calls;
    };
    // Eight times the rows: the layout may take another way, but no more than twice the
    // measuring per row.
    const std::size_t small = work(4000), large = work(32000);
    EXPECT_LT(large, 16 * small) << small << " texts measured for 4,000 rows";
}

// Value labels stand apart by their height (a vertical axis) or width (a horizontal one) and a
// gap of 0.3 of the font; marks closer than that are labelled every n-th.
TEST(ChartLayout, ValueLabelsSkipMarksThatWouldTouch) {
    struct Case {
        const char* what;
        bool vertical;
        std::uint32_t marks;
        double charWidth;
        std::int32_t step;
    };
    const Case cases[] = {
        {"five marks", false, 5, 10, 1},          // 65 apart
        {"41 marks", false, 41, 10, 4},           // 6.5 apart, 15.6 needed, 4 lands on 40
        {"beside, 11 marks", true, 11, 10, 1},    // 36 apart, "100" 30 wide
        {"beside, wide digits", true, 11, 20, 2}  // 60 wide
    };
    for (const Case& c : cases) {
        ChartState s = Bars(0, kShowValueAxis);
        if (c.vertical) s.kind |= kChartVertical;
        s.axisMarks = c.marks;
        s.axisInterval = 100.0 / (c.marks - 1);
        s.precision = 0;
        FixedMeasure measure(c.charWidth, 12);
        ChartContext context;
        LayoutChart(s, {{}, {}}, context, measure, 20.0);
        EXPECT_EQ(s.valueLabelStep, c.step) << c.what;
    }
}

// The value axis keeps its scale: its ends and zero are labelled, the marks between every n-th
// with one n that lands on them. -20 to 250 in tens leaves no such n above 1, so the axis ends
// at 260 and is labelled every 20; a given interval keeps its marks, labels its ends and zero and
// every n-th from zero clear of them.
TEST(ChartLayout, ValueAxisLabelsItsEndsAndZero) {
    for (const bool given : {false, true}) {
        ChartState s = Bars(0, kShowValueAxis);
        s.axisMinimum = -20;
        s.axisMaximum = 250;
        s.axisInterval = 10;
        s.axisMarks = 28;
        s.axisStepGiven = given;
        s.precision = 0;
        FixedMeasure measure(10, 12);
        ChartContext context;
        LayoutChart(s, {{}, {}}, context, measure, 20.0);
        const std::uint32_t last = s.axisMarks - 1;
        ASSERT_EQ(s.valueLabelShown.size(), s.axisMarks);
        EXPECT_TRUE(s.valueLabelShown[0] && s.valueLabelShown[2] && s.valueLabelShown[last]);
        std::vector<std::uint32_t> shown;
        for (std::uint32_t i = 0; i < s.axisMarks; ++i) {
            if (s.valueLabelShown[i]) shown.push_back(i);
        }
        for (std::size_t k = 1; k < shown.size(); ++k) {
            EXPECT_GE(shown[k] - shown[k - 1], static_cast<std::uint32_t>(s.valueLabelStep));
            if (!given) {
                EXPECT_EQ(shown[k] - shown[k - 1], shown[1] - shown[0]);
            }
        }
        if (given) {
            EXPECT_EQ(s.axisMaximum, 250);
            EXPECT_EQ(s.axisMarks, 28u);
        } else {
            EXPECT_EQ(s.axisMaximum, 260);
            EXPECT_EQ(s.axisMarks, 29u);
            EXPECT_EQ(context.axisMaximum, 260);
            EXPECT_DOUBLE_EQ(s.valueSize * (s.axisMarks - 1), s.valueLength);
        }
        EXPECT_GE(shown.size(), 5u);
    }
}

// The frame keeps room for the widest value-axis label, whichever end or mark it is: "-0.1" at
// the low end beside "1.1", or "2,500" at the high end beside "-500". Beside a vertical axis it
// stands whole in the chart; turned upright under a horizontal one it reaches no lower than the
// chart.
TEST(ChartLayout, ValueAxisRoomHoldsTheWidestLabel) {
    struct Case {
        const char* what;
        bool bars;
        double minimum, maximum, interval;
        std::uint32_t marks;
        double widest;  // units: characters of 40
    };
    const Case cases[] = {
        {"columns, wide low end", false, -0.1, 1.1, 0.1, 13, 160},
        {"bars turned upright, wide low end", true, -0.1, 1.1, 0.1, 13, 160},
        {"columns, wide high end", false, -500, 2500, 500, 7, 200},
        {"bars turned upright, wide high end", true, -500, 2500, 500, 7, 200},
    };
    for (const Case& c : cases) {
        ChartState s = Bars(0, kShowValueAxis);
        s.width = 800;
        s.height = 600;
        if (c.bars) s.kind |= kChartVertical, s.valueAngle = 90;
        s.axisMinimum = c.minimum;
        s.axisMaximum = c.maximum;
        s.axisInterval = c.interval;
        s.axisMarks = c.marks;
        FixedMeasure measure(40, 12);
        ChartContext context;
        LayoutChart(s, {{}, {}}, context, measure, 20.0);
        ASSERT_FALSE(s.valueLabelsLeftOut) << c.what;
        ASSERT_EQ(s.valueLabelShown.size(), c.marks) << c.what;
        EXPECT_TRUE(s.valueLabelShown.front() && s.valueLabelShown.back()) << c.what;
        if (c.bars) {
            EXPECT_GE(s.height - s.frame.bottom - 4.0, c.widest) << c.what;
        } else {
            EXPECT_GE(s.frame.left - 4.0, c.widest) << c.what;
        }
    }
}

// An axis whose numbers crowd moves its ends out to a longer step only where its new end
// numbers stand whole beside the plot: "1,000" is wider than the room "950" was given, so the
// axis 0 to 950 keeps its ends and labels the marks between more thinly.
TEST(ChartLayout, AWidenedValueAxisKeepsItsEndsWhole) {
    ChartState s = Bars(0, kShowValueAxis);
    s.width = 800;
    s.height = 200;
    s.axisMinimum = 0;
    s.axisMaximum = 950;
    s.axisInterval = 50;
    s.axisMarks = 20;
    FixedMeasure measure(40, 12);
    ChartContext context;
    LayoutChart(s, {{}, {}}, context, measure, 20.0);
    ASSERT_EQ(s.valueLabelShown.size(), s.axisMarks);
    EXPECT_TRUE(s.valueLabelShown.front() && s.valueLabelShown.back())
        << "axis " << s.axisMinimum << " to " << s.axisMaximum;
}

// Every value-axis number stands on its own mark; the frame makes room for the ends instead:
// under bars the plot's end moves in by half the widest number ("100", 120 units) to keep it 8
// units inside the chart, and the numbers start lower than the first name beside the axis
// reaches (an area's stands on the plot's bottom); beside columns, names turned under the axis
// start lower than the digits of "0", centred on its mark, reach.
TEST(ChartLayout, EndNumbersStandOnTheirMarks) {
    struct Case {
        const char* what;
        bool bars, area;
        double angle;
        std::int32_t rows;
    };
    const Case cases[] = {
        {"bars", true, false, 0, 4},
        {"bars of an area", true, true, 0, 4},
        {"columns, turned names", false, false, 45, 40},
    };
    for (const Case& c : cases) {
        ChartState s = Bars(0, kShowValueAxis | kShowIndepAxis);
        s.width = c.bars ? 800 : 400;
        if (c.bars) s.kind |= kChartVertical;
        s.area = c.area;
        s.indepAngle = c.angle;
        s.rowCount = c.rows;
        s.axisInterval = 25;
        s.precision = 0;
        FixedMeasure measure(c.bars ? 40 : 10, 12);
        const std::vector<std::u16string> names(static_cast<std::size_t>(c.rows), u"ab");
        const ChartLabels labels{{}, names};
        ChartContext context;
        LayoutChart(s, labels, context, measure, 20.0);
        ASSERT_EQ(s.valueLabelShown.size(), 5u) << c.what;
        EXPECT_TRUE(s.valueLabelShown.front() && s.valueLabelShown.back()) << c.what;
        const ChartBox first = chart_layout::FirstNameBox(s, labels, measure, 20.0);
        if (c.bars) {
            EXPECT_LE(s.frame.right + 60.0, s.width - 8.0 + 1e-9) << c.what;
            EXPECT_GE(s.frame.bottom + 4.0 + s.belowAxisDrop, first.bottom - 1e-9) << c.what;
        } else {
            // The name's top edge, falling at 45 degrees from its end, where it passes "0".
            const double end = first.right - 0.2 * s.indepFontSize;
            ASSERT_LT(first.left, s.frame.left - 4.0) << c.what;
            EXPECT_GE(first.top + end - (s.frame.left - 4.0),
                      s.frame.bottom + 0.36 * s.valueFontSize)
                << c.what;
        }
    }
}

// A value axis moved out to a longer step ends at the first multiple of that step at or past
// the data: 0 to 140 in twenties, too crowded to label each, has no step landing on its end;
// for data up to 124 it runs to 160, labelled every 40, not to 200.
TEST(ChartLayout, AWidenedValueAxisEndsAtTheData) {
    ChartState s = Bars(0, kShowValueAxis);
    s.axisMaximum = 140;
    s.axisInterval = 20;
    s.axisMarks = 8;
    s.reachMaximum = 124;
    s.precision = 0;
    FixedMeasure measure(10, 40);
    ChartContext context;
    LayoutChart(s, {{}, {}}, context, measure, 20.0);
    EXPECT_EQ(s.axisMinimum, 0);
    EXPECT_EQ(s.axisMaximum, 160);
    EXPECT_EQ(context.axisMaximum, 160);
    EXPECT_EQ(s.valueLabelStep, 2);
}

// A long series name wraps within a third of the room inside the borders; entries below it
// move down by its lines. A legend too tall takes a smaller font. At the bottom, entries that
// do not fit one row go on to another.
TEST(ChartLayout, LongLegendLabelsWrapWithinTheirShare) {
    FixedMeasure measure(10, 12);
    std::u16string longName;
    for (int i = 0; i < 10; ++i) longName += u"aaaa ";  // 50 characters, 500 units
    {
        ChartState s = Bars(kLegendRight);
        ChartContext context;
        LayoutChart(s, {{longName, u"b"}, {}}, context, measure, 20.0);
        // 120 units less the margins and the swatch: 120 - 24 - 18 = 78, and the slack of 0.3
        // of the 9.6-unit legend font.
        EXPECT_NEAR(s.legendTextWidth, 78 + 2.88, 1e-9);
        EXPECT_NEAR(s.legendBox.right - s.legendBox.left, 120 + 2.88, 1e-9);
        const double lines = std::ceil(500 / s.legendTextWidth);
        ASSERT_EQ(s.legendSpots.size(), 2u);
        EXPECT_NEAR(s.legendSpots[1].y - s.legendSpots[0].y, 12 * lines + 12, 1e-9);
        EXPECT_NEAR(s.legendBox.bottom - s.legendBox.top, 24 + 12 * lines + 12 + 12, 1e-9);
        EXPECT_DOUBLE_EQ(s.frame.right, s.legendBox.left - 20);
    }
    {  // thirty entries, too tall for one column: further columns at the legend's own font
        ChartState s = Bars(kLegendRight);
        ChartContext context;
        ChartLabels labels;
        labels.legend.assign(30, u"b");
        LayoutChart(s, labels, context, measure, 20.0);
        EXPECT_DOUBLE_EQ(s.legendFontSizeFactor, 0.8);
        EXPECT_TRUE(std::ranges::all_of(s.legendSpots, &LegendSpot::shown));
        EXPECT_GT(s.legendSpots.back().x, s.legendSpots.front().x);
        EXPECT_LE(s.legendBox.bottom, 280);
    }
    {  // three hundred entries, too many for the columns the width holds: a smaller font,
       // down to 8 pixels of the published movie
        for (const double textScale : {2.0, 1.0}) {
            ChartState s = Bars(kLegendRight);
            s.textScale = textScale;
            ChartContext context;
            ChartLabels labels;
            labels.legend.assign(300, u"b");
            LayoutChart(s, labels, context, measure, 20.0);
            EXPECT_NEAR(s.legendFontSizeFactor, 8.0 / textScale / 12.0, 1e-9);
        }
    }
    {
        ChartState s = Bars(kLegendBottom);
        ChartContext context;
        const std::u16string name(10, u'a');  // 100 units and its swatch: two to a row
        LayoutChart(s, {{name, name, name}, {}}, context, measure, 20.0);
        ASSERT_EQ(s.legendSpots.size(), 3u);
        EXPECT_DOUBLE_EQ(s.legendSpots[1].y, s.legendSpots[0].y);
        EXPECT_GT(s.legendSpots[1].x, s.legendSpots[0].x);
        EXPECT_DOUBLE_EQ(s.legendSpots[2].x, s.legendSpots[0].x);
        EXPECT_DOUBLE_EQ(s.legendSpots[2].y, s.legendSpots[0].y + 12 + 12);
        EXPECT_GE(s.legendBox.left, 20);
        EXPECT_LE(s.legendBox.right, 380);
    }
}

// Every entry keeps one line at least: names too long for the room are shortened at the end of
// a word, keeping their first, before any entry is left out.
TEST(ChartLayout, LegendShortensNamesBeforeLeavingEntriesOut) {
    FixedMeasure measure(5, 8);
    const std::u16string name = u"ab cdefgh ijklmn opqrst uvwxyz";
    for (const std::int32_t side : {kLegendRight, kLegendBottom}) {
        ChartState s = Bars(side);
        s.textScale = 1;
        ChartContext context;
        ChartLabels labels;
        labels.legend.assign(20, name);
        LayoutChart(s, labels, context, measure, 20.0);
        ASSERT_EQ(s.legendSpots.size(), 20u);
        EXPECT_TRUE(std::ranges::all_of(s.legendSpots, &LegendSpot::shown)) << side;
        ASSERT_EQ(s.legendShown.size(), 20u) << side;
        for (const std::u16string& shown : s.legendShown) {
            // Whole, or whole words from the first on and an ellipsis.
            const std::u16string words = shown.substr(0, shown.size() - 1);
            EXPECT_TRUE(shown == name || (shown.ends_with(u"\u2026") && words.size() >= 2 &&
                                          name.starts_with(words) && name[words.size()] == u' '))
                << side;
        }
        EXPECT_GE(s.frame.bottom - s.frame.top, 150);
        EXPECT_GE(s.frame.right - s.frame.left, 200);
    }
}

// Names that share their first words, shortened, keep the words that tell them apart, so that no
// two entries read alike.
TEST(ChartLayout, LegendNamesSharingTheirFirstWordsStayApart) {
    using chart_text::TellingWords;
    const std::vector<std::u16string> texts = {u"Operating Revenue from Sales",
                                               u"Operating Expenses",
                                               u"Net",
                                               u"Net Margin",
                                               u"Net Margin",
                                               u"Forecast  for 2026",
                                               u"  "};
    EXPECT_EQ(TellingWords(texts), (std::vector<std::size_t>{2, 2, 1, 2, 2, 1, 1}));
    EXPECT_TRUE(TellingWords({}).empty());

    // Among long names that shorten to their first word, the two that share their first three
    // words keep the fourth.
    FixedMeasure measure(5, 8);
    for (const std::int32_t side : {kLegendRight, kLegendBottom}) {
        ChartState s = Bars(side);
        s.textScale = 1;
        ChartContext context;
        ChartLabels labels;
        labels.legend = {u"ab cdefgh ijklmn a uvwxyz", u"ab cdefgh ijklmn b uvwxyz"};
        for (char16_t k = 0; k < 18; ++k) {
            labels.legend.push_back(std::u16string(1, u'c' + k) + u"bcd efghij klmnop qrstuv");
        }
        LayoutChart(s, labels, context, measure, 20.0);
        EXPECT_TRUE(std::ranges::all_of(s.legendSpots, &LegendSpot::shown)) << side;
        ASSERT_EQ(s.legendShown.size(), 20u) << side;
        EXPECT_EQ(s.legendShown[0].substr(0, 18), u"ab cdefgh ijklmn a") << side;
        EXPECT_EQ(s.legendShown[1].substr(0, 18), u"ab cdefgh ijklmn b") << side;
        EXPECT_TRUE(s.legendShown[2].starts_with(u"cbcd")) << side;
    }
}

// A pie whose legend holds not even one line a slice names its largest slices, and no other.
TEST(ChartLayout, CrowdedPieLegendNamesTheLargestSlices) {
    FixedMeasure measure(5, 8);
    ChartState s = Bars(kLegendBottom);
    s.kind = kChartPie;
    s.textScale = 1;
    s.series.resize(1);
    s.rowCount = 60;
    s.rows.resize(60);
    ChartLabels labels;
    for (int k = 0; k < 60; ++k) {
        s.rows[k].sum = (k * 37) % 60;  // each of 0 to 59 once
        labels.legend.push_back(u"slice " +
                                std::u16string(1, static_cast<char16_t>(u'A' + k % 26)));
    }
    ChartContext context;
    LayoutChart(s, labels, context, measure, 20.0);
    ASSERT_TRUE(s.LegendDrawn());
    ASSERT_EQ(s.legendSpots.size(), 60u);
    double smallestShown = 1e9, largestLeftOut = -1;
    int shown = 0;
    for (int k = 0; k < 60; ++k) {
        if (s.legendSpots[k].shown) {
            ++shown;
            smallestShown = std::min(smallestShown, s.rows[k].sum);
        } else {
            largestLeftOut = std::max(largestLeftOut, s.rows[k].sum);
        }
    }
    EXPECT_GT(shown, 4);
    EXPECT_LT(shown, 60);
    EXPECT_GT(smallestShown, largestLeftOut);
    EXPECT_LE(s.legendBox.bottom, 300);
    EXPECT_GE(s.frame.bottom - s.frame.top, 150);
}

// A crowded pie in a narrow chart, whose legend entries are wider than the chart even at their
// first word, leaves them out rather than drawing them past the chart's edges.
TEST(ChartLayout, LegendEntriesWiderThanTheChartAreLeftOut) {
    FixedMeasure measure(5, 8);
    ChartState s = Bars(kLegendBottom);
    s.kind = kChartPie;
    s.textScale = 1;
    s.width = 60;
    s.series.resize(1);
    s.rowCount = 20;
    s.rows.resize(20);
    ChartLabels labels;
    for (int k = 0; k < 20; ++k) {
        s.rows[k].sum = k + 1;
        labels.legend.push_back(u"slice " + std::u16string(1, static_cast<char16_t>(u'A' + k)));
    }
    ChartContext context;
    LayoutChart(s, labels, context, measure, 20.0);
    EXPECT_TRUE(std::ranges::none_of(s.legendSpots, &LegendSpot::shown));
    EXPECT_GE(s.legendBox.left, 0);
    EXPECT_LE(s.legendBox.right, s.width);
}

// A label is taken only as far as the chart can show it, one glyph a pixel across and a
// readable line down, within fixed ends whatever size the chart's file gives; a cut never parts
// a surrogate pair.
TEST(ChartLayout, LabelsAreTakenAsFarAsTheChartShowsThem) {
    using chart_text::kLeastLabelUnits;
    using chart_text::kMostLabelUnits;
    using chart_text::LabelStart;
    using chart_text::MostLabelUnits;
    const double nan = std::nan(""), inf = INFINITY;
    const struct {
        double width, height, scale;
        std::size_t most;
    } cases[] = {
        {800, 600, 1, 60000},
        {800, 600, 0, 60000},
        {400, 300, 2, 60000},
        {800, 600, 2, kMostLabelUnits},
        {60, 40, 1, kLeastLabelUnits},
        {0, 600, 1, kLeastLabelUnits},
        {-800, 600, 1, kLeastLabelUnits},
        {nan, 600, 1, kLeastLabelUnits},
        {inf, 600, 1, kMostLabelUnits},
        {1e300, 1e300, 1e300, kMostLabelUnits},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MostLabelUnits(c.width, c.height, c.scale), c.most)
            << c.width << " x " << c.height << " at " << c.scale;
    }
    EXPECT_EQ(LabelStart(u"North", 9), u"North");
    EXPECT_EQ(LabelStart(u"North", 3), u"Nor");
    EXPECT_EQ(LabelStart(u"ab\U0001F600c", 3), u"ab");
    EXPECT_EQ(LabelStart(u"ab\U0001F600c", 4), u"ab\U0001F600");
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
