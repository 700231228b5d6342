// The size of a pie's slice labels. Each label is one line of its measured width inside its
// slice: level in a whole pie, at six tenths of its radius or, where that holds it only smaller
// than the font, level, along the arc or along the radius at the distance from the centre that
// holds it largest; in a ring at its middle, along the arc or, where that holds it larger, along
// the radius. A slice allows the largest size, up to
// the element font, at which its label keeps a margin of a share of its own size from the slice's
// edges. All labels of a chart take one size: the largest at which as many labels stand as at any,
// that is the least any slice allows from the smallest readable size up. A slice too small for the
// smallest readable size goes without its label. A pie's largest outer slice that cannot hold
// its label inside holds it level just past its arc, where it stands nearest its own slice.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace quenvar {

struct SliceLabel {
    double angle = 0.0, nextAngle = 0.0;  // degrees, y downwards, from the top
    double inner = 0.0, outer = 0.0;      // the ring's radii (units); a whole pie's inner < 1
    double width = 0.0;                   // the label's width in ems
};

// How a slice label runs: level, along the arc (across the middle radius), along the middle
// radius or level outside the pie; the values the element definitions read.
enum class SliceLabelRun { kLevel = 0, kArc = 1, kRadius = 2, kOutside = 3 };

// Where a slice holds its label: the largest size (units), at most `font`, the distance (units)
// of the label's middle from the centre, and how it runs.
struct SliceLabelPlace {
    double size = 0.0;
    double radius = 0.0;
    SliceLabelRun run = SliceLabelRun::kLevel;
};

SliceLabelPlace FitSliceLabel(const SliceLabel& slice, double font);

// Where a slice's label of `size` units stands outside, level, a margin past the middle of its
// arc: centred on the middle radius, or where that would stand as near a neighbour, with its
// inner corner there or, where that keeps the pie larger, further along the arc. The outer
// radius (units) the pie keeps, at most the slice's own, so that the label stands within
// `halfWidth` x `halfHeight` units about the centre, and the label's middle (units from the
// centre, y downwards).
struct OutsideSliceLabel {
    double outer = 0.0;
    double x = 0.0, y = 0.0;
};

// Nothing where the pie would keep less than six tenths of its radius.
std::optional<OutsideSliceLabel> FitOutsideSliceLabel(const SliceLabel& slice, double size,
                                                      double halfWidth, double halfHeight);

// Each label's size from the sizes the slices allow (units; `smallest` the least readable): the
// common one, or 0 for a label left out.
std::vector<double> CommonSliceLabelSizes(std::span<const double> allowed, double smallest);

}  // namespace quenvar
