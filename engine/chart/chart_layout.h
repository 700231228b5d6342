// The layout of a chart: frame and legend rectangles from the bounds, borders, legend and
// label sizes, then the geometry the element templates need (origin, steps, widths, radii).
#pragma once

#include <string>
#include <vector>

#include "engine/chart/chart_state.h"
#include "engine/chart/text_measure.h"

namespace quenvar {

// Labels the layout measures: the legend entries' and the independent axis' (one per row).
struct ChartLabels {
    std::vector<std::u16string> legend;
    std::vector<std::u16string> indep;
};

// Places the frame and the legend (or takes them from the context when the state uses the last
// context; otherwise stores them in it), then the axis or pie geometry. `scale` is twips per
// markup unit.
void LayoutChart(ChartState& state, const ChartLabels& labels, ChartContext& context,
                 ChartTextMeasure& measure, double scale);

// How wide an element (a cluster's bar, or a stack) is across the independent axis, and the gap
// after it, on an independent axis `length` units long.
struct ElementSpan {
    double width = 0.0, gap = 0.0;
};
ElementSpan ElementsOn(const ChartState& s, double length);

// The legend entry label of entry k: the series title, for pie the independent cell or
// "Series k".
std::u16string PieLegendLabel(const std::u16string* cell, std::size_t index);

}  // namespace quenvar
