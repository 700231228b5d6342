// The legend of a chart: its entries measured once, wrapped between words within the legend's
// share of the chart, flowed into rows or columns, shrunk, and left out where no room is left.
#pragma once

#include "engine/chart/chart_layout.h"

namespace quenvar {

// Places the legend rectangle beside the frame (moving the frame's edge) and every entry in it.
void LayoutLegend(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                  double scale);

// Places the entries again in a legend rectangle laid out earlier (a series drawn into the
// last chart's frame).
void PlaceLegendEntriesAgain(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                             double scale);

}  // namespace quenvar
