// The frame of an axis chart for one way of giving way: borders, the legend, the value axis'
// numbers and the category names each take their room, at the share of the user's size the
// chart's texts take together.
#pragma once

#include <limits>

#include "engine/chart/chart_layout.h"
#include "engine/chart/chart_state.h"
#include "engine/chart/text_measure.h"

namespace quenvar::chart_layout {

// How far a chart gives way when its plot would keep less than half of the chart's width or
// height: each step on top of those before.
struct GiveWay {
    bool smallBorders = false;   // borders of at most kSmallBorderShare of the chart
    double valueFont = 0.0;      // units: the value-axis labels' size when they give way
    bool legendUnder = false;    // a side legend moved under the chart
    bool legendBeside = false;   // a legend under or over the chart moved to its right
    bool noLegend = false;       // every legend entry left out
    bool noValueLabels = false;  // every value-axis label left out
    double legendMost = std::numeric_limits<double>::infinity();  // units across its side
    double indepMost = std::numeric_limits<double>::infinity();   // units across the axis
    bool firstWords = true;  // each category label keeps its first word, whatever its room
    // The share of the user's size that the category names, the value-axis numbers and the
    // legend take together, each no smaller than a reader reads.
    double common = 1.0;
    double namesShare = 0.0;   // the category names' own share when they grew back; else `common`
    double legendShare = 0.0;  // the legend's own share when it grew back; else `common`
    bool turn = true;          // upright names under the axis may turn when they have no room
};

// The size (units) of a role whose own size is `own` at the common share `share`: never
// smaller than a reader reads, nor larger than its own.
double CommonSize(const ChartState& s, double own, double share);

// the smallest border in the chart's units.
double SmallestBorder(const ChartState& s);

// Whether the plot keeps at least half of the chart's width and half of its height.
bool KeepsItsShare(const ChartState& s);

// The legend's font factor, its own being `own`, at the way's share: its own share when it grew
// back, else the common one.
double LegendFactorAt(const ChartState& s, double own, const GiveWay& way);

// The frame and legend for one way of giving way; returns whether the legend kept to its room,
// and the room the category labels take across their axis in `across`.
bool LayoutFrame(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure, double scale,
                 const GiveWay& way, double& across, double& valueRoom);

}  // namespace quenvar::chart_layout
