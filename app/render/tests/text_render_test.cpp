// Texts in the renderer: text fields laid out as the player shows them, movies with texts read
// back through the importer (fonts, static texts, fields) drawn as the player draws them, and
// every glyph they show the glyph of its character.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>

#include "app/document/chart_document.h"
#include "app/render/field_binding.h"
#include "app/render/movie_scripts.h"
#include "app/render/playable_movie.h"
#include "app/render/tests/render_support.h"
#include "app/render/text_field_layout.h"
#include "engine/core/session/engine_globals.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/text_bin.h"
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

// --- every glyph a text shows is the glyph of its character ---------------------------------

constexpr std::u16string_view kLetters = u"Łódź Dvůr İstanbul ğış Αθήνα Ωψ Београд Продажи";

// One glyph's outline as drawn: its moves, lines and curves.
using Outline = std::vector<std::array<std::int32_t, 7>>;

struct ShownText {
    std::u16string codes;
    std::vector<Outline> glyphs;
};

// The edges that draw something, as the movie keeps them: a line that goes nowhere and a move
// that no edge follows draw nothing (the writer may add or drop them).
Outline Drawn(std::span<const quenvar::EdgeRecord> edges) {
    Outline outline;
    std::array<std::int32_t, 2> pen{0, 0};
    for (const quenvar::EdgeRecord& edge : edges) {
        const auto& v = edge.values;
        switch (edge.type) {
            case quenvar::EdgeType::kMove:
                if (!outline.empty() && outline.back()[0] == 0) outline.pop_back();
                break;
            case quenvar::EdgeType::kLine:
                if (pen == std::array{v[0], v[1]}) continue;
                break;
            case quenvar::EdgeType::kCurve2:
            case quenvar::EdgeType::kCurve3:
                break;
            default:
                continue;
        }
        const int count = quenvar::EdgeValueCount(edge.type);
        pen = {v[count - 2], v[count - 1]};
        outline.push_back(
            {static_cast<std::int32_t>(edge.type), v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    if (!outline.empty() && outline.back()[0] == 0) outline.pop_back();
    return outline;
}

ShownText Shown(const quenvar::TextBin& text) {
    ShownText shown;
    const quenvar::FontBin* font = nullptr;
    for (const quenvar::TextRecord& record : text.Records()) {
        if (record.type == quenvar::TextRecordType::kFont) font = record.font;
        if (record.type != quenvar::TextRecordType::kText || font == nullptr) continue;
        const auto edges = font->GlyphShape().Edges();
        for (const char16_t code : record.codes) {
            shown.codes.push_back(code);
            const quenvar::GlyphRecord* glyph = font->GetGlyph(code, 1);
            shown.glyphs.push_back(glyph != nullptr && glyph->shapePos <= edges.size() &&
                                           glyph->shapeSize <= edges.size() - glyph->shapePos
                                       ? Drawn(edges.subspan(glyph->shapePos, glyph->shapeSize))
                                       : Outline{});
        }
    }
    return shown;
}

// The texts of a played frame in drawing order: static texts, and fields laid out with what
// they show.
std::vector<ShownText> FrameTexts(const quenvar::FramePlayer& player,
                                  const quenvar::MovieDictionary& dictionary) {
    std::vector<ShownText> texts;
    for (const quenvar::FrameItem& item : player.Items()) {
        if (item.character->Kind() == quenvar::BinKind::kText) {
            texts.push_back(Shown(static_cast<const quenvar::TextBin&>(*item.character)));
        } else if (item.character->Kind() == quenvar::BinKind::kTextField) {
            const auto& field = static_cast<const quenvar::TextFieldBin&>(*item.character);
            const std::u16string* bound =
                item.state != nullptr ? BoundFieldText(*item.state) : nullptr;
            const LaidOutField laid = bound != nullptr ? LayOutTextField(field, dictionary, *bound)
                                                       : LayOutTextField(field, dictionary);
            texts.push_back(laid.text ? Shown(*laid.text) : ShownText{});
        }
    }
    return texts;
}

std::string Narrow(std::u16string_view text) {
    std::unique_ptr<char, quenvar::MemDeleter> bytes(
        quenvar::WideToUTF8Dup(std::u16string(text).c_str()));
    return bytes ? bytes.get() : "";
}

// The movie the session compiled, as the engine made it (its texts hold their characters, its
// fonts the glyphs of those characters) and as the renderer reads it back from its SWF bytes,
// are played alike for `frames` frames, scripts included: each text shows the same glyphs in
// both, so every glyph the renderer draws is the one of its character. The characters each
// text shows, without spaces, go to `shown`.
void ExpectGlyphsOfTheirCharacters(quenvar::EngineSession& session, int frames,
                                   const std::string& what, std::vector<std::u16string>& shown) {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    ASSERT_EQ(session.ProduceOutput(0, &bytes, &length), 1) << what;
    const std::string swf(reinterpret_cast<const char*>(bytes), length);
    const quenvar::MovieDictionary& made = session.Dictionary();
    quenvar::FramePlayer player;
    player.SetClipMasks(true);
    player.SetRoot(static_cast<quenvar::MovieClipBin*>(made.RootEntry()->bin), nullptr, nullptr);
    MovieScripts scripts(made);
    const int version = static_cast<std::uint8_t>(swf.size() > 3 ? swf[3] : 0);
    std::string error;
    const auto read =
        LoadPlayableMovie({reinterpret_cast<const std::uint8_t*>(swf.data()), swf.size()}, error);
    ASSERT_NE(read, nullptr) << what << ": " << error;
    for (int frame = 0; frame < frames; ++frame) {
        player.Advance();
        scripts.RunFrame(player, version);
        read->AdvanceFrame();
    }
    player.BuildFrameItems();
    read->player.BuildFrameItems();
    const std::vector<ShownText> expected = FrameTexts(player, made);
    const std::vector<ShownText> drawn = FrameTexts(read->player, read->dictionary);
    ASSERT_EQ(drawn.size(), expected.size()) << what;
    std::size_t letters = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        shown.push_back(drawn[i].codes);
        std::erase(shown.back(), u' ');
        const std::string text = what + ": \"" + Narrow(expected[i].codes) + "\"";
        ASSERT_EQ(drawn[i].glyphs.size(), expected[i].glyphs.size()) << text;
        for (std::size_t k = 0; k < drawn[i].glyphs.size(); ++k) {
            EXPECT_EQ(drawn[i].glyphs[k], expected[i].glyphs[k])
                << text << " letter " << k << " '" << Narrow(expected[i].codes.substr(k, 1)) << "'";
            if (expected[i].codes[k] >= 0x100) ++letters;
        }
    }
    EXPECT_GT(letters, 0u) << what << ": no letters beyond Latin-1";
}

// Static texts (fonts by name, by family, bold, italic, and a font from the installation's
// font folder) and a button's text in a version-5 movie, whose fonts list their glyphs under
// Windows-1252 codes; text fields with embedded and device fonts, HTML bold, and a field a
// script fills, in a version-6 movie.
TEST(TextRendering, EveryGlyphShownIsTheGlyphOfItsCharacter) {
    // A base folder with the installation's data and a font folder of its own.
    const fs::path base = fs::path(QV_TEST_TMP) / "glyph-base";
    fs::remove_all(base);
    fs::create_directories(base / "font");
    for (const auto& entry : fs::directory_iterator(QV_BIN_DIR)) {
        if (entry.path().filename() != "font") {
            fs::create_directory_symlink(entry.path(), base / entry.path().filename());
        }
    }
    fs::copy_file(fs::path(QV_SOURCE_DIR) /
                      "engine/movie/tests/fixtures/fonts/system/LiberationSans-Regular.ttf",
                  base / "font/LiberationSans-Regular.ttf");
    quenvar::EngineGlobals::Shutdown();
    const std::string letters = Narrow(kLetters);
    const std::string head = "<mml><media size=\"800,400\" color=\"#ffffff\"/>\n";
    struct Case {
        const char* name;
        std::string body;
        int frames;
        std::u16string scripted = u"";  // a text a script puts in a field
    };
    const std::string text = "<text width=\"780\" size=\"20\" ";
    const Case cases[] = {
        {"static texts and a button",
         text + "font=\"DejaVu Sans\" pos=\"10,10\">" + letters + "</text>" + text +
             "font=\"Serif\" pos=\"10,40\">" + letters + "</text>" + text +
             "font=\"Sans\" style=\"bold\" pos=\"10,70\">" + letters + "</text>" + text +
             "font=\"Monospace\" fontstyle=\"italic\" pos=\"10,100\">" + letters + "</text>" +
             text + "font=\"Liberation Sans\" pos=\"10,130\">" + letters + "</text>" +
             "<button id=\"b\" pos=\"10,170\"><state type=\"up,over,down,hit\">" + text +
             "font=\"Sans\">" + letters + "</text></state></button>",
         1},
        {"text fields",
         "<textfield font=\"Sans\" fontsize=\"20\" outlines=\"all\" size=\"780,30\" "
         "pos=\"10,10\">" +
             letters +
             "</textfield><textfield font=\"Serif\" fontsize=\"20\" size=\"780,30\" "
             "pos=\"10,50\">" +
             letters +
             "</textfield><textfield font=\"Sans\" fontsize=\"20\" outlines=\"all\" "
             "flags=\"html\" size=\"780,30\" pos=\"10,90\">Łódź <b>" +
             letters +
             "</b></textfield><textfield font=\"Sans\" fontsize=\"20\" outlines=\"all\" "
             "variable=\"shown\" size=\"780,30\" pos=\"10,130\">" +
             letters + "</textfield><Script>shown = \"ПродажиΑθήναŁódź\";</Script>",
         2, u"ПродажиΑθήναŁódź"},
    };
    for (const Case& c : cases) {
        quenvar::EngineSession session(Wide(base.string() + "/").c_str(), 0);
        session.SetMediaLocation(Wide(base.string() + "/").c_str(),
                                 Wide((base / "letters.mml").string()).c_str(), nullptr);
        ASSERT_EQ(session.CompileMarkup(Wide(head + c.body + "</mml>").c_str(), nullptr), 1)
            << c.name;
        std::vector<std::u16string> shown;
        ExpectGlyphsOfTheirCharacters(session, c.frames, c.name, shown);
        if (!c.scripted.empty()) {
            EXPECT_NE(std::ranges::find(shown, c.scripted), shown.end()) << c.name;
        }
    }
    // The font folder served its font (it is installed nowhere else).
    {
        quenvar::EngineSession session(Wide(base.string() + "/").c_str(), 0);
        quenvar::FontBin font(quenvar::EngineGlobals::Process()->GetFontServer());
        ASSERT_EQ(font.BindFont(u"Liberation Sans", 0, quenvar::kAnyCharset, 0), 1);
        EXPECT_EQ(std::u16string(font.Descriptor().resolvedName), u"Liberation Sans");
    }
    quenvar::EngineGlobals::Shutdown();
    fs::remove_all(base);
}

// A chart's legend, axis, value and category labels and its title in each layout, as a
// published picture's movie holds them (no animation) and as the preview plays them half-way
// through their animation.
TEST(TextRendering, EveryGlyphOfAChartIsTheGlyphOfItsCharacter) {
    const std::string fixture =
        std::string(QV_SOURCE_DIR) + "/app/render/tests/fixtures/chart_letters.pvp";
    std::ifstream in(fixture, std::ios::binary);
    const std::string project((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        std::string layout;  // replaces the presentation page
        int features;
        int frames;
    };
    const Case cases[] = {
        {"presentation page", "layoutSrc=\"presentation.mml\"", 0, 1},
        {"plain title", "layoutSrc=\"plain.mml\"", 0, 1},
        {"no layout", "", 0, 1},
        {"presentation page half-way through its animation", "layoutSrc=\"presentation.mml\"",
         kFeaturePlugin | kFeatureStartAnimation, 3},
    };
    for (const Case& c : cases) {
        std::string edited = project;
        const std::string page = "layoutSrc=\"presentation.mml\"";
        edited.replace(edited.find(page), page.size(), c.layout);
        const fs::path path = quenvar::swf_tools::ScratchFile("glyphs", "letters.pvp");
        std::ofstream(path, std::ios::binary) << edited;
        quenvar::EngineSession session(u"" QV_BIN_DIR "/", 0);
        ChartDocument document(&session);
        document.Reset();
        ASSERT_TRUE(document.LoadProjectFile(Wide(path.string()).c_str())) << c.name;
        document.SetFeatureFlags(c.features);
        document.PrepareMovie();
        const char16_t* markup = document.BuildMovieMarkup(0);
        ASSERT_NE(markup, nullptr) << c.name;
        ASSERT_EQ(session.CompileMarkup(markup, nullptr), 1) << c.name;
        std::vector<std::u16string> shown;
        ExpectGlyphsOfTheirCharacters(session, c.frames, c.name, shown);
    }
}

}  // namespace
}  // namespace plotvane
