/*
 * Checks the fill type conversions, the gradient record comparison and the search for shapes that
 * are nothing but a bitmap drawn as a rectangle. The rectangle tests share a fixture whose
 * dictionary holds one fake bitmap and whose fill matrix places it. DrawImage records the outline
 * that should match, and Find hands the shape, the dictionary and a size callback to the search,
 * which returns the bitmap's bin or null and writes the placement to out_. Tests that change fill_
 * must do so before drawing with it.
 */
#include "engine/movie/shape_fill.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/movie_dictionary.h"

namespace quenvar {
namespace {

TEST(ShapeFill, SwfTypeBytesBothWays) {
    struct Case {
        std::uint8_t swf;
        FillType engine;
        std::uint8_t back;
    };
    // The mapping is not a plain round trip: 0x12 and 0x13 both become the radial gradient, which
    // converts back to 0x12, so the returned byte has its own column.
    const Case cases[] = {
        {0x00, FillType::kSolid, 0x00},           {0x10, FillType::kLinearGradient, 0x10},
        {0x12, FillType::kRadialGradient, 0x12},  {0x13, FillType::kRadialGradient, 0x12},
        {0x40, FillType::kBitmapTiled, 0x40},     {0x41, FillType::kBitmapClipped, 0x41},
        {0x42, FillType::kBitmapTiledHard, 0x42}, {0x43, FillType::kBitmapClippedHard, 0x43},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwfFillTypeToEngine(c.swf), c.engine) << int{c.swf};
        EXPECT_EQ(EngineFillTypeToSwf(c.engine), c.back) << int{c.swf};
    }
    EXPECT_EQ(EngineFillTypeToSwf(static_cast<FillType>(3)), 0x12);
}

TEST(ShapeFill, GradientRecordsEqualComparesTheCountedRecords) {
    const GradientRecord a[] = {{0xff000000, 0}, {0xffffffff, 255}};
    const GradientRecord b[] = {{0xff000000, 0}, {0xffffffff, 254}};
    EXPECT_EQ(GradientRecordsEqual(1, a, b), 1);
    EXPECT_EQ(GradientRecordsEqual(2, a, b), 0);
    // 256 wraps to 0, so no records are compared and the difference at index 1 goes unnoticed.
    EXPECT_EQ(GradientRecordsEqual(256, a, b), 1);  // count taken modulo 256
    // Both arguments are the same list, so the length check alone accounts for the 0.
    EXPECT_EQ(GradientRecordsEqual(3, a, a), 0);    // longer than the lists
}

class FakeBitmap : public Bin {
public:
    FakeBitmap(std::uint32_t width, std::uint32_t height)
        : Bin(BinKind::kBitmap), width_(width), height_(height) {}
    std::uint32_t width_;
    std::uint32_t height_;
};

int FakeBitmapSize(const Bin& bin, std::uint32_t& width, std::uint32_t& height) {
    // The cast is unchecked; it holds because the fixture puts a FakeBitmap, and no other kind of
    // bin, in the dictionary.
    const auto& bitmap = static_cast<const FakeBitmap&>(bin);
    width = bitmap.width_;
    height = bitmap.height_;
    return 1;
}

class FindBitmapRectangleTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto bitmap = std::make_unique<FakeBitmap>(10, 5);
        // AddBin writes the drawn id back to bitmapId_, which DrawImage then uses to refer to the
        // image.
        ASSERT_EQ(dictionary_.AddBin(bitmap, 0, &bitmapId_), kAddBinAdded);
        // 20 twips a pixel: the image covers 200 x 100 twips from (300, 400).
        fill_.a = 20 * kFixedOne;
        fill_.d = 20 * kFixedOne;
        fill_.tx = 300;
        fill_.ty = 400;
    }

    // A bitmap fill, a move to the top left corner and four lines around the image, with the
    // bottom edge moved down by `off` twips.
    void DrawImage(ShapeBin& shape, std::int32_t off = 0) {
        shape.SetFillStyle(FillType::kBitmapClipped, static_cast<std::uint32_t>(bitmapId_), &fill_,
                           kFillSideLeft);
        shape.MoveTo(300, 400);
        shape.LineTo(500, 400);
        shape.LineTo(500, 500 + off);
        shape.LineTo(300, 500 + off);
        shape.LineTo(300, 400);
    }

    Bin* Find(const ShapeBin& shape) {
        return FindBitmapRectangle(shape, out_, dictionary_, FakeBitmapSize);
    }

    MovieDictionary dictionary_;
    std::int32_t bitmapId_ = -1;  // negative: draw the next id
    Matrix fill_;
    Matrix out_;
};

TEST_F(FindBitmapRectangleTest, FindsTheImageAndItsPlacement) {
    ShapeBin shape;
    DrawImage(shape);
    Bin* found = Find(shape);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Id(), bitmapId_);
    // The fill matrix without translation, scaled by the size in points.
    EXPECT_EQ(out_.a, 10 * kFixedOne);
    // 5 pixels at 20 twips make 100 twips, which is 5 points; the width gives 10 points in the
    // same way.
    EXPECT_EQ(out_.d, 5 * kFixedOne);
    EXPECT_EQ(out_.b, 0);
    EXPECT_EQ(out_.c, 0);
    EXPECT_EQ(out_.tx, 0);
    EXPECT_EQ(out_.ty, 0);

    // A corner may miss the image by one twip; the next test shows that two are too many.
    ShapeBin oneOff;
    DrawImage(oneOff, 1);
    EXPECT_NE(Find(oneOff), nullptr);
}

TEST_F(FindBitmapRectangleTest, AnythingElseIsNotABitmapRectangle) {
    struct Case {
        const char* name;
        std::function<void(ShapeBin&)> change;  // applied after DrawImage unless noted
        bool redraw;                            // draw the image after the change instead
    };
    const Case cases[] = {
        {"an edge after the last line", [](ShapeBin& s) { s.ClearFillStyle(0); }, false},
        {"a corner two twips off", nullptr, false},
        {"a curve", [](ShapeBin& s) { s.CurveTo(10, 10, 20, 0); }, true},
        {"a line style", [](ShapeBin& s) { s.SetLineStyle(0, 20, 0); }, true},
        {"a second palette", [](ShapeBin& s) { s.AddPalette(); }, true},
        {"a solid fill", [](ShapeBin& s) { s.SetSolidFill(0, 0, 0); }, true},
        {"a line before any fill", [](ShapeBin& s) { s.LineTo(300, 400); }, true},
    };
    for (const Case& c : cases) {
        ShapeBin shape;
        // Cases with redraw put their extra edge before the image, the others after it. The case
        // without a change function draws the bottom edge two twips low instead.
        if (c.redraw) c.change(shape);
        DrawImage(shape, c.change ? 0 : 2);
        if (!c.redraw && c.change) c.change(shape);
        EXPECT_EQ(Find(shape), nullptr) << c.name;
    }

    ShapeBin rotated;
    fill_.b = 100;
    DrawImage(rotated);
    EXPECT_EQ(Find(rotated), nullptr) << "rotated fill";

    // fill_ is shared by the blocks of this test, so the rotation is taken out first; otherwise it
    // would hide what the mirrored case checks.
    fill_.b = 0;
    fill_.a = -20 * kFixedOne;  // mirrored: the unsigned width never matches
    ShapeBin mirrored;
    DrawImage(mirrored);
    EXPECT_EQ(Find(mirrored), nullptr) << "mirrored fill";

    fill_.a = 20 * kFixedOne;
    ShapeBin unknown;
    unknown.SetFillStyle(FillType::kBitmapTiled, 777, &fill_, kFillSideLeft);
    unknown.MoveTo(300, 400);
    unknown.RectRelative(200, 100, 1);
    EXPECT_EQ(Find(unknown), nullptr) << "unknown bitmap";
}

}  // namespace
}  // namespace quenvar
