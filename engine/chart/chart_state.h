// The working state of one _Chart expansion: the tag's settings, the data read from the data
// set, the value axis, the sections of the definition files and the layout results.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/chart/chart_context.h"

namespace quenvar {

// The chart kind of the metatype attribute; bit 1 is the orientation 'v'.
inline constexpr std::int32_t kChartVertical = 1;
inline constexpr std::int32_t kChartCluster = 2;
inline constexpr std::int32_t kChartStacked = 4;
inline constexpr std::int32_t kChartStackedPercent = 8;
inline constexpr std::int32_t kChartPie = 16;

// ChartShowFlags, published as __chart.flags.
inline constexpr std::int32_t kShowVertical = 1;
inline constexpr std::int32_t kShowBase = 2;
inline constexpr std::int32_t kShowBackground = 4;
inline constexpr std::int32_t kShowIndepAxis = 8;
inline constexpr std::int32_t kShowValueAxis = 16;
inline constexpr std::int32_t kShowGrid = 32;
inline constexpr std::int32_t kShowElement = 64;
inline constexpr std::int32_t kShowValueLabel = 128;
inline constexpr std::int32_t kShowLink = 256;
inline constexpr std::int32_t kShowTooltip = 512;
inline constexpr std::int32_t kShowZeroInside = 1024;
inline constexpr std::int32_t kShowPie = 2048;
inline constexpr std::int32_t kShowStacked = 4096;
inline constexpr std::int32_t kShowArea = 8192;
inline constexpr std::int32_t kFrameShowFlags = 2 | 4 | 8 | 16 | 32;
inline constexpr std::int32_t kElementShowFlags = 64 | 128 | 256 | 512;

// LegendPlacement.
inline constexpr std::int32_t kLegendReserve = 1;
inline constexpr std::int32_t kLegendLeft = 2;
inline constexpr std::int32_t kLegendRight = 4;
inline constexpr std::int32_t kLegendTop = 8;
inline constexpr std::int32_t kLegendBottom = 16;

// Most value-axis marks a chart draws.
inline constexpr std::uint32_t kMaxAxisMarks = 1000;

struct ValueSeries {
    double minimum = 1.7976931348623157e308;
    double maximum = -1.7976931348623157e308;
    double sum = 0.0;
    std::u16string valueColumn;
    std::u16string linkColumn;
    std::u16string tooltipColumn;
    std::u16string colorColumn;
    std::u16string title;
    // Named by a frame drawn for later series tags as showing value labels there.
    bool labelledLater = false;
};

// A series' largest value and its cell's text, as its value label reads.
struct LargestValue {
    double value = 0.0;
    std::u16string text;
};

struct RowTotals {
    double sum = 0.0;
    double magnitude = 0.0;
    double negative = 0.0;
    double maximum = -1.7976931348623157e308;
};

// Section texts of the definition files (absent: not given).
struct ChartSections {
    // Element file.
    std::optional<std::u16string> init, post, element, valueLabel, linkAndTooltip;
    // Frame file.
    std::optional<std::u16string> pre, base, background, indep, value, legendBackground,
        legendElement, framePost;
};

struct ChartState {
    std::int32_t kind = 0;
    std::int32_t show = 0;
    std::int32_t legend = 0;
    bool useLastContext = false;
    double width = 0.0;   // bounds W
    double height = 0.0;  // bounds H
    std::u16string prefix, suffix;
    char16_t decimalSeparator = u'.';
    char16_t thousandSeparator = u',';
    std::u16string dataSet;
    std::int32_t firstRow = 0;
    std::int32_t rowCount = 0;
    std::vector<ValueSeries> series;
    std::vector<RowTotals> rows;
    std::vector<std::uint32_t> colors;
    std::uint32_t elementDefaultColor = 0;
    double axisMinimum = 0.0;
    double axisMaximum = 0.0;
    double axisInterval = 0.0;
    std::uint32_t axisMarks = 0;
    // The axis' interval or marks were given: its gridlines stay where they are.
    bool axisStepGiven = false;
    std::int32_t precision = -1;
    double unitSize = 2.0;
    double borderX = 20.0;
    double borderY = 20.0;
    double legendBorder = 20.0;
    double legendMarginFactor = 1.0;
    double legendGapFactor = 1.0;
    double legendElementExtraFactor = 1.5;
    double legendFontSizeFactor = 0.8;
    double extraElementFactor = 0.0;
    double innerElementFactor = 0.0;
    double outerElementFactor = 0.0;
    double threeDAngle = 45.0;
    double threeDDepth = 8.0;
    double frameFontSize = 12.0;
    double elementFontSize = 12.0;
    double indepAngle = 0.0;
    double valueAngle = 0.0;
    // Pixels a unit of the chart takes in the published movie (chart.textscale), always
    // positive: the labels' smallest size keeps to what a person reads there.
    double textScale = 1.0;
    std::uint32_t frameBaseColor = 0xFF808080u;
    std::u16string fontName;
    std::uint32_t fontStyle = 0;
    std::u16string indepColumn;
    double animationSpeed = 100.0;
    std::u16string linkTarget;
    bool dualStack = false;
    bool isolatedCluster = false;
    bool area = false;
    // An area or line drawn into the frame of columns or bars: its points stand over the rows'
    // centres, where the frame names them, not from edge to edge.
    bool pointsCentred = false;
    // The elements fill the room under their points (the definition's "filled" flag): a value
    // label of a stacked kind then lies inside its band, not beside its point.
    bool filled = false;
    std::u16string sectionFolder;
    bool debugFile = false;
    bool startInvisible = false;
    ChartSections sections;

    // Where the frame keeps room for them, each series' largest value and its label.
    std::vector<LargestValue> largestValues;
    // Where the frame keeps room for its label, a line chart's highest point: its place along
    // the value axis (a stack's running sum, or its share) and its cell's text; no text else.
    LargestValue highestPoint;
    // The places of the series' largest and smallest values' points in each row whose lines
    // reach up to that highest point: where several meet under it, their labels take more than
    // one row over it.
    std::vector<std::vector<double>> extremesUnderHighest;
    // Value statistics of the data.
    // The values the value axis must reach: the data's (zero among them) or the ends given;
    // unbounded, its own ends.
    double reachMinimum = -std::numeric_limits<double>::infinity();
    double reachMaximum = std::numeric_limits<double>::infinity();
    double dataMinimum = 1.7976931348623157e308;
    double dataMaximum = -1.7976931348623157e308;
    double grandTotal = 0.0;
    double lowestStackPoint = 0.0;
    double largestRowSum = -1.7976931348623157e308;
    double smallestRowNegative = 0.0;
    double largestRowPositive = -1.7976931348623157e308;

    // Layout results.
    ChartBox frame;
    ChartBox legendBox;
    double legendEntryWidth = 0.0;
    double legendEntryHeight = 0.0;
    double legendMargin = 0.0;
    double legendGap = 0.0;
    // The column legend texts are set in, and each entry's place.
    double legendTextWidth = 0.0;
    std::vector<LegendSpot> legendSpots;
    // The texts the legend entries show when some are shortened to their room; empty when every
    // one shows whole.
    std::vector<std::u16string> legendShown;
    // The height a top or bottom legend needs to name every entry on one line at its smallest
    // font, shortened to its first word where longer.
    double legendLeastHeight = 0.0;
    // Category labels: their font size and column width (units), and every how many rows
    // one is drawn, so that no two touch.
    double indepFontSize = 0.0;
    double indepTextWidth = 0.0;
    std::int32_t indepLabelStep = 1;
    // The texts the drawn category labels show when some are shortened to their room (an empty
    // one is left out); empty when every one shows whole.
    std::vector<std::u16string> indepShown;
    // The value-axis labels' font size (units).
    double valueFontSize = 0.0;
    // The value-axis label that takes the most room at the user's size: the frame keeps room
    // for it at every size it tries. Empty when none could be measured.
    std::u16string valueWidest;
    // Beside a vertical axis, how far each wrapped label is raised so that its lines stand
    // centred on its tick (units; empty elsewhere).
    std::vector<double> indepLift;
    // Every how many value marks one is labelled, counted from the zero mark (or the first).
    std::int32_t valueLabelStep = 1;
    // Which marks are labelled: those of the step whose labels stand whole on their ticks.
    std::vector<bool> valueLabelShown;
    // How much lower than their usual place the texts under the plot start (units): names under
    // a horizontal axis, numbers under a vertical one, clear of the first text beside the axis.
    double belowAxisDrop = 0.0;
    // Set when a chart with no room left for the value-axis labels leaves them all out.
    bool valueLabelsLeftOut = false;
    double valueLength = 0.0;
    double zeroFraction = 0.0;
    double positiveSize = 0.0;
    double baseValue = 0.0;
    double indepLength = 0.0;
    double indepSize = 0.0;
    double valueSize = 0.0;
    double elementWidth = 0.0;
    double gap = 0.0;
    double originX = 0.0;
    double originY = 0.0;
    double ringWidth = 0.0;
    double holeRadius = 0.0;
    double ringGap = 0.0;

    bool Vertical() const { return (kind & kChartVertical) != 0; }
    std::int32_t BaseKind() const { return kind & ~kChartVertical; }
    bool IsPie() const { return BaseKind() == kChartPie || BaseKind() == 0; }
    bool IsStacked() const {
        return BaseKind() == kChartStacked || BaseKind() == kChartStackedPercent;
    }
    std::size_t SeriesCount() const { return series.size(); }
    // Legend entries: series, or rows for pie.
    std::size_t LegendEntryCount() const {
        return IsPie() ? static_cast<std::size_t>(rowCount) : series.size();
    }
    bool LegendLaidOut() const { return legend >= 2; }
    bool LegendDrawn() const { return legend >= 2 && (legend & kLegendReserve) == 0; }
    // The suffix of axis labels: "%" before the appender for stacked%.
    std::u16string AxisSuffix() const {
        return BaseKind() == kChartStackedPercent ? u"%" + suffix : suffix;
    }
};

}  // namespace quenvar
