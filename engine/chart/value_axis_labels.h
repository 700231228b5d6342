// The value axis' numbers: which marks are labelled, and a longer step of the axis' own kind
// where the numbers need it.
#pragma once

#include <string>

#include "engine/chart/chart_layout.h"
#include "engine/chart/chart_state.h"
#include "engine/chart/text_measure.h"

namespace quenvar::chart_layout {

// The value-axis label of `value` as the chart draws it.
std::u16string ValueLabelText(const ChartState& s, double value);

// The widest of the axis' labels (its ends, zero and every mark between) at the user's own
// size, each measured once: a longer label is longer at any size and angle. Empty when none can
// be measured.
std::u16string WidestValueLabel(const ChartState& s, ChartTextMeasure& measure, double scale);

// The value axis keeps its scale: the labels at its ends and at zero are always drawn, those
// between every n-th from the first, with one n that lands on the ends and zero. When no n
// both keeps the labels apart and leaves one between the ends, the axis's ends move out to a
// longer step of its own kind (1, 2 or 5) that does, each at the first multiple of the step at
// or past the values the axis must reach; an axis whose interval or marks were given keeps them
// and labels the ends, zero and every n-th from zero that stands clear of them. Each label
// stands centred on its tick, the frame having made room for the ends; one that would reach out
// of the chart or onto the legend or the first category name is left out.
void FitValueLabels(ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                    double scale);

// Whether the axis, its ends as they are, labels its ends and zero and at least one mark
// between them with one step at the numbers' size and the frame as laid out (always where its
// ends may not move).
bool KeepsItsEnds(const ChartState& s, ChartTextMeasure& measure, double scale);

}  // namespace quenvar::chart_layout
