/*
 * Checks how attribute text turns into numbers, colors, matrices, color transforms, rectangles and
 * shapes. A small helper parses a one-tag text and leaves a reader on that tag; the reader goes
 * into the function under test, whose return code or output arguments are then compared with
 * expected values. The image effect and background checks pass plain description strings instead.
 * Lengths are scaled by 20, so one unit becomes 20 twips.
 */
#include "engine/markup/mml_attributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/markup_reader.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {
namespace {

// A reader standing on the single tag of `markup`.
class OnTag {
public:
    explicit OnTag(const char16_t* markup) {
        reader_.LoadText(markup);
        reader_.SeekTag(nullptr, nullptr, nullptr, nullptr, 0);
    }
    // The reference points into this object. In a call such as ReadIntAttribute(*OnTag(...), ...)
    // the temporary lives until the full expression ends, so the reader outlasts the call; keeping
    // the reference longer would leave it dangling.
    const MarkupReader& operator*() const { return reader_; }

private:
    MarkupReader reader_;
};

TEST(MmlAttributes, PairsAndSingleValues) {
    struct Case {
        const char16_t* markup;
        int result;
        float first;
        float second;
    };
    // The result is a bit mask: 1 for a first value, 2 for a second, 0 when the attribute holds
    // neither and -1 when it is missing. A value not given leaves the caller's -1 in place.
    // Percentages are taken of the two base sizes: 50% of 200 is 100, 25% of 80 is 20.
    const Case cases[] = {
        {u"<t pos=',5'/>", 2, -1, 5},
        {u"<t pos='5'/>", 1, 5, -1},
        {u"<t pos=''/>", 0, -1, -1},
        {u"<t pos=' 1.5 , -2 '/>", 3, 1.5f, -2},
        {u"<t/>", -1, -1, -1},
        {u"<t pos='50%,10'/>", 3, 100, 10},
        {u"<t pos='10,25%'/>", 3, 10, 20},
    };
    for (const Case& c : cases) {
        float first = -1, second = -1;
        EXPECT_EQ(ReadRelativePairAttribute(*OnTag(c.markup), u"pos", first, second, 200, 80),
                  c.result);
        EXPECT_FLOAT_EQ(first, c.first);
        EXPECT_FLOAT_EQ(second, c.second);
    }

    std::int32_t number = 7;
    // Trailing text makes the whole value unreadable and leaves the earlier 7 untouched, while
    // surrounding spaces are accepted.
    EXPECT_EQ(ReadIntAttribute(*OnTag(u"<t n='12px'/>"), u"n", number), 0);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(ReadIntAttribute(*OnTag(u"<t n=' -12 '/>"), u"n", number), 1);
    EXPECT_EQ(number, -12);
    std::uint32_t color = 0;
    // Five digits are rejected. Eight digits give 2, with the first pair, 80, in the top byte.
    EXPECT_EQ(ReadColorAttribute(*OnTag(u"<t c='#12345'/>"), u"c", color), 0);
    EXPECT_EQ(ReadColorAttribute(*OnTag(u"<t c='#80FF0000'/>"), u"c", color), 2);
    EXPECT_EQ(color, 0x80FF0000u);
}

TEST(MmlAttributes, Matrices) {
    RealMatrix m;
    EXPECT_EQ(ReadMatrixAttribute(*OnTag(u"<t matrix='2'/>"), m), 1);
    EXPECT_FLOAT_EQ(m.a, 2);
    EXPECT_FLOAT_EQ(m.d, 1);
    EXPECT_EQ(ParseMatrixAttributes(*OnTag(u"<t matrix='1, 0, x, 1, 5, 6'/>"), m), 1);
    EXPECT_FLOAT_EQ(m.c, 0);  // an unreadable term keeps its default but counts
    EXPECT_FLOAT_EQ(m.ty, 6);
    // An unreadable first term rejects the attribute, unlike the unreadable third term above.
    EXPECT_EQ(ReadMatrixAttribute(*OnTag(u"<t matrix='x,2'/>"), m), 0);

    // Scale comes before rotation: b = 2 * sin 90 = 2 and c = -3 * sin 90 = -3. The cosine terms
    // need a tolerance because a floating-point cosine of 90 degrees is not exactly zero.
    EXPECT_EQ(ParseMatrixAttributes(*OnTag(u"<t angle='90' scale='2,3'/>"), m), 0);
    EXPECT_NEAR(m.a, 0, 1e-6);
    EXPECT_FLOAT_EQ(m.b, 2);
    EXPECT_FLOAT_EQ(m.c, -3);
    EXPECT_NEAR(m.d, 0, 1e-6);
    // A single scale value serves both axes, and the half turn makes each -2. The result is 1 with
    // a position given, 0 for the angle and scale alone.
    EXPECT_EQ(ParseMatrixAttributes(*OnTag(u"<t rotation='180' pos='3,4' scale='2'/>"), m), 1);
    EXPECT_FLOAT_EQ(m.a, -2);
    EXPECT_FLOAT_EQ(m.d, -2);
    EXPECT_FLOAT_EQ(m.tx, 3);
    // A scale without its first value is ignored.
    EXPECT_EQ(ParseMatrixAttributes(*OnTag(u"<t scale=',3'/>"), m), 0);
    // The previous call left d at -2, so 1 shows that parsing restarts from the identity.
    EXPECT_FLOAT_EQ(m.d, 1);
}

TEST(MmlAttributes, ColorTransforms) {
    struct Case {
        const char16_t* markup;
        std::uint32_t flags;
        std::int16_t multiply[4];
        std::int16_t add[4];
    };
    // Flag bits: 1 for multipliers, 2 for added terms, 4 when alpha takes part. A multiplier of
    // 256 is neutral. For alpha='30', 255 * 30 / 100 = 76.5 is cut to 76. A tint of 50 sets the
    // multipliers to 128 and adds half the color, 255 / 2 cut to 127.
    const Case cases[] = {
        {u"<t cxform='0.5,0.5,0.5;10,20,30'/>", 3, {128, 128, 128, 256}, {10, 20, 30, 0}},
        {u"<t cxform=';,,,-255'/>", 6, {256, 256, 256, 256}, {0, 0, 0, -255}},
        {u"<t alpha='30'/>", 5, {256, 256, 256, 76}, {0, 0, 0, 0}},
        {u"<t alpha='50'/>", 5, {256, 256, 256, 127}, {0, 0, 0, 0}},
        {u"<t alpha='100'/>", 0, {256, 256, 256, 256}, {0, 0, 0, 0}},
        {u"<t alpha='150'/>", 0, {256, 256, 256, 256}, {0, 0, 0, 0}},
        {u"<t alpha='50%'/>", 0, {256, 256, 256, 256}, {0, 0, 0, 0}},
        {u"<t brightness='0'/>", 3, {255, 255, 255, 256}, {0, 0, 0, 0}},
        {u"<t brightness='-50'/>", 1, {128, 128, 128, 256}, {0, 0, 0, 0}},
        {u"<t tint='#FF0000:50'/>", 3, {128, 128, 128, 256}, {127, 0, 0, 0}},
        {u"<t tint='#80FF0000 50'/>", 7, {128, 128, 128, 128}, {127, 0, 0, 64}},
        {u"<t tint='#FF0000:0'/>", 0, {256, 256, 256, 256}, {0, 0, 0, 0}},
        {u"<t cxform='  '/>", 0, {256, 256, 256, 256}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.markup, c.markup + std::char_traits<char16_t>::length(c.markup)));
        ColorTransform cx;
        ParseCxformAttributes(*OnTag(c.markup), cx);
        EXPECT_EQ(cx.flags, c.flags);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(cx.terms[i].multiply, c.multiply[i]) << i;
            EXPECT_EQ(cx.terms[i].add, c.add[i]) << i;
        }
    }
}

TEST(MmlAttributes, RectangleLists) {
    std::vector<Rect> rects;
    EXPECT_EQ(ReadRectListAttribute(*OnTag(u"<t bounds='0,0,10,5;1,1,1,9;2, 2, 4 ,4'/>"), u"bounds",
                                    rects, 20.0),
              1);
    ASSERT_EQ(rects.size(), 2u);  // the empty one is skipped
    EXPECT_EQ(rects[0].xmax, 200);
    EXPECT_EQ(rects[1].ymin, 40);
    std::vector<Rect> none;
    EXPECT_EQ(ReadRectListAttribute(*OnTag(u"<t bounds='1,2,1,5'/>"), u"bounds", none, 20.0), 0);

    ShapeBin shape;
    // The bounds fit an offset of 1 applied before a scale of 2: (0 + 1) * 2 * 20 = 40 and (1 + 1)
    // * 2 * 20 = 80.
    EXPECT_EQ(AddRectListToShape(*OnTag(u"<t r='0,0,1,1'/>"), u"r", shape, 1, 1, 0, 2, 1, 20.0), 1);
    EXPECT_EQ(shape.GetBounds().xmin, 40);
    EXPECT_EQ(shape.GetBounds().xmax, 80);
    EXPECT_EQ(AddRectListToShape(*OnTag(u"<t/>"), u"r", shape, 1, 0, 0, 1, 1, 20.0), 0);
}

TEST(MmlAttributes, ImageEffectsAndBackgrounds) {
    std::int32_t tolerance = -1, gray = 0, smoothing = 0;
    std::uint32_t color = 0;
    std::uint8_t threshold = 0;
    ParseImageEffects("alphacolor(10,#FFFFFF) gray smooth( 3)", &tolerance, &color, &threshold,
                      &gray, &smoothing);
    EXPECT_EQ(tolerance, 10);
    EXPECT_EQ(color, 0xFFFFFFu);
    EXPECT_EQ(gray, 1);
    EXPECT_EQ(smoothing, 3);
    EXPECT_EQ(threshold, 0);
    // Null outputs are allowed for effects the caller does not want. An omitted tolerance
    // overwrites the earlier 10 with 0.
    ParseImageEffects("AlphaColor(#00FF00) blackwhite", &tolerance, &color, &threshold, nullptr,
                      nullptr);
    EXPECT_EQ(tolerance, 0);
    EXPECT_EQ(color, 0x00FF00u);
    EXPECT_EQ(threshold, 128);

    const Rect bounds{0, 200, 0, 100};
    std::unique_ptr<ShapeBin> shape =
        MakeBackgroundShape("color(#FF0000) border(#000000,2) space(5)", bounds, 20.0);
    ASSERT_NE(shape, nullptr);
    // 100 twips of space, plus half the 40-twip border.
    EXPECT_EQ(shape->GetBounds().xmin, -120);
    EXPECT_EQ(shape->GetBounds().ymax, 220);
    // Four margins run left, top, right, bottom: xmax is 200 + 3 * 20 = 260 and ymax is 100 + 4 *
    // 20 = 180.
    shape = MakeBackgroundShape("space(1,2,3,4)", bounds, 20.0);
    EXPECT_EQ(shape->GetBounds().xmin, -20);
    EXPECT_EQ(shape->GetBounds().ymin, -40);
    EXPECT_EQ(shape->GetBounds().xmax, 260);
    EXPECT_EQ(shape->GetBounds().ymax, 180);
    // Huge margins stop at the ends of the coordinate range (they used to overflow).
    for (const char* description : {"space(200000000)", "border(#000000,2) space(-200000000)"}) {
        shape = MakeBackgroundShape(description, bounds, 20.0);
        ASSERT_NE(shape, nullptr) << description;
        // A large negative margin could push the left edge past the right one, so the order of the
        // edges is checked rather than exact values.
        EXPECT_LE(shape->GetBounds().xmin, shape->GetBounds().xmax) << description;
    }
}

}  // namespace
}  // namespace quenvar
