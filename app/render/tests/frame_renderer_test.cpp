#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "app/render/playable_movie.h"
#include "app/render/shape_outline.h"
#include "app/render/tests/render_support.h"
#include "engine/movie/visual_bin.h"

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
    // A project: pvpc's options, and attribute texts replaced in a copy of the project.
    std::string compileOptions = "";
    std::vector<std::pair<std::string, std::string>> edits = {};
    // Whether the pictures must agree in the places of the texts as well: a wrong letter
    // leaves the whole picture within its tolerance.
    bool texts = false;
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
    // Names in Latin Extended-A, Turkish, Greek and Cyrillic in the category and series names,
    // the legend and the title, in the fonts of a movie without scripts (a published picture),
    // whose code tables name every letter outside Windows-1252 alike: on the presentation page,
    // on the plain one and without a layout, with the category labels level and turned, in
    // installed fonts by name and by family, bold and italic. Drawn larger than the movie, so
    // that the edges of the glyphs weigh less than their shapes.
    {"letters_page",
     kFixtures + "chart_letters.pvp",
     "--last --size 1200x900",
     1500,
     "--features 0",
     {},
     true},
    {"letters_page_turned",
     kFixtures + "chart_letters.pvp",
     "--last --size 1200x900",
     1500,
     "--features 0",
     {{"horizontalAngle=\"0\"", "horizontalAngle=\"45\""},
      {"fontStyle=\"0\"", "font=\"Serif\" fontStyle=\"1\""}},
     true},
    {"letters_plain",
     kFixtures + "chart_letters.pvp",
     "--last --size 1200x900",
     1500,
     "--features 0",
     {{"presentation.mml", "plain.mml"}, {"fontStyle=\"0\"", "font=\"Sans\" fontStyle=\"0\""}},
     true},
    {"letters_plain_turned",
     kFixtures + "chart_letters.pvp",
     "--last --size 1200x900",
     1500,
     "--features 0",
     {{"presentation.mml", "plain.mml"}, {"horizontalAngle=\"0\"", "horizontalAngle=\"90\""}},
     true},
    {"letters_alone",
     kFixtures + "chart_letters.pvp",
     "--last --size 1200x900",
     1500,
     "--features 0",
     {{" layoutSrc=\"presentation.mml\"", ""},
      {"fontStyle=\"0\"", "font=\"Monospace\" fontStyle=\"1\""}},
     true},
    {"letters_alone_turned",
     kFixtures + "chart_letters.pvp",
     "--last --size 1200x900",
     1500,
     "--features 0",
     {{" layoutSrc=\"presentation.mml\"", ""},
      {"horizontalAngle=\"0\"", "horizontalAngle=\"45\""},
      {"fontStyle=\"0\"", "font=\"DejaVu Sans\" fontStyle=\"3\""}},
     true},
};

// The boxes of the settled frame's texts in pixels of a width x height picture, a few pixels
// wider on every side for the edges of their glyphs.
std::vector<std::array<int, 4>> TextBoxes(const fs::path& swf, int width, int height) {
    constexpr double kRoom = 3.0;
    std::string error;
    const auto playable = LoadPlayableMovieFile(swf.string(), error);
    EXPECT_NE(playable, nullptr) << error;
    if (playable == nullptr) return {};
    SettleLastFrame(*playable);
    playable->player.BuildFrameItems();
    const cairo_matrix_t toPixels = ShowAllMatrix(playable->Stage(), width, height);
    std::vector<std::array<int, 4>> boxes;
    for (const quenvar::FrameItem& item : playable->player.Items()) {
        const quenvar::BinKind kind = item.character->Kind();
        if (kind != quenvar::BinKind::kText && kind != quenvar::BinKind::kTextField) continue;
        const quenvar::Rect bounds = static_cast<quenvar::VisualBin*>(item.character)->GetBounds();
        const quenvar::Matrix& m = item.matrix;
        double box[4] = {1e18, 1e18, -1e18, -1e18};
        for (const std::int32_t x : {bounds.xmin, bounds.xmax}) {
            for (const std::int32_t y : {bounds.ymin, bounds.ymax}) {
                double px =
                    (static_cast<double>(m.a) * x + static_cast<double>(m.c) * y) / 65536.0 + m.tx;
                double py =
                    (static_cast<double>(m.b) * x + static_cast<double>(m.d) * y) / 65536.0 + m.ty;
                cairo_matrix_transform_point(&toPixels, &px, &py);
                box[0] = std::min(box[0], px);
                box[1] = std::min(box[1], py);
                box[2] = std::max(box[2], px);
                box[3] = std::max(box[3], py);
            }
        }
        boxes.push_back({std::max(0, static_cast<int>(box[0] - kRoom)),
                         std::max(0, static_cast<int>(box[1] - kRoom)),
                         std::min(width - 1, static_cast<int>(box[2] + kRoom)),
                         std::min(height - 1, static_cast<int>(box[3] + kRoom))});
    }
    return boxes;
}

// The pictures agree inside the boxes as whole pictures must: the mean difference per channel
// below 4, and under 2 % of the pixels off by more than a quarter of the range in a channel.
void ExpectTextsAgree(const fs::path& ours, const fs::path& theirs,
                      const std::vector<std::array<int, 4>>& boxes, const std::string& what) {
    const SurfacePtr one(cairo_image_surface_create_from_png(ours.c_str()));
    const SurfacePtr other(cairo_image_surface_create_from_png(theirs.c_str()));
    const int width = cairo_image_surface_get_width(one.get());
    const int height = cairo_image_surface_get_height(one.get());
    ASSERT_EQ(cairo_image_surface_get_width(other.get()), width) << what;
    ASSERT_EQ(cairo_image_surface_get_height(other.get()), height) << what;
    std::vector<char> inside(static_cast<std::size_t>(width) * height, 0);
    for (const auto& [left, top, right, bottom] : boxes) {
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) inside[static_cast<std::size_t>(y) * width + x] = 1;
        }
    }
    std::int64_t pixels = 0, far = 0;
    double difference = 0.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!inside[static_cast<std::size_t>(y) * width + x]) continue;
            const auto a = PixelAt(one.get(), x, y);
            const auto b = PixelAt(other.get(), x, y);
            int most = 0;
            for (std::size_t i = 0; i < 3; ++i) {
                difference += std::abs(a[i] - b[i]);
                most = std::max(most, std::abs(a[i] - b[i]));
            }
            ++pixels;
            if (most * 4 > 255) ++far;
        }
    }
    ASSERT_GT(pixels, 0) << what << ": no texts";
    EXPECT_LT(difference / (3.0 * pixels), 4.0) << what << ": texts";
    EXPECT_LT(static_cast<double>(far) / pixels, 0.02) << what << ": texts";
}

// The project `source` with each edit's first text replaced by its second, in a scratch copy.
fs::path EditedProject(const PlayerCase& c) {
    std::ifstream in(c.source, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [from, to] : c.edits) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << c.name << ": " << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    const fs::path copy = quenvar::swf_tools::ScratchFile("render", c.name + ".pvp");
    std::ofstream(copy, std::ios::binary) << text;
    return copy;
}

class AgreesWithThePlayer : public ::testing::TestWithParam<PlayerCase> {};

TEST_P(AgreesWithThePlayer, Movie) {
    if (!quenvar::swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const PlayerCase& c = GetParam();
    const fs::path swf = quenvar::swf_tools::ScratchFile("render", c.name + ".swf");
    int status = 0;
    const fs::path ours = quenvar::swf_tools::ScratchFile("render", c.name + ".png");
    if (c.source.ends_with(".np") || c.source.ends_with(".pvp")) {
        const std::string project = c.edits.empty() ? c.source : EditedProject(c).string();
        quenvar::swf_tools::RunCommand(std::string(QV_BIN_DIR) + "/pvpc " + c.compileOptions + " " +
                                           project + " -o " + swf.string() + " 2>&1",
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
    if (c.texts) ExpectTextsAgree(ours, theirs, TextBoxes(swf, width, height), c.name);
}

// The presentation page fades in over its first frames: a placement parameter hides it and a
// clip's enterFrame script raises its alpha through _parent. swfrender shows the page partly
// faded at 100 and 200 ms, and the player's pictures of those moments are frames of the same
// fade. The player keeps its own clock (its first frames may pass while it starts), so each
// of its pictures is matched against every frame of the fade.
TEST(FrameRenderer, PresentationFadeInAgreesWithThePlayer) {
    if (!quenvar::swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    constexpr int kFrameRate = 12;
    constexpr int kFadeFrames = 12;
    const PlayerCase fade{"fade", kFixtures + "chart_letters.pvp", "", 0,
                          "",     {{"#FFFFFF", "#E8E8E0"}}};
    const fs::path swf = quenvar::swf_tools::ScratchFile("render", "fade.swf");
    int status = 0;
    // The page's fade alone: no chart animation.
    quenvar::swf_tools::RunCommand(std::string(QV_BIN_DIR) + "/pvpc --features 2 " +
                                       EditedProject(fade).string() + " -o " + swf.string() +
                                       " 2>&1",
                                   &status);
    ASSERT_EQ(status, 0);
    std::vector<fs::path> frames;
    for (int frame = 0; frame <= kFadeFrames; ++frame) {
        const int ms = (frame * 1000 + kFrameRate - 1) / kFrameRate;
        frames.push_back(
            quenvar::swf_tools::ScratchFile("render", "fade-" + std::to_string(frame) + ".png"));
        quenvar::swf_tools::RunCommand(std::string(QV_BIN_DIR) + "/swfrender " + swf.string() +
                                           " " + frames.back().string() + " --ms " +
                                           std::to_string(ms) + " 2>&1",
                                       &status);
        ASSERT_EQ(status, 0) << ms << " ms";
    }
    for (const int ms : {100, 200}) {
        const std::string what = "fade at " + std::to_string(ms) + " ms";
        const fs::path ours = frames[static_cast<std::size_t>(ms * kFrameRate / 1000)];
        // Partly faded: far from the page before it shows and from the page at its end.
        EXPECT_GT(MeanDifference(ours, frames.front()), 4.0) << what;
        EXPECT_GT(MeanDifference(ours, frames.back()), 4.0) << what;
        const fs::path theirs =
            quenvar::swf_tools::ScratchFile("render", "fade-" + std::to_string(ms) + "-player.png");
        quenvar::swf_tools::RunPlayer(swf.string() + " " + theirs.string() + " --ms " +
                                          std::to_string(ms) + " --width 800 --height 600",
                                      &status);
        ASSERT_EQ(status, 0) << what;
        const auto closest = std::ranges::min(
            frames, {}, [&](const fs::path& frame) { return MeanDifference(frame, theirs); });
        ExpectPicturesAgree(closest, theirs, 800, 600, what);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameRenderer, AgreesWithThePlayer, ::testing::ValuesIn(kPlayerCases),
                         [](const ::testing::TestParamInfo<PlayerCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace plotvane
