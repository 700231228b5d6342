// The room value labels take past the plot's far end. Labels beyond the largest values may
// reach on into the free room past the frame, up to the chart's edge or a legend there; where a
// series' largest bar is too thin to hold its label inside its end and reaches so near the
// plot's end that its label finds no room past it, the plot's end moves in for it, and so it
// does for the labels beyond a line chart's highest point, where lines close together under it
// (as a chart of shares draws them at its end) leave their labels no other room: a row of them
// for each two of the series' largest and smallest values whose points meet there.
#pragma once

#include "engine/chart/chart_state.h"
#include "engine/chart/text_measure.h"

namespace quenvar {

// How far past the frame's far end along the value axis value labels may reach (units).
double LabelRoomPastPlot(const ChartState& s);

// How far right of the frame value labels may reach (units): up to the chart's edge or a legend
// there.
double LabelRoomRightOfPlot(const ChartState& s);

// Whether a series' value labels are drawn, by this tag or by the series tags after its frame.
bool ShowsValueLabels(const ChartState& s, const ValueSeries& series);

// Whether the chart's frame keeps room for its largest values' labels: bars or columns side by
// side with value labels.
bool KeepsLargestLabelRoom(const ChartState& s);

// Whether the chart's frame keeps room for the label beyond its highest point: lines with
// value labels.
bool KeepsHighestPointRoom(const ChartState& s);

// How much longer along its value axis the plot of horizontal bars would have to be for its far
// end to move in as far as ReserveLargestLabelRoom wants (units); 0 when it has that room, and
// for columns and lines, which take only the room their plot can spare.
double LargestLabelShortfall(const ChartState& s, ChartTextMeasure& measure, double scale);

// Moves the frame's far end of bars, columns or lines with value labels in (horizontal bars'
// right end, columns' and lines' top), as far as the plot keeps half the chart's width or height
// and its axis' end and zero numbers apart, until each series' largest bar too thin or too short
// to hold its label, or the lines' highest point, has that label's room past it (over the
// highest point as many rows of labels as that move leaves room for, up to those the extremes
// meeting under it need) at the smallest size, and at the next larger size where the plot can
// spare it. Returns whether the frame moved; the axis geometry is then to be laid out again.
bool ReserveLargestLabelRoom(ChartState& s, ChartTextMeasure& measure, double scale);

}  // namespace quenvar
