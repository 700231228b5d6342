#include <cstdlib>
#include <fstream>

#include "app/render/playable_movie.h"
#include "app/render/shape_outline.h"
#include "app/render/tests/render_support.h"

namespace plotvane {
namespace {

using namespace plotvane::testing;
using quenvar::EdgeRecord;
using quenvar::EdgeType;

const std::string kGallery = std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/";

EdgeRecord Edge(EdgeType type, std::int32_t a = 0, std::int32_t b = 0) {
    return {type, {a, b, 0, 0, 0, 0}};
}

TEST(ShapeOutline, SharedEdgeClosesBothFills) {
    // Two squares side by side drawn as one path, each turning clockwise: the middle edge has
    // the left square (fill 0) on its right and the right square (fill 1) on its left.
    const std::vector<EdgeRecord> edges = {
        Edge(EdgeType::kStyleFill, 0, quenvar::kFillSideRight),
        Edge(EdgeType::kMove, 0, 0),
        Edge(EdgeType::kLine, 10, 0),
        Edge(EdgeType::kStyleFill, 1, quenvar::kFillSideLeft),
        Edge(EdgeType::kLine, 10, 10),
        Edge(EdgeType::kStyleFill, -1, quenvar::kFillSideLeft),
        Edge(EdgeType::kLine, 0, 10),
        Edge(EdgeType::kLine, 0, 0),
        Edge(EdgeType::kStyleFill, 1, quenvar::kFillSideRight),
        Edge(EdgeType::kMove, 10, 0),
        Edge(EdgeType::kLine, 20, 0),
        Edge(EdgeType::kLine, 20, 10),
        Edge(EdgeType::kLine, 10, 10),
    };
    const ShapeOutline outline = BuildShapeOutline(edges);
    ASSERT_EQ(outline.layers.size(), 1u);
    ASSERT_EQ(outline.layers[0].fills.size(), 2u);
    for (const StyledContours& fill : outline.layers[0].fills) {
        ASSERT_EQ(fill.contours.size(), 1u) << "fill " << fill.style;
        EXPECT_TRUE(fill.contours[0].closed) << "fill " << fill.style;
        EXPECT_EQ(fill.contours[0].segments.size(), 4u) << "fill " << fill.style;
    }
}

// An open outline (an arc drawn with a fill on its left) is one contour, which the renderer
// closes as players do, not one piece per edge.
TEST(ShapeOutline, OpenLeftFillIsOneContour) {
    const std::vector<EdgeRecord> edges = {
        Edge(EdgeType::kStyleFill, 0, quenvar::kFillSideLeft),
        Edge(EdgeType::kMove, 0, 0),
        Edge(EdgeType::kLine, 10, 0),
        Edge(EdgeType::kLine, 20, 10),
        Edge(EdgeType::kLine, 10, 20),
        Edge(EdgeType::kLine, 0, 15),
    };
    const ShapeOutline outline = BuildShapeOutline(edges);
    ASSERT_EQ(outline.layers.size(), 1u);
    ASSERT_EQ(outline.layers[0].fills.size(), 1u);
    const auto& contours = outline.layers[0].fills[0].contours;
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours[0].segments.size(), 4u);
    EXPECT_FALSE(contours[0].closed);
    for (std::size_t i = 1; i < contours[0].segments.size(); ++i) {
        EXPECT_EQ(contours[0].segments[i].from, contours[0].segments[i - 1].to) << i;
    }
}

TEST(ShapeOutline, LinesBreakAtMovesAndPalettesStartBare) {
    const std::vector<EdgeRecord> edges = {
        Edge(EdgeType::kStyleLine, 0), Edge(EdgeType::kLine, 10, 0),  Edge(EdgeType::kLine, 10, 10),
        Edge(EdgeType::kMove, 50, 50), Edge(EdgeType::kLine, 60, 50), Edge(EdgeType::kPalette, 1),
        Edge(EdgeType::kLine, 70, 70),  // no style in the new palette: draws nothing
    };
    const ShapeOutline outline = BuildShapeOutline(edges);
    ASSERT_EQ(outline.layers.size(), 1u);
    ASSERT_EQ(outline.layers[0].lines.size(), 1u);
    const auto& runs = outline.layers[0].lines[0].contours;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].segments.size(), 2u);
    EXPECT_EQ(runs[1].segments.size(), 1u);
}

// Where a line turns back over itself it breaks into pieces a painter blends one by one; a
// closed line joins its last piece to its first unless that would put both sides of its only
// turn into one piece.
TEST(ShapeOutline, LinesSplitWhereTheyTurnBack) {
    const auto split = [](std::vector<EdgeRecord> edges) {
        edges.insert(edges.begin(), Edge(EdgeType::kStyleLine, 0));
        const ShapeOutline outline = BuildShapeOutline(edges);
        return SplitWhereLinesTurnBack(outline.layers.at(0).lines.at(0).contours);
    };
    const auto twoTurns = split({Edge(EdgeType::kLine, 100, 0), Edge(EdgeType::kLine, 100, 50),
                                 Edge(EdgeType::kLine, 100, 20), Edge(EdgeType::kLine, 150, 20),
                                 Edge(EdgeType::kLine, 120, 20), Edge(EdgeType::kLine, 0, 0)});
    ASSERT_EQ(twoTurns.size(), 2u);
    EXPECT_EQ(twoTurns[0].contour.segments.size(), 4u);  // through the closing point
    EXPECT_EQ(twoTurns[0].contour.segments[0].from, (OutlinePoint{150, 20}));
    EXPECT_EQ(twoTurns[1].contour.segments.size(), 2u);
    EXPECT_TRUE(twoTurns[0].afterTurn && twoTurns[1].afterTurn);

    const auto there = split({Edge(EdgeType::kLine, 100, 0), Edge(EdgeType::kLine, 0, 0)});
    ASSERT_EQ(there.size(), 2u);
    EXPECT_TRUE(there[0].afterTurn && there[1].afterTurn);

    const auto spike = split({Edge(EdgeType::kLine, 100, 0), Edge(EdgeType::kLine, 100, -30),
                              Edge(EdgeType::kLine, 100, 0), Edge(EdgeType::kLine, 50, 40),
                              Edge(EdgeType::kLine, 0, 0)});
    ASSERT_EQ(spike.size(), 2u);
    EXPECT_TRUE(spike[0].afterTurn && spike[1].afterTurn);

    const auto square = split({Edge(EdgeType::kLine, 10, 0), Edge(EdgeType::kLine, 10, 10),
                               Edge(EdgeType::kLine, 0, 10), Edge(EdgeType::kLine, 0, 0)});
    ASSERT_EQ(square.size(), 1u);
    EXPECT_TRUE(square[0].contour.closed);
    EXPECT_FALSE(square[0].afterTurn);
}

struct Probe {
    int x;
    int y;
    std::array<int, 3> rgb;
};

constexpr std::array<int, 3> kWhite{255, 255, 255};
constexpr std::array<int, 3> kRed{255, 0, 0};

void ExpectProbes(cairo_surface_t* surface, const std::string& name,
                  const std::vector<Probe>& probes) {
    ASSERT_NE(surface, nullptr) << name;
    for (const Probe& probe : probes) {
        const auto rgb = PixelAt(surface, probe.x, probe.y);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(rgb[static_cast<std::size_t>(i)], probe.rgb[static_cast<std::size_t>(i)], 8)
                << name << " at " << probe.x << "," << probe.y << ": " << rgb[0] << "," << rgb[1]
                << "," << rgb[2];
        }
    }
}

// The gallery's own probes, which the real player passes, hold for the renderer too.
TEST(FrameRenderer, GalleryProbes) {
    struct Case {
        const char* name;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"place_layout",
         {{20, 20, kRed},
          {75, 45, kRed},
          {110, 20, {255, 128, 128}},
          {140, 20, {0, 0, 255}},
          {182, 30, kRed},
          {178, 22, kWhite},
          {30, 80, {0, 255, 0}},
          {60, 80, kWhite}}},
        {"shape_styles",
         {{50, 50, kRed}, {5, 5, kWhite}, {270, 70, {255, 255, 0}}, {230, 30, kWhite}}},
    };
    for (const Case& c : cases) {
        const CompiledMovie movie = CompileFile(kGallery + c.name + ".mml");
        const SurfacePtr surface = RenderFrame(movie);
        ExpectProbes(surface.get(), c.name, c.probes);
    }
}

// Morph shapes written by another tool: the end edges carry no style records, and straight
// edges pair with curves. At the end ratio each shape shows its end form and colours.
TEST(FrameRenderer, MorphsReachTheirEndShapes) {
    std::string error;
    const auto playable = LoadPlayableMovieFile(
        std::string(QV_SOURCE_DIR) + "/app/render/tests/fixtures/morph_shapes.swf", error);
    ASSERT_NE(playable, nullptr) << error;
    playable->AdvanceFrame();
    playable->player.BuildFrameItems();
    FrameRenderer renderer(playable->dictionary);
    const SurfacePtr surface =
        RenderItems(renderer, playable->player.Items(), playable->Stage(), 400, 200, 0xffffff);
    ExpectProbes(surface.get(), "morph_shapes",
                 {{335, 35, kWhite},            // the square is gone ...
                  {315, 55, {0, 14, 255}},      // ... into a bar wider than it was
                  {355, 155, {128, 167, 227}},  // half-transparent blue box
                  {333, 105, kWhite}});
}

// Compares swfrender's picture of each movie with the real player's: the mean difference per
// channel, and the share of pixels that differ a lot (edges anti-aliased differently differ a
// little; a missing or misplaced element differs a lot). Movies with scripts are compared once
// their animations end. Each movie is a test of its own, so the player plays several at once.
struct PlayerCase {
    std::string name;
    std::string source;      // markup, a project or template for pvpc, or a movie
    std::string ourOptions;  // swfrender's frame choice; "compiled": the compiled movie drawn
    int playerMs;
};

// Test lists show the movie's name rather than the case's bytes.
void PrintTo(const PlayerCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kFixtures = std::string(QV_SOURCE_DIR) + "/app/render/tests/fixtures/";
const std::string kTemplates = std::string(QV_SOURCE_DIR) + "/data/chart/template/";

const PlayerCase kPlayerCases[] = {
    {"place_layout", kGallery + "place_layout.mml", "", 1500},
    {"shape_styles", kGallery + "shape_styles.mml", "", 1500},
    {"shape_commands", kGallery + "shape_commands.mml", "", 1500},
    {"text_static", kGallery + "text_static.mml", "compiled", 1500},
    {"image_pictures", kGallery + "image_pictures.mml", "", 1500},
    {"image_shared", kGallery + "image_shared.mml", "", 1500},
    {"button_states", kGallery + "button_states.mml", "", 1500},
    {"clip_nested", kGallery + "clip_nested.mml", "", 1500},
    {"listing_mask", kGallery + "listing_mask.mml", "", 1500},
    {"listing_swap", kGallery + "listing_swap.mml", "--last", 1500},
    {"fills_bitmaps", kFixtures + "fills_bitmaps.mml", "", 1500},
    {"strokes", kFixtures + "strokes.mml", "", 1500},
    {"strokes_overlap", kFixtures + "strokes_overlap.mml", "", 1500},
    {"cxform_nested", kFixtures + "cxform_nested.mml", "", 1500},
    {"gradients_masks", kFixtures + "gradients_masks.mml", "", 1500},
    {"clip_mask", kFixtures + "clip_mask.mml", "", 1500},
    {"text_autosize", kFixtures + "text_autosize.mml", "", 1500},
    {"morph_shapes", kFixtures + "morph_shapes.swf", "", 1500},
    {"actions_timeline", kFixtures + "actions_timeline.mml", "--ms 2500", 5000},
    {"text_bound", kFixtures + "text_bound.mml", "--ms 2500", 5000},
    {"rewind_loop", kFixtures + "rewind_loop.mml", "--ms 2500", 5000},
    {"sample_chart", std::string(QV_SOURCE_DIR) + "/data/Sample.np", "--last", 6000},
    // The shipped templates as the builder compiles them, settled as the preview and a
    // published picture show them.
    {"template_columns", kTemplates + "columns.pvp", "--last", 6000},
    {"template_lines", kTemplates + "lines.pvp", "--last", 6000},
    {"template_pie", kTemplates + "pie.pvp", "--last", 6000},
    // The element types the templates leave out, with the frames, layout and plug-ins:
    // 3D columns in the light frame fading in on the presentation page, bars growing
    // sideways, stacked areas with value labels, and doughnut rings.
    {"chart_bar3d", kFixtures + "chart_bar3d.pvp", "--last", 6000},
    {"chart_hbar", kFixtures + "chart_hbar.pvp", "--last", 6000},
    {"chart_area", kFixtures + "chart_area.pvp", "--last", 6000},
    {"chart_doughnut", kFixtures + "chart_doughnut.pvp", "--last", 6000},
};

class AgreesWithThePlayer : public ::testing::TestWithParam<PlayerCase> {};

TEST_P(AgreesWithThePlayer, Movie) {
    if (!quenvar::swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const PlayerCase& c = GetParam();
    const fs::path swf = quenvar::swf_tools::ScratchFile("render", c.name + ".swf");
    int status = 0;
    const fs::path ours = quenvar::swf_tools::ScratchFile("render", c.name + ".png");
    if (c.source.ends_with(".np") || c.source.ends_with(".pvp")) {
        quenvar::swf_tools::RunCommand(
            std::string(QV_BIN_DIR) + "/pvpc " + c.source + " -o " + swf.string() + " 2>&1",
            &status);
        ASSERT_EQ(status, 0);
    } else if (c.source.ends_with(".swf")) {
        fs::copy_file(c.source, swf, fs::copy_options::overwrite_existing);
    } else {
        const CompiledMovie movie = CompileFile(c.source);
        std::ofstream(swf, std::ios::binary) << movie.swf;
        if (c.ourOptions == "compiled") {
            const SurfacePtr surface = RenderFrame(movie);
            ASSERT_EQ(cairo_surface_write_to_png(surface.get(), ours.c_str()),
                      CAIRO_STATUS_SUCCESS);
        }
    }
    const fs::path theirs = quenvar::swf_tools::ScratchFile("render", c.name + "-player.png");
    if (c.ourOptions != "compiled") {
        quenvar::swf_tools::RunCommand(std::string(QV_BIN_DIR) + "/swfrender " + swf.string() +
                                           " " + ours.string() + " " + c.ourOptions + " 2>&1",
                                       &status);
        ASSERT_EQ(status, 0);
    }
    cairo_surface_t* drawn = cairo_image_surface_create_from_png(ours.c_str());
    const int width = cairo_image_surface_get_width(drawn);
    const int height = cairo_image_surface_get_height(drawn);
    cairo_surface_destroy(drawn);
    quenvar::swf_tools::RunPlayer(swf.string() + " " + theirs.string() + " --ms " +
                                      std::to_string(c.playerMs) + " --width " +
                                      std::to_string(width) + " --height " + std::to_string(height),
                                  &status);
    ASSERT_EQ(status, 0);
    ExpectPicturesAgree(ours, theirs, width, height, c.name);
}

INSTANTIATE_TEST_SUITE_P(FrameRenderer, AgreesWithThePlayer, ::testing::ValuesIn(kPlayerCases),
                         [](const ::testing::TestParamInfo<PlayerCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace plotvane
