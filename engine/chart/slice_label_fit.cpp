#include "engine/chart/slice_label_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quenvar {
namespace {

// Half a label's height in ems, with its lines' spacing.
constexpr double kHalfHeight = 0.625;
// What a label keeps from each side of its width, in ems.
constexpr double kSideMargin = 0.1;
// What a label keeps from its slice's edges, in ems: a share of its own size, so that a label
// that a larger font would crowd still stands at a smaller size.
constexpr double kEdgeMargin = 0.15;

// A whole pie's label stands this share of the radius out, or, where that holds it only
// smaller than the font, at the share from the nearest to the farthest in steps that holds it
// largest.
constexpr double kLabelRadius = 0.6;
constexpr double kNearestRadius = 0.3;
constexpr double kRadiusStep = 0.05;
constexpr int kRadiusSteps = 9;  // to 0.75

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The largest size at which a whole pie's slice holds its label level with its middle `r` from
// the centre: its far corner inside the arc less the margin, (r + s a)^2 + s^2 b <= (outer -
// m s)^2 with the corner's reach a and b, solved for s; its near corners clear of both radial
// edges by the margin.
double LevelLabelSize(const SliceLabel& slice, double r) {
    const double w = slice.width / 2.0 + kSideMargin;
    const double h = kHalfHeight;
    const double m = kEdgeMargin;
    const double half = (slice.nextAngle - slice.angle) / 2.0;
    const double middle = Radians((slice.angle + slice.nextAngle) / 2.0);
    const double a = w * std::fabs(std::cos(middle)) + h * std::fabs(std::sin(middle));
    const double b = w * w + h * h - m * m;
    const double c = r * a + m * slice.outer;
    double size =
        (std::sqrt(std::max(0.0, c * c + b * (slice.outer * slice.outer - r * r))) - c) / b;
    const double reach = r * std::sin(Radians(std::min(half, 90.0)));
    for (const double side : {slice.angle, slice.nextAngle}) {
        const double s = Radians(side);
        size =
            std::min(size, reach / (w * std::fabs(std::sin(s)) + h * std::fabs(std::cos(s)) + m));
    }
    return size;
}

// The largest size at which a slice holds its label along the arc with its middle `r` from the
// centre: within the ring's width less the margin, bent by the arc (by the sagitta of its
// width, s^2 w^2 / 2r), and within the chord the slice spans at its inner edge, 0.65 of its size
// in, less the margins.
double ArcLabelSize(const SliceLabel& slice, double r) {
    const double w = slice.width / 2.0 + kSideMargin;
    const double h = kHalfHeight;
    const double m = kEdgeMargin;
    const double half = (slice.nextAngle - slice.angle) / 2.0;
    const double bend = w * w / (2.0 * r);
    const double outward =
        (std::sqrt((h + m) * (h + m) + 4.0 * bend * (slice.outer - r)) - (h + m)) / (2.0 * bend);
    const double inward = (r - slice.inner) / (h + m);
    const double tangent = std::tan(Radians(std::min(half, 80.0)));
    const double along = 2.0 * r * tangent / (2.0 * w + 2.0 * m + 1.3 * tangent);
    return std::min({outward, inward, along});
}

// The largest size at which a slice holds its label along its middle radius with its middle `r`
// from the centre: its far corners inside the arc less the margin, (r + s w)^2 + (s h)^2 <=
// (outer - m s)^2 solved for s, and its near end past the ring's inner edge by the margin, where
// the slice is as wide as the label is high, with the margin each side.
double RadialLabelSize(const SliceLabel& slice, double r) {
    const double w = slice.width / 2.0 + kSideMargin;
    const double h = kHalfHeight;
    const double m = kEdgeMargin;
    const double half = (slice.nextAngle - slice.angle) / 2.0;
    const double b = w * w + h * h - m * m;
    const double c = r * w + m * slice.outer;
    const double outward =
        (std::sqrt(std::max(0.0, c * c + b * (slice.outer * slice.outer - r * r))) - c) / b;
    const double tangent = std::tan(Radians(std::min(half, 80.0)));
    const double wide = r * tangent / (w * tangent + h + m);
    const double inward = (r - slice.inner) / (w + m);
    return std::min({outward, wide, inward});
}

}  // namespace

SliceLabelPlace FitSliceLabel(const SliceLabel& slice, double font) {
    if (slice.inner >= 1.0) {
        // A ring's label stands at its middle, along the arc or, where the ring is wider than
        // the slice, along the radius.
        const double middle = slice.inner + (slice.outer - slice.inner) / 2.0;
        const double arc = std::min(font, ArcLabelSize(slice, middle));
        const double radial = std::min(font, RadialLabelSize(slice, middle));
        return radial > arc * (1.0 + 1e-9) ? SliceLabelPlace{radial, middle, SliceLabelRun::kRadius}
                                           : SliceLabelPlace{arc, middle, SliceLabelRun::kArc};
    }
    // Level six tenths of the radius out, or, level, along the arc or along the radius, at the
    // distance of those tried that holds it largest: a narrow slice holds a label along it
    // larger.
    SliceLabelPlace best{std::min(font, LevelLabelSize(slice, kLabelRadius * slice.outer)),
                         kLabelRadius * slice.outer, SliceLabelRun::kLevel};
    for (const SliceLabelRun run :
         {SliceLabelRun::kLevel, SliceLabelRun::kArc, SliceLabelRun::kRadius}) {
        for (int k = 0; k <= kRadiusSteps; ++k) {
            const double r = (kNearestRadius + k * kRadiusStep) * slice.outer;
            const double size =
                std::min(font, run == SliceLabelRun::kLevel ? LevelLabelSize(slice, r)
                               : run == SliceLabelRun::kArc ? ArcLabelSize(slice, r)
                                                            : RadialLabelSize(slice, r));
            if (size > best.size * (1.0 + 1e-9)) best = {size, r, run};
        }
    }
    return best;
}

std::vector<double> CommonSliceLabelSizes(std::span<const double> allowed, double smallest) {
    // As many labels stand at the smallest size as at any: the largest size they all allow.
    double common = std::numeric_limits<double>::infinity();
    for (const double size : allowed) {
        if (size >= smallest) common = std::min(common, size);
    }
    std::vector<double> sizes(allowed.size(), 0.0);
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        if (allowed[i] >= common) sizes[i] = common;
    }
    return sizes;
}

}  // namespace quenvar
