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

// A pie makes room for a label outside down to this share of its radius; smaller, it would
// read as a different chart.
constexpr double kLeastOutsideShare = 0.6;
// A label outside is tried at its slice's middle and this many places to each side, up to
// this many parts in one more of its half-arc.
constexpr int kArcSteps = 3;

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

std::optional<OutsideSliceLabel> FitOutsideSliceLabel(const SliceLabel& slice, double size,
                                                      double halfWidth, double halfHeight) {
    const double w = (slice.width / 2.0 + kSideMargin) * size;
    const double h = kHalfHeight * size;
    const double gap = kEdgeMargin * size;
    const double middle = Radians((slice.angle + slice.nextAngle) / 2.0);
    const double c = std::cos(middle), s = std::sin(middle);
    const double span = slice.nextAngle - slice.angle;
    // The label's middle at `x`, `y` where the box's point nearest the centre, nearest the pie
    // too, stands within the slice's angles: the label is then nearer its own slice than any
    // other.
    const auto nearestWithin = [&](double x, double y) {
        const double at = std::atan2(std::clamp(0.0, y - h, y + h), std::clamp(0.0, x - w, x + w));
        const double from =
            std::fmod(std::fmod(at * 180.0 / std::numbers::pi - slice.angle, 360.0) + 360.0, 360.0);
        return from > 1e-6 * span && from < span * (1.0 - 1e-6);
    };
    // The largest distance along the radius of cosine `ca`, sine `sa` at which a box reaching
    // `x`, `y` beyond it stays within the frame.
    const auto within = [&](double x, double y, double ca, double sa) {
        double most = std::numeric_limits<double>::infinity();
        if (std::fabs(ca) > 1e-9) most = std::min(most, (halfWidth - x) / std::fabs(ca));
        if (std::fabs(sa) > 1e-9) most = std::min(most, (halfHeight - y) / std::fabs(sa));
        return most;
    };
    // Centred on the middle radius, its nearest side the margin past the arc, where that keeps
    // it within the slice's angles; else with its inner corner there, reaching away from the
    // pie, or further along the arc where that leaves the pie more of its radius: a slice at
    // the top of a low pie finds room nearer its side. The first place that keeps the pie
    // whole, else the one that keeps it largest.
    std::optional<OutsideSliceLabel> best;
    const auto consider = [&](const OutsideSliceLabel& place) {
        if (!(place.outer >= kLeastOutsideShare * slice.outer) ||
            !nearestWithin(place.x, place.y) || (best && !(place.outer > best->outer))) {
            return;
        }
        best = place;
    };
    const double reach = w * std::fabs(c) + h * std::fabs(s);
    double outer = std::min(slice.outer, within(w, h, c, s) - reach - gap);
    consider({outer, (outer + gap + reach) * c, (outer + gap + reach) * s});
    for (int k = 0; k <= 2 * kArcSteps && !(best && best->outer >= slice.outer); ++k) {
        // From the middle outwards, one side then the other.
        const double turn =
            (k + 1) / 2 * (k % 2 == 0 ? -1.0 : 1.0) * Radians(span) / 2.0 / (kArcSteps + 1);
        const double ca = std::cos(middle + turn), sa = std::sin(middle + turn);
        outer = std::min(slice.outer, within(2.0 * w, 2.0 * h, ca, sa) - gap);
        consider({outer, (outer + gap) * ca + std::copysign(w, ca),
                  (outer + gap) * sa + std::copysign(h, sa)});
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
