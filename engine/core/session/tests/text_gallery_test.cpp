// The text markup of the gallery (fonts drawn in the markup, static text, text fields), compiled
// by mmlc with the fixture fonts, read back by an independent SWF parser and played by a real
// player: pixel probes, and line widths measured on the stage compared with the fonts' advances.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/session/tests/gallery_support.h"
#include "engine/movie/tests/font_test_support.h"

namespace quenvar {
namespace {

using namespace gallery;

// Advances of the fixture's Bitstream Vera Sans in 1/1024 em (FreeType's reference listing).
constexpr double kVeraAdvanceW = 1012.5;

struct Area {
    int x;
    int y;
    int width;
    int height;
};

// The pixels of an area of an image, row by row; empty when the image cannot be read.
std::vector<std::array<int, 3>> Pixels(const fs::path& image, const Area& area) {
    int status = 0;
    const std::string text =
        swf_tools::RunCommand("convert " + image.string() + " -crop " + std::to_string(area.width) +
                                  "x" + std::to_string(area.height) + "+" + std::to_string(area.x) +
                                  "+" + std::to_string(area.y) + " +repage -depth 8 txt:-",
                              &status);
    std::vector<std::array<int, 3>> pixels(static_cast<std::size_t>(area.width * area.height),
                                           std::array<int, 3>{-1, -1, -1});
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        int x = 0;
        int y = 0;
        std::array<int, 3> rgb{};
        if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &rgb[0], &rgb[1], &rgb[2]) != 5)
            continue;
        if (x >= 0 && x < area.width && y >= 0 && y < area.height)
            pixels[static_cast<std::size_t>(y * area.width + x)] = rgb;
    }
    return pixels;
}

bool IsInk(const std::array<int, 3>& rgb) {
    return rgb[0] >= 0 && rgb[0] + rgb[1] + rgb[2] < 3 * 160;
}

// The columns of an area that hold ink: the first and last one (stage coordinates), and the
// number of ink pixels; {-1, -1} when there is none.
struct Ink {
    int left = -1;
    int right = -1;
    int pixels = 0;
};

Ink MeasureInk(const fs::path& image, const Area& area) {
    const auto pixels = Pixels(image, area);
    Ink ink;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            if (!IsInk(pixels[static_cast<std::size_t>(y * area.width + x)])) continue;
            ++ink.pixels;
            if (ink.left < 0 || area.x + x < ink.left) ink.left = area.x + x;
            ink.right = std::max(ink.right, area.x + x);
        }
    }
    return ink;
}

// Separate runs of ink down one column.
int InkRunsDown(const fs::path& image, int x, int top, int bottom) {
    const auto pixels = Pixels(image, {x, top, 1, bottom - top});
    int runs = 0;
    bool inRun = false;
    for (const auto& rgb : pixels) {
        const bool ink = IsInk(rgb);
        if (ink && !inRun) ++runs;
        inRun = ink;
    }
    return runs;
}

class TextGallery : public ::testing::Test {
protected:
    // mmlc finds only the fixture fonts.
    void SetUp() override { testing::UseTestFontConfig(); }
};

TEST_F(TextGallery, ParsedBackByAnIndependentReader) {
    const fs::path text = CompileGallery("text_static");
    const fs::path fields = CompileGallery("text_fields");
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    const std::string texts = Dump(text);
    // Box, Vera, Vera Bold and Vera Italic; nine static texts, each placed once.
    EXPECT_EQ(Count(texts, "\"fontName\":"), 4u) << texts;
    EXPECT_EQ(Count(texts, "\"fontName\":\"Box\""), 1u);
    EXPECT_EQ(Count(texts, "\"isBold\":true"), 1u);
    EXPECT_EQ(Count(texts, "\"isItalic\":true"), 1u);
    EXPECT_EQ(Count(texts, "\"type\":25"), 9u);
    EXPECT_EQ(Count(texts, "\"type\":49"), 9u);
    // Four text fields: three with embedded glyphs, one HTML, one wrapping over lines.
    const std::string edits = Dump(fields);
    EXPECT_EQ(Count(edits, "\"type\":11"), 4u) << edits;
    EXPECT_EQ(Count(edits, "\"useGlyphFont\":true"), 3u);
    EXPECT_EQ(Count(edits, "\"html\":true"), 1u);
    EXPECT_EQ(Count(edits, "\"wordWrap\":true,\"multiline\":true"), 1u);
}

TEST_F(TextGallery, StaticTextPlayed) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const fs::path movie = CompileGallery("text_static");
    // The square glyphs: 800/1024 em wide, one em apart, their tops at the text's origin.
    PlayAndProbe(movie, {
                            {35, 35, kRed},          // first X of 40 units: 20 to 51
                            {55, 35, kWhite},        // ... the gap to the next
                            {75, 35, kRed},          // second X: 60 to 91
                            {100, 35, kWhite},       // ... and nothing after it
                            {127, 28, {0, 160, 0}},  // "X X" of 20 units
                            {143, 28, kWhite},       // ... the space
                            {157, 28, {0, 160, 0}},  // ... second X at 150
                            {377, 68, {0, 0, 255}},  // right-aligned in 200: 370 to 385
                            {360, 68, kWhite},       // ... nothing before it
                            {287, 98, {0, 0, 255}},  // centred in 200: 280 to 295
                            {272, 98, kWhite},       // ... nothing on either side
                            {302, 98, kWhite},       //
                        });
    const fs::path image = fs::path(movie).replace_extension(".png");
    // One W and five: four advances apart; with letter spacing, four spacings more.
    const Ink one = MeasureInk(image, {0, 125, 240, 35});
    const Ink five = MeasureInk(image, {0, 175, 240, 35});
    const Ink spaced = MeasureInk(image, {0, 225, 260, 35});
    ASSERT_GE(one.left, 0);
    ASSERT_GE(five.left, 0);
    ASSERT_GE(spaced.left, 0);
    const double advance = kVeraAdvanceW / 1024.0 * 40.0;
    EXPECT_NEAR(five.left, one.left, 1);
    EXPECT_NEAR((five.right - five.left) - (one.right - one.left), 4 * advance, 2.0);
    EXPECT_NEAR((spaced.right - spaced.left) - (five.right - five.left), 4 * 5.0, 2.0);
    // Bold strokes are heavier than regular ones; the italic text is drawn too.
    const Ink bold = MeasureInk(image, {240, 120, 70, 45});
    EXPECT_GT(bold.pixels, one.pixels * 11 / 10);
    const Ink italic = MeasureInk(image, {295, 125, 105, 30});
    EXPECT_GT(italic.pixels, 50);
}

TEST_F(TextGallery, TextFieldsPlayed) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const fs::path movie = CompileGallery("text_fields");
    // A field draws its text 2 pixels inside its box.
    PlayAndProbe(movie, {
                            {20, 20, kRed},    // first X: 12 to 27
                            {30, 20, kWhite},  // ... the gap
                            {40, 20, kRed},    // second X: 32 to 47
                            {70, 20, kWhite},  // ... after the third
                        });
    const fs::path image = fs::path(movie).replace_extension(".png");
    // "XXX XXX XXX" wrapped in 100 pixels: three lines.
    EXPECT_EQ(InkRunsDown(image, 20, 60, 180), 3);
    EXPECT_GT(MeasureInk(image, {140, 60, 250, 40}).pixels, 100);   // HTML with a bold run
    EXPECT_GT(MeasureInk(image, {140, 140, 200, 40}).pixels, 100);  // device font
}

}  // namespace
}  // namespace quenvar
