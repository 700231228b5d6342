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

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

double SliceLabelSize(const SliceLabel& slice, double font) {
    const double w = slice.width / 2.0 + kSideMargin;
    const double h = kHalfHeight;
    const double half = (slice.nextAngle - slice.angle) / 2.0;
    const double middle = Radians((slice.angle + slice.nextAngle) / 2.0);
    if (slice.inner < 1.0) {
        // Level at six tenths of the radius: its far corner inside the arc, its near corners
        // clear of both radial edges.
        const double r = 0.6 * slice.outer;
        const double a = w * std::fabs(r * std::cos(middle)) + h * std::fabs(r * std::sin(middle));
        const double b = w * w + h * h;
        const double edge = slice.outer - 0.15 * font;
        const double radial = (std::sqrt(std::max(0.0, a * a + b * (edge * edge - r * r))) - a) / b;
        const double reach = r * std::sin(Radians(std::min(half, 90.0))) - 0.15 * font;
        double size = std::min(font, radial);
        for (const double side : {slice.angle, slice.nextAngle}) {
            const double s = Radians(side);
            size =
                std::min(size, reach / (w * std::fabs(std::sin(s)) + h * std::fabs(std::cos(s))));
        }
        return size;
    }
    // Along the arc at the ring's middle: within the ring's width, bent by the arc, and within
    // the chord the slice spans there.
    const double r = slice.inner + (slice.outer - slice.inner) / 2.0;
    const double radial = (slice.outer - r - 0.15 * font) / (h + w * w / 2.0 * font / r);
    const double along =
        (2.0 * (r - 0.65 * font) * std::tan(Radians(std::min(half, 80.0))) - 0.3 * font) /
        (2.0 * w);
    return std::min({font, radial, along});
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
