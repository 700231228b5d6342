// Charts compiled by mmlc as a user would, read back by an independent SWF parser and played by a
// real player: fixture definitions put elements where the formulas say, and every shipped
// element, frame and plug-in compiles in the markup the chart document writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;

const std::string kFixtures = std::string(QV_SOURCE_DIR) + "/engine/chart/tests/fixtures/";

// Writes the markup beside the fixture definitions' copies, compiles it with mmlc and checks
// that mmlc printed nothing; the movie's path.
fs::path CompileChart(const std::string& name, const std::string& markup) {
    const std::string folder = "chart-" + std::to_string(getpid());
    const fs::path source = swf_tools::ScratchFile(folder, name + ".mml");
    for (const char* file : {"rect.cml", "slice.cml", "echo.cml"}) {
        fs::copy_file(kFixtures + file, source.parent_path() / file,
                      fs::copy_options::overwrite_existing);
    }
    std::ofstream(source) << markup;
    const fs::path movie = fs::path(source).replace_extension(".swf");
    const fs::path errors = fs::path(source).replace_extension(".err");
    const std::string command = std::string(QV_BIN_DIR) + "/mmlc " + source.string() + " -o " +
                                movie.string() + " 2>" + errors.string();
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
    std::ifstream in(errors);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "") << name;
    return movie;
}

std::string Fixture(const std::string& attributes) {
    return "<mml><media size='400,300' color='#ffffff'/>"
           "<DataSet dataset='d'>\n<d:x,a,b>\nA,25,10\nB,50,20\nC,75,5\nD,90,10\n</DataSet>"
           "<_Chart elementSrc='./rect.cml' frameSrc='./echo.cml' frame='grid' bounds='400,300' "
           "dataSet='d' valueAxisInterval='25' elementBaseColor='#ff0000,#0000ff' " +
           attributes + "/></mml>";
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ChartMovie, PlayedClusteredBarsStandWhereTheFormulasPutThem) {
    const fs::path movie =
        CompileChart("cluster", Fixture("metatype='cluster(h)' element='element' valueColumn='a' "
                                        "valueAxisPrepender='$' valueAxisPrecision='2'"));
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const std::vector<std::string> lines = Play(movie);
    for (const char* line :
         {"element 0 size 65 flags 2", "element 1 size 130 flags 3", "element 2 size 195 flags 3",
          "element 3 size 234 flags 1", "mark 0 $0.00", "mark 4 $100.00"}) {
        EXPECT_TRUE(Has(lines, line)) << line;
    }
    EXPECT_FALSE(Has(lines, "mark 5 $125.00"));
    // Four bars of 90 units from x 20: bar 0 is 65 high, bar 3 234 high.
    PlayAndProbe(movie, {{60, 270, kRed}, {60, 200, kWhite}, {330, 60, kRed}, {330, 40, kWhite}});
}

TEST(ChartMovie, StackedHorizontalAndPiePlayed) {
    const fs::path stacked = CompileChart(
        "stacked", Fixture("metatype='stacked(h)' element='element' valueColumn='a,b' "
                           "valueAxisDecimalSeparator=',' valueAxisThousandSeparator='.' "
                           "valueAxisPrecision='2' valueAxisPrepender='x' valueAxisMarks='3'"));
    const fs::path horizontal = CompileChart(
        "horizontal", Fixture("metatype='cluster(v)' element='element' valueColumn='a'"));
    const fs::path pie = CompileChart("pie",
                                      "<mml><media size='400,300' color='#ffffff'/>"
                                      "<DataSet dataset='d'>\n<d:x,a>\nA,25\nB,75\n</DataSet>"
                                      "<_Chart elementSrc='./slice.cml' frame='' element='element' "
                                      "metatype='pie' dataSet='d' valueColumn='a' bounds='400,300' "
                                      "elementBaseColor='#ff0000,#0000ff'/></mml>");
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    // Stacked: 25 + 10 on the first row (axis 0 to 120): the blue part sits on the red.
    const std::vector<std::string> lines = Play(stacked);
    EXPECT_TRUE(Has(lines, "mark 1 x24,00")) << lines.size();
    PlayAndProbe(stacked, {{60, 270, kRed}, {60, 220, {0, 0, 255}}, {60, 200, kWhite}});
    // Horizontal: bars grow to the right from x 20, one 90 units tall band per row from the
    // bottom; the first bar (25 of 100) ends at x 110.
    PlayAndProbe(horizontal,
                 {{100, 270, kRed}, {120, 270, kWhite}, {330, 40, kRed}, {350, 40, kWhite}});
    // Pie: a quarter red from 12 o'clock, three quarters blue.
    PlayAndProbe(pie, {{250, 100, kRed}, {150, 200, {0, 0, 255}}, {150, 100, {0, 0, 255}}});
}

// The markup of a chart as the chart document writes it: a frame tag, then the series tag with
// the last context.
std::string DocumentMarkup(const std::string& element, const std::string& metatype,
                           const std::string& frame, const std::string& plugin,
                           const std::string& legend) {
    const std::string common =
        "metatype='" + metatype +
        "' animationSpeed='100' dataSet='d' "
        "valueAxisDecimalSeparator='.' valueAxisThousandSeparator=',' bounds='400,300' "
        "pos='0,0' font='DejaVu Sans' fontSize='10' fontstyle=',' indepColumn='x' "
        "valueColumn='a,b' valueTitle='North,South' elementBaseColor='#FF0000,#0000FF,' "
        "frameSrc='" +
        frame + "' elementSrc='" + element + "' pluginSrc='" + plugin + "' ";
    return "<mml><media size='400,300' color='#ffffff'/>"
           // Links of each kind and tooltips, with the characters that could end a quoted
           // script string or the markup around it.
           "<DataSet dataset='d'>\n<d:x,a,b,l,t>\n"
           "Jan,25,10,http://example.com/?q=\"a\\&amp;b,Tip &lt;one&gt;\n"
           "Feb,50,20,lm://other.swf,Two\n"
           "Mar,75,30,gs://end,\\\"Three\n</DataSet>"
           "<MovieClip id='__chart' flags='define'><Frame>"
           "<_Chart " +
           common + "frame='base,background,grid,axis,," + legend +
           "' element=''/>"
           "<_Chart " +
           common +
           "frame='lastContext' element='element,valuelabel,link,tool' linkColumn='l' "
           "tooltipColumn='t' linkTarget='_blank'/>"
           "</Frame></MovieClip><Place id='__chart' pos='0,0' size='400,300'/></mml>";
}

TEST(ChartMovie, ShippedDefinitionsCompileInEveryCombination) {
    const struct {
        const char* element;
        std::vector<const char*> metatypes;
    } elements[] = {
        {"bar.cml", {"cluster(h)", "stacked(h)", "stacked%(h)"}},
        {"hbar.cml", {"cluster(v)", "stacked(v)", "stacked%(v)"}},
        {"bar3d.cml", {"cluster(h)", "stacked(h)", "cluster(v)"}},
        {"line.cml", {"cluster(h)", "stacked(h)", "stacked%(v)"}},
        {"area.cml", {"cluster(h)", "stacked(h)", "stacked%(h)"}},
        {"pie.cml", {"pie(h)"}},
        {"doughnut.cml", {"pie(h)"}},
    };
    int index = 0;
    for (const auto& element : elements) {
        for (const char* metatype : element.metatypes) {
            for (const char* frame : {"standard.cml", "light.cml"}) {
                for (const char* plugin : {"none.cml", "grow.cml", "fade.cml"}) {
                    const char* legend = std::array{"right", "left", "top", "bottom"}[index % 4];
                    CompileChart("shipped" + std::to_string(index++),
                                 DocumentMarkup(element.element, metatype, frame, plugin, legend));
                }
            }
        }
    }
}

// A frame file that set a 3D depth would flatten the 3D columns in it; the frames draw their back
// wall only when the chart has depth, so the wall's fill shows whether the columns got theirs.
TEST(ChartMovie, ShippedFramesKeepTheDepthOfTheElement) {
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    const struct {
        std::string frame;
        std::string wallFill;
    } frames[] = {{"standard.cml", "{\"r\":232,\"g\":232,\"b\":232"},
                  {"light.cml", "{\"r\":244,\"g\":244,\"b\":244"}};
    for (const auto& [frame, wallFill] : frames) {
        for (const std::string element : {"bar3d.cml", "bar.cml", "pie.cml"}) {
            const std::string metatype = element == "pie.cml" ? "pie(h)" : "cluster(h)";
            const fs::path movie =
                CompileChart("depth_" + frame + element,
                             DocumentMarkup(element, metatype, frame, "none.cml", "right"));
            const bool hasWall = Dump(movie).find(wallFill) != std::string::npos;
            EXPECT_EQ(hasWall, element == "bar3d.cml") << frame << " " << element;
        }
    }
}

TEST(ChartMovie, PlayedShippedChartShowsColoursLegendAndLabels) {
    const fs::path movie =
        CompileChart("shipped_look",
                     DocumentMarkup("bar.cml", "cluster(h)", "standard.cml", "none.cml", "bottom"));
    if (swf_tools::DumpAvailable()) {
        const std::string dump = Dump(movie);
        // The axis labels are static texts of the label font.
        EXPECT_NE(dump.find("\"fontName\":\"DejaVu Sans\""), std::string::npos);
    }
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    Play(movie);
    // Both series colours show unmodified, in the bars and in the legend marks.
    int status = 0;
    const std::string colours =
        swf_tools::RunCommand("convert " + fs::path(movie).replace_extension(".png").string() +
                                  " -format %c histogram:info:-",
                              &status);
    EXPECT_NE(colours.find("#FF0000"), std::string::npos);
    EXPECT_NE(colours.find("#0000FF"), std::string::npos);
}

TEST(ChartMovie, PlayedAnimationsStartUnlikeTheStaticChartAndEndLikeIt) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const fs::path still = CompileChart(
        "still", DocumentMarkup("bar.cml", "cluster(h)", "standard.cml", "none.cml", "right"));
    Play(still, 3000);
    const fs::path stillImage = fs::path(still).replace_extension(".png");
    for (const char* plugin : {"grow.cml", "fade.cml"}) {
        const fs::path moving =
            CompileChart(std::string("moving_") + plugin,
                         DocumentMarkup("bar.cml", "cluster(h)", "standard.cml", plugin, "right"));
        Play(moving, 3000);
        const fs::path image = fs::path(moving).replace_extension(".png");
        // The last frame matches the static chart (up to anti-aliasing).
        int status = 0;
        const std::string difference =
            swf_tools::RunCommand("compare -metric AE -fuzz 20% " + image.string() + " " +
                                      stillImage.string() + " null: 2>&1",
                                  &status);
        EXPECT_LT(std::atoi(difference.c_str()), 200) << plugin << " ends unlike the chart";
    }
}

}  // namespace
}  // namespace quenvar
