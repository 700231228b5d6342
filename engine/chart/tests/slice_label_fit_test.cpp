// The one size of a pie's slice labels: the largest at which as many stand as at any, the
// slices too small for the smallest readable size going without their labels.
#include "engine/chart/slice_label_fit.h"

#include <gtest/gtest.h>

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

// A slice holds a label up to the font where it is wide, less where it is narrow, and none
// where it is a sliver; a ring holds it within its width.
TEST(SliceLabelFit, SlicesHoldLabelsByTheirRoom) {
    const double font = 10.0;
    const SliceLabel half{-90, 90, 0, 100, 2.0};
    const SliceLabel narrow{-90, -75, 0, 100, 2.0};
    const SliceLabel sliver{-90, -89, 0, 100, 2.0};
    const SliceLabel thinRing{-90, 90, 90, 100, 2.0};
    EXPECT_DOUBLE_EQ(SliceLabelSize(half, font), font);
    EXPECT_LT(SliceLabelSize(narrow, font), font);
    EXPECT_GT(SliceLabelSize(narrow, font), 0.0);
    EXPECT_LE(SliceLabelSize(sliver, font), 0.0);
    EXPECT_LT(SliceLabelSize(thinRing, font), 10.0 / 1.25);
}

}  // namespace
}  // namespace quenvar
