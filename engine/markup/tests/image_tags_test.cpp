/*
 * Compiles image, free and fillbitmap tags against the pictures in the gallery folder and checks
 * what they leave behind. Image() writes the tag, Compile() wraps it in an mml element and hands
 * it to the markup compiler, and the results are read back as bins, root clip records and message
 * codes. A picture yields two dictionary entries: a shape under its own id and a bitmap under that
 * id with a prefix, which Bitmap() looks up. A failing tag may leave the compile's result at 1, so
 * the tests look at the messages too. Table tests give each row its own dictionary and state,
 * because ids, shared bitmaps and messages would otherwise carry over between rows.
 */
#include "engine/markup/image_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/import/image/image_file_reader.h"
#include "engine/markup/media_compile.h"
#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/native_bin.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {
namespace {

// Ends in a slash because Image() appends the file name directly.
const std::string kImages = std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/images/";

// Turns each char into one UTF-16 unit without decoding, so it is right only for ASCII. A UTF-8
// path or attribute would come out as several wrong units.
std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// quad.png is 40 x 40 pixels, wide.png 8 x 4.
std::string Image(const std::string& file, const std::string& attributes) {
    // Both the path and the attribute values sit in single quotes, so neither may contain one.
    return "<image src='" + kImages + file + "' " + attributes + "/>";
}

// Compile() here hides the base class's overload, which is why it calls that one by its qualified
// name. Everything else, including dictionary_, state_ and Records(), comes from the base.
class ImageTags : public MarkupCompileTest {
protected:
    // Compiles the body wrapped in <mml>.
    int Compile(const std::string& body) {
        // Variable references are replaced, since the base's expand argument keeps its default of
        // 1.
        return MarkupCompileTest::Compile(Widen("<mml>" + body + "</mml>"));
    }

    BitmapBin* Bitmap(const char* id) const {
        // Only the alias is looked up and the cast does not check the bin's kind, so this relies
        // on the prefix being used for bitmaps alone. An unknown id gives null, which tests use to
        // show that no bitmap was defined.
        DictionaryEntry* entry = dictionary_.FindByAlias((std::string("__BiTmAp__") + id).c_str());
        return entry != nullptr ? static_cast<BitmapBin*>(entry->bin) : nullptr;
    }
};

// Follows one picture from the tag to its bitmap, the shape filled with it and the placement of
// that shape. The compile passes 20.0 as its unit, so each pixel is 20 twips: 40 pixels give
// bounds of 800.
TEST_F(ImageTags, BitmapShownByAPlacedShape) {
    ASSERT_EQ(Compile(Image("quad.png", "id='pic' pos='10,20'")), 1);
    EXPECT_TRUE(Codes().empty());

    BitmapBin* bitmap = Bitmap("pic");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 40u);
    EXPECT_EQ(bitmap->SourceKind(), BitmapSourceKind::kImageFile);  // decoded only when written
    EXPECT_EQ(std::u16string(bitmap->SourceName()), Widen(kImages + "quad.png"));

    // The id names the shape; the shape is the picture's size, one pixel a unit.
    DictionaryEntry* shapeEntry = dictionary_.FindByAlias("pic");
    ASSERT_NE(shapeEntry, nullptr);
    ASSERT_EQ(shapeEntry->bin->Kind(), BinKind::kShape);
    auto* shape = static_cast<ShapeBin*>(shapeEntry->bin);
    const Rect bounds = shape->GetBounds();
    EXPECT_EQ(bounds.xmin, 0);
    EXPECT_EQ(bounds.ymin, 0);
    EXPECT_EQ(bounds.xmax, 800);
    EXPECT_EQ(bounds.ymax, 800);
    // Asserted, not just expected, because the next line indexes the first fill.
    ASSERT_EQ(shape->Palette(0).fills.size(), 1u);
    const FillStyle& fill = shape->Palette(0).fills[0];
    EXPECT_EQ(fill.type, FillType::kBitmapClipped);
    EXPECT_EQ(fill.bitmapId, static_cast<std::uint32_t>(bitmap->Id()));
    // Matrix entries are 16.16 fixed point, so 20 << 16 is a scale of 20.0: one bitmap pixel
    // covers 20 twips.
    EXPECT_EQ(fill.matrix.a, 20 << 16);
    EXPECT_EQ(fill.matrix.d, 20 << 16);
    EXPECT_TRUE(shape->Palette(0).lines.empty());

    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0]->character, shape);
    // The position is in units as well: 10 and 20 times 20 twips give 200 and 400.
    EXPECT_EQ(places[0]->matrix.tx, 200);
    EXPECT_EQ(places[0]->matrix.ty, 400);
    EXPECT_EQ(places[0]->matrix.a, 1 << 16);  // size is not fitted a second time
}

// Keeps two sizes apart: size changes the shape's bounds and leaves the pixels alone, while
// resample changes the stored pixel count and leaves the bounds alone.
TEST_F(ImageTags, DisplaySizeAndResampleTable) {
    struct Case {
        const char* file;
        const char* attributes;
        std::int32_t shapeWidth;  // twips
        std::int32_t shapeHeight;
        std::uint32_t resizeWidth;  // 0: the source size
        std::uint32_t resizeHeight;
    };
    // With size='16' the 8 x 4 picture is 16 * 20 = 320 twips wide, and its height follows as 16 *
    // 4 / 8 = 8 units, or 160 twips. With resample='4' the same picture is stored as 4 x 2 pixels
    // but still shown at 160 x 80 twips. A resample request larger than the source, such as 800
    // for 40 pixels, leaves the resize fields at 0.
    const Case cases[] = {
        {"quad.png", "", 800, 800, 0, 0},
        {"quad.png", "size='80'", 1600, 1600, 0, 0},
        {"quad.png", "size='50%'", 400, 400, 0, 0},
        {"wide.png", "size='16'", 320, 160, 0, 0},  // one side keeps the aspect ratio
        {"wide.png", "size=',8'", 320, 160, 0, 0},
        {"quad.png", "size='0,0'", 20, 20, 0, 0},  // not above 0: one unit
        {"quad.png", "size='10,30'", 200, 600, 0, 0},
        {"quad.png", "resample='50%'", 800, 800, 20, 20},  // fewer pixels, same display size
        {"quad.png", "resample='800'", 800, 800, 0, 0},    // never enlarged
        {"quad.png", "resample='10,0'", 800, 800, 10, 1},
        {"wide.png", "resample='4'", 160, 80, 4, 2},
        {"wide.png", "resample=',1'", 160, 80, 2, 1},
        {"quad.png", "resample='x'", 800, 800, 1, 1},  // reads as 0, not above 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.attributes);
        // A dictionary of its own lets every row use the id p and keeps a bitmap from an earlier
        // row from being shared.
        CompileState state;
        MovieDictionary dictionary;
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        const std::u16string markup =
            Widen("<mml>" + Image(c.file, std::string("id='p' ") + c.attributes) + "</mml>");
        ASSERT_EQ(ParseMMLMedia(1, markup.c_str(), u"*/t", nullptr, kHostIncludeFlags, nullptr,
                                20.0, 0, nullptr, dictionary, state),
                  1);
        auto* bitmap = static_cast<BitmapBin*>(dictionary.FindByAlias("__BiTmAp__p")->bin);
        auto* shape = static_cast<ShapeBin*>(dictionary.FindByAlias("p")->bin);
        EXPECT_EQ(bitmap->Params().fxResizeWidth, c.resizeWidth);
        EXPECT_EQ(bitmap->Params().fxResizeHeight, c.resizeHeight);
        EXPECT_EQ(shape->GetBounds().xmax, c.shapeWidth);
        EXPECT_EQ(shape->GetBounds().ymax, c.shapeHeight);
        // The bitmap, at its resampled size, stretched over the display size.
        const double pixels = c.resizeWidth != 0 ? c.resizeWidth : bitmap->Width();
        // The fill scale must make up for resampling. For quad.png at 50% it is 800 twips / 20
        // pixels = 40.0, twice the plain 20.0. The tolerance of 1e-4 is a few steps of the
        // fixed-point fraction, each 1/65536.
        EXPECT_NEAR(shape->Palette(0).fills[0].matrix.a / 65536.0, c.shapeWidth / pixels, 1e-4);
        EXPECT_TRUE(state.Messages().empty());
    }
}

// Each row names only the parameters its attributes should change; the rest are expected at the
// defaults of BitmapParams. Resampling fields are not compared here.
TEST_F(ImageTags, EffectsAndEncodingTable) {
    // The quality of the JPEG is probed, not written down, so the expected values follow the file.
    // If it were 90, sameQuality would ask for 90 and otherQuality for 80.
    ImageProbeInfo jpeg;
    ASSERT_EQ(ProbeImageFile(Widen(kImages + "quad.jpg").c_str(), jpeg), kImageOk);
    ASSERT_EQ(jpeg.nativeKind, kNativeKindJpeg);
    const std::string sameQuality = "encodingQuality='" + std::to_string(jpeg.quality) + "'";
    const std::string otherQuality = "encodingQuality='" + std::to_string(jpeg.quality - 10) + "'";

    struct Case {
        std::string file;
        std::string attributes;
        BitmapParams expected;
    };
    // Builds an expected value by applying one change to default parameters. It runs while the
    // table is being filled, so the rows may capture the probed data by reference.
    const auto params = [](auto&& change) {
        BitmapParams p;
        change(p);
        return p;
    };
    // A blackwhite effect without an argument is expected to use 128, and effect names match in
    // any case, as the BlackWhite row shows.
    const std::vector<Case> cases = {
        {"quad.png", "", params([](BitmapParams&) {})},
        {"quad.png", "fx='gray'", params([](BitmapParams& p) { p.fxGrayScale = 1; })},
        {"quad.png", "fx='blackwhite'", params([](BitmapParams& p) { p.fxBlackWhite = 128; })},
        {"quad.png", "fx='BlackWhite(50) smooth(3)'", params([](BitmapParams& p) {
             p.fxBlackWhite = 50;
             p.fxSmooth = 3;
         })},
        // A key colour turns the colour effects off; no alpha given means transparent.
        {"quad.png", "fx='gray alphacolor(#00ff00) smooth(2)'", params([](BitmapParams& p) {
             // The field holds the alpha value itself: 0 here, 128 in the next row. Neither the
             // gray nor the smooth effect from the same attribute may show up in the result.
             p.fxHasAlphaColor = 0;
             p.fxAlphaColor = 0x00ff00;
         })},
        {"quad.png", "fx='alphacolor(128,#ff0000)'", params([](BitmapParams& p) {
             p.fxHasAlphaColor = 128;
             p.fxAlphaColor = 0xff0000;
         })},
        {"quad.png", "encoding='JPEG' encodingQuality='70'", params([](BitmapParams& p) {
             p.encodeFlags = kEncodeJpeg;
             p.encodeQuality = 70;
         })},
        {"quad.png", "encoding='zlib' encodingQuality='300'", params([](BitmapParams& p) {
             // A quality of 300 is capped at 100.
             p.encodeFlags = kEncodeLossless;
             p.encodeQuality = 100;
         })},
        // Nothing native to keep in a 24-bit PNG.
        {"quad.png", "encoding='jpeg,native'",
         params([](BitmapParams& p) { p.encodeFlags = kEncodeJpeg; })},
        {"quad.jpg", "encoding='jpeg,native'", params([&](BitmapParams& p) {
             // Without an encodingQuality the native request takes over the quality found in the
             // file.
             p.encodeFlags = kEncodeJpeg | kEncodeKeepSource;
             p.encodeQuality = static_cast<std::uint32_t>(jpeg.quality);
         })},
        {"quad.jpg", "encoding='jpeg,native' " + sameQuality, params([&](BitmapParams& p) {
             // Asking for exactly the file's own quality still allows its data to be kept.
             p.encodeFlags = kEncodeJpeg | kEncodeKeepSource;
             p.encodeQuality = static_cast<std::uint32_t>(jpeg.quality);
         })},
        {"quad.jpg", "encoding='jpeg,native' " + otherQuality, params([&](BitmapParams& p) {
             // Any other quality drops the keep-source flag, since the kept data would have the
             // file's quality and not the requested one.
             p.encodeFlags = kEncodeJpeg;
             p.encodeQuality = static_cast<std::uint32_t>(jpeg.quality - 10);
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.attributes);
        CompileState state;
        MovieDictionary dictionary;
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        const std::u16string markup =
            Widen("<mml>" + Image(c.file, "id='p' " + c.attributes) + "</mml>");
        ASSERT_EQ(ParseMMLMedia(1, markup.c_str(), u"*/t", nullptr, kHostIncludeFlags, nullptr,
                                20.0, 0, nullptr, dictionary, state),
                  1);
        // Taken as a copy, because the quality is set to 0 below for rows that request no
        // encoding.
        BitmapParams got =
            static_cast<BitmapBin*>(dictionary.FindByAlias("__BiTmAp__p")->bin)->Params();
        // Without a request the quality does not matter.
        if (c.expected.encodeFlags == 0) got.encodeQuality = 0;
        EXPECT_EQ(got.encodeFlags, c.expected.encodeFlags);
        EXPECT_EQ(got.encodeQuality, c.expected.encodeQuality);
        EXPECT_EQ(got.fxHasAlphaColor, c.expected.fxHasAlphaColor);
        EXPECT_EQ(got.fxAlphaColor, c.expected.fxAlphaColor);
        EXPECT_EQ(got.fxBlackWhite, c.expected.fxBlackWhite);
        EXPECT_EQ(got.fxGrayScale, c.expected.fxGrayScale);
        EXPECT_EQ(got.fxSmooth, c.expected.fxSmooth);
    }
}

TEST_F(ImageTags, SettingsGiveTheDefaults) {
    VariableStore& variables = state_.Variables();
    variables.SetText(u"system.ImageEncodeFlags", u"2.9");
    variables.SetText(u"system.ImageEncodeQuality", u"55");
    variables.SetText(u"system.ImageSmooth", u"4.5");
    variables.SetText(u"system.ImageResampleMethod", u"3");
    ASSERT_EQ(Compile(Image("quad.png", "id='p'")), 1);
    const BitmapParams& params = Bitmap("p")->Params();
    EXPECT_EQ(params.encodeFlags, kEncodeLossless);
    EXPECT_EQ(params.encodeQuality, 55u);
    EXPECT_EQ(params.fxSmooth, 4u);
    EXPECT_EQ(params.fxResizeMethod, 3);
}

// 1e30 units would be 2e31 twips, far beyond a 32-bit integer. The test accepts any limit above
// 60000 and up to 65535, and wants the shape placed all the same.
TEST_F(ImageTags, HugeDisplaySizeStaysInTheCoordinateRange) {
    ASSERT_EQ(Compile(Image("quad.png", "id='big' size='1e30,1e30'")), 1);
    auto* shape = static_cast<ShapeBin*>(dictionary_.FindByAlias("big")->bin);
    EXPECT_GT(shape->GetBounds().xmax, 60000);
    EXPECT_LE(shape->GetBounds().xmax, 65535);
    EXPECT_EQ(Records(ControlType::kPlace).size(), 1u);
}

// Four tags give two bitmaps and three shapes. Pictures a and b share both, c needs its own bitmap
// and therefore its own shape, and d uses the common bitmap in a smaller shape.
TEST_F(ImageTags, EqualImagesShareOneBitmapAndOneShape) {
    ASSERT_EQ(
        Compile(Image("quad.png", "id='a' pos='0,0'") + Image("quad.png", "id='b' pos='50,0'") +
                Image("quad.png", "id='c' fx='gray'") + Image("quad.png", "id='d' size='20'")),
        1);
    const auto bitmaps = Bins<BitmapBin>(BinKind::kBitmap);
    ASSERT_EQ(bitmaps.size(), 2u);  // the grey one differs
    EXPECT_EQ(Bitmap("a"), Bitmap("b"));
    EXPECT_EQ(Bitmap("a"), Bitmap("d"));
    EXPECT_NE(Bitmap("a"), Bitmap("c"));
    // Same bitmap and size: one shape; a smaller display size is a shape of its own.
    EXPECT_EQ(Bins<ShapeBin>(BinKind::kShape).size(), 3u);
    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 4u);
    // Sharing a shape must not merge the placements: both records point to one character, but the
    // second keeps its own position, 50 * 20 = 1000 twips.
    EXPECT_EQ(places[0]->character, places[1]->character);
    EXPECT_EQ(places[1]->matrix.tx, 1000);
}

// Each row puts one failing tag in front of a good picture. Exactly one error may be reported, the
// failing picture must leave no bitmap, and the good one must still be defined.
TEST_F(ImageTags, FailuresReportTheirMessages) {
    struct Case {
        std::string tag;
        std::int32_t code;
    };
    // A missing src gives 134 and a file that cannot be read gives 21. For the free tag, 116
    // stands for a missing id and 117 for one that matches nothing, whether given as a name or as
    // a number after a hash sign.
    const std::vector<Case> cases = {
        {"<image id='p'/>", 134},
        {Image("missing.png", "id='p'"), 21},
        {Image("broken.png", "id='p'"), 21},
        {Image("huge.png", "id='p'"), 21},  // above the pixel cap
        {"<free/>", 116},
        {"<free id='nothing'/>", 117},
        {"<free id='#77'/>", 117},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        CompileState state;
        MovieDictionary dictionary;
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        // The compile goes on after the failing tag.
        const std::u16string markup =
            Widen("<mml>" + c.tag + Image("quad.png", "id='q'") + "</mml>");
        EXPECT_EQ(ParseMMLMedia(1, markup.c_str(), u"*/t", nullptr, kHostIncludeFlags, nullptr,
                                20.0, 0, nullptr, dictionary, state),
                  1);
        ASSERT_EQ(state.Messages().size(), 1u);
        EXPECT_EQ(state.Messages()[0].code, c.code);
        EXPECT_EQ(state.Messages()[0].kind, kMessageError);
        EXPECT_EQ(dictionary.FindByAlias("__BiTmAp__p"), nullptr);
        EXPECT_NE(dictionary.FindByAlias("q"), nullptr);
    }
    // Uses the fixture's own state, which is still empty here, so the first message belongs to
    // this compile. It must show the full path of the picture.
    ASSERT_EQ(Compile(Image("broken.png", "")), 1);
    const std::u16string text(state_.Messages()[0].text);
    EXPECT_NE(text.find(u"Error reading image '" + Widen(kImages) + u"broken.png'"),
              std::u16string::npos);
}

// The attribute lists rectangles as left, top, right, bottom. The second one ends at 40, so the
// bounds still reach 40 * 20 = 800.
TEST_F(ImageTags, MaskRectanglesShowPartsOfThePicture) {
    ASSERT_EQ(Compile(Image("quad.png", "id='two' maskrectex='0,0,10,10,30,30,40,40'")), 1);
    auto* shape = static_cast<ShapeBin*>(dictionary_.FindByAlias("two")->bin);
    EXPECT_EQ(shape->GetBounds().xmax, 800);
    // Two rectangles of four lines each, and no outline.
    std::size_t lines = 0;
    // The edge list can hold records other than lines, so only the lines are counted.
    for (const EdgeRecord& edge : shape->Edges()) lines += edge.type == EdgeType::kLine ? 1 : 0;
    EXPECT_EQ(lines, 8u);
    EXPECT_EQ(shape->GetBounds().ymin, 0);
    EXPECT_TRUE(shape->Palette(0).lines.empty());

    // Only degenerate rectangles: nothing to show, and the compile stops there.
    EXPECT_EQ(Compile(Image("quad.png", "id='flat' maskrectex='0,0,0,10,5,5,9,5'") +
                      Image("quad.png", "id='after' pos='50,0'")),
              0);
    EXPECT_EQ(dictionary_.FindByAlias("after"), nullptr);
    // The one placement left is that of the first compile, as both went into the same root clip.
    EXPECT_EQ(Records(ControlType::kPlace).size(), 1u);
    // It says so, with the tag and its line (it used to stop without a word).
    ASSERT_FALSE(Codes().empty());
    EXPECT_EQ(Codes().back(), 1008);
}

// One tag frees by name, the other by number, so the second one must carry the literal id 1.
TEST_F(ImageTags, FreeWritesAFreeCharacterTag) {
    ASSERT_EQ(Compile(Image("quad.png", "id='pic'") + "<free id='pic'/><free id='#1'/>"), 1);
    EXPECT_TRUE(Codes().empty());
    const auto refs = Records(ControlType::kRef);
    ASSERT_EQ(refs.size(), 2u);
    const std::uint32_t bitmapId = static_cast<std::uint32_t>(Bitmap("pic")->Id());
    // The image's id frees the bitmap, not the shape.
    for (std::size_t i = 0; i < refs.size(); ++i) {
        // The record refers to the native bin that holds the free tag, not to the character being
        // freed. That bin has an id from the internal range, and the freed id appears only inside
        // its bytes.
        DictionaryEntry* entry =
            dictionary_.FindById(static_cast<std::int32_t>(refs[i]->characterId));
        ASSERT_NE(entry, nullptr);
        EXPECT_GE(refs[i]->characterId, static_cast<std::uint32_t>(kFirstInternalId));
        EXPECT_EQ(entry->outputMask, 1u);
        ASSERT_EQ(entry->bin->Kind(), BinKind::kNative);
        const auto& native = static_cast<const NativeBin&>(*entry->bin);
        EXPECT_EQ(native.Family(), kNativeFamilyCopied);
        EXPECT_EQ(native.BinType(), 3u);
        // The id is written low byte first: 300 would be stored as 0x2C, 0x01.
        const std::uint32_t freed = i == 0 ? bitmapId : 1;
        const std::vector<std::uint8_t> expected = {0xC2, 0x00, static_cast<std::uint8_t>(freed),
                                                    static_cast<std::uint8_t>(freed >> 8)};
        EXPECT_EQ(std::vector<std::uint8_t>(native.Data().begin(), native.Data().end()), expected);
    }
    // The free tags follow the placement in the timeline.
    EXPECT_EQ(root_->Records().back().type, ControlType::kRef);
}

// Covers a fill that finds an existing bitmap by id, one that loads its own file under a new id,
// and one whose file cannot be read.
TEST_F(ImageTags, FillBitmapDefinesOrFindsTheBitmap) {
    ASSERT_EQ(Compile(Image("quad.png", "id='pic' flags='define'") +
                      "<shape id='s1'><fillbitmap id='pic'/><rect size='10,10'/></shape>"
                      "<shape id='s2'><fillbitmap src='" +
                      kImages +
                      "wide.png' id='w' type='tiled'/><rect size='10,10'/></shape>"
                      "<shape id='s3'><fillbitmap src='" +
                      kImages + "broken.png'/><rect size='10,10'/></shape>"),
              1);
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{21});
    // Only quad.png and wide.png are counted: s1 reuses the first, and the broken file adds none.
    ASSERT_EQ(Bins<BitmapBin>(BinKind::kBitmap).size(), 2u);
    // Gives kNoBitmapId for a shape without fills, so a missing fill shows up as a failed
    // comparison and not as a read past the end.
    const auto fillOf = [&](const char* id) {
        const auto* shape = static_cast<ShapeBin*>(dictionary_.FindByAlias(id)->bin);
        return shape->Palette(0).fills.empty() ? kNoBitmapId : shape->Palette(0).fills[0].bitmapId;
    };
    EXPECT_EQ(fillOf("s1"), static_cast<std::uint32_t>(Bitmap("pic")->Id()));
    ASSERT_NE(Bitmap("w"), nullptr);
    EXPECT_EQ(fillOf("s2"), static_cast<std::uint32_t>(Bitmap("w")->Id()));
    // A width of 8 shows that w is wide.png and not the picture defined first.
    EXPECT_EQ(Bitmap("w")->Width(), 8u);
}

}  // namespace
}  // namespace quenvar
