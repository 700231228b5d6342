// _Chart tags compiled in-process over fixture definitions that trace what they are given.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "engine/chart/auto_media_input.h"
#include "engine/core/variable_store.h"
#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/text_bin.h"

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

    // The corners of every text placed by a clip from dictionary entry `from` on, in markup
    // units of the clip that places it.
    std::vector<std::array<std::pair<double, double>, 4>> PlacedTexts(std::size_t from = 0) {
        std::vector<std::array<std::pair<double, double>, 4>> out;
        for (std::size_t i = from; i < dictionary_.EntryCount(); ++i) {
            const Bin* bin = dictionary_.EntryAt(i)->bin;
            if (bin == nullptr || bin->Kind() != BinKind::kMovieClip) continue;
            const auto* clip = static_cast<const MovieClipBin*>(bin);
            for (const ControlRecord& record : clip->Records()) {
                if (record.type != ControlType::kPlace || record.character == nullptr ||
                    record.character->Kind() != BinKind::kText) {
                    continue;
                }
                const Rect& box = static_cast<TextBin*>(record.character)->GetBounds();
                const Matrix& m = record.matrix;
                std::array<std::pair<double, double>, 4> corners;
                std::size_t k = 0;
                for (const std::int32_t x : {box.xmin, box.xmax}) {
                    for (const std::int32_t y : {box.ymin, box.ymax}) {
                        corners[k++] = {(m.a / 65536.0 * x + m.c / 65536.0 * y + m.tx) / 20.0,
                                        (m.b / 65536.0 * x + m.d / 65536.0 * y + m.ty) / 20.0};
                    }
                }
                out.push_back(corners);
            }
        }
        return out;
    }

    // A placed text: where its ink box lies in the placing clip, and its height across its own
    // lines (before any turn), in markup units.
    struct PlacedLabel {
        double left, right, top, bottom, height;
        double CentreX() const { return (left + right) / 2; }
        double CentreY() const { return (top + bottom) / 2; }
    };
    std::vector<PlacedLabel> PlacedLabels(std::size_t from) {
        std::vector<PlacedLabel> out;
        std::size_t k = 0;
        const auto corners = PlacedTexts(from);
        for (std::size_t i = from; i < dictionary_.EntryCount(); ++i) {
            const Bin* bin = dictionary_.EntryAt(i)->bin;
            if (bin == nullptr || bin->Kind() != BinKind::kMovieClip) continue;
            for (const ControlRecord& record : static_cast<const MovieClipBin*>(bin)->Records()) {
                if (record.type != ControlType::kPlace || record.character == nullptr ||
                    record.character->Kind() != BinKind::kText) {
                    continue;
                }
                const Rect& box = static_cast<TextBin*>(record.character)->GetBounds();
                PlacedLabel label{1e9, -1e9, 1e9, -1e9, (box.ymax - box.ymin) / 20.0};
                for (const auto& [x, y] : corners[k]) {
                    label.left = std::min(label.left, x);
                    label.right = std::max(label.right, x);
                    label.top = std::min(label.top, y);
                    label.bottom = std::max(label.bottom, y);
                }
                out.push_back(label);
                ++k;
            }
        }
        return out;
    }

    // Compiles a pie of the shipped element file with the rows' shares and checks that every
    // value label lies whole inside one slice: within its ring and between the slice's edges.
    void ExpectLabelsInsideSlices(const char* element,
                                  const std::vector<std::vector<double>>& rings,
                                  std::size_t expectedLabels) {
        fs::copy_file(fs::path(QV_SOURCE_DIR) / "data/chart/element" / element,
                      base_ / "chart/element" / element, fs::copy_options::overwrite_existing);
        std::string rows;
        for (std::size_t r = 0; r < rings[0].size(); ++r) {
            rows += "R" + std::to_string(r);
            for (const auto& ring : rings) rows += "," + std::to_string(ring[r]);
            rows += "\n";
        }
        const std::string columns = rings.size() == 1 ? "a" : "a,b";
        // The engine's settings give the templates pi; this store has no settings behind it.
        state_.Variables().SetText(u"math.pi", u"3.141592653589793");
        ASSERT_EQ(Chart(std::string("metatype='pie' frame='' element='element,valuelabel' "
                                    "bounds='800,600' elementSrc='") +
                            element + "' valueColumn='" + columns + "'",
                        rows),
                  1);
        // The last ring's radii; the rings before it lie inward by a ring width and the gap.
        const double outer = std::stod(Var(u"__chart.element.radius.outer"));
        const double inner = std::stod(Var(u"__chart.element.radius.inner"));
        const double width = outer - inner;
        const double step = (width + (rings.size() > 1 ? width * 0.1 : 0.0));
        const auto labels = PlacedTexts();
        EXPECT_EQ(labels.size(), expectedLabels) << element;
        for (const auto& corners : labels) {
            double cx = 0.0;
            double cy = 0.0;
            for (const auto& [x, y] : corners) {
                cx += x / 4;
                cy += y / 4;
            }
            // The slice that holds the label's centre.
            const auto ring = static_cast<std::size_t>(
                std::max(0.0, std::floor((std::hypot(cx, cy) - inner) / step +
                                         static_cast<double>(rings.size() - 1))));
            ASSERT_LT(ring, rings.size()) << element << " " << cx << "," << cy;
            const std::vector<double>& shares = rings[ring];
            double sum = 0.0;
            for (double v : shares) sum += v;
            const double low = inner - static_cast<double>(rings.size() - 1 - ring) * step;
            const auto angleOf = [](double x, double y) {
                double a = std::atan2(y, x) * 180.0 / std::numbers::pi + 90.0;  // from 12 o'clock
                return a < 0 ? a + 360.0 : a;
            };
            const double centre = angleOf(cx, cy);
            double start = 0.0;
            std::size_t slice = 0;
            while (slice + 1 < shares.size() && start + shares[slice] / sum * 360.0 < centre) {
                start += shares[slice++] / sum * 360.0;
            }
            const double end = start + shares[slice] / sum * 360.0;
            for (const auto& [x, y] : corners) {
                const double radius = std::hypot(x, y);
                EXPECT_GE(radius, low) << element << " ring " << ring << " slice " << slice;
                EXPECT_LE(radius, low + width) << element << " ring " << ring << " slice " << slice;
                const double angle = angleOf(x, y);
                EXPECT_GE(angle, start) << element << " ring " << ring << " slice " << slice;
                EXPECT_LE(angle, end) << element << " ring " << ring << " slice " << slice;
            }
        }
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
        const char* text = nullptr;  // the message's start
    } cases[] = {
        {"valueColumn='a'", 402},
        {"metatype='spiral(h)' valueColumn='a'", 401, nullptr, "Unknown metatype 'spiral'"},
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
        if (c.text != nullptr && !state_.Messages().empty()) {
            EXPECT_TRUE(Narrow(state_.Messages()[0].text).starts_with(c.text))
                << Narrow(state_.Messages()[0].text);
        }
    }
}

// A long chart compile asks its progress check as it writes the markup and as it reads it,
// rising to the end; stopped at either stage, the compile ends at once with the stop's message
// and asks no more. Without a stop the chart is the one made without a check. Both ways of
// writing the elements: as they are read, and whole for the debug file.
struct ProgressStop {
    const char* name;
    int stopAt;  // the first progress at which the check answers stop; none past 1000
    bool debugFile;
};

class ChartProgressTest : public ChartExpansionTest,
                          public ::testing::WithParamInterface<ProgressStop> {};

TEST_P(ChartProgressTest, AProgressCheckFollowsAndStopsALargeChart) {
    std::string rows;
    for (int r = 0; r < 2000; ++r) {
        rows += "R" + std::to_string(r) + "," + std::to_string(r % 97) + ",5\n";
    }
    const ProgressStop stop = GetParam();
    const std::string attributes =
        std::string("metatype='cluster' valueColumn='a,b' indepColumn='x'") +
        (stop.debugFile ? " pluginSrc='debug'" : "");
    // The first compile also adds what later ones share (fonts); the second is the measure.
    ASSERT_EQ(Chart(attributes, rows), 1);
    std::size_t entriesBefore = dictionary_.EntryCount();
    ASSERT_EQ(Chart(attributes, rows), 1);
    const std::string unchecked = Generated();
    const std::size_t uncheckedEntries = dictionary_.EntryCount() - entriesBefore;
    entriesBefore = dictionary_.EntryCount();
    const std::vector<std::int32_t> uncheckedCodes = Codes();
    ASSERT_TRUE(uncheckedCodes.empty());

    std::vector<int> seen;
    bool askedAfterStop = false;
    state_.SetProgressCheck([&](int thousandths) {
        askedAfterStop = askedAfterStop || (!seen.empty() && seen.back() >= stop.stopAt);
        if (thousandths >= 0) seen.push_back(thousandths);
        return thousandths < stop.stopAt;
    });
    Chart(attributes, rows);
    state_.SetProgressCheck({});
    const std::size_t entries = dictionary_.EntryCount() - entriesBefore;
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FALSE(askedAfterStop);
    const std::vector<std::int32_t> codes = Codes();
    const bool stopReported = std::find(codes.begin(), codes.end(), 1017) != codes.end();
    if (stop.stopAt > 1000) {
        EXPECT_GT(seen.back(), 900);
        EXPECT_TRUE(codes.empty());
        EXPECT_EQ(Generated(), unchecked);
        EXPECT_EQ(entries, uncheckedEntries);
    } else {
        EXPECT_GE(seen.back(), stop.stopAt);
        EXPECT_TRUE(stopReported);
        EXPECT_LT(entries, uncheckedEntries);
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, ChartProgressTest,
                         ::testing::Values(ProgressStop{"ToTheEnd", 1001, false},
                                           ProgressStop{"WhileWriting", 100, false},
                                           ProgressStop{"WhileReading", 600, false},
                                           ProgressStop{"ToTheEndWhole", 1001, true},
                                           ProgressStop{"WhileWritingWhole", 100, true},
                                           ProgressStop{"WhileReadingWhole", 600, true}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{1009, 1005}));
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

TEST_F(ChartExpansionTest, ShippedPieLabelsLieInsideTheirSlices) {
    // Sevenths give the longest automatic labels, "14.285714%".
    ExpectLabelsInsideSlices("pie.cml", {{1, 2, 4}}, 3);
}

TEST_F(ChartExpansionTest, ShippedPieLeavesOutLabelsOfTooThinSlices) {
    // The slice of 2% holds no label; the others keep theirs inside, that of 6% along its
    // radius.
    ExpectLabelsInsideSlices("pie.cml", {{3.7, 12.25, 5, 31, 8.9, 1.3}}, 5);
}

TEST_F(ChartExpansionTest, ShippedPieFitsEachLabelToItsOwnText) {
    // "5%" is far narrower than the longest share: twenty slices hold theirs.
    ExpectLabelsInsideSlices("pie.cml", {std::vector<double>(20, 1)}, 20);
}

TEST_F(ChartExpansionTest, ShippedDoughnutLabelsLieInsideTheirRings) {
    ExpectLabelsInsideSlices("doughnut.cml", {{1, 2, 4}, {3, 1, 2.5}}, 6);
}

TEST_F(ChartExpansionTest, ShippedStackedLabelsSitInTheMiddleOfTheirSegments) {
    for (const char* element : {"bar.cml", "bar3d.cml", "hbar.cml"}) {
        fs::copy_file(fs::path(QV_SOURCE_DIR) / "data/chart/element" / element,
                      base_ / "chart/element" / element, fs::copy_options::overwrite_existing);
    }
    const std::vector<std::vector<double>> rows = {{25, 10}, {50, 20}, {75, 30}, {90, 40}};
    for (const auto& [element, kind] : {std::pair{"bar3d.cml", "stacked%(h)"},
                                        {"bar.cml", "stacked%(h)"},
                                        {"hbar.cml", "stacked%(v)"}}) {
        SCOPED_TRACE(element);
        const std::size_t before = dictionary_.EntryCount();
        ASSERT_EQ(Chart(std::string("frame='' element='element,valuelabel' valueColumn='a,b' "
                                    "elementSrc='") +
                        element + "' metatype='" + kind + "'"),
                  1);
        const bool vertical = kind[9] == 'v';
        const double length = std::stod(Var(u"__chart.frame.positivesize"));
        // Where along the value axis each segment's middle lies.
        std::vector<double> middles;
        for (const auto& row : rows) {
            middles.push_back(row[0] / 2 / (row[0] + row[1]) * length);
            middles.push_back((row[0] + row[1] / 2) / (row[0] + row[1]) * length);
        }
        const auto labels = PlacedTexts(before);
        ASSERT_EQ(labels.size(), middles.size());
        for (const auto& corners : labels) {
            double along = 0.0;
            for (const auto& [x, y] : corners) along += (vertical ? x : -y) / 4;
            const auto nearest =
                std::min_element(middles.begin(), middles.end(), [along](double p, double q) {
                    return std::fabs(p - along) < std::fabs(q - along);
                });
            EXPECT_NEAR(*nearest, along, 1.0);
        }
    }
}

// Clustered value labels of every shipped kind stay on one line, whatever the width of their
// column: level or turned, centred on their own column (beside their own bar), and points'
// labels inside the plot area, clear of the axes' labels. Labels that fit nowhere are left out.
TEST_F(ChartExpansionTest, ShippedClusteredLabelsStayOnOneLineByTheirElements) {
    for (const char* element : {"bar.cml", "bar3d.cml", "hbar.cml", "line.cml", "area.cml"}) {
        fs::copy_file(fs::path(QV_SOURCE_DIR) / "data/chart/element" / element,
                      base_ / "chart/element" / element, fs::copy_options::overwrite_existing);
    }
    // Uneven labels, some wider than their column; eight rows give columns of 18 units, level
    // labels; sixteen give columns of 9, turned ones. A negative value stands below its zero
    // line, and the largest value nearly reaches the top of the plot area.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"1234.5", "7"}, {"98765", "-1250"}, {"0", "45000.25"}, {"60", "1234.5"},
        {"7", "98000"},  {"45000.25", "60"}, {"-1250", "0"},    {"98765", "7"}};
    std::string eight;
    std::string sixteen;
    for (std::size_t r = 0; r < 2 * values.size(); ++r) {
        const auto& [a, b] = values[r % values.size()];
        const std::string row = "R" + std::to_string(r) + "," + a + "," + b + "\n";
        if (r < values.size()) eight += row;
        sixteen += row;
    }
    const struct {
        const char* element;
        const char* kind;
        const std::string& rows;
    } cases[] = {
        {"bar.cml", "cluster", eight},     {"bar.cml", "cluster", sixteen},
        {"bar3d.cml", "cluster", eight},   {"bar3d.cml", "cluster", sixteen},
        {"hbar.cml", "cluster(v)", eight}, {"hbar.cml", "cluster(v)", sixteen},
        {"line.cml", "cluster", eight},    {"area.cml", "cluster", eight},
        {"area.cml", "cluster", sixteen},
    };
    for (const auto& c : cases) {
        const std::size_t rows =
            static_cast<std::size_t>(std::count(c.rows.begin(), c.rows.end(), '\n'));
        SCOPED_TRACE(std::string(c.element) + " " + std::to_string(rows) + " rows");
        const std::size_t before = dictionary_.EntryCount();
        ASSERT_EQ(Chart(std::string("frame='' element='element,valuelabel' valueColumn='a,b' "
                                    "elementSrc='") +
                            c.element + "' metatype='" + c.kind + "'",
                        c.rows),
                  1);
        ASSERT_EQ(Codes(), std::vector<std::int32_t>{});
        const double font = std::stod(Var(u"__chart.element.fontsize"));
        const double width = std::stod(Var(u"__chart.element.indepsize"));
        const double step = std::stod(Var(u"__chart.indep.size"));
        const double positive = std::stod(Var(u"__chart.frame.positivesize"));
        const bool vertical = c.kind[7] == '(';
        const double length =
            std::stod(Var(vertical ? u"__chart.frame.width" : u"__chart.frame.height"));
        const double across =
            std::stod(Var(vertical ? u"__chart.frame.height" : u"__chart.frame.width"));
        const bool points = c.element[0] == 'l' || c.element[0] == 'a';
        const double threedX = c.element[3] == '3' ? std::stod(Var(u"__chart.threed.x")) : 0.0;
        // Where along the independent axis each element's middle lies.
        std::vector<double> middles;
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t j = 0; j < 2; ++j) {
                middles.push_back(points ? static_cast<double>(r) * step
                                         : (step - 2 * width) / 2 + static_cast<double>(r) * step +
                                               static_cast<double>(j) * width + width / 2);
            }
        }
        const auto labels = PlacedLabels(before);
        // A label that fits nowhere is left out; even the crowded thin bars keep about every
        // other one.
        ASSERT_LE(labels.size(), middles.size());
        EXPECT_GE(labels.size(), middles.size() / 3);
        for (const PlacedLabel& label : labels) {
            // One line: no taller across its lines than the element font size.
            EXPECT_LT(label.height, font);
            // Inside the plot area, which the axes' labels lie outside of, but for the free
            // room past the largest values up to the chart's edge, less 2 units.
            const double low = vertical ? label.left : -label.bottom;
            const double high = vertical ? label.right : -label.top;
            const double beyond = vertical ? std::stod(Var(u"__chart.bounds.width")) -
                                                 std::stod(Var(u"__chart.frame.right")) - 2.0
                                           : std::stod(Var(u"__chart.frame.top")) - 2.0;
            const double from = vertical ? -label.bottom : label.left;
            const double to = vertical ? -label.top : label.right;
            EXPECT_GE(low, positive - length - 0.5);
            EXPECT_LE(high, positive + beyond + 0.5);
            if (points) {
                // A line's last point's label may reach on past the plot's right side, up to
                // the chart's edge less 2 units.
                const double past = c.element[0] == 'l'
                                        ? std::stod(Var(u"__chart.bounds.width")) -
                                              std::stod(Var(u"__chart.frame.right")) - 2.0
                                        : 0.0;
                EXPECT_GE(from, -0.5);
                EXPECT_LE(to, across + past + 0.5);
                continue;
            }
            // Centred on its own column, or on its own bar's thickness.
            const double centre = vertical ? -label.CentreY() : label.CentreX();
            const auto nearest =
                std::min_element(middles.begin(), middles.end(), [centre](double p, double q) {
                    return std::fabs(p - centre) < std::fabs(q - centre);
                });
            EXPECT_LT(std::fabs(centre - *nearest), std::fabs(threedX) / 2 + 0.6)
                << "label at " << centre << ", column at " << *nearest;
        }
    }
}

TEST_F(ChartExpansionTest, ElementFilesLearnWhetherElementsStack) {
    for (const auto& [kind, stacked] :
         {std::pair{"cluster", "0"}, {"stacked%", "1"}, {"stacked(v)", "1"}, {"cluster(v)", "0"}}) {
        ASSERT_EQ(Chart(std::string("metatype='") + kind + "' element='element' valueColumn='a,b'"),
                  1);
        EXPECT_EQ(Var(u"__chart.element.stacked"), stacked) << kind;
    }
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
