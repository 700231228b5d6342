// The one size of a pie's slice labels: the largest at which as many stand as at any, the
// slices too small for the smallest readable size going without their labels; the largest
// outer slice's label standing outside where it cannot inside.
#include "engine/chart/slice_label_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quenvar {
namespace {

TEST(SliceLabelFit, AllLabelsTakeTheLargestSizeEveryStandingSliceHolds) {
    const struct {
        const char* what;
        std::vector<double> allowed;
        std::vector<double> sizes;
    } cases[] = {
        {"the least that stands", {12, 10, 9}, {9, 9, 9}},
        {"slices below the smallest size left out", {7, 12, 3, 10, 5.9}, {7, 7, 0, 7, 0}},
        {"at the smallest size", {6, 12}, {6, 6}},
        {"one slice", {8}, {8}},
        {"no slice holds a label", {2, -1}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CommonSliceLabelSizes(c.allowed, 6.0), c.sizes);
    }
}

// A slice holds a label up to the font where it is wide, less where it is narrow, and next to
// nothing where it is a sliver; a ring holds it within its width.
TEST(SliceLabelFit, SlicesHoldLabelsByTheirRoom) {
    const double font = 10.0;
    const SliceLabel half{-90, 90, 0, 100, 2.0};
    const SliceLabel narrow{-90, -85, 0, 100, 2.0};
    const SliceLabel sliver{-90, -89, 0, 100, 2.0};
    const SliceLabel thinRing{-90, 90, 90, 100, 2.0};
    EXPECT_DOUBLE_EQ(FitSliceLabel(half, font).size, font);
    EXPECT_DOUBLE_EQ(FitSliceLabel(half, font).radius, 60.0);
    EXPECT_LT(FitSliceLabel(narrow, font).size, font);
    EXPECT_GT(FitSliceLabel(narrow, font).size, 0.0);
    EXPECT_LT(FitSliceLabel(sliver, font).size, 0.1 * font);
    EXPECT_LT(FitSliceLabel(thinRing, font).size, 10.0 / 1.25);
    EXPECT_DOUBLE_EQ(FitSliceLabel(thinRing, font).radius, 95.0);
    EXPECT_EQ(FitSliceLabel(thinRing, font).run, SliceLabelRun::kArc);
    EXPECT_EQ(FitSliceLabel(half, font).run, SliceLabelRun::kLevel);
}

// The corners of a label `place.size` high and `width` ems wide (with its margins) centred
// `place.radius` along the slice's middle, level, along the arc or along the radius: each within
// the ring and between the slice's edges.
bool LabelInside(const SliceLabel& slice, const SliceLabelPlace& place) {
    const double toRadians = std::numbers::pi / 180.0;
    const double middle = (slice.angle + slice.nextAngle) / 2.0 * toRadians;
    const double cx = place.radius * std::cos(middle), cy = place.radius * std::sin(middle);
    // The label's own axes: along its line and across it.
    double ux = 1.0, uy = 0.0;
    if (place.run == SliceLabelRun::kArc) ux = -std::sin(middle), uy = std::cos(middle);
    if (place.run == SliceLabelRun::kRadius) ux = std::cos(middle), uy = std::sin(middle);
    const double w = (slice.width / 2.0 + 0.1) * place.size, h = 0.625 * place.size;
    for (const double along : {-w, w}) {
        for (const double across : {-h, h}) {
            const double x = cx + along * ux - across * uy, y = cy + along * uy + across * ux;
            const double radius = std::hypot(x, y);
            if (radius > slice.outer + 1e-9 || radius < slice.inner - 1e-9) return false;
            double angle = std::atan2(y, x) / toRadians;
            while (angle < slice.angle - 1e-9) angle += 360.0;
            if (angle > slice.nextAngle + 1e-9) return false;
        }
    }
    return true;
}

// A larger font never makes a slice hold a smaller label: the label keeps a share of its own
// size from the edges. A small pie in a large font (a radius of 57 at 36) holds its largest
// share's label, "42.639185%" five ems wide, at 8 or more: where six tenths of the radius would
// hold it only smaller, the label stands nearer the centre, and still inside its slice.
TEST(SliceLabelFit, LargerFontsNeverCrowdALabelOut) {
    const SliceLabel slices[] = {{-90, 63.5, 0, 57, 5.0},     {63.5, 133.8, 0, 57, 5.0},
                                 {-90, -75, 0, 100, 2.0},     {-90, 90, 90, 100, 2.0},
                                 {-90, -25, 40.5, 85.5, 5.0}, {0, 200, 0, 40, 3.0}};
    for (const SliceLabel& slice : slices) {
        SCOPED_TRACE(::testing::Message() << slice.angle << " to " << slice.nextAngle);
        const SliceLabelPlace small = FitSliceLabel(slice, 10.0);
        const SliceLabelPlace large = FitSliceLabel(slice, 36.0);
        EXPECT_GE(large.size, small.size - 1e-9);
        EXPECT_TRUE(LabelInside(slice, large));
    }
    const SliceLabelPlace largest = FitSliceLabel(slices[0], 36.0);
    EXPECT_GE(largest.size, 8.0);
    EXPECT_LT(largest.radius, 0.6 * 57.0);
}

// A narrow slice of a whole pie, a twelfth of a circle 80 units across, holds a label five ems
// long along its middle radius, at 8 or more, where level or along its arc it would stand only
// smaller, and still inside the slice.
TEST(SliceLabelFit, NarrowSlicesHoldTheirLabelsAlongTheRadius) {
    const SliceLabel twelfth{-45, -15, 0, 80, 5.0};
    const SliceLabelPlace place = FitSliceLabel(twelfth, 36.0);
    EXPECT_EQ(place.run, SliceLabelRun::kRadius);
    EXPECT_GE(place.size, 8.0);
    EXPECT_TRUE(LabelInside(twelfth, place));
}

// A slice too small to hold its label inside holds it level outside, within the frame, the
// pie keeping as much of its radius as that leaves: the label's point nearest the pie stands
// past the arc within the slice's angles, so that no other slice is as near; where the frame
// leaves the pie less than six tenths of its radius, nowhere. The top slice of a low pie, two
// tenths of it wide, once went without its label.
TEST(SliceLabelFit, SlicesTooSmallForTheirLabelsHoldThemOutside) {
    const double size = 8.0;
    const struct {
        const char* what;
        SliceLabel slice;
        double halfWidth, halfHeight;
        bool placed;
        double least, most;  // of the outer radius the pie keeps
    } cases[] = {
        {"at the top of a low pie", {230.9, 270, 0, 61.7, 5.6}, 150.4, 65.0, true, 45.0, 61.7},
        {"of a low doughnut", {230.9, 270, 29.2, 61.7, 5.6}, 150.4, 65.0, true, 45.0, 61.7},
        {"at the side, with room", {-20, 20, 0, 50, 3.0}, 100.0, 60.0, true, 50.0, 50.0},
        {"at the top, with room", {-110, -70, 0, 50, 3.0}, 60.0, 100.0, true, 50.0, 50.0},
        {"a sliver", {-91, -89, 0, 50, 3.0}, 60.0, 100.0, true, 50.0, 50.0},
        {"a pie too small for it", {-120, -60, 0, 20, 4.0}, 20.0, 20.0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto place = FitOutsideSliceLabel(c.slice, size, c.halfWidth, c.halfHeight);
        ASSERT_EQ(place.has_value(), c.placed);
        if (!place) continue;
        EXPECT_GE(place->outer, c.least);
        EXPECT_LE(place->outer, c.most + 1e-9);
        const double w = (c.slice.width / 2.0 + 0.1) * size, h = 0.625 * size;
        EXPECT_LE(std::fabs(place->x) + w, c.halfWidth + 1e-9);
        EXPECT_LE(std::fabs(place->y) + h, c.halfHeight + 1e-9);
        const double x = std::clamp(0.0, place->x - w, place->x + w);
        const double y = std::clamp(0.0, place->y - h, place->y + h);
        EXPECT_GT(std::hypot(x, y), place->outer);
        double angle = std::atan2(y, x) * 180.0 / std::numbers::pi;
        while (angle < c.slice.angle) angle += 360.0;
        EXPECT_LT(angle, c.slice.nextAngle);
    }
    // With room at its side the label stands centred on the slice's middle.
    const auto side = FitOutsideSliceLabel({-20, 20, 0, 50, 3.0}, size, 100.0, 60.0);
    ASSERT_TRUE(side.has_value());
    EXPECT_NEAR(side->y, 0.0, 1e-9);
}

}  // namespace
}  // namespace quenvar
