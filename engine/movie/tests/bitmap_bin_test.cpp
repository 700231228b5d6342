/*
 * Exercises bitmaps held in a BitmapBin: how they are identified, shared, prepared, dumped and
 * matched against encoding requests. A helper fills the pixels and then sets name and parameters,
 * and that state is what ComputeKey, AddBin, Prepare and the dump work from. Prepare rewrites the
 * bin's own pixels and resize parameters, so values read before and after it can differ. The last
 * cases check when source data may be kept and how encode flags shrink when there is nothing to
 * keep.
 */
#include "engine/movie/bitmap_bin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/movie_dictionary.h"
#include "engine/movie/tests/shape_test_util.h"

namespace quenvar {
namespace {

using testing::DumpText;

const std::uint8_t kRed[3] = {255, 0, 0};
const std::uint8_t kWhite[3] = {255, 255, 255};

// Checks with EXPECT because ASSERT returns without a value, which does not compile in a function
// that returns a pointer. A failure is recorded and the calling test still runs on with the bin.
std::unique_ptr<BitmapBin> MakeBitmap(const char16_t* name, std::uint32_t width,
                                      std::uint32_t height, const BitmapParams& params,
                                      const std::uint8_t* fill = kRed) {
    auto bin = std::make_unique<BitmapBin>();
    EXPECT_EQ(bin->Pixels().CreateFilled(width, height, fill), 1);
    EXPECT_EQ(bin->SetParams(name, params), 1);
    return bin;
}

TEST(BitmapBin, KeyFollowsNameSizeAndParameters) {
    BitmapParams base;
    base.encodeFlags = 7;
    base.encodeQuality = 80;
    const auto reference = MakeBitmap(u"Pics/Logo.PNG", 4, 3, base);
    ASSERT_EQ(reference->ComputeKey(), 1);
    const BinKey key = reference->Key();
    EXPECT_EQ(key.words[0], 1u);

    struct Case {
        const char* what;
        const char16_t* name;
        std::uint32_t width;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(BitmapParams&);
        bool sameKey;
    };
    const Case cases[] = {
        {"name case ignored", u"pics/logo.png", 4, [](BitmapParams&) {}, true},
        {"other name", u"pics/other.png", 4, [](BitmapParams&) {}, false},
        {"other size", u"Pics/Logo.PNG", 5, [](BitmapParams&) {}, false},
        {"quality high bits ignored", u"Pics/Logo.PNG", 4,
         [](BitmapParams& p) { p.encodeQuality = 0x100 + 80; }, true},
        {"other quality", u"Pics/Logo.PNG", 4, [](BitmapParams& p) { p.encodeQuality = 81; },
         false},
        {"key colour ignored without key alpha", u"Pics/Logo.PNG", 4,
         [](BitmapParams& p) { p.fxAlphaColor = 0x123456; }, true},
        {"key colour counts with key alpha", u"Pics/Logo.PNG", 4,
         [](BitmapParams& p) {
             // 0 switches the key colour on. The default is -1, as the dump test prints it, so
             // this field must not be read as a boolean.
             p.fxHasAlphaColor = 0;
             p.fxAlphaColor = 0x123456;
         },
         false},
        {"smoothing", u"Pics/Logo.PNG", 4, [](BitmapParams& p) { p.fxSmooth = 1; }, false},
    };
    for (const Case& c : cases) {
        // Starts from a fresh copy of base, so a change made by one case cannot leak into the
        // next.
        BitmapParams params = base;
        c.change(params);
        const auto other = MakeBitmap(c.name, c.width, 3, params);
        other->ComputeKey();
        EXPECT_EQ(other->Key() == key, c.sameKey) << c.what;
        // A builder's look-up before it makes the bitmap finds the same key.
        BinKey lookUp;
        // Gets name, parameters and size without a bitmap. Its result has to equal ComputeKey's in
        // each case, so a change to one key calculation must be made in the other too.
        ComputeBitmapKey(lookUp, c.name, params, c.width, 3, 0, kColorSpaceRgb);
        EXPECT_EQ(lookUp, other->Key()) << c.what;
    }
}

TEST(BitmapBin, DictionarySharesNamedTwinsButNotNamelessStrangers) {
    MovieDictionary dictionary;
    BitmapParams params;
    auto first = MakeBitmap(u"a.png", 2, 2, params);
    std::int32_t firstId = 0;
    // No ComputeKey call comes first, so AddBin has to cope with a bin whose key the caller has
    // not computed. The unique_ptr goes in by reference, and the test goes on with the returned
    // id, not the pointer.
    ASSERT_EQ(dictionary.AddBin(first, 1, &firstId), kAddBinAdded);
    // The name differs from the first one in letter case alone, which the key ignores, so this
    // bitmap resolves to the id already given out.
    auto twin = MakeBitmap(u"A.PNG", 2, 2, params);
    std::int32_t twinId = 0;
    EXPECT_EQ(dictionary.AddBin(twin, 1, &twinId), kAddBinShared);
    EXPECT_EQ(twinId, firstId);

    // Without names only the pixels tell bitmaps apart; equal keys must not merge them.
    auto red = MakeBitmap(nullptr, 2, 2, params, kRed);
    ASSERT_EQ(dictionary.AddBin(red, 1), kAddBinAdded);
    auto white = MakeBitmap(nullptr, 2, 2, params, kWhite);
    EXPECT_EQ(dictionary.AddBin(white, 1), kAddBinAdded);
    // Same size, parameters and pixels as the first nameless bitmap, so it is shared although a
    // white one with equal parameters was added in between.
    auto redAgain = MakeBitmap(nullptr, 2, 2, params, kRed);
    EXPECT_EQ(dictionary.AddBin(redAgain, 1), kAddBinShared);
}

TEST(BitmapBin, PrepareAppliesEffectsOnceAndDropsTheSource) {
    // Two colour-mapped pixels: white and (200, 100, 0).
    const PaletteEntry palette[2] = {{255, 255, 255, 255}, {200, 100, 0, 255}};
    const std::uint8_t indexes[2] = {0, 1};
    BitmapBin bin;
    ASSERT_EQ(bin.Pixels().SetPalettePixels(2, 1, indexes, false, false, palette, 2, false), 1);
    BitmapParams params;
    // The value 0 turns keying on, and 0xFFFFFF below matches palette entry 0, so pixel 0 should
    // become transparent.
    params.fxHasAlphaColor = 0;
    params.fxAlphaColor = 0xFFFFFF;
    params.fxGrayScale = 1;
    bin.SetParams(u"p.gif", params);

    EXPECT_EQ(bin.Prepare(), 1);
    // The source was a palette before. Once the effects are applied the palette no longer
    // describes the picture, so the bin now counts as plain pixels.
    EXPECT_EQ(bin.SourceKind(), BitmapSourceKind::kPixels);
    const std::uint8_t* rows = bin.Pixels().Rows();
    const std::uint8_t* alpha = bin.Pixels().AlphaPlane();
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha[0], 0);    // the key colour
    EXPECT_EQ(alpha[1], 255);  // every other colour
    // Pixels take three bytes each, so offset 3 is the start of the second pixel.
    const std::uint8_t grey = rows[3];
    EXPECT_EQ(rows[4], grey);
    EXPECT_EQ(rows[5], grey);
    // 0.299 * 200 + 0.587 * 100 is 59.8 + 58.7 = 118.5, so both 118 and 119 pass, whichever way
    // the result is rounded.
    EXPECT_NEAR(grey, 0.299 * 200 + 0.587 * 100, 1.0);

    // A second Prepare changes nothing.
    const std::vector<std::uint8_t> before(rows, rows + 6);
    // Returns 0 because there is nothing left to do. The expected bytes were copied beforehand and
    // Rows() is asked for again, so the check does not depend on the old pointer staying valid.
    EXPECT_EQ(bin.Prepare(), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(bin.Pixels().Rows(), bin.Pixels().Rows() + 6), before);
}

TEST(BitmapBin, PrepareResizesAndReportsAFailedResample) {
    BitmapParams params;
    params.fxResizeWidth = 8;  // the height stays
    const auto resized = MakeBitmap(u"r.png", 4, 3, params);
    EXPECT_EQ(resized->Prepare(), 0);  // a resize alone does not count as a change
    EXPECT_EQ(resized->Width(), 8u);
    EXPECT_EQ(resized->Height(), 3u);
    // Prepare writes the missing dimension back into the parameters: a height of 0 becomes the
    // bitmap's own 3.
    EXPECT_EQ(resized->Params().fxResizeHeight, 3u);
    const Rect& bounds = resized->GetBounds();
    EXPECT_EQ(bounds.xmax, 8);
    EXPECT_EQ(bounds.ymax, 3);

    // Far above the pixel cap: the preparation fails instead of writing the old size.
    params.fxResizeWidth = 0xFFFF;
    params.fxResizeHeight = 0xFFFF;
    // 0xFFFF by 0xFFFF is 4,294,836,225 pixels, while the 4 by 3 source itself is small, so the
    // failure comes from the resize and not from creating the bitmap.
    const auto huge = MakeBitmap(u"h.png", 4, 3, params);
    EXPECT_EQ(huge->Prepare(), -1);
    // A failed bin is not marked as prepared, so it cannot be mistaken for a finished one.
    EXPECT_EQ(huge->Prepared(), 0);
    EXPECT_NE(std::string(huge->LastError()).find("h.png"), std::string::npos);
}

TEST(BitmapBin, DumpPrintsStableValues) {
    BitmapParams params;
    params.fxAlphaColor = 0xFF;
    // The dump prints the low byte: 0x150 & 0xFF is 0x50, which is 80.
    params.encodeQuality = 0x150;
    const auto plain = MakeBitmap(nullptr, 3, 2, params);
    // The second argument is the indent level, and one level gives the two leading spaces of the
    // first line. The colour 0xFF prints as #0000ff, so blue sits in the lowest byte.
    EXPECT_EQ(DumpText(*plain, 1),
              "  Bitmap sourceName=\"(NULL)\" width=3 height=2\n"
              "encodeFlags=0 encodeQuality=80\n"
              "fxResizeWidth=0 fxResizeHeight=0 fxResizeMethod=0\n"
              "fxHasAlphaColor=-1 fxAlphaColor=#0000ff fxBlackWhite=0 fxGrayScale=0 fxSmooth=0\n");

    // Source blocks print as checksums: two bitmaps with equal data dump the same.
    const std::vector<std::uint8_t> body = {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    std::string dumps[2];
    for (std::string& dump : dumps) {
        BitmapBin bin;
        ASSERT_EQ(bin.Pixels().AdoptZlibData(1, 1, false, kLosslessPix32, 0, body), 1);
        dump = DumpText(bin, 0);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    // The search text stops right after 0x, so the test fixes the layout of the line without
    // fixing the checksum value.
    EXPECT_NE(dumps[0].find("Native type:\nZLIB format=5 palSize=0 hasAlpha=0 zlibBits=0x"),
              std::string::npos)
        << dumps[0];
}

TEST(BitmapBin, CanKeepSourceEncodingMatchesKindAndAlpha) {
    const PaletteEntry palette[1] = {{1, 2, 3, 255}};
    const std::uint8_t index = 0;
    BitmapBin bin;
    ASSERT_EQ(bin.Pixels().SetPalettePixels(1, 1, &index, false, false, palette, 1, false), 1);
    EXPECT_EQ(bin.CanKeepSourceEncoding(BitmapSourceKind::kPalette, false), 0);  // no keep bit
    BitmapParams params;
    // The keep bit permits keeping but does not decide it: the kind asked for and the alpha
    // request must also match the source, as the three checks below show.
    params.encodeFlags = kEncodeLossless | kEncodeKeepSource;
    bin.SetParams(nullptr, params);
    EXPECT_EQ(bin.CanKeepSourceEncoding(BitmapSourceKind::kPalette, false), 1);
    EXPECT_EQ(bin.CanKeepSourceEncoding(BitmapSourceKind::kPalette, true), 0);
    EXPECT_EQ(bin.CanKeepSourceEncoding(BitmapSourceKind::kJpeg, false), 0);
}

TEST(BitmapBin, ResolveImageEncodeFlags) {
    struct Case {
        std::uint32_t flags;
        int nativeKind;
        std::uint32_t flagsOut;
        std::uint32_t qualityOut;  // 999: left alone
    };
    const Case cases[] = {
        {7, 0, 3, 80},   // nothing to keep: the keep bit goes
        {7, 3, 7, 999},  // a kept JPEG keeps its own quality
        {7, 2, 7, 80},   // a kept palette takes the request's quality
        {4, 2, 4, 999},  // keeping alone asks for no quality
        {4, 0, 0, 999},  // keeping nothing asks for nothing
        {1, 0, 1, 80},
    };
    for (const Case& c : cases) {
        // Start values that no case expects back as flags, so an output that was not written shows
        // up. For the quality, 999 staying in place is itself an expected result.
        std::uint32_t flagsOut = 12345;
        std::uint32_t qualityOut = 999;
        // With flags 7 and nothing to keep, the keep bit 4 is removed and 3 remains, with the
        // request's quality of 80. With flags 4 nothing remains, and the quality is not touched.
        ResolveImageEncodeFlags(c.flags, 80, c.nativeKind, flagsOut, qualityOut);
        EXPECT_EQ(flagsOut, c.flagsOut) << c.flags << "/" << c.nativeKind;
        EXPECT_EQ(qualityOut, c.qualityOut) << c.flags << "/" << c.nativeKind;
    }
}

}  // namespace
}  // namespace quenvar
