// The component library movie built from the installation's markup: included by markup of a
// host that has the component registry, its components are placed by name, take their
// parameters and draw the data given to them.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;

constexpr std::array<int, 3> kBar{0x33, 0x66, 0xcc};
constexpr std::array<int, 3> kFace{0xe8, 0xec, 0xf4};

// Compiles the markup with host 10; the movie and the messages mmlc printed.
std::pair<fs::path, std::string> CompileForHost(const std::string& name, const std::string& body) {
    const fs::path markup =
        swf_tools::ScratchFile("components-" + std::to_string(getpid()), name + ".mml");
    std::ofstream(markup) << "<mml>\n<media size=\"500,300\" color=\"#ffffff\" version=\"6\"/>\n"
                          << "<Include src=\"~/components.swf\"/>\n"
                          << body << "</mml>\n";
    const fs::path movie = fs::path(markup).replace_extension(".swf");
    const fs::path errors = fs::path(markup).replace_extension(".err");
    const std::string command = std::string(QV_BIN_DIR) + "/mmlc --host 10 " + markup.string() +
                                " -o " + movie.string() + " 2>" + errors.string();
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
    std::ifstream in(errors);
    return {movie, std::string((std::istreambuf_iterator<char>(in)), {})};
}

TEST(ComponentLibrary, PlacedComponentsArePlayedWithTheirLabelAndData) {
    const auto [movie, messages] = CompileForHost(
        "button_chart",
        "<DataSet dataset=\"sales\">\n<sales:month,amount>\nJan,20\nFeb,45\nMar,70\n</DataSet>\n"
        "<Place component=\"PushButton\" instance=\"button1\" pos=\"10,10\">"
        "<Param name=\"Label\" value=\"Press me\"/></Place>\n"
        "<Place component=\"BarChart\" instance=\"chart1\" pos=\"10,100\"/>\n"
        "<InjectData dataset=\"sales\" instance=\"chart1\"/>\n");
    EXPECT_NE(messages.find("Mapped component name 'PushButton'"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Mapped component parameter name 'Label' to variable 'label'"),
              std::string::npos);
    EXPECT_NE(messages.find("Auto-inserted missing parameter"), std::string::npos);
    EXPECT_EQ(messages.find("Unknown component"), std::string::npos);
    EXPECT_EQ(messages.find("[e]"), std::string::npos) << messages;
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    // The button's face, and three bars whose heights follow the amounts 20, 45 and 70.
    PlayAndProbe(movie, {{150, 25, kFace},
                         {40, 185, kBar},
                         {40, 160, kFace},
                         {100, 160, kBar},
                         {100, 130, kFace},
                         {160, 130, kBar},
                         {160, 115, kFace}});
    const fs::path image = fs::path(movie).replace_extension(".png");
    // The label's text draws dark pixels inside the button.
    int dark = 0;
    for (int x = 12; x < 80; x += 2) {
        const auto rgb = PixelAt(image, x, 24);
        if (rgb[0] < 128) ++dark;
    }
    EXPECT_GT(dark, 0);
}

TEST(ComponentLibrary, AllComponentsArePlayedInOneGrid) {
    const fs::path library = fs::path(QV_BIN_DIR) / "lib" / "components.swf";
    ASSERT_TRUE(fs::exists(library));
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    EXPECT_EQ(Count(Dump(library), "\"type\":35"), 28u);  // one export per component
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const fs::path copy =
        swf_tools::ScratchFile("components-" + std::to_string(getpid()), "all.swf");
    fs::copy_file(library, copy, fs::copy_options::overwrite_existing);
    // The library places its components four to a row, 210 by 110 units apart.
    std::vector<Probe> probes;
    for (int i = 0; i < 28; ++i) {
        probes.push_back({(i % 4) * 210 + 10 + 196, (i / 4) * 110 + 10 + 27, kFace});
    }
    PlayAndProbe(copy, probes);
}

}  // namespace
}  // namespace quenvar
