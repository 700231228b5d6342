/*
 * Checks the drawing commands inside a shape element by feeding markup to DispatchShapeCommand and
 * reading back the edges, style tables and messages it leaves. Draw runs a list of commands
 * against a fresh reader, while RecordingHost plays the caller's part, answering the dispatcher's
 * questions and collecting its messages in order. Types and Geometry reduce the edge list to plain
 * values that can be compared. Expected coordinates are in twips, so numbers in the markup appear
 * multiplied by the scale of 20.
 */
#include "engine/markup/shape_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/formatter.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/bitmap_bin.h"

namespace quenvar {
namespace {

class RecordingHost final : public ShapeCommandHost {
public:
    int HandleShapeConditional(const std::u16string& name) override {
        // A stand-in for the input's conditionals: <skip> swallows itself.
        return name == u"skip" ? 1 : 0;
    }
    void VReportShapeMessage(const MarkupMessage& message, std::va_list args) override {
        // Formats at once and keeps a copy, because args is valid just for the length of this
        // call. codes and texts grow together, so one index fits both.
        std::array<char16_t, 512> text{};
        VSNPrintfW(text.data(), text.size(), message.text, args);
        codes.push_back(message.code);
        texts.emplace_back(text.data());
    }
    int WarnUnknownShapeTags() const override { return 1; }
    // Differs from the opaque black of a linestyle without a color, so a test can tell the default
    // outline from a style set by a command.
    std::uint32_t DefaultLineColor() const override { return 0xff336699u; }
    MovieDictionary* ShapeDictionary() override { return &dictionary; }
    // Defines no bitmap, so a bitmap fill has to find its picture in the dictionary above.
    std::int32_t DefineFillBitmap(MarkupReader&) override { return -1; }

    MovieDictionary dictionary;
    std::vector<std::int32_t> codes;
    std::vector<std::u16string> texts;
};

// Filled through a reference, since Draw uses ASSERT and must return void. A test can also prepare
// the host's dictionary before it draws.
struct Drawn {
    ShapeBin shape;
    RecordingHost host;
    int result = -1;
};

// Runs the commands inside <shape>...</shape> at 20 twips per unit.
void Draw(const std::u16string& commands, Drawn& out, double scale = 20.0) {
    MarkupReader reader;
    // The tag behind the end tag shows where reading stops: the dispatcher should report the end
    // of the shape and not the end of the text.
    ASSERT_EQ(reader.LoadText(u"<shape>" + commands + u"</shape><after/>"), 1);
    out.result = DispatchShapeCommand(reader, out.shape, u"shape", scale, out.host);
}

std::vector<EdgeType> Types(const ShapeBin& shape) {
    std::vector<EdgeType> types;
    for (const EdgeRecord& edge : shape.Edges()) types.push_back(edge.type);
    return types;
}

// The drawing edges only (styles and palettes left out), as {type, values...}.
std::vector<std::vector<std::int32_t>> Geometry(const ShapeBin& shape) {
    std::vector<std::vector<std::int32_t>> out;
    for (const EdgeRecord& edge : shape.Edges()) {
        if (edge.type != EdgeType::kMove && edge.type != EdgeType::kLine &&
            edge.type != EdgeType::kCurve2 && edge.type != EdgeType::kCurve3) {
            continue;
        }
        // The edge type takes index 0, so values[n] of the edge is found at index n + 1 of the
        // row.
        std::vector<std::int32_t> row{static_cast<std::int32_t>(edge.type)};
        for (int i = 0; i < EdgeValueCount(edge.type); ++i) row.push_back(edge.values[i]);
        out.push_back(row);
    }
    return out;
}

constexpr auto kMove = static_cast<std::int32_t>(EdgeType::kMove);
constexpr auto kLine = static_cast<std::int32_t>(EdgeType::kLine);
constexpr auto kCurve2 = static_cast<std::int32_t>(EdgeType::kCurve2);
constexpr auto kCurve3 = static_cast<std::int32_t>(EdgeType::kCurve3);

// After a number, blanks are skipped and one more character is taken as the separator, whatever it
// is: in '10 20' that is the 2, which leaves 0 as the next number.
TEST(ShapeCommands, PointListsNeedOneSeparatorBetweenNumbers) {
    EXPECT_EQ(ReadPointList("1,2, 3 ,4"), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(ReadPointList("1.5;-2,"), (std::vector<double>{1.5, -2}));
    // Blanks alone do not separate: the first digit of each next number is eaten as one.
    EXPECT_EQ(ReadPointList("10 20 30 40 50 60"), (std::vector<double>{10, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(ReadPointList("").empty());
}

TEST(ShapeCommands, DefaultOutlineOnlyWhenTheFirstCommandDraws) {
    Drawn first;
    Draw(u"<rect pos='1,2' size='10,5'/>", first);
    ASSERT_EQ(first.result, kShapeCommandsEnded);
    ASSERT_EQ(first.shape.CurrentLineTable().size(), 1u);
    EXPECT_EQ(first.shape.CurrentLineTable()[0].width, 1);
    EXPECT_EQ(first.shape.CurrentLineTable()[0].color, 0xff336699u);
    // The far corner is (1 + 10) * 20 = 220 and (2 + 5) * 20 = 140, and the last line returns to
    // the start to close the outline.
    EXPECT_EQ(Geometry(first.shape), (std::vector<std::vector<std::int32_t>>{{kMove, 20, 40},
                                                                             {kLine, 220, 40},
                                                                             {kLine, 220, 140},
                                                                             {kLine, 20, 140},
                                                                             {kLine, 20, 40}}));

    Drawn colored;
    Draw(u"<linestyle color='#ff0000'/><rect pos='0,0' size='10,5'/>", colored);
    ASSERT_EQ(colored.shape.CurrentLineTable().size(), 1u);
    EXPECT_EQ(colored.shape.CurrentLineTable()[0].color, 0xffff0000u);
    EXPECT_EQ(colored.shape.CurrentLineTable()[0].width, 1);

    Drawn cleared;
    // A lineclear as the first command also keeps the default outline away. A fill without a side
    // goes to fill 1, and fill 0 stays at -1, which means none.
    Draw(u"<lineclear/><fillcolor color='#00ff00'/><rect pos='0,0' size='10,5'/>", cleared);
    EXPECT_TRUE(cleared.shape.CurrentLineTable().empty());
    EXPECT_EQ(cleared.shape.CurrentLineStyle(), -1);
    ASSERT_EQ(cleared.shape.CurrentFillTable().size(), 1u);
    EXPECT_EQ(cleared.shape.CurrentFill1(), 0);
    EXPECT_EQ(cleared.shape.CurrentFill0(), -1);
}

TEST(ShapeCommands, LinesAndCurves) {
    Drawn lines;
    // The first point of a path is a move. lineto goes on from the current point, so no second
    // move appears between the two commands.
    Draw(u"<line path='1,0, 10,0, 10,10'/><lineto path='0,10'/>", lines);
    EXPECT_EQ(Geometry(lines.shape),
              (std::vector<std::vector<std::int32_t>>{
                  {kMove, 20, 0}, {kLine, 200, 0}, {kLine, 200, 200}, {kLine, 0, 200}}));

    Drawn curves;
    Draw(u"<curve path='0,1,5,-5,10,0'/><curveto type='bezier' path='10,5,0,5,0,0'/>", curves);
    EXPECT_EQ(
        Geometry(curves.shape),
        (std::vector<std::vector<std::int32_t>>{
            {kMove, 0, 20}, {kCurve2, 100, -100, 200, 0}, {kCurve3, 200, 100, 0, 100, 0, 0}}));

    // Coordinates round half up to whole twips.
    Drawn rounded;
    // 0.026 * 20 is 0.52 and gives 1. On the other side -0.52 + 0.5 is -0.02, whose floor is -1,
    // where cutting off the fraction would give 0.
    Draw(u"<line path='0.026,0,-0.026,0'/>", rounded, 20.0);
    EXPECT_EQ(Geometry(rounded.shape),
              (std::vector<std::vector<std::int32_t>>{{kMove, 1, 0}, {kLine, -1, 0}}));
}

TEST(ShapeCommands, EllipsesArcsAndSlices) {
    Drawn circle;
    Draw(u"<circle radius='10,3' center='5,5'/>", circle);
    std::vector<EdgeType> expected{EdgeType::kStyleLine, EdgeType::kMove};
    expected.insert(expected.end(), 8, EdgeType::kCurve2);
    EXPECT_EQ(Types(circle.shape), expected);
    // A circle keeps the first radius on both axes.
    const Rect bounds = circle.shape.EdgeBounds();
    EXPECT_EQ(bounds.xmax - bounds.xmin, 400);
    EXPECT_EQ(bounds.ymax - bounds.ymin, 400);

    Drawn ellipse;
    // size is the full extent around a center at the origin by default, so a width of 40 reaches
    // 20 units, or 400 twips, to the right.
    Draw(u"<ellipse size='40,20'/>", ellipse);
    EXPECT_EQ(ellipse.shape.EdgeBounds().xmax, 400);
    EXPECT_EQ(ellipse.shape.EdgeBounds().ymax, 200);

    Drawn arc;
    Draw(u"<arc radius='10' startAngle='0' endAngle='90'/>", arc);
    const auto geometry = Geometry(arc.shape);
    ASSERT_GE(geometry.size(), 2u);
    EXPECT_EQ(geometry.front(), (std::vector<std::int32_t>{kMove, 200, 0}));
    // Indexes 3 and 4 are the end point of a quadratic curve, behind the type and the two control
    // values. The y value is allowed to be one twip off because of rounding.
    EXPECT_EQ(geometry.back()[3], 0);  // ends at (0, 10) units: clockwise on screen
    EXPECT_NEAR(geometry.back()[4], 200, 1);

    Drawn slice;
    // Unlike the arc, a slice starts at its center, 5 * 20 = 100, runs a line to the arc's start
    // at (5 + 10) * 20 = 300 and closes back to the center.
    Draw(u"<slice radius='10' center='5,5' startAngle='0' endAngle='90'/>", slice);
    const auto sliceGeometry = Geometry(slice.shape);
    EXPECT_EQ(sliceGeometry.front(), (std::vector<std::int32_t>{kMove, 100, 100}));
    EXPECT_EQ(sliceGeometry[1], (std::vector<std::int32_t>{kLine, 300, 100}));
    EXPECT_EQ(sliceGeometry.back(), (std::vector<std::int32_t>{kLine, 100, 100}));
}

TEST(ShapeCommands, FillSidesAndLineStyles) {
    Drawn both;
    // With both sides named, fill 1, the right side, takes the color and fill 0 stays unset.
    Draw(u"<fillcolor color='#80ff0000' side='left,right'/>", both);
    EXPECT_EQ(both.shape.CurrentFill1(), 0);
    EXPECT_EQ(both.shape.CurrentFill0(), -1);
    EXPECT_EQ(both.shape.CurrentFillTable()[0].color, 0x80ff0000u);
    EXPECT_EQ(both.shape.HasAlpha(), 1);

    Drawn left;
    Draw(u"<fillcolor color='#0000ff' side='left'/><fillclear side='left'/>", left);
    EXPECT_EQ(left.shape.CurrentFill0(), -1);

    Drawn wide;
    Draw(u"<linestyle width='2'/><linestyle color='#000000' width='2'/>", wide);
    // Equal styles are shared; width alone is opaque black.
    ASSERT_EQ(wide.shape.CurrentLineTable().size(), 1u);
    EXPECT_EQ(wide.shape.CurrentLineTable()[0].width, 40);
    EXPECT_EQ(wide.shape.CurrentLineTable()[0].color, 0xff000000u);

    // An absurd width is kept within what a line style can hold.
    Drawn huge;
    Draw(u"<linestyle width='1e9'/>", huge);
    EXPECT_EQ(huge.shape.CurrentLineTable()[0].width, 0xffff);
}

TEST(ShapeCommands, Gradients) {
    std::vector<GradientRecord> records;
    int hasAlpha = 0;
    ASSERT_EQ(ParseGradientControl("0 #ff0000, 100 #0000ff", records, hasAlpha), 1);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].ratio, 0);
    EXPECT_EQ(records[1].ratio, 255);
    EXPECT_EQ(records[1].color, 0xff0000ffu);
    EXPECT_EQ(hasAlpha, 0);

    // A number with '#' right behind it is the ratio itself, while one with '%' or no sign is a
    // percentage scaled by 2.55.
    ASSERT_EQ(ParseGradientControl("128# 80ffffff, 50% #000000", records, hasAlpha), 1);
    EXPECT_EQ(records[0].ratio, 128);
    EXPECT_EQ(records[1].ratio, 127);  // 50 x 2.55 lies just below 127.5
    EXPECT_EQ(hasAlpha, 1);

    const std::string nine =
        "0 #000000,1 #000000,2 #000000,3 #000000,4 #000000,5 #000000,"
        "6 #000000,7 #000000,8 #000000";
    // Stops beyond the eighth are dropped and the call still succeeds.
    ASSERT_EQ(ParseGradientControl(nine, records, hasAlpha), 1);
    EXPECT_EQ(records.size(), 8u);
    // A bad color gives 0 and an empty text -1, so a plain truth test would take the empty case
    // for success.
    EXPECT_EQ(ParseGradientControl("0 #zz", records, hasAlpha), 0);
    EXPECT_EQ(ParseGradientControl("", records, hasAlpha), -1);

    Drawn linear;
    Draw(u"<fillgradient control='0 #ff0000, 100 #0000ff' type='radial'/>", linear);
    ASSERT_EQ(linear.shape.CurrentFillTable().size(), 1u);
    const FillStyle& fill = linear.shape.CurrentFillTable()[0];
    EXPECT_EQ(fill.type, FillType::kRadialGradient);
    // The default box (0,0)-(100,100): half-extent 50 units over half the gradient square.
    EXPECT_EQ(fill.matrix.a, static_cast<std::int32_t>(50.0 * 20.0 / 16384.0 * 65536.0));
    // The center of the default box, 50 units, times 20.
    EXPECT_EQ(fill.matrix.tx, 1000);
    EXPECT_EQ(fill.matrix.ty, 1000);

    Drawn boxed;
    // A single size value serves both axes, and the gradient is centered in the box: 10 + 200 / 2
    // is 110 and 20 + 200 / 2 is 120.
    Draw(u"<fillgradient control='0 #ff0000, 100 #0000ff' mapbox='pos(10,20) size(200)'/>", boxed);
    const FillStyle& boxedFill = boxed.shape.CurrentFillTable()[0];
    EXPECT_EQ(boxedFill.matrix.a, static_cast<std::int32_t>(20.0 * 200.0 / 32768.0 * 65536.0));
    EXPECT_EQ(boxedFill.matrix.tx, 20 * 110);
    EXPECT_EQ(boxedFill.matrix.ty, 20 * 120);
}

TEST(ShapeCommands, BitmapFills) {
    Drawn drawn;
    auto bitmap = std::make_unique<BitmapBin>();
    BitmapParams params;
    // The resize target serves as the picture's size in pixels, so the fill matrix can be worked
    // out with these numbers.
    params.fxResizeWidth = 10;
    params.fxResizeHeight = 20;
    bitmap->SetParams(u"pic.png", params);
    DictionaryEntry* entry = nullptr;
    std::int32_t id = -1;
    ASSERT_EQ(drawn.host.dictionary.AddBin(bitmap, 0, &id, &entry), kAddBinAdded);
    // A fillbitmap finds its picture by this prefix followed by the id. The third command's id has
    // no such alias, so it adds no fill and the table ends up with two.
    drawn.host.dictionary.SetAlias(entry, "__BiTmAp__pic");
    Draw(
        u"<fillbitmap id='pic' type='clipped nonsmoothed' mapbox='size(100,50)'/>"
        u"<fillbitmap id='pic' side='left' matrix='2,0,0,2,1,1'/><fillbitmap id='none'/>",
        drawn);
    ASSERT_EQ(drawn.shape.CurrentFillTable().size(), 2u);
    const FillStyle& boxed = drawn.shape.CurrentFillTable()[0];
    EXPECT_EQ(boxed.type, FillType::kBitmapClippedHard);
    EXPECT_EQ(boxed.bitmapId, static_cast<std::uint32_t>(id));
    // The resize target of 10 x 20 pixels covers 100 x 50 units.
    EXPECT_EQ(boxed.matrix.a, 200 * kFixedOne);
    // Scale is box size in twips per pixel: 100 * 20 / 10 is 200 across, and 50 * 20 / 20 is 50
    // down.
    EXPECT_EQ(boxed.matrix.d, 50 * kFixedOne);
    const FillStyle& tiled = drawn.shape.CurrentFillTable()[1];
    EXPECT_EQ(tiled.type, FillType::kBitmapTiled);
    EXPECT_EQ(tiled.matrix.a, 40 * kFixedOne);  // one pixel per unit, times 2
    EXPECT_EQ(tiled.matrix.tx, 20);
    EXPECT_EQ(drawn.shape.CurrentFill0(), 1);
    EXPECT_EQ(drawn.shape.CurrentFill1(), 0);
}

TEST(ShapeCommands, MapBoxParts) {
    // Parts may come in any order and letter case, with blanks between them.
    const MapBox box = ParseMapBox("angle(45) SIZE(30, 0) pos(1,2)");
    EXPECT_EQ(box.x, 1.0);
    EXPECT_EQ(box.y, 2.0);
    EXPECT_EQ(box.width, 30.0);
    EXPECT_EQ(box.height, 100.0);  // not above 0: the default
    EXPECT_TRUE(box.hasAngle);
    EXPECT_EQ(box.angle, 45.0);
    EXPECT_FALSE(ParseMapBox("").hasAngle);
}

TEST(ShapeCommands, PalettesAndWarnings) {
    Drawn drawn;
    // Each faulty command adds exactly one message and the dispatcher goes on to the next. The
    // first palette command and the one selecting palette 0 succeed and leave the two edges
    // counted below. The skip tag is swallowed by the host, and the last rect has no width, so it
    // draws nothing and reports nothing.
    Draw(
        u"<palette/><palette use='7'/><palette use='0'/><moveto pos='5'/><line/>"
        u"<curve order='counterclockwise' path='0,0,1,1'/><curve/><circle/><ellipse radius='0'/>"
        u"<arc radius='5'/><arc radius='5' startAngle='0'/><arc/><rectex/><fillgradient/>"
        u"<fillgradient control=' '/><fillgradient control='0 #12'/><bogus/><skip/>"
        u"<rect pos='0,0' pos1='0,10'/>",
        drawn);
    EXPECT_EQ(drawn.result, kShapeCommandsEnded);
    EXPECT_EQ(drawn.shape.PaletteCount(), 2u);
    EXPECT_EQ(drawn.host.codes, (std::vector<std::int32_t>{31, 32, 33, 34, 35, 36, 37, 40, 41, 38,
                                                           42, 43, 45, 44, 30}));
    EXPECT_EQ(drawn.host.texts[0], u"Palette '7' is not available");
    EXPECT_EQ(drawn.host.texts[3],
              u"Parameter \"order\" can only be set to \"right\" or \"clockwise\" on tag <Curve>");
    EXPECT_EQ(drawn.host.texts.back(), u"Unknown tag 'bogus'");
    // Nothing was drawn, so the bounds became zero rather than staying empty.
    EXPECT_EQ(drawn.shape.EdgeCount(), 2u);  // the two PALETTE records
    EXPECT_FALSE(drawn.shape.IsBoundsEmpty());
}

TEST(ShapeCommands, ElementSoughtAndUnterminated) {
    ShapeBin shape;
    RecordingHost host;
    MarkupReader reader;
    ASSERT_EQ(reader.LoadText(u"<x/><SHAPE><rect size='1,1'/>"), 1);
    // The reader is not yet on the element, so the dispatcher seeks it, past the x tag and without
    // regard to case. Running out of text before the end tag still keeps the edges drawn so far;
    // finding no shape element at all is the failure below.
    EXPECT_EQ(DispatchShapeCommand(reader, shape, u"shape", 20.0, host), kShapeCommandsAtEnd);
    EXPECT_GT(shape.EdgeCount(), 0u);

    MarkupReader none;
    ASSERT_EQ(none.LoadText(u"<x/>"), 1);
    EXPECT_EQ(DispatchShapeCommand(none, shape, u"shape", 20.0, host), kShapeCommandsFailed);
}

}  // namespace
}  // namespace quenvar
