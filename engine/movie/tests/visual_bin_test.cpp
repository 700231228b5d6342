/*
 * Checks VisualBin's coordinate window and its bounds through a minimal subclass. The first test
 * passes points by reference to ClampPoint; the second takes one bin through empty, extended,
 * zeroed and cleared bounds, so its steps build on each other.
 */
#include "engine/movie/visual_bin.h"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

class BoxBin : public VisualBin {
public:
    BoxBin() : VisualBin(BinKind::kShape) {}
};

TEST(VisualBin, ClampPointKeepsInsideTheWindow) {
    // The window is lopsided, from -65535 to 65534, so the cases sit on each limit and one step
    // past it.
    const struct {
        std::int32_t x, y, wantX, wantY;
    } cases[] = {
        {70000, -70000, 65534, -65535},
        {65534, -65535, 65534, -65535},
        {65535, -65536, 65534, -65535},
        {-65536, 65535, -65535, 65534},
        {0, 12, 0, 12},
    };
    const BoxBin bin;
    for (const auto& c : cases) {
        std::int32_t x = c.x;
        std::int32_t y = c.y;
        bin.ClampPoint(x, y);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
}

TEST(VisualBin, BoundsLifecycle) {
    BoxBin bin;
    EXPECT_EQ(bin.IsVisual(), 1);
    EXPECT_EQ(bin.IsBoundsEmpty(), 1);
    bin.ExtendBoundsByPoint(5, -7);
    EXPECT_EQ(bin.IsBoundsEmpty(), 0);
    EXPECT_EQ(bin.IsBoundsDegenerate(), 1);  // a single point
    // Rect lists xmin, xmax, ymin, ymax; the point's y of -7 outlasts the rectangle's ymin of 0.
    bin.ExtendBoundsByRect(Rect{-10, 20, 0, 30});
    const Rect& bounds = bin.GetBounds();
    EXPECT_EQ(bounds.xmin, -10);
    EXPECT_EQ(bounds.xmax, 20);
    EXPECT_EQ(bounds.ymin, -7);
    EXPECT_EQ(bounds.ymax, 30);
    EXPECT_EQ(bin.IsBoundsDegenerate(), 0);

    bin.ZeroBounds();
    EXPECT_EQ(bin.IsBoundsEmpty(), 0);
    EXPECT_EQ(bin.IsBoundsDegenerate(), 1);

    bin.SetBounds(Rect{1, 2, 3, 4});
    ASSERT_NE(bin.SetAlias("box"), nullptr);
    bin.Clear();
    EXPECT_EQ(bin.IsBoundsEmpty(), 1);
    EXPECT_EQ(bin.Alias(), nullptr);
}

}  // namespace
}  // namespace quenvar
