// What one _Chart tag leaves for the series tags after it (frame word "lastContext"): the value
// axis and the frame and legend room.
#pragma once

#include <cstdint>

namespace quenvar {

struct ChartBox {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// Where a legend entry stands inside the legend rectangle, and its width (units); an entry
// past the legend's room is not shown.
struct LegendSpot {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    bool shown = true;
};

struct ChartContext {
    std::int32_t seriesCount = 0;  // non-zero: a context is saved
    double axisMinimum = 0.0;
    double axisMaximum = 0.0;
    double axisInterval = 0.0;
    std::int32_t axisMarks = 0;
    std::int32_t precision = -1;
    ChartBox frame;
    ChartBox legend;
    double legendEntryWidth = 0.0;
    double legendEntryHeight = 0.0;
    double legendTextWidth = 0.0;
    double legendFontSizeFactor = 0.8;
    double valueFontSize = 0.0;
    double indepAngle = 0.0;     // the category labels' angle, turned where they had no room
    double belowAxisDrop = 0.0;  // the texts under the plot start this much lower
    double indepShare = 1.0;     // the category labels' share of the chart's font
    bool indepCentred = false;   // the frame names its rows at their centres, not edge to edge
};

}  // namespace quenvar
