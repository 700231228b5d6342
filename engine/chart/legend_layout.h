// The legend of a chart: its entries measured once, wrapped between words within the legend's
// share of the chart, flowed into rows or columns, shrunk, and left out where no room is left.
#pragma once

#include "engine/chart/chart_layout.h"

namespace quenvar {

// Places the legend rectangle beside the frame (moving the frame's edge) and every entry in it,
// taking at most `most` units across its side: the width of a left or right legend, the height
// of a top or bottom one. Returns false when a side legend needs more even with its texts at
// their smallest, one line an entry shortened to its first word: under the chart it may name
// them all. Sets the entries' shortened texts and, for a top or bottom legend, the height that
// names every entry so.
bool LayoutLegend(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure, double scale,
                  double most);

// Places the entries again in a legend rectangle laid out earlier (a series drawn into the
// last chart's frame).
void PlaceLegendEntriesAgain(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                             double scale);

}  // namespace quenvar
