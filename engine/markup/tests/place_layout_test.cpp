#include "engine/markup/place_layout.h"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

Rect Box(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax) {
    return Rect{xmin, xmax, ymin, ymax};
}

TEST(PlaceLayout, VerticalStackingPutsEachTopEdgeOnTheCursor) {
    AutoLayoutState layout;
    layout.flags = 1;
    layout.spacing = 80;  // 4 units
    PlacementRequest request;
    request.bounds = Box(0, -100, 200, 500);  // 30 units high, top above the origin
    const PlacementResult first = ComputePlacement(request, layout);
    EXPECT_EQ(first.matrix.ty, 100);
    EXPECT_EQ(layout.cursorY, 680);

    request.bounds = Box(0, 0, 200, 1000);  // 50 units high
    const PlacementResult second = ComputePlacement(request, layout);
    EXPECT_EQ(second.matrix.ty, 680);  // 34 units below the first top edge
    EXPECT_EQ(layout.cursorY, 1760);   // 88 units
    EXPECT_EQ(second.placedBounds.ymin, 680);
}

TEST(PlaceLayout, PlacePointsAndOrigins) {
    struct Row {
        const char* placePoint;
        std::int32_t tx;
        std::int32_t ty;
    };
    // A 200 x 100 twip box at (0,0), scaled by 2, positioned at (10,10) units.
    const Row rows[] = {
        {"center", 200 - 200, 200 - 100},
        {"top left", 200, 200},
        {"bottom right", 200 - 400, 200 - 200},
        {"origin", 200, 200},
    };
    for (const Row& row : rows) {
        AutoLayoutState layout;
        PlacementRequest request;
        request.transform.a = 2.0f;
        request.transform.d = 2.0f;
        request.transform.tx = 10.0f;
        request.transform.ty = 10.0f;
        request.positionGiven = true;
        request.originX = 1000;  // the origin offset moves every clip placement
        request.bounds = Box(0, 0, 200, 100);
        request.placePoint = row.placePoint;
        const PlacementResult result = ComputePlacement(request, layout);
        EXPECT_EQ(result.matrix.tx, row.tx + 1000) << row.placePoint;
        EXPECT_EQ(result.matrix.ty, row.ty) << row.placePoint;
        EXPECT_EQ(result.matrix.a, 2 * kFixedOne);
        EXPECT_EQ(layout.cursorX, 200);  // a given position becomes the cursor
    }

    // Rotated by 90 degrees: the centre of the box is turned with it.
    AutoLayoutState layout;
    PlacementRequest turned;
    turned.transform = RealMatrix{0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f};
    turned.positionGiven = true;
    turned.bounds = Box(0, 0, 200, 100);
    turned.placePoint = "center";
    const PlacementResult result = ComputePlacement(turned, layout);
    EXPECT_EQ(result.matrix.tx, 50);
    EXPECT_EQ(result.matrix.ty, -100);

    // Without layout, position or point: the origin offset alone.
    AutoLayoutState off;
    off.cursorX = 500;
    PlacementRequest plain;
    plain.originX = 7;
    plain.originY = 9;
    plain.bounds = Box(0, 0, 10, 10);
    const PlacementResult atOrigin = ComputePlacement(plain, off);
    EXPECT_EQ(atOrigin.matrix.tx, 7);
    EXPECT_EQ(atOrigin.matrix.ty, 9);
}

TEST(PlaceLayout, SizeFitting) {
    struct Row {
        int bits;
        float width;
        float height;
        float a;
        float d;
    };
    // A 50 x 20 unit box at 20 twips per unit.
    const Row rows[] = {
        {1, 100.0f, 0.0f, 2.0f, 2.0f},   // width only: the height follows
        {2, 0.0f, 10.0f, 0.5f, 0.5f},    // height only
        {3, 100.0f, 10.0f, 2.0f, 0.5f},  // both
        {3, 0.0f, 0.0f, 0.02f, 0.05f},   // nothing above zero: one unit square
    };
    for (const Row& row : rows) {
        AutoLayoutState layout;
        PlacementRequest request;
        request.bounds = Box(0, 0, 1000, 400);
        request.sizeBits = row.bits;
        request.sizeWidth = row.width;
        request.sizeHeight = row.height;
        const PlacementResult result = ComputePlacement(request, layout);
        EXPECT_FLOAT_EQ(result.transform.a, row.a) << row.bits;
        EXPECT_FLOAT_EQ(result.transform.d, row.d) << row.bits;
        EXPECT_EQ(result.matrix.a, RealToFixed(result.transform.a));
    }

    // A button of zero height takes part in the layout but is not size-fitted.
    AutoLayoutState layout;
    layout.flags = 1;
    PlacementRequest flat;
    flat.bounds = Box(0, 0, 1000, 0);
    flat.isButton = true;
    flat.sizeBits = 3;
    flat.sizeWidth = 10.0f;
    flat.sizeHeight = 10.0f;
    const PlacementResult result = ComputePlacement(flat, layout);
    EXPECT_TRUE(result.laidOut);
    EXPECT_EQ(result.matrix.a, kFixedOne);
    EXPECT_EQ(result.matrix.d, kFixedOne);

    // The same bounds on a shape skip the layout altogether.
    flat.isButton = false;
    EXPECT_FALSE(ComputePlacement(flat, layout).laidOut);
}

}  // namespace
}  // namespace quenvar
