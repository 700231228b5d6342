/*
 * Draws ShapeBin and MorphShapeBin objects, encodes them with SwfShapeEncoder and reads the tags
 * back through a separate parser. The parser prints edges as absolute paths, so the tests can
 * compare them with the coordinates that were drawn. In these paths S is a style change, L a line
 * and Q a curve, and for morphs the end shape follows the start shape after a bar. Byte
 * comparisons are kept for the count escape and the edge bits, and for the tag code, which is
 * taken straight from the stream.
 */
#include "engine/output/swf_shape_encoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/output/tests/swf_check.h"

namespace quenvar {
namespace {

using swf_check::Bytes;
using swf_check::StreamBytes;
using ::testing::HasSubstr;

// The first two bytes, low byte first, hold the code above a 6-bit length: 0x93 0x08 gives 0x0893
// >> 6 = 34. A long tag has the same layout in these bytes, so the result holds for it too. At
// least two bytes must have been written.
std::uint32_t TagCode(const Bytes& bytes) {
    return (bytes[0] | bytes[1] << 8) >> 6;
}

class SwfShapeEncoderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1); }

    SwfTagStream stream_;
    // Members are initialised in the order they are declared, so stream_ has to stay above the
    // encoder that is built on it.
    SwfShapeEncoder encoder_{stream_};
};

TEST_F(SwfShapeEncoderTest, EdgesAndStylesReadBack) {
    QV_REQUIRE_SWFDUMP();
    ShapeBin shape;
    shape.SetKeepMoves(1);
    shape.MoveTo(0, 0);  // at the pen: a style change without a move
    // The last argument 0 drops the alpha 0x11, and the colour reads back as opaque 34, 51, 68.
    // Were the alpha kept, the shape would need DefineShape3 and the tag code check below would
    // fail.
    shape.SetSolidFill(0x11223344, kFillSideLeft, 0);
    shape.LineTo(200, 0);
    shape.LineTo(200, 300);
    shape.LineTo(0, 0);
    shape.SetKeepMoves(0);
    shape.LineTo(0, 0);  // zero length: not recorded by the shape
    const Matrix gradientMatrix = {0x8000, 0, 0, 0x8000, 100, -50};
    const GradientRecord stops[] = {{0xFF0000FF, 0}, {0xFF00FF00, 255}};
    shape.SetGradientFill(FillType::kRadialGradient, stops, &gradientMatrix, kFillSideRight, 0);
    // Scales are 16.16 fixed point: 20 << 16 = 1310720 is a factor of 20, and 0x8000 above is one
    // half.
    const Matrix bitmapMatrix = {20 << 16, 0, 0, 20 << 16, 0, 0};
    shape.SetFillStyle(FillType::kBitmapClipped, 9, &bitmapMatrix, kFillSideLeft);
    shape.SetLineStyle(0xFF445566, 40, 0);
    // The styles set since the last edge and this move come out as a single style change. Style
    // indexes in the tag start at 1 because 0 means none, so the gradient, added second, is 2 and
    // the bitmap is 3.
    shape.MoveTo(500, 500);
    shape.CurveTo(600, 500, 600, 600);
    shape.CubicTo(600, 800, 300, 800, 300, 600);
    shape.ClearLineStyle();
    shape.ClearFillStyle(kFillSideRight);
    shape.LineTo(500, 500);

    ASSERT_EQ(encoder_.WriteShape(4, shape), 1);
    EXPECT_EQ(TagCode(StreamBytes(stream_)), kSwfTagDefineShape2);
    const auto tags = swf_check::DumpTags(stream_, 6, "shape_edges");
    // The two entries are the shape and the ShowFrame that ends the movie.
    ASSERT_EQ(tags.size(), 2u);
    const std::string& tag = tags[0];
    EXPECT_THAT(tag, HasSubstr("\"id\":4"));
    EXPECT_THAT(tag, HasSubstr("\"path\":[\"S leftFill=1\",\"L200,0\",\"L200,300\",\"L0,0\","
                               "\"S M500,500 leftFill=3 rightFill=2 lineStyle=1\","
                               "\"Q600,500 600,600\","));
    // Matches just the end point of the cubic, as the number of curves it becomes is up to the
    // approximation.
    EXPECT_THAT(tag, HasSubstr(" 300,600\",\"S rightFill=0 lineStyle=0\",\"L500,500\"]"));
    // Colours without alpha: RGB read back as opaque.
    EXPECT_THAT(tag, HasSubstr("{\"color\":{\"a\":255,\"b\":68,\"g\":51,\"r\":34},\"type\":4}"));
    EXPECT_THAT(tag, HasSubstr("\"bitmapId\":9"));
    EXPECT_THAT(tag, HasSubstr("\"scaleX\":{\"epsilons\":1310720}"));
    EXPECT_THAT(tag, HasSubstr("\"colors\":[{\"color\":{\"a\":255,\"b\":255,\"g\":0,\"r\":0},"
                               "\"ratio\":0},{\"color\":{\"a\":255,\"b\":0,\"g\":255,\"r\":0},"
                               "\"ratio\":255}]"));
    EXPECT_THAT(tag, HasSubstr("\"translateX\":100,\"translateY\":-50"));
    EXPECT_THAT(tag, HasSubstr("\"width\":40"));
}

TEST_F(SwfShapeEncoderTest, AlphaAnywhereMakesDefineShape3WithRgbaEverywhere) {
    QV_REQUIRE_SWFDUMP();
    ShapeBin shape;
    // A single stop with alpha 0x80 is enough to move the whole shape to DefineShape3.
    const GradientRecord stops[] = {{0x80FF0000, 0}, {0xFF0000FF, 255}};
    shape.SetGradientFill(FillType::kLinearGradient, stops, nullptr, kFillSideLeft, 1);
    shape.SetLineStyle(0x20FFFFFF, 20, 0);  // forced opaque, but still written with alpha
    shape.Rectangle(0, 0, 100, 100, 1);
    ASSERT_EQ(encoder_.WriteShape(5, shape), 1);
    EXPECT_EQ(TagCode(StreamBytes(stream_)), kSwfTagDefineShape3);
    const auto tags = swf_check::DumpTags(stream_, 6, "shape_alpha");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_THAT(tags[0], HasSubstr("{\"color\":{\"a\":128,\"b\":0,\"g\":0,\"r\":255},"));
    EXPECT_THAT(tags[0], HasSubstr("\"color\":{\"a\":255,\"b\":255,\"g\":255,\"r\":255}"));
}

TEST_F(SwfShapeEncoderTest, ManyStylesUseTheCountEscapeAndWideIndexes) {
    QV_REQUIRE_SWFDUMP();
    ShapeBin shape;
    for (std::uint32_t i = 0; i < 300; ++i) shape.AddSolidFill(0xFF000000 | i, 0);
    // The shape counts fills from 0 and the tag from 1, so 299 reads back as leftFill=300. Its
    // colour has the low bits 299 = 0x012B, which gives green 1 and blue 43.
    shape.SelectFillStyle(299, kFillSideLeft);
    shape.Rectangle(0, 0, 10, 10, 1);

    // A stream of its own puts the style arrays at byte 0; in a full tag the header and bounds
    // come first. The count 300 = 0x012C does not fit in one byte, so it is written as 0xFF and
    // then 0x2C 0x01.
    SwfTagStream arrays;
    ASSERT_EQ(arrays.Begin(0, 0, 1.0f), 1);
    SwfShapeEncoder(arrays).WriteStyleArrays(shape.Palette(0), false);
    const Bytes bytes = StreamBytes(arrays);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), (Bytes{0xFF, 0x2C, 0x01}));

    ASSERT_EQ(encoder_.WriteShape(6, shape), 1);
    const auto tags = swf_check::DumpTags(stream_, 6, "shape_many_styles");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_THAT(tags[0], HasSubstr("\"S leftFill=300\""));
    EXPECT_THAT(tags[0], HasSubstr("{\"color\":{\"a\":255,\"b\":43,\"g\":1,\"r\":0},\"type\":4}]"));
}

TEST_F(SwfShapeEncoderTest, PaletteRecordWritesNewStylesAndSwitchesIndexes) {
    QV_REQUIRE_SWFDUMP();
    ShapeBin shape;
    shape.SetSolidFill(0xFF0000FF, kFillSideLeft, 0);
    shape.Rectangle(0, 0, 100, 100, 1);
    ASSERT_EQ(shape.AddPalette(), 1);
    shape.AddSolidFill(0xFFFF0000, 0);
    shape.AddSolidFill(0xFF00FF00, 0);
    shape.SetLineStyle(0xFF000000, 20, 0);
    // Index 1 counts within the new palette and becomes rightFill=2. The selected styles are reset
    // to 0 in the record that brings the new arrays, since an old index such as leftFill=1 would
    // otherwise point at a different fill.
    shape.SelectFillStyle(1, kFillSideRight);
    shape.Rectangle(200, 200, 300, 300, 1);
    ASSERT_EQ(encoder_.WriteShape(7, shape), 1);
    const auto tags = swf_check::DumpTags(stream_, 6, "shape_palette");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_THAT(tags[0],
                HasSubstr("\"L0,0\",\"S leftFill=0 rightFill=0 lineStyle=0 newStyles=2,1\","
                          "\"S M200,200 rightFill=2 lineStyle=1\",\"L300,200\""));
}

TEST_F(SwfShapeEncoderTest, EdgesBeyondSeventeenBitsAreSplitAndEndWhereDrawn) {
    QV_REQUIRE_SWFDUMP();
    ShapeBin shape;
    shape.SetLineStyle(0xFF000000, 20, 0);
    shape.MoveTo(-65535, -65535);
    // Each axis spans 131069, while a signed 17-bit delta reaches 65535. The middle, -0.5, is
    // rounded down to -1, which gives steps of 65534 and 65535, so both halves fit.
    shape.LineTo(65534, 65534);
    shape.LineTo(-65535, 65534);
    shape.CurveTo(65534, -65535, -65535, -65535);
    shape.CubicTo(65534, 65534, -65535, 65534, 65534, -65535);
    ASSERT_EQ(encoder_.WriteShape(8, shape), 1);
    const auto tags = swf_check::DumpTags(stream_, 6, "shape_split");
    ASSERT_EQ(tags.size(), 2u);
    const std::string& tag = tags[0];
    EXPECT_THAT(tag, HasSubstr("\"S M-65535,-65535 lineStyle=1\",\"L-1,-1\",\"L65534,65534\","
                               "\"L-1,65534\",\"L-65535,65534\",\"Q"));
    EXPECT_THAT(tag, HasSubstr(" -65535,-65535\",\"Q"));
    EXPECT_THAT(tag, HasSubstr(" 65534,-65535\"]"));
}

TEST_F(SwfShapeEncoderTest, ZeroLengthEdgesAreDroppedInShapesButKeptForMorphs) {
    encoder_.ResetPen();
    EXPECT_EQ(encoder_.LineTo(0, 0), 0);
    // The curve leaves for (50,50) and comes back to the pen; it is dropped because its end equals
    // its start, whatever the control point is.
    EXPECT_EQ(encoder_.CurveTo(50, 50, 0, 0), 0);
    EXPECT_EQ(stream_.Position(), 0u);
    stream_.BeginBits();
    // Morph edges pair up by position, so dropping a zero-length edge on one side would shift all
    // later pairs.
    EXPECT_EQ(encoder_.MorphLineTo(0, 0), 1);
    EXPECT_EQ(encoder_.MorphCurveTo(0, 0, 0, 0), 1);
    // A line of 200 to the right fits 9 bits.
    EXPECT_EQ(encoder_.LineTo(200, 0), 1);
    // The three edges take 10 + 14 + 17 = 41 bits, so the flush pads the last bit out to a sixth
    // byte. The 200 needs 8 bits and a sign bit, and NumBits is stored less 2, as 7.
    stream_.FlushBits();
    // vertical 0 (NumBits 2); curve 0,0,0,0 (NumBits 2); horizontal, NumBits 9, dx 200.
    EXPECT_EQ(StreamBytes(stream_), (Bytes{0xC1, 0x20, 0x00, 0xDC, 0x64, 0x00}));
}

TEST_F(SwfShapeEncoderTest, ShapesWithoutEdgesAreRefused) {
    ShapeBin empty;
    EXPECT_EQ(encoder_.WriteShape(1, empty), 0);
    MorphShapeBin morph;
    // One side with edges is not enough: the end shape is empty, so the morph is refused before
    // anything reaches the stream.
    morph.StartShape().Rectangle(0, 0, 10, 10, 1);
    EXPECT_EQ(encoder_.WriteMorphShape(2, morph), 0);
    EXPECT_EQ(stream_.Position(), 0u);
}

TEST_F(SwfShapeEncoderTest, MorphStylesAndEdgesPairUp) {
    QV_REQUIRE_SWFDUMP();
    MorphShapeBin morph;
    ShapeBin& start = morph.StartShape();
    ShapeBin& end = morph.EndShape();
    start.SetSolidFill(0xFFFF0000, kFillSideLeft, 0);
    // The last argument 1 keeps the alpha, so the end colour reads back with a = 128 while the
    // start stays opaque.
    end.SetSolidFill(0x800000FF, kFillSideLeft, 1);
    start.SetLineStyle(0xFF000000, 20, 0);
    end.SetLineStyle(0xFF00FF00, 60, 0);
    // Both rectangles are drawn with the same last argument, so their four edges run the same way
    // round and each corner moves to its counterpart.
    start.Rectangle(0, 0, 100, 100, 1);
    end.Rectangle(50, 50, 250, 150, 1);
    ASSERT_EQ(encoder_.WriteMorphShape(3, morph), 1);
    EXPECT_EQ(TagCode(StreamBytes(stream_)), kSwfTagDefineMorphShape);
    const auto tags = swf_check::DumpTags(stream_, 6, "morph_pairs");
    ASSERT_EQ(tags.size(), 2u);
    const std::string& tag = tags[0];
    EXPECT_THAT(tag, HasSubstr("\"path\":[\"S M0,0 m50,50 leftFill=1 lineStyle=1\","
                               "\"L100,0 | L250,50\",\"L100,100 | L250,150\","
                               "\"L0,100 | L50,150\",\"L0,0 | L50,50\"]"));
    EXPECT_THAT(tag, HasSubstr("\"color\":{\"a\":255,\"b\":0,\"g\":0,\"r\":255},"
                               "\"morphColor\":{\"a\":128,\"b\":255,\"g\":0,\"r\":0}"));
    EXPECT_THAT(tag, HasSubstr("\"morphWidth\":60"));
    EXPECT_THAT(tag, HasSubstr("\"morphBounds\":{\"xMax\":"));
}

TEST_F(SwfShapeEncoderTest, MorphSidesOfDifferentShapeStayInStep) {
    QV_REQUIRE_SWFDUMP();
    MorphShapeBin morph;
    ShapeBin& start = morph.StartShape();
    ShapeBin& end = morph.EndShape();
    start.SetSolidFill(0xFFFF0000, kFillSideLeft, 0);
    end.SetSolidFill(0xFF0000FF, kFillSideLeft, 0);
    // Start: a cubic (several edges) and a short line; end: a line too long for one edge and
    // a curve. Then the end moves where the start does not, and has one edge more.
    start.CubicTo(0, 2000, 2000, 2000, 2000, 0);
    start.LineTo(0, 0);
    // Moves the end side alone, so the first style change has the start at 0,0 and the end at
    // -65535,0.
    end.MoveTo(-65535, 0);
    // This line spans 131069 and is paired with the start's cubic. Both sides need the same number
    // of pieces, each short enough for one edge record.
    end.LineTo(65534, 0);
    end.CurveTo(0, 100, -65535, 0);
    // The start has no edges left here, so it stays at 0,0 and a zero-length line is paired with
    // the extra end edge.
    end.MoveTo(10, 10);
    end.LineTo(20, 20);
    ASSERT_EQ(encoder_.WriteMorphShape(3, morph), 1);
    const auto tags = swf_check::DumpTags(stream_, 6, "morph_in_step");
    ASSERT_EQ(tags.size(), 2u);
    const std::string& tag = tags[0];
    // Fatal, because the path checks below make sense just for a tag that was parsed as a morph.
    ASSERT_THAT(tag, HasSubstr("\"morphBounds\"")) << "not read as a morph shape";
    EXPECT_THAT(tag, HasSubstr("\"path\":[\"S M0,0 m-65535,0 leftFill=1\",\"Q"));
    EXPECT_THAT(tag, HasSubstr(" | L65534,0\""));
    EXPECT_THAT(tag, HasSubstr("\"L0,0 | Q"));
    EXPECT_THAT(tag, HasSubstr(" -65535,0\",\"S M0,0 m10,10\",\"L0,0 | L20,20\"]"));
}

}  // namespace
}  // namespace quenvar
