// Texts in the renderer: text fields laid out as the player shows them, and movies with texts
// read back through the importer (fonts, static texts, fields) drawn as the player draws them.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "app/render/tests/render_support.h"
#include "app/render/text_field_layout.h"
#include "engine/movie/text_field_bin.h"

namespace plotvane {
namespace {

using namespace plotvane::testing;

const std::string kGallery = std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/";

int Shell(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TextFieldLayout, VisibleTextDropsMarkupAndHidesPasswords) {
    struct Case {
        std::uint32_t flags;
        std::u16string text;
        std::u16string visible;
    };
    const Case cases[] = {
        {0, u"a&amp;b<b>c</b>", u"a&amp;b<b>c</b>"},
        {quenvar::kEditHTML, u"<p>a&amp;b<b>c</b></p><p>d&lt;&#65;&#x42;&bogus;</p>",
         u"a&bc\rd<AB&bogus;"},
        {quenvar::kEditHTML, u"x<br/>y<unclosed", u"x\ry"},
        {quenvar::kEditPassword, u"ab\rc", u"**\r*"},
    };
    for (const Case& c : cases) {
        quenvar::TextFieldBin field;
        field.flags = c.flags;
        field.SetText(c.text.c_str());
        EXPECT_EQ(VisibleFieldText(field).text, c.visible);
    }
    // Bold and italic nest and end where their elements end.
    quenvar::TextFieldBin styled;
    styled.flags = quenvar::kEditHTML;
    styled.SetText(u"<b>a<i>b</i><bogus>c</b>d");
    const FieldText text = VisibleFieldText(styled);
    EXPECT_EQ(text.text, u"abcd");
    EXPECT_EQ(text.styles, (std::vector<std::uint8_t>{1, 3, 1, 0}));
}

// The gallery's fields in square glyphs: lines start after the gutter, wrap at spaces and
// follow each other by ascent + descent.
TEST(TextFieldLayout, FieldsWrapAndStackTheirLines) {
    const CompiledMovie movie = CompileFile(kGallery + "text_fields.mml");
    const SurfacePtr surface = RenderFrame(movie);
    ASSERT_NE(surface, nullptr);
    const std::array<int, 3> red = {255, 0, 0};
    const std::array<int, 3> blue = {0, 0, 255};
    const std::array<int, 3> white = {255, 255, 255};
    struct Probe {
        int x;
        int y;
        std::array<int, 3> rgb;
    };
    for (const Probe& probe : {Probe{20, 20, red},
                               {40, 20, red},
                               {30, 20, white},
                               {60, 20, red},
                               {75, 20, white},
                               {11, 20, white},
                               {20, 70, blue},
                               {20, 90, blue},
                               {20, 110, blue},
                               {88, 70, white},
                               {20, 125, white}}) {
        EXPECT_EQ(PixelAt(surface.get(), probe.x, probe.y), probe.rgb) << probe.x << "," << probe.y;
    }
}

// Movies with texts go through the importer as the preview reads them (swfrender) and are
// compared with the real player: the gallery's texts and fields, and a chart as the builder
// compiles it.
TEST(TextRendering, ImportedTextsAgreeWithThePlayer) {
    if (!quenvar::swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const std::string bin = QV_BIN_DIR;
    struct Movie {
        std::string name;
        fs::path swf;
        std::string renderArguments;
        std::string playerArguments;
    };
    std::vector<Movie> movies;
    for (const char* name : {"text_static", "text_fields"}) {
        const fs::path swf =
            quenvar::swf_tools::ScratchFile("text-render", std::string(name) + ".swf");
        ASSERT_EQ(Shell(bin + "/mmlc " + kGallery + name + ".mml -o " + swf.string()), 0) << name;
        movies.push_back({name, swf, "", ""});
    }
    // The chart animates in: its settled last frame against the player's well after the end.
    const fs::path chart = quenvar::swf_tools::ScratchFile("text-render", "chart.swf");
    ASSERT_EQ(Shell(bin + "/pvpc " + bin + "/Sample.np -o " + chart.string()), 0);
    movies.push_back({"chart", chart, "--last", "--ms 6000"});
    for (const Movie& movie : movies) {
        const fs::path ours = fs::path(movie.swf).replace_extension(".png");
        ASSERT_EQ(Shell(bin + "/swfrender " + movie.swf.string() + " " + ours.string() + " " +
                        movie.renderArguments),
                  0)
            << movie.name;
        cairo_surface_t* drawn = cairo_image_surface_create_from_png(ours.c_str());
        const int width = cairo_image_surface_get_width(drawn);
        const int height = cairo_image_surface_get_height(drawn);
        cairo_surface_destroy(drawn);
        ExpectAgreesWithPlayer(movie.swf, ours, width, height, movie.name, movie.playerArguments);
    }
}

// A row band of dark pixels: one line of text, from its top row to its bottom row, and the
// rightmost dark pixel in it.
struct InkLine {
    int top;
    int bottom;
    int right;
};

// The text lines of a picture; the outer two pixels (a field's border) are left out.
std::vector<InkLine> InkLines(const fs::path& png) {
    constexpr int kDark = 96;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    std::vector<InkLine> lines;
    bool open = false;
    for (int y = 2; y < height - 2; ++y) {
        int right = -1;
        for (int x = 2; x < width - 2; ++x) {
            if (PixelAt(surface, x, y)[1] < kDark) right = x;
        }
        if (right < 0) {
            open = false;
            continue;
        }
        if (!open) lines.push_back({y, y, right});
        open = true;
        lines.back().bottom = y;
        lines.back().right = std::max(lines.back().right, right);
    }
    cairo_surface_destroy(surface);
    return lines;
}

// Every gallery movie that compiles with warnings carries the debug window: a field without a
// font that shows the log. The renderer sets the log as the player does, in the player's own
// font at its size, breaking the same words onto the same lines: each line of ink lies where
// the player's lies and reaches as far, and the glyphs' edges take the player's few levels of
// grey, so that the pictures agree pixel by pixel too.
TEST(TextRendering, DebugWindowLinesAgreeWithThePlayer) {
    if (!quenvar::swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const std::string bin = QV_BIN_DIR;
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(kGallery)) {
        if (entry.path().extension() == ".mml") sources.push_back(entry.path());
    }
    std::sort(sources.begin(), sources.end());
    int checked = 0;
    for (const fs::path& source : sources) {
        const std::string name = source.stem().string();
        const fs::path swf = quenvar::swf_tools::ScratchFile("debug-window", name + ".swf");
        int status = 0;
        const std::string messages =
            quenvar::swf_tools::RunCommand(bin + "/mmlc --var system.logto=file,media " +
                                               source.string() + " -o " + swf.string() + " 2>&1",
                                           &status);
        if (messages.find("[w]") == std::string::npos) continue;
        ++checked;
        const fs::path ours = fs::path(swf).replace_extension(".png");
        const fs::path theirs = fs::path(swf).replace_extension(".player.png");
        ASSERT_EQ(Shell(bin + "/swfrender " + swf.string() + " " + ours.string()), 0) << name;
        cairo_surface_t* drawn = cairo_image_surface_create_from_png(ours.c_str());
        const int width = cairo_image_surface_get_width(drawn);
        const int height = cairo_image_surface_get_height(drawn);
        cairo_surface_destroy(drawn);
        quenvar::swf_tools::RunPlayer(swf.string() + " " + theirs.string() + " --width " +
                                          std::to_string(width) + " --height " +
                                          std::to_string(height),
                                      &status);
        ASSERT_EQ(status, 0) << name;
        const std::vector<InkLine> expected = InkLines(theirs);
        const std::vector<InkLine> seen = InkLines(ours);
        ASSERT_FALSE(expected.empty()) << name;
        ASSERT_EQ(seen.size(), expected.size()) << name;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_NEAR(seen[i].top, expected[i].top, 1) << name << " line " << i;
            EXPECT_NEAR(seen[i].bottom, expected[i].bottom, 1) << name << " line " << i;
            EXPECT_NEAR(seen[i].right, expected[i].right, 2) << name << " line " << i;
        }
        ExpectPicturesAgree(ours, theirs, width, height, name);
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace plotvane
