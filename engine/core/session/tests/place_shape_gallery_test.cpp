// The placement and shape markup of the gallery, compiled by mmlc, read back by an independent
// SWF parser and played by a real player with pixel probes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/swf_tools.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

const std::string kGallery = std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/";

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Compiles a gallery file; the movie's path, or an empty path after a test failure.
fs::path CompileGallery(const std::string& name) {
    const fs::path movie = swf_tools::ScratchFile("place_shape_gallery", name + ".swf");
    const fs::path errors = swf_tools::ScratchFile("place_shape_gallery", name + ".err");
    const std::string command = std::string(QV_BIN_DIR) + "/mmlc " + kGallery + name + ".mml -o " +
                                movie.string() + " 2>" + errors.string();
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
    std::ifstream in(errors);
    const std::string messages((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(messages, "") << name;
    return movie;
}

std::string Dump(const fs::path& movie) {
    int status = 0;
    const std::string out =
        swf_tools::RunCommand(swf_tools::ToolPath("swfdump") + " " + movie.string(), &status);
    EXPECT_EQ(status, 0);
    return out;
}

struct Probe {
    int x;
    int y;
    std::array<int, 3> rgb;
};

// Plays the movie and compares stage pixels with the expected colours (a small tolerance for
// anti-aliasing and colour rounding).
void PlayAndProbe(const fs::path& movie, const std::vector<Probe>& probes) {
    const fs::path image = fs::path(movie).replace_extension(".png");
    int status = 0;
    swf_tools::RunCommand(
        swf_tools::ToolPath("swfplay") + " " + movie.string() + " " + image.string(), &status);
    ASSERT_EQ(status, 0) << movie;
    for (const Probe& probe : probes) {
        const std::string command = "convert " + image.string() + " -format '%[pixel:p{" +
                                    std::to_string(probe.x) + "," + std::to_string(probe.y) +
                                    "}]' info:";
        const std::string pixel = swf_tools::RunCommand(command, &status);
        std::array<int, 3> rgb{-1, -1, -1};
        std::sscanf(pixel.c_str(), "srgb(%d,%d,%d)", &rgb[0], &rgb[1], &rgb[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(rgb[i], probe.rgb[i], 8)
                << movie.filename() << " at " << probe.x << "," << probe.y << ": " << pixel;
        }
    }
}

constexpr std::array<int, 3> kWhite{255, 255, 255};
constexpr std::array<int, 3> kRed{255, 0, 0};

TEST(PlaceShapeGallery, ParsedBackByAnIndependentReader) {
    const fs::path commands = CompileGallery("shape_commands");
    const fs::path styles = CompileGallery("shape_styles");
    const fs::path place = CompileGallery("place_layout");
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";

    // Every drawing command lands in one shape: curves for the curve, ellipse and arc
    // commands, style changes for the palette and fills.
    const std::string shapes = Dump(commands);
    EXPECT_EQ(Count(shapes, "\"type\":22") + Count(shapes, "\"type\":32"), 1u) << shapes;
    EXPECT_GE(Count(shapes, "controlDelta"), 25u);
    EXPECT_GE(Count(shapes, "\"ratio\":"), 3u);  // the radial gradient's three points

    const std::string styled = Dump(styles);
    EXPECT_EQ(Count(styled, "\"type\":26") + Count(styled, "\"type\":49"), 3u);

    // Ten placements, one of them a mask over the band, one a move and one removal.
    const std::string placed = Dump(place);
    EXPECT_EQ(Count(placed, "\"type\":49"), 10u);
    EXPECT_EQ(Count(placed, "\"clipDepth\":7"), 1u);
    EXPECT_EQ(Count(placed, "\"isUpdate\":true"), 1u);
    EXPECT_EQ(Count(placed, "{\"type\":54,\"depth\":9}"), 1u);
}

TEST(PlaceShapeGallery, PlayedWithPixelProbes) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    PlayAndProbe(CompileGallery("place_layout"),
                 {
                     {20, 20, kRed},              // plain position
                     {75, 45, kRed},              // scaled by 2
                     {110, 20, {255, 128, 128}},  // alpha 50
                     {140, 20, {0, 0, 255}},      // tinted blue
                     {182, 30, kRed},             // turned by 45 degrees about its centre
                     {178, 22, kWhite},           // ... so a corner of the square is empty
                     {30, 80, {0, 255, 0}},       // the band inside the circular mask
                     {60, 80, kWhite},            // ... and outside it
                     {125, 75, kWhite},           // moved away
                     {155, 75, kRed},             // ... to here
                     {180, 75, kWhite},           // removed
                 });
    PlayAndProbe(CompileGallery("shape_styles"),
                 {
                     {50, 50, kRed},
                     {5, 5, kWhite},
                     {270, 70, {255, 255, 0}},  // the pie slice turns clockwise from 0 degrees
                     {230, 30, kWhite},
                 });
}

}  // namespace
}  // namespace quenvar
