/*
 * Tests the pixel operations of BitmapPixels on small bitmaps whose results can be worked out by
 * hand: clipping, copying, blending, grey conversion, resampling, smoothing and colour counting.
 * MakeGrey fills a bitmap from a list of levels, an operation changes it in place, and Reds reads
 * it back as a list for comparison. One channel is enough there because the grey input has three
 * equal ones. The free functions for palettes and resampling kernels are called directly. Expected
 * values include the rounding, mostly truncation, so a changed rounding rule fails the tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "engine/core/byte_buffer.h"
#include "engine/import/image/bitmap_pixels.h"

namespace quenvar {
namespace {

// The pointer is writable even for a const bitmap, so the tests both set up and check pixels
// through it.
std::uint8_t* PixelAt(const BitmapPixels& bitmap, std::uint32_t x, std::uint32_t y) {
    return bitmap.Rows() + y * bitmap.Stride() + x * 3;
}

// A bitmap of grey levels, row by row; with `alpha` each pixel's alpha is its level too.
void MakeGrey(BitmapPixels& bitmap, std::uint32_t width, std::uint32_t height,
              const std::vector<int>& levels, bool alpha = false) {
    // ASSERT_EQ leaves only this helper when it fails; the calling test runs on. `levels` must
    // hold at least width * height values.
    ASSERT_EQ(bitmap.SetPixels(width, height, nullptr, nullptr, alpha, nullptr, nullptr), 1);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto level = static_cast<std::uint8_t>(levels[y * width + x]);
            std::uint8_t* pixel = PixelAt(bitmap, x, y);
            pixel[0] = pixel[1] = pixel[2] = level;
            // The alpha plane has no row padding: it is indexed by width, while the colour rows go
            // by Stride().
            if (alpha) bitmap.AlphaPlane()[y * width + x] = level;
        }
    }
}

std::vector<int> Reds(const BitmapPixels& bitmap) {
    std::vector<int> reds;
    for (std::uint32_t y = 0; y < bitmap.Height(); ++y) {
        for (std::uint32_t x = 0; x < bitmap.Width(); ++x) reds.push_back(PixelAt(bitmap, x, y)[0]);
    }
    return reds;
}

TEST(PixelOps, ClipRect) {
    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.CreateFilled(20, 20, nullptr), 1);
    struct Case {
        int x, y, width, height;
        int result, clippedX, clippedY, clippedWidth, clippedHeight;
    } cases[] = {
        {-5, 0, 10, 10, 1, 0, 0, 5, 10},
        {-10, 0, 5, 5, 0, 0, 0, 0, 0},
        {15, 18, 10, 10, 1, 15, 18, 5, 2},
        {0, -3, 40, 40, 1, 0, 0, 20, 20},
        {0, 0, 0, 5, 0, 0, 0, 0, 0},
        {20, 0, 1, 1, 0, 0, 0, 0, 0},
        {INT_MIN, 0, INT_MAX, 1, 0, 0, 0, 0, 0},
        {3, 4, INT_MAX, INT_MAX, 1, 3, 4, 17, 16},
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y, width = c.width, height = c.height;
        const int result = bitmap.ClipRect(x, y, width, height);
        EXPECT_EQ(result, c.result) << c.x << "," << c.y << " " << c.width << "x" << c.height;
        // The coordinates are compared only for a rectangle that is left over; the zeros in the
        // other rows are fillers.
        if (result && c.result) {
            EXPECT_EQ(x, c.clippedX);
            EXPECT_EQ(y, c.clippedY);
            EXPECT_EQ(width, c.clippedWidth);
            EXPECT_EQ(height, c.clippedHeight);
        }
    }
}

TEST(PixelOps, CopyRectAlphaRules) {
    BitmapPixels opaque;
    const std::uint8_t blue[3] = {0, 0, 255};
    ASSERT_EQ(opaque.CreateFilled(4, 4, blue), 1);
    BitmapPixels target;
    ASSERT_EQ(target.CreateFilledWithAlpha(3, 3, nullptr, 7), 1);
    // A source without alpha makes the copied area opaque; the copy is clipped on both sides.
    ASSERT_EQ(target.CopyRect(2, -1, 5, 5, opaque, 3, 0), 1);
    EXPECT_EQ(PixelAt(target, 2, 0)[2], 255);
    EXPECT_EQ(PixelAt(target, 1, 0)[2], 0);
    EXPECT_EQ(target.AlphaPlane()[2], 255);
    EXPECT_EQ(target.AlphaPlane()[2 * 3 + 2], 255);
    EXPECT_EQ(target.AlphaPlane()[0], 7);

    // Copying inside one bitmap with overlapping rows moves the rows intact.
    BitmapPixels strip;
    MakeGrey(strip, 1, 4, {10, 20, 30, 40});
    // Rows 0 to 2 move down by one. Copying from the top would overwrite row 1 before it is read
    // and give 10, 10, 10, 10.
    ASSERT_EQ(strip.CopyRect(0, 1, 1, 3, strip, 0, 0), 1);
    EXPECT_EQ(Reds(strip), (std::vector<int>{10, 10, 20, 30}));
}

TEST(PixelOps, BlendRectMixesByAlphaAndOrsAlpha) {
    BitmapPixels target;
    const std::uint8_t black[3] = {0, 0, 0};
    ASSERT_EQ(target.CreateFilledWithAlpha(2, 1, black, 64), 1);
    BitmapPixels source;
    const std::uint8_t white[3] = {255, 255, 255};
    ASSERT_EQ(source.CreateFilledWithAlpha(1, 1, white, 128), 1);
    ASSERT_EQ(target.BlendRect(1, 0, 1, 1, source, 0, 0), 1);
    EXPECT_EQ(PixelAt(target, 1, 0)[0], 128);  // (255 * 128 + 0 * 127) / 255
    EXPECT_EQ(target.AlphaPlane()[1], 192);    // 64 | 128
    EXPECT_EQ(target.AlphaPlane()[0], 64);

    // Without alpha on the source it is a copy.
    BitmapPixels plain;
    ASSERT_EQ(plain.CreateFilled(1, 1, white), 1);
    ASSERT_EQ(target.BlendRect(0, 0, 1, 1, plain, 0, 0), 1);
    EXPECT_EQ(PixelAt(target, 0, 0)[0], 255);
    // The copy replaces the alpha of 64 by opaque, as CopyRect does for a source without alpha.
    EXPECT_EQ(target.AlphaPlane()[0], 255);
}

TEST(PixelOps, GreyAndBlackWhiteFollowColorSpace) {
    BitmapPixels bitmap;
    const std::uint8_t color[3] = {200, 100, 50};
    ASSERT_EQ(bitmap.CreateFilled(2, 2, color), 1);
    // The region is column 1 over both rows; the grey conversion that follows must leave column 0
    // alone.
    ASSERT_EQ(bitmap.BeginRgbRegion(1, 0, 1, 2), 1);
    ASSERT_EQ(bitmap.ToGrayScale(), 1);
    EXPECT_EQ(PixelAt(bitmap, 1, 1)[2], 124);  // 59.8 + 58.7 + 5.7
    EXPECT_EQ(PixelAt(bitmap, 0, 1)[2], 50) << "outside the region";

    BitmapPixels ycc;
    ASSERT_EQ(ycc.CreateFilled(1, 1, color), 1);
    // The bytes stay 200, 100, 50 but now count as Y, Cb, Cr, so grey is the first byte and no
    // weighted sum is taken.
    ycc.SetColorSpace(kColorSpaceYCbCr);
    ASSERT_EQ(ycc.BeginRgb(), 1);
    ASSERT_EQ(ycc.ToGrayScale(), 1);
    EXPECT_EQ(PixelAt(ycc, 0, 0)[2], 200) << "Y copied into the chroma bytes";
    ASSERT_EQ(ycc.ToBlackWhite(201), 1);
    // The level 200 lies below the threshold of 201 and turns black.
    EXPECT_EQ(PixelAt(ycc, 0, 0)[1], 0);
}

TEST(PixelOps, ResampleSameSizeKeepsTheSource) {
    const std::uint8_t indexes[4] = {0, 0, 0, 0};
    const PaletteEntry palette[1] = {{1, 2, 3, 255}};
    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.SetPalettePixels(2, 2, indexes, false, false, palette, 1, false), 1);
    EXPECT_EQ(bitmap.ResampleBitmap(2, 2, 2), 1);
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kPalette);
    // No rows means that the palette was not even decoded: a request for the present size succeeds
    // without touching anything.
    EXPECT_EQ(bitmap.Rows(), nullptr);

    ASSERT_EQ(bitmap.ResampleBitmap(3, 1, 0), 1);
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kPixels) << "new pixels drop the source";
    // The palette colour 1, 2, 3 has to be decoded first for the resampled pixel to have blue 3.
    EXPECT_EQ(PixelAt(bitmap, 2, 0)[2], 3);
}

TEST(PixelOps, ResampleMethods) {
    const std::vector<int> square = {0, 100, 200, 40};
    struct Case {
        const char* name;
        std::uint32_t width, height;
        int method;
        std::vector<int> reds;
    } cases[] = {
        // Bilinear enlargement: steps of half a pixel, edges clamped.
        {"quadratic up",
         4,
         4,
         2,
         {0, 50, 100, 100, 100, 85, 70, 70, 200, 120, 40, 40, 200, 120, 40, 40}},
        // Reduction to one pixel weighs all four equally by symmetry.
        {"quadratic down", 1, 1, 2, {85}},
        {"box down", 1, 1, 1, {85}},
        {"nearest up", 3, 2, 0, {0, 0, 100, 200, 200, 40}},
        {"unknown method is nearest", 3, 2, 7, {0, 0, 100, 200, 200, 40}},
        // The B-spline does not interpolate: at (0, 0) the weights 1/6, 2/3, 1/6 blend in the
        // neighbours (25/36 * 0 + 5/36 * 100 + 5/36 * 200 + 1/36 * 40 = 42.8).
        {"cubic up", 4, 4, 3, {}},
    };
    for (const Case& c : cases) {
        BitmapPixels bitmap;
        MakeGrey(bitmap, 2, 2, square);
        ASSERT_EQ(bitmap.ResampleBitmap(c.width, c.height, c.method), 1) << c.name;
        ASSERT_EQ(bitmap.Width(), c.width) << c.name;
        ASSERT_EQ(bitmap.Height(), c.height) << c.name;
        if (c.reds.empty()) {
            EXPECT_EQ(PixelAt(bitmap, 0, 0)[0], 42) << c.name;
        } else {
            EXPECT_EQ(Reds(bitmap), c.reds) << c.name;
        }
    }
}

TEST(PixelOps, ReductionAveragesRegionsIncludingAlpha) {
    // The four 2 x 2 regions hold 0, 10, 20, 30, then 100 to 130, then 0, 0, 0, 4, then 200
    // throughout.
    const std::vector<int> levels = {0, 10, 100, 110, 20, 30, 120, 130,
                                     0, 0,  200, 200, 0,  4,  200, 200};
    for (int method : {1, 2, 3}) {
        BitmapPixels bitmap;
        MakeGrey(bitmap, 4, 4, levels, true);
        ASSERT_EQ(bitmap.ResampleBitmap(2, 2, method), 1) << method;
        // Symmetric weights over 2 x 2 regions: every method gives the plain average (the
        // cubic weights of 1/6 may round a truncated result down by one).
        const std::vector<int> expected = {15, 115, 1, 200};
        const std::vector<int> reds = Reds(bitmap);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(reds[i], expected[i], method == 3 ? 1 : 0) << method << " " << i;
        }
        ASSERT_NE(bitmap.AlphaPlane(), nullptr);
        EXPECT_EQ(bitmap.AlphaPlane()[1], 115) << method;
        // The plane is now two pixels wide, so index 2 is the first pixel of the second row.
        EXPECT_EQ(bitmap.AlphaPlane()[2], 1) << method;
    }
}

TEST(PixelOps, ResampleFailureIsReported) {
    BitmapPixels empty;
    // A bitmap that was never filled has nothing to resample. Failure is 0 here, not one of the
    // negative image codes.
    EXPECT_EQ(empty.ResampleBitmap(4, 4, 1), 0);
    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.CreateFilled(2, 2, nullptr), 1);
    EXPECT_EQ(bitmap.ResampleBitmap(0, 3, 2), 0);
    EXPECT_EQ(bitmap.ResampleBitmap(0x10000, 3, 2), 0);
    // A refused size leaves the bitmap as it was.
    EXPECT_EQ(bitmap.Width(), 2u);
    BitmapPixels target;
    ASSERT_EQ(target.CreateFilled(3, 3, nullptr), 1);
    EXPECT_EQ(bitmap.ResampleBox(target, 4, 4, false), 0) << "target of another size";
}

TEST(PixelOps, SmoothPassesMixThreeNeighbours) {
    BitmapPixels bitmap;
    MakeGrey(bitmap, 2, 2, {0, 90, 90, 90});
    // The forward pass mixes a pixel with its right, lower and lower right neighbours. At 100 the
    // pixel and their average count half each.
    ASSERT_EQ(bitmap.SmoothForward(100.0f), 1);
    EXPECT_EQ(Reds(bitmap), (std::vector<int>{45, 90, 90, 90}));  // (0 + 270 / 3) / 2
    MakeGrey(bitmap, 2, 2, {0, 90, 90, 90});
    ASSERT_EQ(bitmap.SmoothBackward(100.0f), 1);
    // The backward pass uses the left, upper and upper left neighbours. Only the last pixel has
    // all three; the other two 90s border on the 0 but stay unchanged.
    EXPECT_EQ(Reds(bitmap), (std::vector<int>{0, 90, 90, 75}));  // (90 + 180 / 3) / 2

    // One row or one column: nothing to mix.
    BitmapPixels line;
    MakeGrey(line, 3, 1, {0, 90, 0});
    ASSERT_EQ(line.Smooth(50.0f), 1);
    EXPECT_EQ(Reds(line), (std::vector<int>{0, 90, 0}));
}

TEST(PixelOps, SmoothAlternatesPassesEndingBackward) {
    const std::vector<int> levels = {0, 255, 30, 90, 7, 200, 64, 128, 33};
    struct Case {
        float amount;
        int passes;
        float perPass;
    } cases[] = {{5.0f, 1, 5.0f}, {25.0f, 4, 25.0f}, {300.0f, 60, 100.0f}};
    for (const Case& c : cases) {
        BitmapPixels smoothed, expected;
        MakeGrey(smoothed, 3, 3, levels);
        MakeGrey(expected, 3, 3, levels);
        ASSERT_EQ(smoothed.Smooth(c.amount), 1);
        // Counting down makes the last pass, number 1, a backward one. Four passes run forward,
        // backward, forward, backward. The order matters because each pass works on the result of
        // the one before.
        for (int remaining = c.passes; remaining >= 1; --remaining) {
            if (remaining % 2 != 0) {
                expected.SmoothBackward(c.perPass);
            } else {
                expected.SmoothForward(c.perPass);
            }
        }
        EXPECT_EQ(Reds(smoothed), Reds(expected)) << c.amount;
    }
    BitmapPixels unchanged;
    MakeGrey(unchanged, 3, 3, levels);
    ASSERT_EQ(unchanged.Smooth(0.0f), 1);
    // NaN must count as no smoothing.
    ASSERT_EQ(unchanged.Smooth(std::nanf("")), 1);
    EXPECT_EQ(Reds(unchanged), levels);
    // An absurd amount ends after a bounded number of passes.
    EXPECT_EQ(unchanged.Smooth(3.0e38f), 1);
}

TEST(PixelOps, ColorCountingAndPaletteChoice) {
    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.CreateFilled(4, 3, nullptr), 1);
    const std::uint8_t red[4] = {255, 0, 0, 255};
    const std::uint8_t blue[4] = {0, 0, 255, 255};
    const std::uint8_t green[4] = {0, 255, 0, 255};
    // The later fills overwrite the earlier ones. Row 0 ends up all red, row 1 all blue, and row 2
    // green, green, blue, red.
    bitmap.FillRect(0, 0, 4, 3, red);
    bitmap.FillRect(0, 1, 4, 2, blue);
    bitmap.FillRect(3, 2, 1, 1, red);
    bitmap.FillRect(0, 2, 2, 1, green);
    // Red 5, blue 5, green 2 in order of first appearance.
    ByteBuffer histogram;
    ASSERT_EQ(bitmap.CollectColors(0, 0, 4, 3, histogram), 3);
    // The records lie inside the histogram's own storage, so the buffer must stay alive and
    // unchanged while they are used.
    auto* records = reinterpret_cast<ColorCount*>(histogram.Data());
    EXPECT_EQ(records[0].red, 255);
    EXPECT_EQ(records[0].count, 5u);
    EXPECT_EQ(records[1].count, 5u);
    EXPECT_EQ(records[2].green, 255);
    EXPECT_EQ(records[2].count, 2u);

    ByteBuffer palette;
    ASSERT_EQ(ReducePalette(records, 3, palette, 2), 2);
    ASSERT_EQ(palette.UsedSize(), 6u);
    // Red and blue both count 5, and the one that appeared first wins the tie.
    EXPECT_EQ(palette.Data()[0], 255) << "red first";
    EXPECT_EQ(palette.Data()[5], 255) << "then blue";
    // The first call used up the counts of red and blue in the records themselves. Asking for five
    // colours therefore finds one, and records must be collected again for a fresh reduction.
    EXPECT_EQ(ReducePalette(records, 3, palette, 5), 1) << "only green still counts";

    const std::uint8_t entries[9] = {10, 10, 10, 30, 30, 30, 20, 20, 20};
    const std::uint8_t between[3] = {20, 20, 20};
    const std::uint8_t tie[3] = {15, 15, 15};
    EXPECT_EQ(NearestPaletteIndex(between, entries, 3), 2);
    // Level 15 is equally far from 10 at index 0 and 20 at index 2.
    EXPECT_EQ(NearestPaletteIndex(tie, entries, 3), 0) << "first of equal distances";
    // An empty palette also gives 0, so the caller cannot tell from the result that there was no
    // entry.
    EXPECT_EQ(NearestPaletteIndex(tie, entries, 0), 0);
}

TEST(PixelOps, ManyColoursCountedInOnePass) {
    // 65536 distinct colours: a linear search per pixel would take billions of steps.
    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.CreateFilled(256, 256, nullptr), 1);
    for (std::uint32_t y = 0; y < 256; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) {
            PixelAt(bitmap, x, y)[0] = static_cast<std::uint8_t>(x);
            PixelAt(bitmap, x, y)[1] = static_cast<std::uint8_t>(y);
        }
    }
    ByteBuffer histogram;
    EXPECT_EQ(bitmap.CollectColors(0, 0, 256, 256, histogram), 65536);
    // The two pixels are colours already in the histogram, so the number of distinct colours stays
    // the same while their counts rise to 2.
    EXPECT_EQ(bitmap.CollectColors(0, 0, 2, 1, histogram), 65536) << "counts add up";
    EXPECT_EQ(reinterpret_cast<ColorCount*>(histogram.Data())[1].count, 2u);
}

TEST(PixelOps, Kernels) {
    EXPECT_FLOAT_EQ(QuadraticBSpline(0.0f), 0.75f);
    EXPECT_FLOAT_EQ(QuadraticBSpline(-1.0f), 0.125f);
    // The quadratic kernel reaches 1.5 pixels to each side and is zero from there on; the cubic
    // one reaches 2, hence the zero at -2.5.
    EXPECT_FLOAT_EQ(QuadraticBSpline(1.5f), 0.0f);
    EXPECT_NEAR(CubicBSpline(0.0f), 2.0f / 3.0f, 1e-6);
    EXPECT_NEAR(CubicBSpline(1.0f), 1.0f / 6.0f, 1e-6);
    EXPECT_FLOAT_EQ(CubicBSpline(-2.5f), 0.0f);
    // Both forms describe the same curve. The samples lie on both sides of zero and of 1 in size,
    // where the curve changes its polynomial; the tolerance allows for float rounding.
    for (float x : {-1.7f, -0.3f, 0.0f, 0.6f, 1.2f}) {
        EXPECT_NEAR(CubicBSplineTruncatedPower(x), CubicBSpline(x), 1e-5) << x;
    }
}

}  // namespace
}  // namespace quenvar
