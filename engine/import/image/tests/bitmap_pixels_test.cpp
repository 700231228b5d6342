/*
 * Checks the bitmap container and the pixel layout converters on images of a few pixels whose
 * bytes can be worked out by hand. Each container test builds its own bitmap, so the tests do not
 * depend on one another, but within a test the calls build on each other: pixels or a source are
 * set first, then rows, planes or regions are read. ASSERT on the setup calls stops a test before
 * it reads through pointers that a failed call did not provide. The converter tests work on plain
 * arrays, partly in place, and need no bitmap.
 */
#include "engine/import/image/bitmap_pixels.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/import/image/pixel_convert.h"

namespace quenvar {
namespace {

// Rows may be padded, so the step between them is Stride() and not width * 3: at width 5 pixel (2,
// 1) lies at 16 + 6 = 22. Rows() must already be non-null.
const std::uint8_t* PixelAt(const BitmapPixels& bitmap, std::uint32_t x, std::uint32_t y) {
    return bitmap.Rows() + y * bitmap.Stride() + x * 3;
}

// The cases sit on both sides of the limits. 0xFFFF is still a valid side and 0x10000 is not; 8192
// x 8192 = 67108864 pixels pass, one more column does not. A bad side and too many pixels give
// different codes.
TEST(BitmapPixels, SizeChecksRefuseBadSidesAndHugeImages) {
    struct Case {
        std::uint64_t width, height;
        int expected;
    } cases[] = {
        {1, 1, kImageOk},
        {0xFFFF, 1, kImageOk},
        {8192, 8192, kImageOk},
        {0, 5, kImageBadData},
        {5, 0, kImageBadData},
        {0x10000, 1, kImageBadData},
        {8193, 8192, kImageOutOfMemory},
        {0xFFFF, 0xFFFF, kImageOutOfMemory},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckBitmapSize(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
    BitmapPixels bitmap;
    const std::uint8_t red[3] = {255, 0, 0};
    ASSERT_EQ(bitmap.CreateFilled(3, 2, red), 1);
    // A refused size leaves the bitmap as it was.
    EXPECT_EQ(bitmap.CreateFilled(0xFFFF, 0xFFFF, red), 0);
    EXPECT_EQ(bitmap.Width(), 3u);
    EXPECT_EQ(PixelAt(bitmap, 2, 1)[0], 255);
}

TEST(BitmapPixels, SetPixelsFillsCopiesAndZeroesPadding) {
    BitmapPixels bitmap;
    const std::uint8_t color[3] = {10, 20, 30};
    ASSERT_EQ(bitmap.CreateFilledWithAlpha(5, 2, color, 77), 1);
    // Five pixels take 15 bytes and the row is rounded up to 16, which leaves byte 15 as the only
    // padding.
    ASSERT_EQ(bitmap.Stride(), 16u);
    EXPECT_EQ(bitmap.AlphaFlag(), 1u);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(PixelAt(bitmap, x, y)[2], 30);
        }
        EXPECT_EQ(bitmap.Rows()[y * 16 + 15], 0) << "padding holds no heap bytes";
    }
    // Alpha rows have no padding: index 9 is the last pixel of 5 x 2.
    EXPECT_EQ(bitmap.AlphaPlane()[9], 77);

    // Copying from its own rows works: new blocks are made before the old ones go.
    ASSERT_EQ(bitmap.SetPixels(5, 2, bitmap.Rows(), nullptr, false, nullptr, nullptr), 1);
    EXPECT_EQ(PixelAt(bitmap, 4, 1)[1], 20);
    // The call passed neither an alpha plane nor an alpha fill, so the old plane is dropped and
    // its flag with it.
    EXPECT_EQ(bitmap.AlphaPlane(), nullptr);
    EXPECT_EQ(bitmap.AlphaFlag(), 0u);

    // Neither rows nor fill: zero, never undefined.
    ASSERT_EQ(bitmap.SetPixels(2, 2, nullptr, nullptr, true, nullptr, nullptr), 1);
    EXPECT_EQ(PixelAt(bitmap, 1, 1)[0], 0);
    EXPECT_EQ(bitmap.AlphaPlane()[3], 0);
}

TEST(BitmapPixels, DibRowsBottomUpWithRedBlueSwapped) {
    // Two rows of 2 BGR pixels at a stride of 8.
    const std::uint8_t dib[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.SetPixelsFromDib(2, 2, 8, dib, true, true), 1);
    // The last source row comes out on top, and its first pixel 7, 8, 9 is reversed to 9, 8, 7.
    // The two zero bytes that end each source row must not show up.
    const std::uint8_t expectedTop[6] = {9, 8, 7, 12, 11, 10};
    const std::uint8_t expectedBottom[6] = {3, 2, 1, 6, 5, 4};
    EXPECT_EQ(std::vector<std::uint8_t>(PixelAt(bitmap, 0, 0), PixelAt(bitmap, 0, 0) + 6),
              std::vector<std::uint8_t>(expectedTop, expectedTop + 6));
    EXPECT_EQ(std::vector<std::uint8_t>(PixelAt(bitmap, 0, 1), PixelAt(bitmap, 0, 1) + 6),
              std::vector<std::uint8_t>(expectedBottom, expectedBottom + 6));
}

TEST(BitmapPixels, PaletteSourceDecodesOnFirstUse) {
    // Unpadded bottom-up index rows of a 3 x 2 image; index 9 lies beyond the palette.
    const std::uint8_t indexes[6] = {0, 1, 9, 2, 2, 0};
    const PaletteEntry palette[3] = {{255, 0, 0, 0}, {0, 255, 0, 128}, {0, 0, 255, 255}};
    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.SetPalettePixels(3, 2, indexes, false, true, palette, 3, true), 1);
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kPalette);
    EXPECT_EQ(bitmap.AlphaFlag(), 1u);
    // Setting a palette source only stores it; RGB rows exist after EnsurePixels.
    EXPECT_EQ(bitmap.Rows(), nullptr);

    ASSERT_EQ(bitmap.EnsurePixels(), 1);
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kPalette) << "the source stays";
    // Top row = last source row {2, 2, 0}; bottom row {0, 1, 9 -> last entry}.
    EXPECT_EQ(PixelAt(bitmap, 0, 0)[2], 255);
    EXPECT_EQ(PixelAt(bitmap, 2, 0)[0], 255);
    EXPECT_EQ(PixelAt(bitmap, 1, 1)[1], 255);
    EXPECT_EQ(PixelAt(bitmap, 2, 1)[2], 255);
    // Top indexes 2, 2, 0 give alphas 255, 255, 0. Bottom indexes 0, 1, 9 give 0, 128 and, with 9
    // held to the last entry 2, 255.
    const std::uint8_t expectedAlpha[6] = {255, 255, 0, 0, 128, 255};
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.AlphaPlane(), bitmap.AlphaPlane() + 6),
              std::vector<std::uint8_t>(expectedAlpha, expectedAlpha + 6));
}

// Without entries there is no last one to fall back on, so even index 0 has no colour. OR-ing the
// three channels catches a non-zero value in any of them.
TEST(BitmapPixels, EmptyPaletteGivesBlackPixels) {
    const std::uint8_t indexes[4] = {0, 5, 255, 1};
    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.SetPalettePixels(2, 2, indexes, false, false, nullptr, 0, false), 1);
    ASSERT_EQ(bitmap.EnsurePixels(), 1);
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(PixelAt(bitmap, i, i)[0] | PixelAt(bitmap, i, i)[1] | PixelAt(bitmap, i, i)[2],
                  0);
    }
}

TEST(BitmapPixels, WithoutSourceNothingCanBeMade) {
    BitmapPixels bitmap;
    // EnsurePixels answers with a specific code here, while the other calls report a plain 0.
    EXPECT_EQ(bitmap.EnsurePixels(), kImageUnsupportedKind);
    EXPECT_EQ(bitmap.BeginRgb(), 0);
    const std::uint8_t rgba[4] = {1, 2, 3, 4};
    EXPECT_EQ(bitmap.FillRect(0, 0, 1, 1, rgba), 0);
    BitmapPixels target;
    EXPECT_EQ(bitmap.CopyTo(target), 0);
}

TEST(BitmapPixels, ColorKeysReplaceAnyOldAlpha) {
    BitmapPixels bitmap;
    const std::uint8_t white[3] = {255, 255, 255};
    ASSERT_EQ(bitmap.CreateFilledWithAlpha(2, 1, white, 40), 1);
    const std::uint8_t grey[4] = {128, 128, 128, 40};
    ASSERT_EQ(bitmap.FillRect(1, 0, 1, 1, grey), 1);
    // Both keys match the white pixel but carry different alphas, which shows the order of the
    // search. The grey pixel matches neither and gets the default 255, so the old alpha 40
    // survives nowhere.
    const std::uint32_t keys[2] = {0xFFFFFF, 0xFFFFFF};
    const std::uint8_t alphas[2] = {0, 99};
    ASSERT_EQ(bitmap.AlphaFromColorKeys(255, keys, alphas), 1);
    EXPECT_EQ(bitmap.AlphaPlane()[0], 0) << "the first matching key wins";
    EXPECT_EQ(bitmap.AlphaPlane()[1], 255);
}

TEST(BitmapPixels, RegionsAreClippedWithRowSkips) {
    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.CreateFilled(5, 4, nullptr), 1);
    // Columns -2 to 1 leave 0 and 1, and rows 1 to 10 leave 1 to 3, hence 2 x 3 = 6 pixels. The
    // region starts one stride of 16 bytes into the rows; after 6 bytes of a row, 10 more lead to
    // the next one.
    ASSERT_EQ(bitmap.BeginRgbRegion(-2, 1, 4, 10), 1);
    const PixelRegion& rgb = bitmap.RgbRegion();
    EXPECT_EQ(rgb.x, 0u);
    EXPECT_EQ(rgb.y, 1u);
    EXPECT_EQ(rgb.width, 2u);
    EXPECT_EQ(rgb.height, 3u);
    EXPECT_EQ(rgb.count, 6u);
    EXPECT_EQ(rgb.start, bitmap.Rows() + 16);
    EXPECT_EQ(rgb.rowSkip, 16u - 6u);
    EXPECT_EQ(bitmap.BeginAlphaRegion(0, 0, 1, 1), 0) << "no alpha plane";
    // Column 5 is the first one outside, so nothing is left after clipping and the call fails.
    EXPECT_EQ(bitmap.BeginRgbRegion(5, 0, 1, 1), 0);

    ASSERT_EQ(bitmap.SetAlphaPlane(9, nullptr), 1);
    // Columns 1 to 4 of 5 remain, so a single byte is skipped between rows, and the start is 2 * 5
    // + 1 = 11.
    ASSERT_EQ(bitmap.BeginAlphaRegion(1, 2, 9, 9), 1);
    EXPECT_EQ(bitmap.AlphaRegion().start, bitmap.AlphaPlane() + 2 * 5 + 1);
    EXPECT_EQ(bitmap.AlphaRegion().rowSkip, 1u);
}

TEST(BitmapPixels, CopyToCarriesRowsAlphaAndColorSpace) {
    BitmapPixels source;
    const std::uint8_t color[3] = {1, 2, 3};
    ASSERT_EQ(source.CreateFilledWithAlpha(3, 3, color, 200), 1);
    source.SetColorSpace(kColorSpaceYCbCr);
    BitmapPixels target;
    ASSERT_EQ(source.CopyTo(target), 1);
    EXPECT_EQ(target.Width(), 3u);
    // The last pixel and the last alpha byte are checked, so a copy that stops early is noticed.
    EXPECT_EQ(PixelAt(target, 2, 2)[2], 3);
    EXPECT_EQ(target.AlphaPlane()[8], 200);
    EXPECT_EQ(target.ColorSpace(), kColorSpaceYCbCr);
}

TEST(BitmapPixels, FileSourceKeepsProbedSize) {
    BitmapPixels bitmap;
    // The path names no existing file, yet the call succeeds: size and alpha flag come from the
    // arguments, and no rows are made.
    ASSERT_EQ(bitmap.SetFileSource(u"/no/such/file.png", 40, 30, kColorSpaceRgb, true), 1);
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kImageFile);
    EXPECT_EQ(bitmap.Width(), 40u);
    EXPECT_EQ(bitmap.AlphaFlag(), 1u);
    EXPECT_EQ(bitmap.Rows(), nullptr);
    EXPECT_EQ(std::u16string(bitmap.FilePath()), u"/no/such/file.png");
    bitmap.Clear();
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kPixels);
    EXPECT_EQ(bitmap.Width(), 0u);
    EXPECT_EQ(bitmap.FilePath(), nullptr);
}

TEST(PixelConvert, LayoutsToRgb) {
    // 15-bit: 0RRRRRGG GGGBBBBB with R = 31, G = 0b10101, B = 1.
    const std::uint8_t pix15[2] = {0x7E, 0xA1};
    std::uint8_t rgb[3];
    Pix15BigEndianToRgb(pix15, rgb, 1);
    EXPECT_EQ(rgb[0], 0xF8);
    EXPECT_EQ(rgb[1], 0xA8);
    EXPECT_EQ(rgb[2], 0x08);
    const std::uint8_t pix15Little[2] = {0xA1, 0x7E};
    std::uint8_t rgbLittle[3];
    Pix15LittleEndianToRgb(pix15Little, rgbLittle, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(rgbLittle, rgbLittle + 3),
              std::vector<std::uint8_t>(rgb, rgb + 3));

    // In place, as the 32-bit readers use them.
    std::uint8_t row[8] = {11, 22, 33, 0, 4, 5, 6, 7};
    // The second pixel is read from bytes 4 to 7 and written to 3 to 5, over part of its own
    // source, so a pixel must be loaded before it is stored.
    BgrxToRgb(row, row, 2);
    const std::uint8_t expectedRow[6] = {33, 22, 11, 6, 5, 4};
    EXPECT_EQ(std::vector<std::uint8_t>(row, row + 6),
              std::vector<std::uint8_t>(expectedRow, expectedRow + 6));

    // Chroma 128 is neutral, so the first pixel stays grey. In the second, red would be 200 +
    // 1.402 * 127 = 378, which is above the range.
    std::uint8_t ycc[6] = {128, 128, 128, 200, 128, 255};
    YCbCrToRgb(ycc, 2);
    EXPECT_EQ(ycc[0], 128);
    EXPECT_EQ(ycc[3], 255) << "clamped";
    EXPECT_EQ(ycc[4], 109);  // 200 - 0.71414 * 127 = 109.3

    std::uint8_t argb[8] = {9, 1, 2, 3, 8, 4, 5, 6};
    std::uint8_t alpha[2];
    ArgbToRgbAndAlpha(argb, argb, alpha, 2);
    EXPECT_EQ(alpha[1], 8);
    EXPECT_EQ(argb[3], 4);
}

TEST(PixelConvert, GreyAndThresholds) {
    std::uint8_t pixels[6] = {255, 255, 255, 100, 0, 0};
    RgbToGrey(pixels, 2);
    EXPECT_EQ(pixels[0], 255) << "clamped, not wrapped";
    // The sum 29.9 is cut off, not rounded to 30.
    EXPECT_EQ(pixels[4], 29);  // 0.299 * 100
    // The first pixel's luma lies just below the threshold 30 although its red value is far above
    // it.
    std::uint8_t luma[6] = {100, 0, 0, 255, 255, 255};
    ThresholdLuma(luma, 2, 30);
    EXPECT_EQ(luma[0], 0);
    EXPECT_EQ(luma[5], 255);
    // Only red counts: 30 reaches the threshold and turns the whole pixel white, while 29 turns it
    // black despite full green and blue.
    std::uint8_t red[6] = {30, 0, 0, 29, 255, 255};
    ThresholdRed(red, 2, 30);
    EXPECT_EQ(red[2], 255);
    EXPECT_EQ(red[3], 0);
}

}  // namespace
}  // namespace quenvar
