// _Chart tags compiled in-process over fixture definitions that trace what they are given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/chart/auto_media_input.h"
#include "engine/core/variable_store.h"
#include "engine/markup/tests/markup_fixture.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

class ChartExpansionTest : public MarkupCompileTest {
protected:
    void SetUp() override {
        MarkupCompileTest::SetUp();
        InstallChartExpansion();
        base_ = fs::path(QV_TEST_TMP) / ("chart-base-" + std::to_string(getpid()));
        const fs::path fixtures = fs::path(QV_SOURCE_DIR) / "engine/chart/tests/fixtures";
        for (const char* folder : {"element", "frame", "plugin"}) {
            fs::create_directories(base_ / "chart" / folder);
        }
        for (const char* name : {"rect.cml", "slice.cml"}) {
            fs::copy_file(fixtures / name, base_ / "chart/element" / name,
                          fs::copy_options::overwrite_existing);
        }
        fs::copy_file(fixtures / "echo.cml", base_ / "chart/frame/echo.cml",
                      fs::copy_options::overwrite_existing);
        fs::remove(base_ / "chart/_chartdebug.mml");
        state_.SetDirectories(Widen(base_.string() + "/").c_str(), nullptr);
    }

    // Compiles a data set and one _Chart tag with the given attributes (plus the fixture files).
    int Chart(std::string attributes, const std::string& rows =
                                          "A,25,10\nB,50,20\n"
                                          "C,75,30\nD,90,40\n") {
        if (attributes.find("dataSet") == std::string::npos) attributes += " dataSet='d'";
        if (attributes.find("elementSrc") == std::string::npos) {
            attributes += " elementSrc='rect.cml'";
        }
        const std::string markup = "<mml><DataSet dataset='d'>\n<d:x,a,b>\n" + rows +
                                   "</DataSet><_Chart frameSrc='echo.cml' bounds='400,300' " +
                                   attributes + "/></mml>";
        return Compile(Widen(markup), 0);
    }

    void TearDown() override { fs::remove_all(base_); }

    std::string Var(const char16_t* name) {
        const char16_t* text = state_.Variables().GetText(name);
        return text != nullptr ? Narrow(text) : "<unset>";
    }

    std::string Generated() {
        std::ifstream in(base_ / "chart/_chartdebug.mml", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (!text.empty() && text.back() == '\0') text.pop_back();
        return text;
    }

    fs::path base_;
};

TEST_F(ChartExpansionTest, ValueAxisFromTheData) {
    const struct {
        const char* rows;
        const char* attributes;
        const char* minimum;
        const char* marks;
        const char* size;
    } cases[] = {
        {"A,0,0\n", "", "0", "11", "26"},                               // all zero: 0 to 100 by 10
        {"A,3,0\nB,7,0\nC,12,0\n", "", "0", "4", "86.66666666666667"},  // 0 to 15 by 5
        {"A,-4,0\nB,12,0\n", "", "-5", "5", "65"},                      // -5 to 15
        {"A,25,0\nB,90,0\n", "valueAxisMarks='1'", "0", "2", "260"},
        {"A,25,0\nB,90,0\n", "valueAxisInterval='30'", "0", "4", "86.66666666666667"},
        // A non-positive interval counts as absent.
        {"A,25,0\nB,90,0\n", "valueAxisInterval='0'", "0", "11", "26"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Chart("metatype='cluster' valueColumn='a' frame='grid' pluginSrc='debug' " +
                            std::string(c.attributes),
                        c.rows),
                  1);
        EXPECT_EQ(Var(u"__chart.value.num"), c.marks) << c.rows << c.attributes;
        EXPECT_EQ(Var(u"__chart.value.size"), c.size) << c.rows << c.attributes;
        const std::string first = std::string("mark 0 ") + c.minimum + "\")";
        EXPECT_NE(Generated().find(first), std::string::npos) << first;
    }
    for (std::int32_t code : Codes()) EXPECT_NE(code, 413);
}

TEST_F(ChartExpansionTest, MarksAreCapped) {
    ASSERT_EQ(Chart("metatype='cluster' valueColumn='a' frame='grid' valueAxisMarks='5000000'"), 1);
    EXPECT_EQ(Var(u"__chart.value.num"), "1000");
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{432});
}

TEST_F(ChartExpansionTest, ErrorsEndTheTagAndTheCompileGoesOn) {
    const struct {
        const char* attributes;
        std::int32_t code;
        const char* rows = nullptr;
    } cases[] = {
        {"valueColumn='a'", 402},
        {"metatype='line' valueColumn='a'", 401},
        {"metatype='cluster' valueColumn='a,nope'", 409},
        {"metatype='cluster' valueColumn=''", 408},
        {"metatype='cluster' dataSet='zz' valueColumn='a'", 407},
        {"metatype='pie' elementSrc2='' valueColumn='a' frameSrc2=''", 0},
        {"metatype='cluster' valueColumn='a' frame='axis'", 416},
        // Values below zero only: the axis would end at zero or below.
        {"metatype='cluster' valueColumn='a'", 413, "A,-4,-1\nB,-12,-3\n"},
        {"metatype='stacked' valueColumn='a,b'", 413, "A,-4,-1\nB,-12,-3\n"},
    };
    for (const auto& c : cases) {
        state_.Reset();
        state_.SetDirectories(Widen(base_.string() + "/").c_str(), nullptr);
        EXPECT_EQ(c.rows != nullptr ? Chart(c.attributes, c.rows) : Chart(c.attributes), 1);
        if (c.code != 0) {
            EXPECT_EQ(Codes(), std::vector<std::int32_t>{c.code}) << c.attributes;
        }
    }
}

TEST_F(ChartExpansionTest, AChartThatCannotBePlacedSaysSo) {
    // The ids one chart takes, counted in a first movie.
    ASSERT_EQ(Chart("metatype='cluster' valueColumn='a' frame='grid'"), 1);
    ASSERT_EQ(Codes(), std::vector<std::int32_t>{});
    const std::int32_t chartIds = dictionary_.NextId() - kFirstPublicId;

    // In a movie where those are the last ids left, the clip that would carry the chart's
    // background gets none.
    dictionary_.Reset();
    ASSERT_EQ(CreateRootClip(dictionary_), 1);
    root_ = RootClip(dictionary_);
    state_.Reset();
    state_.SetDirectories(Widen(base_.string() + "/").c_str(), nullptr);
    while (dictionary_.NextId() < kMaxPublicId - chartIds) {
    }
    const std::size_t chartEntry = dictionary_.EntryCount();
    ASSERT_EQ(Chart("metatype='cluster' valueColumn='a' frame='grid' background='#00ff00'"), 1);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{1000, 1005}));
    EXPECT_TRUE(Places().empty());
    // The chart's clip, the first character it made, is not kept.
    ASSERT_GT(dictionary_.EntryCount(), chartEntry);
    EXPECT_EQ(dictionary_.EntryAt(chartEntry)->bin, nullptr);
}

TEST_F(ChartExpansionTest, MissingDefinitionsAndUnsupportedKinds) {
    EXPECT_EQ(Compile(u"<mml><DataSet dataset='d'>\n<d:a>\n1\n</DataSet>"
                      u"<_Chart elementSrc='nothere.cml' metatype='cluster' dataSet='d' "
                      u"valueColumn='a'/><_Chart elementSrc='slice.cml' metatype='stacked%' "
                      u"dataSet='d' valueColumn='a'/><_Chart frameSrc='" +
                          std::u16string(300, u'x') +
                          u"' metatype='cluster' dataSet='d' valueColumn='a'/>"
                          u"<_Chart elementSrc='RECT.CML' metatype='cluster' dataSet='d' "
                          u"valueColumn='a' indepColumn='a'/></mml>",
                      0),
              1);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{404, 405, 414}));
    ASSERT_GE(state_.Messages().size(), 2u);
    EXPECT_NE(Narrow(state_.Messages()[1].text).find("'stacked'"), std::string::npos);
}

TEST_F(ChartExpansionTest, ElementLoopGolden) {
    ASSERT_EQ(Chart("metatype='cluster' valueColumn='a,b' frame='grid' element='element' "
                    "pluginSrc='debug' elementBaseColor='#ff0000,#00ff00' threeD='0,0'",
                    "A,10,20\nB,#,40\nC,50,60\n"),
              1);
    const std::string text = Generated();
    // Elements i0 to i5 in row order with the edge flags of their neighbours; a cell without a
    // number still draws.
    const char* expected[] = {
        "<movieclip instance='i0'><origin pos='0,0')>",
        "element 0 size 37.14285714285715 flags 10",
        "<movieclip instance='i1'><origin pos='60,0')>",
        "element 1 size 74.28571428571429 flags 7",
        "element 2 size 0 flags 11",
        "element 5 size 222.8571428571429 flags 5",
        "fillcolor color=\"#ffff0000\"",
        "fillcolor color=\"#ff00ff00\"",
    };
    for (const char* piece : expected) EXPECT_NE(text.find(piece), std::string::npos) << piece;
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{411});
}

// Titles are split at commas; the chart document encloses a title that holds one in the
// data-set quote, and an empty item is named after its series.
TEST_F(ChartExpansionTest, SeriesTitlesFromTheList) {
    ASSERT_EQ(Chart("metatype='cluster' valueColumn='a,b,a' frame='right' element='' "
                    "pluginSrc='debug' valueTitle=' &#x1f;North, East&#x1f; ,, South'"),
              1);
    const std::string text = Generated();
    for (const char* title : {"legend North, East\"", "legend Series 2\"", "legend South\""}) {
        EXPECT_NE(text.find(title), std::string::npos) << title << "\n" << text;
    }
}

TEST_F(ChartExpansionTest, RingLoopGolden) {
    ASSERT_EQ(Chart("metatype='pie' elementSrc='slice.cml' valueColumn='a,b' frame='' "
                    "element='element,valuelabel' pluginSrc='debug' valueAxisPrecision='1'",
                    "A,10,0\nB,30,0\n"),
              1);
    const std::string text = Generated();
    EXPECT_NE(text.find("slice 0 -90 0 0 "), std::string::npos) << text;
    EXPECT_NE(text.find("slice 1 0 270 0 "), std::string::npos) << text;
    EXPECT_NE(text.find("label 1 75.0%"), std::string::npos) << text;
    // The all-zero second ring draws nothing.
    EXPECT_EQ(text.find("slice 2"), std::string::npos);
}

TEST_F(ChartExpansionTest, LastContextKeepsTheFrameAxis) {
    ASSERT_EQ(Compile(u"<mml><DataSet dataset='d'>\n<d:a,b>\n10,1000\n20,2000\n</DataSet>"
                      u"<_Chart frameSrc='echo.cml' metatype='cluster' frame='grid,right' "
                      u"element='' dataSet='d' valueColumn='a' bounds='400,300'/>"
                      u"<_Chart elementSrc='rect.cml' metatype='cluster' frame='lastContext' "
                      u"element='element' dataSet='d' valueColumn='b' bounds='400,300'/></mml>",
                      0),
              1);
    EXPECT_EQ(Var(u"__chart.value.num"), "6");  // 0 to 25 by 5, from the frame tag
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{});
}

TEST_F(ChartExpansionTest, CalcTextBoundsRegistersTheFontOnce) {
    AutoMediaInput input;
    input.AttachCompileState(state_);
    input.SetDictionary(dictionary_);
    Rect first;
    Rect second;
    const std::size_t before = dictionary_.EntryCount();
    if (!input.CalcTextBounds(u"DejaVu Sans", 0, -1, u"Hello", 240, first)) {
        GTEST_SKIP() << "no font";
    }
    EXPECT_EQ(input.CalcTextBounds(u"DejaVu Sans", 0, -1, u"Hello", 240, second), 1);
    EXPECT_EQ(dictionary_.EntryCount(), before + 1);
    EXPECT_GT(first.xmax - first.xmin, 0);
}

}  // namespace
}  // namespace quenvar
