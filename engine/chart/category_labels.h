// The category names along the independent axis: their positions, the size, wrapping,
// shortening and thinning that keep each clear of the next, and the frame kept in so that the
// first turned name stays inside the chart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/chart/chart_layout.h"
#include "engine/chart/chart_state.h"
#include "engine/chart/chart_text_fit.h"
#include "engine/chart/text_measure.h"

namespace quenvar::chart_layout {

// Positions along the independent axis: one per row, or the intervals between the rows when
// an area runs from edge to edge.
double IndepCount(const ChartState& s);

// The distance (twips) between two independent positions with the frame as it stands, the 3D
// room taken off.
double IndepSpacing(const ChartState& s, double scale);

// How far apart along an axis two equal labels `width` x `height` must stand not to touch when
// their lines run at `degrees` to the axis: side by side, or one beyond the other's end.
double AlongAxis(double width, double height, double degrees);

// Every how many positions `spacing` apart a label is drawn so that labels stand `need` apart;
// at most `count`.
std::int32_t StepFor(double need, double spacing, double count);

// The category labels' fitting: their size factor, the step between drawn labels, and what
// they need at full size to stand clear of each other (twips, the gap `pad` not included).
struct IndepFit {
    double factor = 1.0;
    std::int32_t step = 1;
    double need = 0.0;
    double pad = 0.0;

    // How far apart (twips) two drawn labels stand, with a gap in step with their size.
    double Apart() const { return (need + pad) * factor; }
};

// Sizes the category labels so that none touches the next: first smaller, down to what the
// published movie draws 8 px high, then only every n-th drawn (the first always).
// Upright labels under a horizontal axis wrap between words in the room of their positions,
// labels beside a vertical axis in a column of at most a third of the chart; turned labels keep
// one line. `limits` (left and right, units) is the room an area's edge names keep to, null
// where the frame stays as it is; `mostAcross` the units they may take across the axis;
// `firstWords` whether each keeps its first word whatever its room; `share` the most of the
// axis font they take. Returns the room the drawn labels take, each grown as the value labels'.
chart_text::Measured LayoutIndepLabels(ChartState& s, const ChartLabels& labels,
                                       ChartTextMeasure& measure, double scale,
                                       std::uint32_t axisFont, IndepFit& fit,
                                       const ChartBox* limits, double mostAcross, bool firstWords,
                                       double share);

// A turned label ends at its tick and reaches from there by its turned length: left under a
// horizontal axis, down beside a vertical one (passing left of the value labels). The frame's
// left (or bottom) edge moves in until the first label stays within `limit` (the border, or a
// legend's room there).
void KeepFirstLabelInside(ChartState& s, const chart_text::Measured& first, double limit,
                          double scale);

// A turned label under a horizontal axis reaches right of its tick by half its line's height
// across (at 90 degrees its line stands centred on the tick). The frame's right edge moves in
// until the last drawn label stays within `limit` (units).
void KeepLastLabelInside(ChartState& s, const ChartLabels& labels, double limit);

// The frame narrowed under turned labels: they get smaller still, down to their smallest, then
// stand further apart.
void KeepApart(ChartState& s, IndepFit& fit, std::uint32_t axisFont, double scale);

// The box (units) of the first category name where it may meet the value axis' numbers: an
// upright one under its axis, centred on its tick (an area's on the frame's left edge), the end
// of a turned one under the axis, or an upright one beside a vertical axis, whose last line
// stands at its tick; empty elsewhere. The frame has its 3D room taken off.
ChartBox FirstNameBox(const ChartState& s, const ChartLabels& labels, ChartTextMeasure& measure,
                      double scale);

// How many rows a drawn name stands at, and whether that is every row with a name.
std::size_t NamedRows(const ChartState& s, const ChartLabels& labels, bool& every);

// Whether the names drawn are every step-th row's from the first, none of those left out.
bool NamedEvenly(const ChartState& s, const ChartLabels& labels);

}  // namespace quenvar::chart_layout
