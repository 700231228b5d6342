// How an axis chart's texts give way when room runs short: one common share of the user's size
// for the category names, the value-axis numbers and the legend, and the names' angle, chosen
// by one search; steps below the smallest size; then the roles with room to spare grown back.
#pragma once

#include "engine/chart/chart_layout.h"
#include "engine/chart/chart_state.h"
#include "engine/chart/text_measure.h"

namespace quenvar::chart_layout {

// Lays the chart out: one common share for its texts and the names' angle, the steps that give
// way below the smallest size, then the roles with room to spare grown back.
void LayoutGivingWay(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                     double scale);

}  // namespace quenvar::chart_layout
