// The older Chart tag over a chart type of the test's own: the variables each bar template is
// expanded with, and the errors that end it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/chart/auto_media_input.h"
#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

// Compiles Chart tags against templates the fixture writes itself, so that the labels show the
// variables the tag hands over and do not depend on any shipped chart type.
class ChartTagTest : public MarkupCompileTest {
protected:
    void SetUp() override {
        MarkupCompileTest::SetUp();
        InstallChartExpansion();
        // The process id keeps test processes running side by side from removing each other's
        // templates.
        base_ = fs::path(QV_TEST_TMP) / ("chart-tag-" + std::to_string(getpid()));
        fs::create_directories(base_ / "chart/test");
        // Each bar and each axis mark leaves a label with the values it was given.
        std::ofstream(base_ / "chart/test/bar.mml")
            << "<Label name='bar {_barheight0} {_barheight1} {_currentpercentagevalue} "
               "{_currentsumvalue} {_barLabel}'/>";
        std::ofstream(base_ / "chart/test/framelabel.mml")
            << "<Label name='mark {_framelabely} {_framelabelvalue}'/>";
        // The path is widened one char at a time, which is right only while it is plain ASCII.
        const std::string base = base_.string() + "/";
        state_.SetDirectories(std::u16string(base.begin(), base.end()).c_str(), nullptr);
    }
    void TearDown() override { fs::remove_all(base_); }

    // The labels of the last clip compiled.
    std::vector<std::string> Labels() {
        // Needs at least one compiled clip, so the tests assert on Compile first. Labels come out
        // in the order of the clip's records.
        const auto clips = Bins<MovieClipBin>(BinKind::kMovieClip);
        std::vector<std::string> labels;
        for (const ControlRecord& record : clips.back()->Records()) {
            if (record.type == ControlType::kLabel) labels.emplace_back(record.label.get());
        }
        return labels;
    }

    fs::path base_;
};

// On a scale of 0 to 100 over 200 units, A's 10 stands 20 high. The second height is the next
// row's, and the last row repeats its own: 80 80. The sum counts only the rows before: 0, 10, 30,
// 60. Marks run from the bottom, y 200, to the top, y 0, and precede the bars.
TEST_F(ChartTagTest, BarsAndMarksGetTheirValues) {
    ASSERT_EQ(Compile(u"<mml><DataSet dataset='d'>\n<d:n,v>\nA,10\nB,20\nC,30\nD,40\n</DataSet>"
                      u"<Chart type='TEST' dataset='d' valuecolumn='v' labelcolumn='n' ymin='0' "
                      u"ymax='100' ymarks='3' bounds='400,200'/></mml>",
                      0),
              1);
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{});
    EXPECT_EQ(Labels(), (std::vector<std::string>{"mark 200 0", "mark 100 50", "mark 0 100",
                                                  "bar 20 40 10.0 0 A", "bar 40 60 20.0 10 B",
                                                  "bar 60 80 30.0 30 C", "bar 80 80 40.0 60 D"}));
}

// A Chart that fails does not stop those after it: the codes add up, and the last tag still draws
// its clip although its colorcolumn is not in the data. Its only row has 100.0 percent at a height
// of 1 on a scale up to 100, so the percentage is the share of the values' sum, not of ymax.
TEST_F(ChartTagTest, ErrorsAndEdges) {
    ASSERT_EQ(
        Compile(u"<mml><DataSet dataset='d'>\n<d:n,v>\nA,$1,500\n</DataSet>"
                u"<Chart type='nope' dataset='d'/>"
                u"<Chart type='test' dataset='d' valuecolumn='w' labelcolumn='n'/>"
                u"<Chart type='test' dataset='d' valuecolumn='v' labelcolumn='n' ymin='5' "
                u"ymax='5'/>"
                u"<Chart type='test' dataset='d' valuecolumn='v' labelcolumn='n' "
                u"ymarks='1' threedangle='120' colorcolumn='c' ymax='100' bounds='400,100'/></mml>",
                0),
        1);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{70, 74, 76, 77, 80}));
    // One mark shows the minimum; "$1,500" reads as 1.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"mark 100 0", "bar 1 1 100.0 0 A"}));
}

}  // namespace
}  // namespace quenvar
