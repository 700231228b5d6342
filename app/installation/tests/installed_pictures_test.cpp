// The pictures and the start movie of the installation beside the programs: every file that
// the window's lists and buttons load is there for every installed chart type, layout and
// template, at its size, and the list pictures never hold the lists' mask colour.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/chart_registry.h"
#include "app/installation/list_picture.h"
#include "app/render/bitmap_surface.h"
#include "app/render/frame_renderer.h"
#include "app/render/playable_movie.h"
#include "engine/core/markup_reader.h"
#include "engine/tools/common/tool_support.h"
#include "tests/support/swf_tools.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;
using quenvar::tools::Narrow;
using quenvar::tools::Wide;

const std::string kBin = std::string(QV_BIN_DIR) + "/";
const std::string kImgs = kBin + "imgs/";

// A null surface stands for a file that could not be loaded, and the sizes are then 0; callers
// test the surface before they read pixels.
struct Picture {
    SurfacePtr surface;
    int width = 0;
    int height = 0;
};

Picture Load(const std::string& path) {
    Picture picture;
    picture.surface.reset(cairo_image_surface_create_from_png(path.c_str()));
    // cairo reports a failed load through an error surface, not a null pointer, so the status
    // decides; dropping that surface lets callers test the pointer alone.
    if (cairo_surface_status(picture.surface.get()) != CAIRO_STATUS_SUCCESS) {
        picture.surface.reset();
        return picture;
    }
    picture.width = cairo_image_surface_get_width(picture.surface.get());
    picture.height = cairo_image_surface_get_height(picture.surface.get());
    return picture;
}

// The pixels as 0xAARRGGBB words (premultiplied, as cairo keeps them).
std::vector<std::uint32_t> Pixels(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        // The stride counts bytes and may exceed four times the width, so each row starts from the
        // byte pointer. The copied words hold no padding, and two pictures of one size compare
        // equal exactly when their pixels do.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
        // The top byte of an RGB24 word is undefined; setting it to FF makes 0x00FF0000 read as
        // 0xFFFF0000, so the mask colour is found in that format too.
        for (int x = 0; x < width; ++x) pixels.push_back(opaque ? row[x] | 0xFF000000u : row[x]);
    }
    return pixels;
}

// Checks one picture file: it loads, has the size, and (list pictures) holds no pure red.
void ExpectPicture(const std::string& relative, int width, int height, bool listPicture) {
    SCOPED_TRACE(relative);
    const Picture picture = Load(kImgs + relative);
    ASSERT_TRUE(picture.surface) << "missing or unreadable";
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    if (listPicture) {
        const std::vector<std::uint32_t> pixels = Pixels(picture.surface.get());
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFFFF0000u), 0) << "mask red";
    }
}

std::string Utf8(const std::optional<std::u16string>& text) {
    return Narrow(text.value_or(u""));
}

// Loads the registry once for the whole suite, as the tests just read its lists. The static raw
// pointer owns it: set-up releases it from the pointer that Load returns, and tear-down deletes it
// and clears the pointer. List dereferences it unchecked, so it may be called between the two and
// not from a static initializer.
class InstalledPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registry_ = ChartRegistry::Load(Wide(kBin)).release(); }
    static void TearDownTestSuite() {
        delete registry_;
        registry_ = nullptr;
    }
    static const RegistryList& List(int kind) { return registry_->List(kind); }

    static ChartRegistry* registry_;
};
ChartRegistry* InstalledPictures::registry_ = nullptr;

TEST_F(InstalledPictures, ImageButtonsAndTabsInEveryState) {
    struct Set {
        std::vector<std::string> names;
        std::vector<std::string> states;
        int size;
    };
    // Each row stands for its names combined with its states, as square pictures of the given
    // size: the first makes 6 x 3 = 18 files of 32 x 32, among them static/import.png,
    // static/import_on.png and static/import_hi.png.
    const Set sets[] = {
        {{"clipboard", "import", "insert_column", "change_column", "insert_row", "change_row"},
         {"", "_on", "_hi"},
         32},
        {{"rec", "open_audio", "audio_remove", "flash", "pdf", "image", "ppt"},
         {"", "_on", "_hi"},
         48},
        {{"data", "seriestype", "axis", "animation", "layout", "publish"}, {"", "_on"}, 24},
        {{"icon_animation"}, {""}, 16},
    };
    for (const Set& set : sets) {
        for (const std::string& name : set.names) {
            std::vector<std::vector<std::uint32_t>> states;
            for (const std::string& state : set.states) {
                const std::string file = "static/" + name + state + ".png";
                ExpectPicture(file, set.size, set.size, false);
                // ExpectPicture returns nothing, and its failed assertion leaves that function but
                // not this test, so the file is loaded again here. A missing one has been reported
                // already and is skipped, which keeps Pixels from a null surface.
                const Picture picture = Load(kImgs + file);
                if (!picture.surface) continue;
                const std::vector<std::uint32_t> pixels = Pixels(picture.surface.get());
                // Pictograms on a transparent ground: the corner shows through.
                EXPECT_EQ(cairo_image_surface_get_format(picture.surface.get()),
                          CAIRO_FORMAT_ARGB32)
                    << file;
                EXPECT_EQ(pixels.front() >> 24, 0u) << file;
                // The positions in the messages below count loaded pictures: if the _on file is
                // missing, _hi becomes state 1.
                states.push_back(pixels);
            }
            // Each state looks different from the others.
            for (std::size_t i = 0; i < states.size(); ++i)
                for (std::size_t j = i + 1; j < states.size(); ++j)
                    EXPECT_NE(states[i], states[j]) << name << " states " << i << ", " << j;
        }
    }
}

TEST_F(InstalledPictures, CategoryPicturesForEveryInstalledCategory) {
    // With an empty list the loops below would check nothing and still pass, so the test stops
    // here instead.
    ASSERT_FALSE(List(kElementKind).empty());
    ASSERT_FALSE(List(kFrameKind).empty());
    for (const auto& entry : List(kElementKind))
        ExpectPicture("seriestypes/" + Utf8(entry->category) + ".png", 32, 32, true);
    for (const auto& entry : List(kFrameKind))
        ExpectPicture("axistypes/" + Utf8(entry->category) + ".png", 48, 48, true);
    ExpectPicture("seriestypes/default.png", 32, 32, true);
    ExpectPicture("axistypes/default.png", 48, 48, true);
}

TEST_F(InstalledPictures, PaletteStripsForAllSixteenPalettes) {
    // Whole strips are the elements, so strips with identical pixels collapse into one: 16 files
    // with 3 repeats leave 13. A strip that fails to load is not inserted and may lower the count
    // as well.
    std::set<std::vector<std::uint32_t>> looks;
    for (int i = 0; i < 16; ++i) {
        const std::string file = "colors/sequence" + std::to_string(i) + ".png";
        ExpectPicture(file, 80, 16, true);
        if (const Picture picture = Load(kImgs + file); picture.surface)
            looks.insert(Pixels(picture.surface.get()));
    }
    // Palettes 13 to 15 repeat earlier ones; the other thirteen differ.
    EXPECT_EQ(looks.size(), 13u);
    ExpectPicture("colors/default.png", 80, 16, true);
}

// The thumbnail of every catalogue entry, named as the style lists look them up, is a drawing
// of its own: two element styles never share a picture.
TEST_F(InstalledPictures, StyleThumbnailsForEveryElementAndFrame) {
    // Keyed by file name, so entries that name the same icon count as one picture and not as a
    // clash: three entries with bar.png and one with pie.png leave two elements.
    std::map<std::string, std::vector<std::uint32_t>> drawn;
    for (const auto& entry : List(kElementKind)) {
        const std::string file = !entry->icon.empty()
                                     ? Narrow(entry->icon)
                                     : Utf8(entry->metatype) + "." + Utf8(entry->category) + "." +
                                           Utf8(entry->name) + ".png";
        ExpectPicture("seriestypes/styles/" + file, 80, 60, true);
        if (const Picture picture = Load(kImgs + "seriestypes/styles/" + file); picture.surface)
            drawn[file] = Pixels(picture.surface.get());
    }
    std::set<std::vector<std::uint32_t>> distinct;
    for (const auto& [file, pixels] : drawn) {
        distinct.insert(pixels);
        // More than four different pixel values are required, so a blank picture, which has one,
        // fails even if its size is right.
        EXPECT_GT(std::set<std::uint32_t>(pixels.begin(), pixels.end()).size(), 4u) << file;
    }
    EXPECT_EQ(distinct.size(), drawn.size());
    for (const auto& entry : List(kFrameKind)) {
        const std::string file =
            !entry->icon.empty() ? Narrow(entry->icon) : Utf8(entry->name) + ".png";
        ExpectPicture("axistypes/styles/" + file, 80, 60, true);
    }
    ExpectPicture("seriestypes/styles/default.png", 80, 60, true);
    ExpectPicture("axistypes/styles/default.png", 80, 60, true);
}

// Looks at the folder itself and not below it, in no fixed order. The extension includes its dot,
// and names that begin with "__" are left out. A missing folder makes the iterator throw, while a
// folder without matches gives an empty list that the caller has to refuse.
std::vector<fs::path> Installed(const std::string& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(kBin + folder))
        if (item.path().extension() == extension &&
            !item.path().filename().string().starts_with("__")) {
            files.push_back(item.path());
        }
    return files;
}

TEST_F(InstalledPictures, LayoutAndTemplateThumbnails) {
    const std::vector<fs::path> layouts = Installed("chart/layout", ".settings");
    ASSERT_FALSE(layouts.empty());
    for (const fs::path& settings : layouts) {
        quenvar::MarkupReader reader;
        ASSERT_TRUE(reader.LoadFile(Wide(settings.string()).c_str())) << settings;
        ASSERT_NE(reader.SeekTag(nullptr, u"Layout", nullptr, nullptr, 1), nullptr) << settings;
        const auto icon = reader.GetAttributeTrimmed(u"icon");
        // An absent and an empty icon are treated alike: plain.settings then needs
        // layouts/plain.png.
        const std::string file =
            icon && !icon->empty() ? Narrow(*icon) : settings.stem().string() + ".png";
        ExpectPicture("layouts/" + file, 80, 60, true);
    }
    ExpectPicture("layouts/default.png", 80, 60, true);

    const std::vector<fs::path> templates = Installed("chart/template", ".pvp");
    ASSERT_FALSE(templates.empty());
    for (const fs::path& project : templates)
        ExpectPicture("templates/" + project.stem().string() + ".png", 178, 134, true);
    ExpectPicture("templates/open.png", 178, 134, true);
    ExpectPicture("templates/default.png", 178, 134, true);
}

TEST(AvoidMaskColor, OnlyOpaquePureRedChanges) {
    // Premultiplied ARGB words: pure red, near red, half-transparent red, white.
    const std::uint32_t before[] = {0xFFFF0000u, 0xFFFE0000u, 0x80800000u, 0xFFFFFFFFu};
    // Just the first word changes, its red going from FF to FE with alpha kept. In the third,
    // premultiplying has already cut red to 0x80 along with alpha, so it cannot equal the mask
    // colour.
    const std::uint32_t after[] = {0xFFFE0000u, 0xFFFE0000u, 0x80800000u, 0xFFFFFFFFu};
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 1));
    cairo_surface_flush(surface.get());
    // One row of four 32-bit pixels takes 16 bytes without padding, so a flat copy fills the
    // surface; flush and mark_dirty frame the direct write as cairo requires.
    std::copy(std::begin(before), std::end(before),
              reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface.get())));
    cairo_surface_mark_dirty(surface.get());
    AvoidMaskColor(surface.get());
    EXPECT_EQ(Pixels(surface.get()),
              std::vector<std::uint32_t>(std::begin(after), std::end(after)));
}

// The welcome movie is animated: its first and last frames differ.
TEST(StartMovie, IsAnimated) {
    std::string error;
    const std::unique_ptr<PlayableMovie> movie = LoadPlayableMovieFile(kImgs + "start.swf", error);
    ASSERT_TRUE(movie) << error;
    ASSERT_GT(movie->player.FrameCount(), 1u);
    // Draws the frame the player stands on, at 200 x 150. The items are built before they are
    // read, and a new renderer for each call keeps one drawing from leaning on the other's state.
    // The surface ends with the call, so the pixels are returned as a copy.
    const auto draw = [&movie] {
        movie->player.BuildFrameItems();
        FrameRenderer renderer(movie->dictionary);
        const SurfacePtr surface = RenderItems(renderer, movie->player.Items(), movie->Stage(), 200,
                                               150, movie->Background());
        return Pixels(surface.get());
    };
    movie->player.GoToFrame(0);
    const std::vector<std::uint32_t> first = draw();
    SettleLastFrame(*movie);
    EXPECT_NE(first, draw());
}

// ... and it comes to rest: the one action it holds is a Stop, in its last frame (read by the
// independent parser).
TEST(StartMovie, StopsOnItsLastFrame) {
    if (!quenvar::swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    int status = 0;
    const std::string dump = quenvar::swf_tools::RunCommand(
        quenvar::swf_tools::DumpCommand() + " " + kImgs + "start.swf --actions", &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> tags;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) tags.push_back(line);
    // Guards the index size() - 2 below, which is unsigned and would wrap round on fewer than two
    // lines.
    ASSERT_GE(tags.size(), 3u);
    // The tags end: DoAction, ShowFrame (the parser's tag types 31 and 58).
    const auto actions = std::count_if(tags.begin(), tags.end(), [](const std::string& tag) {
        // The comma ends the number, so a type such as 310 is not counted.
        return tag.starts_with("{\"type\":31,");
    });
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(tags[tags.size() - 2].starts_with("{\"type\":31,")) << tags[tags.size() - 2];
    // The closing bracket right after the one action rules out a second in the same tag.
    EXPECT_NE(tags[tags.size() - 2].find("\"actions\":[{\"action\":7}]"), std::string::npos);
    EXPECT_EQ(tags.back(), "{\"type\":58}");
}

}  // namespace
}  // namespace plotvane
