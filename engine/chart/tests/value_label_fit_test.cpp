// Value labels compiled in-process with the shipped definitions and checked where the compile
// placed them: inside the plot area, off the axes' labels and off each other, inside their
// stacked segments, beside the other elements, readable on what lies under them, all at one size
// and angle, and the extreme values labelled.
#include "engine/chart/value_label_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/chart/auto_media_input.h"
#include "engine/chart/chart_text_fit.h"
#include "engine/core/variable_store.h"
#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/text_bin.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

// A bar of `series`, or a stacked segment, `width` across from `u0`, from `base` to `top`.
LabelElement Bar(std::size_t series, double u0, double width, double base, double top) {
    LabelElement e;
    e.series = series, e.u0 = u0, e.u1 = u0 + width, e.base = base, e.top = top;
    e.value = top - base;
    return e;
}

struct Box {
    double left = 0, right = 0, top = 0, bottom = 0;
    bool Overlaps(const Box& o) const {
        return std::min(right, o.right) > std::max(left, o.left) &&
               std::min(bottom, o.bottom) > std::max(top, o.top);
    }
    bool Inside(const Box& o, double slack) const {
        return left >= o.left - slack && right <= o.right + slack && top >= o.top - slack &&
               bottom <= o.bottom + slack;
    }
};

// A text or shape as drawn: the chart part it belongs to (the clip the chart places it in,
// such as "valuelabels"), the name of the clip that holds it ("i7"), its box in the chart and
// its colour (a shape's first fill); a text's em size (twips) and whether it is turned.
struct Drawn {
    std::string part, clip;
    Box box;
    std::uint32_t color = 0;
    bool text = false;
    std::uint32_t height = 0;
    bool turned = false;
};

struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Affine Then(const Matrix& m) const {  // this after m
        const double ma = m.a / 65536.0, mb = m.b / 65536.0, mc = m.c / 65536.0, md = m.d / 65536.0,
                     mx = m.tx / 20.0, my = m.ty / 20.0;
        return {a * ma + c * mb, b * ma + d * mb,      a * mc + c * md,
                b * mc + d * md, a * mx + c * my + tx, b * mx + d * my + ty};
    }
    Box Map(const Rect& r) const {
        Box out{1e18, -1e18, 1e18, -1e18};
        for (const double x : {r.xmin / 20.0, r.xmax / 20.0}) {
            for (const double y : {r.ymin / 20.0, r.ymax / 20.0}) {
                const double px = a * x + c * y + tx, py = b * x + d * y + ty;
                out.left = std::min(out.left, px), out.right = std::max(out.right, px);
                out.top = std::min(out.top, py), out.bottom = std::max(out.bottom, py);
            }
        }
        return out;
    }
};

void Walk(const MovieClipBin& clip, const Affine& at, const std::string& part,
          const std::string& name, std::vector<Drawn>& out) {
    for (const ControlRecord& record : clip.Records()) {
        if (record.type != ControlType::kPlace || record.character == nullptr) continue;
        const Affine inner = at.Then(record.matrix);
        const std::string instance = record.instanceName ? record.instanceName.get() : "";
        const Bin& bin = *record.character;
        if (bin.Kind() == BinKind::kMovieClip) {
            Walk(static_cast<const MovieClipBin&>(bin), inner, part.empty() ? instance : part,
                 instance.empty() ? name : instance, out);
        } else if (bin.Kind() == BinKind::kText) {
            auto& text = const_cast<TextBin&>(static_cast<const TextBin&>(bin));
            out.push_back({part, name, inner.Map(text.GetBounds()), text.CurrentColor(), true,
                           text.CurrentHeight(), std::fabs(inner.b) > std::fabs(inner.a)});
        } else if (bin.Kind() == BinKind::kShape) {
            const auto& shape = static_cast<const ShapeBin&>(bin);
            const auto& fills = shape.CurrentFillTable();
            out.push_back({part, name, inner.Map(shape.EdgeBounds()),
                           fills.empty() ? 0u : fills.front().color, false});
        }
    }
}

double Luminance(std::uint32_t color) {
    return 0.299 * ((color >> 16) & 0xFF) + 0.587 * ((color >> 8) & 0xFF) + 0.114 * (color & 0xFF);
}

class ValueLabelFitTest : public MarkupCompileTest {
protected:
    void SetUp() override {
        MarkupCompileTest::SetUp();
        InstallChartExpansion();
        base_ = fs::path(QV_TEST_TMP) / ("label-fit-" + std::to_string(getpid()));
        fs::create_directories(base_ / "chart/element");
        fs::create_directories(base_ / "chart/frame");
        const fs::path data = fs::path(QV_SOURCE_DIR) / "data/chart";
        for (const char* name : {"bar.cml", "hbar.cml", "bar3d.cml", "line.cml", "area.cml"}) {
            fs::copy_file(data / "element" / name, base_ / "chart/element" / name,
                          fs::copy_options::overwrite_existing);
        }
        fs::copy_file(data / "frame/standard.cml", base_ / "chart/frame/standard.cml",
                      fs::copy_options::overwrite_existing);
        const std::string base = base_.string() + "/";
        state_.SetDirectories(std::u16string(base.begin(), base.end()).c_str(), nullptr);
    }
    void TearDown() override { fs::remove_all(base_); }

    double Var(const char16_t* name) {
        const char16_t* text = state_.Variables().GetText(name);
        if (text == nullptr) return 0.0;
        const std::u16string_view view(text);
        return std::stod(std::string(view.begin(), view.end()));
    }

    // Everything the charts compiled from entry `from` on draw, in chart coordinates.
    std::vector<Drawn> DrawnParts(std::size_t from) {
        std::vector<Drawn> out;
        for (std::size_t i = from; i < dictionary_.EntryCount(); ++i) {
            const Bin* bin = dictionary_.EntryAt(i)->bin;
            if (bin == nullptr || bin->Kind() != BinKind::kMovieClip) continue;
            const auto& clip = static_cast<const MovieClipBin&>(*bin);
            // A chart's own clip names its parts; both tags' clips stand at the same place.
            const bool chart = std::any_of(
                clip.Records().begin(), clip.Records().end(), [](const ControlRecord& r) {
                    return r.instanceName && (std::string(r.instanceName.get()) == "valueAxis" ||
                                              std::string(r.instanceName.get()) == "elements");
                });
            if (chart) Walk(clip, {}, "", "", out);
        }
        return out;
    }

    fs::path base_;
};

std::string Rows(std::size_t rows, std::size_t series) {
    // Uneven values, some negative, wide and narrow labels.
    static const char* const values[] = {"1234.56", "-42.7",    "87.25", "615",
                                         "3.5",     "2048.125", "-7.75", "450"};
    std::string text;
    for (std::size_t r = 0; r < rows; ++r) {
        text += "North-East Region " + std::to_string(r);
        for (std::size_t j = 0; j < series; ++j) text += std::string(",") + values[(r * 3 + j) % 8];
        text += "\n";
    }
    return text;
}

TEST_F(ValueLabelFitTest, CrowdedLabelsFitTheirPlacesOrAreLeftOut) {
    const struct {
        const char* element;
        const char* kind;
    } kinds[] = {
        {"bar.cml", "cluster(h)"},   {"bar.cml", "stacked(h)"},   {"bar.cml", "stacked%(h)"},
        {"hbar.cml", "cluster(v)"},  {"hbar.cml", "stacked(v)"},  {"hbar.cml", "stacked%(v)"},
        {"bar3d.cml", "cluster(h)"}, {"bar3d.cml", "stacked(h)"}, {"bar3d.cml", "stacked%(h)"},
        {"line.cml", "cluster(h)"},  {"line.cml", "stacked(h)"},  {"line.cml", "stacked%(v)"},
        {"area.cml", "cluster(h)"},  {"area.cml", "stacked(h)"},  {"area.cml", "stacked%(h)"},
    };
    const struct { std::size_t rows, series; } sizes[] = {{12, 4}, {100, 12}};
    for (const auto& size : sizes) {
        std::string columns;
        for (std::size_t j = 0; j < size.series; ++j) {
            columns += (j ? ",v" : "v") + std::to_string(j);
        }
        const std::string data = "<DataSet dataset='d'>\n<d:x," + columns + ">\n" +
                                 Rows(size.rows, size.series) + "</DataSet>";
        for (const auto& kind : kinds) {
            const std::string element = kind.element;
            const bool bars = element.find("bar") != std::string::npos;
            const bool stacked = std::string(kind.kind).find("stacked") != std::string::npos;
            SCOPED_TRACE(element + " " + kind.kind + " " + std::to_string(size.rows) + "x" +
                         std::to_string(size.series));
            const std::string common = "frameSrc='standard.cml' elementSrc='" + element +
                                       "' metatype='" + kind.kind +
                                       "' dataSet='d' bounds='800,600' indepColumn='x' "
                                       "valueColumn='" +
                                       columns + "' ";
            const std::size_t before = dictionary_.EntryCount();
            const std::string markup =
                "<mml>" + data + "<_Chart " + common +
                "frame='base,background,grid,axis,,right' element=''/><_Chart " + common +
                "frame='lastContext' element='element,valuelabel'/></mml>";
            ASSERT_EQ(Compile(std::u16string(markup.begin(), markup.end()), 0), 1);
            ASSERT_TRUE(Codes().empty());
            const Box plot{Var(u"__chart.frame.left"), Var(u"__chart.frame.right"),
                           Var(u"__chart.frame.top"), Var(u"__chart.frame.bottom")};
            // Labels beyond the largest values may reach past the plot's far end, up to the
            // right legend or the chart's top, less 2 units; a line's last point's, or the last
            // column's, past the plot's right side, up to the legend.
            Box room = plot;
            if (std::string(kind.kind).ends_with("(v)")) {
                room.right = Var(u"__chart.legend.left") - 2.0;
            } else {
                room.top = 2.0;
                if (element != "area.cml") room.right = Var(u"__chart.legend.left") - 2.0;
            }
            std::vector<Drawn> labels, axisLabels, shapes;
            for (Drawn& drawn : DrawnParts(before)) {
                if (drawn.text && drawn.part == "valuelabels") {
                    labels.push_back(drawn);
                } else if (drawn.text && (drawn.part == "valueAxis" || drawn.part == "indepAxis")) {
                    axisLabels.push_back(drawn);
                } else if (!drawn.text && drawn.part == "elements") {
                    shapes.push_back(drawn);
                }
            }
            ASSERT_FALSE(axisLabels.empty());
            ASSERT_FALSE(shapes.empty());
            // Twelve rows show many of their labels; a hundred rows of thin stacked segments
            // may hold none.
            if (size.rows == 12) {
                EXPECT_GT(labels.size(), size.rows * size.series / 4);
            }
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const Drawn& label = labels[i];
                SCOPED_TRACE(label.clip);
                EXPECT_TRUE(label.box.Inside(room, 0.5));
                for (const Drawn& axis : axisLabels) EXPECT_FALSE(label.box.Overlaps(axis.box));
                for (std::size_t k = i + 1; k < labels.size(); ++k) {
                    EXPECT_FALSE(label.box.Overlaps(labels[k].box)) << "and " << labels[k].clip;
                }
                // What lies under the label: its own element's front for a stacked segment and
                // a stacked area's band, the white plot area otherwise.
                // The last row's area band is drawn by the row before.
                const auto find = [&](const std::string& clip) {
                    return std::find_if(shapes.begin(), shapes.end(),
                                        [&](const Drawn& s) { return s.clip == clip; });
                };
                auto own = find(label.clip);
                if (own == shapes.end()) {
                    own =
                        find("i" + std::to_string(std::stoul(label.clip.substr(1)) - size.series));
                }
                ASSERT_NE(own, shapes.end());
                // A clustered bar's label that finds no room beyond its end lies inside it; a
                // stacked segment's inside it, but for an extreme's past its stack's end.
                const bool inside =
                    bars ? stacked ? label.box.Overlaps(own->box) : label.box.Inside(own->box, 0.05)
                         : stacked && element != "line.cml";
                const double under = inside ? Luminance(own->color) : 255.0;
                EXPECT_GE(std::fabs(Luminance(label.color) - under), 100.0);
                if (bars && inside) {
                    EXPECT_TRUE(label.box.Inside(own->box, 0.05));
                } else if (bars || element == "line.cml") {
                    // Clear of every column, bar, 3D face and line marker (a marker's shape is
                    // its filled 6 x 6 square; a line's stroke shape, unfilled, only bounds the
                    // stroke).
                    for (const Drawn& shape : shapes) {
                        const bool marker = shape.color != 0 &&
                                            shape.box.right - shape.box.left < 6.5 &&
                                            shape.box.bottom - shape.box.top < 6.5;
                        if (bars || marker) {
                            EXPECT_FALSE(label.box.Overlaps(shape.box));
                        }
                    }
                }
            }
        }
    }
}

// Fifty-two thin bars whose largest, 59.3, nearly reaches the axis' end at 60: the bar is
// thinner than its label, so the plot's end moves in to leave the label its room past the bar,
// wide, tall and small. So too where the frame is drawn in a tag of its own, which names the
// series that the tags after it label. Thin columns keep theirs too, under a legend.
TEST_F(ValueLabelFitTest, ThinLargestBarKeepsItsLabelPastThePlot) {
    std::string data = "<DataSet dataset='d'>\n<d:x,v>\n";
    for (int row = 0; row < 52; ++row) {
        data += "State " + std::to_string(row + 1) + "," +
                (row == 40 ? std::string("59.3") : std::to_string(20 + row * 37 % 40)) + "\n";
    }
    data += "</DataSet>";
    const struct {
        const char* element;
        char orientation;
        const char* legend;
        bool frameOfItsOwn;
    } cases[] = {{"hbar.cml", 'v', "right", false},
                 {"bar.cml", 'h', "top", false},
                 {"hbar.cml", 'v', "right", true},
                 {"bar.cml", 'h', "top", true}};
    for (const auto& c : cases) {
        for (const char* bounds : {"1024,768", "640,480", "400,800", "320,240"}) {
            SCOPED_TRACE(std::string(c.element) + (c.frameOfItsOwn ? " after its frame " : " ") +
                         bounds);
            const std::size_t before = dictionary_.EntryCount();
            const std::string common = std::string("frameSrc='standard.cml' elementSrc='") +
                                       c.element + "' metatype='cluster(" + c.orientation +
                                       ")' dataSet='d' indepColumn='x' valueColumn='v' "
                                       "fontSize='16' bounds='" +
                                       bounds + "' ";
            const std::string tags =
                c.frameOfItsOwn
                    ? "<_Chart " + common + "frame='base,background,grid,axis,," + c.legend +
                          "' element='' "
                          "valueLabelColumn='v'/><_Chart " +
                          common + "frame='lastContext' element='element,valuelabel'/>"
                    : "<_Chart " + common + "frame='base,background,grid,axis,," + c.legend +
                          "' element='element,valuelabel'/>";
            const std::string markup = "<mml>" + data + tags + "</mml>";
            ASSERT_EQ(Compile(std::u16string(markup.begin(), markup.end()), 0), 1);
            std::size_t labels = 0;
            bool largest = false;
            for (const Drawn& drawn : DrawnParts(before)) {
                if (!drawn.text || drawn.part != "valuelabels") continue;
                ++labels;
                largest = largest || drawn.clip == "i40";
            }
            EXPECT_GT(labels, 0u);
            EXPECT_TRUE(largest);
        }
    }
}

// Lines of shares as a table of regions draws them.
std::string ShareRows(int rows) {
    std::string data = "<DataSet dataset='d'>\n<d:x,a,b,c,e>\n";
    for (int row = 0; row < rows; ++row) {
        char line[160];
        std::snprintf(line, sizeof line, "Region %d,%.2f,%.2f,%.2f,%.2f\n", row,
                      1234.56 + 97.31 * row, -42.7 + 13.1 * row, 387.125 - 23.457 * row,
                      15.25 + 3.5 * row);
        data += line;
    }
    return data + "</DataSet>";
}

// Four lines of shares meeting near the plot's top at their last row, the highest along the
// top itself: the plot's top moves down to leave room over the highest point, where its label
// stands, so that all four last values keep their labels. Without value labels the plot keeps
// its whole height.
TEST_F(ValueLabelFitTest, LinesKeepRoomOverTheirHighestPoint) {
    double tops[2] = {0.0, 0.0};
    for (const bool labelled : {false, true}) {
        SCOPED_TRACE(labelled ? "with value labels" : "without");
        const std::size_t before = dictionary_.EntryCount();
        const std::string markup =
            "<mml>" + ShareRows(12) +
            "<_Chart frameSrc='standard.cml' elementSrc='line.cml' metatype='stacked%(h)' "
            "dataSet='d' indepColumn='x' valueColumn='a,b,c,e' fontSize='16' bounds='640,480' "
            "frame='base,background,grid,axis,,top' element='element" +
            (labelled ? std::string(",valuelabel'") : std::string("'")) + "/></mml>";
        ASSERT_EQ(Compile(std::u16string(markup.begin(), markup.end()), 0), 1);
        const double top = Var(u"__chart.frame.top");
        tops[labelled] = top;
        if (!labelled) continue;
        std::vector<std::string> ends;
        for (const Drawn& drawn : DrawnParts(before)) {
            if (!drawn.text || drawn.part != "valuelabels") continue;
            if (drawn.clip == "i44" || drawn.clip == "i45" || drawn.clip == "i46") {
                ends.push_back(drawn.clip);
            } else if (drawn.clip == "i47") {
                ends.push_back(drawn.clip);
                // Over the plot's top, inside the chart.
                EXPECT_LE(drawn.box.bottom, top + 0.5);
                EXPECT_GE(drawn.box.top, 0.0);
            }
        }
        EXPECT_EQ(ends.size(), 4u);
    }
    EXPECT_GT(tops[1], tops[0] + 5.0);
}

// The last point of a line stands at the plot's right side: where the lines close by leave its
// label no room beside it within the plot, the label stands over the point reaching on past
// the plot's side, inside the chart.
TEST_F(ValueLabelFitTest, LastPointsLabelReachesPastThePlotsSide) {
    const std::size_t before = dictionary_.EntryCount();
    const std::string markup =
        "<mml>" + ShareRows(40) +
        "<_Chart frameSrc='standard.cml' elementSrc='line.cml' metatype='stacked%(h)' "
        "dataSet='d' indepColumn='x' valueColumn='a,b,c,e' fontSize='37' bounds='226,825' "
        "frame='base,background,grid,axis,,bottom' element='element,valuelabel'/></mml>";
    ASSERT_EQ(Compile(std::u16string(markup.begin(), markup.end()), 0), 1);
    const double right = Var(u"__chart.frame.right");
    bool last = false;
    for (const Drawn& drawn : DrawnParts(before)) {
        if (!drawn.text || drawn.part != "valuelabels" || drawn.clip != "i159") continue;
        last = true;
        // Its ink starts at the point, or before it.
        EXPECT_LE(drawn.box.left, right + 0.5);
        EXPECT_GT(drawn.box.right, right);
        EXPECT_LE(drawn.box.right, 226.0 - 2.0);
    }
    EXPECT_TRUE(last);
}

// All of a chart's value labels share one size and one angle, no smaller than the readable
// floor, and the largest and the smallest value keep theirs where a place fits them: real,
// uneven numbers of very different widths in charts of 3, 11 and 40 rows.
TEST_F(ValueLabelFitTest, OneSizeAndAngleAndTheExtremesKeepTheirLabels) {
    // The rows of a regional table: values from -2,100.8 to 98,765.4.
    static const char* const regions[] = {
        "98765.4,12450.75,-1250.5", "45210.9,-830.25,3120.4", "87654.3,15200.1,8450.9",
        "23450.6,4120.8,-980.3",    "61234.5,7890.4,2210.7",  "79012.2,-1250.5,5600.2",
        "12050.8,950.5,-430.6",     "34560.1,3340.9,120.4",   "55120.7,6610.3,-2100.8",
        "8760.2,-420.1,760.3",      "40200.4,5020.6,1890.2"};
    const auto table = [](std::size_t rows) {
        std::string text;
        std::vector<double> values;
        for (std::size_t r = 0; r < rows; ++r) {
            std::string row = r < 11 ? regions[r] : "";
            if (r >= 11) {
                for (std::size_t j = 0; j < 3; ++j) {
                    const double v = static_cast<double>((r * 37 + j * 11) % 97) * 301.7 - 980.3;
                    row += (j ? "," : "") + std::to_string(v).substr(0, 8);
                }
            }
            text += "Region " + std::to_string(r) + "," + row + "\n";
            for (std::size_t at = 0, next = 0; next != std::string::npos; at = next + 1) {
                next = row.find(',', at);
                values.push_back(std::stod(row.substr(at, next - at)));
            }
        }
        return std::pair{text, values};
    };
    const struct {
        const char* element;
        const char* kind;
        bool extremes;  // whether the smallest value has room, not only the largest
    } kinds[] = {
        {"bar.cml", "cluster(h)", true},   {"bar3d.cml", "cluster(h)", true},
        {"hbar.cml", "cluster(v)", false}, {"line.cml", "cluster(h)", true},
        {"area.cml", "cluster(h)", false}, {"bar.cml", "stacked(h)", false},
        {"area.cml", "stacked(h)", false},
    };
    const struct {
        const char* bounds;
        double font;
    } looks[] = {{"800,600", 20}, {"400,300", 12}, {"800,600", 36}};
    for (const std::size_t rows : {3, 11, 40}) {
        const auto [text, values] = table(rows);
        const std::size_t largest = static_cast<std::size_t>(
            std::max_element(values.begin(), values.end()) - values.begin());
        const std::size_t smallest = static_cast<std::size_t>(
            std::min_element(values.begin(), values.end()) - values.begin());
        for (const auto& kind : kinds) {
            for (const auto& look : looks) {
                SCOPED_TRACE(std::string(kind.element) + " " + kind.kind + " " +
                             std::to_string(rows) + " rows at " + look.bounds + ", font " +
                             std::to_string(look.font));
                const std::string common = std::string("frameSrc='standard.cml' elementSrc='") +
                                           kind.element + "' metatype='" + kind.kind +
                                           "' dataSet='d' bounds='" + look.bounds + "' fontSize='" +
                                           std::to_string(static_cast<int>(look.font)) +
                                           "' indepColumn='x' valueColumn='a,b,c' ";
                const std::string markup = "<mml><DataSet dataset='d'>\n<d:x,a,b,c>\n" + text +
                                           "</DataSet><_Chart " + common +
                                           "frame='base,background,grid,axis,,right' "
                                           "element=''/><_Chart " +
                                           common +
                                           "frame='lastContext' element='element,valuelabel'/>"
                                           "</mml>";
                const std::size_t before = dictionary_.EntryCount();
                ASSERT_EQ(Compile(std::u16string(markup.begin(), markup.end()), 0), 1);
                ASSERT_TRUE(Codes().empty());
                const double font = Var(u"__chart.element.fontsize");
                std::vector<Drawn> labels;
                for (Drawn& drawn : DrawnParts(before)) {
                    if (drawn.text && drawn.part == "valuelabels") labels.push_back(drawn);
                }
                // Forty rows of thin stacked segments may hold none.
                if (labels.empty() && rows == 40) continue;
                ASSERT_FALSE(labels.empty());
                const auto labelled = [&](std::size_t element) {
                    return std::any_of(labels.begin(), labels.end(), [&](const Drawn& d) {
                        return d.clip == "i" + std::to_string(element);
                    });
                };
                for (const Drawn& label : labels) {
                    EXPECT_EQ(label.height, labels.front().height) << label.clip;
                    EXPECT_EQ(label.turned, labels.front().turned) << label.clip;
                }
                EXPECT_LE(labels.front().height, font * 20.0 + 0.5);
                EXPECT_GE(labels.front().height,
                          chart_text::SmallestLabelSize(font, 1.0) * 20.0 - 0.5);
                // At 800 x 600 up to 11 rows leave room for them (at 400 x 300 the 33 columns
                // are narrower than an 8 px label).
                const bool room = rows < 40 && std::string(look.bounds) == "800,600";
                if (room && kind.extremes) {
                    EXPECT_TRUE(labelled(largest));
                    EXPECT_TRUE(labelled(smallest));
                } else if (room && std::string(kind.kind).starts_with("cluster")) {
                    EXPECT_TRUE(labelled(largest));
                }
                for (std::size_t i = 0; i < labels.size(); ++i) {
                    for (std::size_t k = i + 1; k < labels.size(); ++k) {
                        EXPECT_FALSE(labels[i].box.Overlaps(labels[k].box))
                            << labels[i].clip << " and " << labels[k].clip;
                    }
                }
            }
        }
    }
}

// The fit's choice on small made-up charts: the one size and angle at which as many labels
// stand as at any, upright before turned, and the largest value inside its bar's end when the
// plot ends just past it.
TEST(ValueLabelChoice, OneSizeAndAngleForAsManyLabelsAsAnyStands) {
    const auto bar = [](double u0, double top, double base = 0.0) {
        LabelElement e;
        e.u0 = u0, e.u1 = u0 + 20.0, e.base = base, e.top = top, e.value = top - base;
        return e;
    };
    const struct {
        const char* what;
        bool stacked;
        std::vector<LabelElement> elements;
        LabelText text;
        std::size_t placed;
        double size;
        bool turned;
        bool firstInside = false;
    } cases[] = {
        // A segment too thin for any readable size, with another stacked on it, is left out;
        // the others keep the font.
        {"thin segment",
         true,
         {bar(0, 60), bar(40, 60), bar(0, 61, 60), bar(0, 90, 61)},
         {15, 7},
         3,
         10,
         false},
        // Level labels wider than the pitch would take every other column: turned all stand.
        {"narrow columns",
         false,
         {bar(0, 50), bar(22, 50), bar(44, 50), bar(66, 50)},
         {40, 7},
         4,
         10,
         true},
        // The largest reaches the plot's end: inside it, the others beyond their ends.
        {"largest at the end",
         false,
         {bar(0, 99), bar(40, 20), bar(80, -10)},
         {15, 7},
         3,
         10,
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelFitSettings settings;
        settings.stacked = c.stacked;
        settings.font = 10.0;
        settings.smallest = 0.8;
        settings.plot = {0, 120, -30, 100};
        ValueLabelFit fit(settings, c.elements);
        const std::vector<LabelText> texts(c.elements.size(), c.text);
        const auto places = fit.PlaceAll(texts);
        ASSERT_EQ(places.size(), c.elements.size());
        std::size_t placed = 0;
        for (const auto& place : places) {
            if (!place) continue;
            ++placed;
            EXPECT_DOUBLE_EQ(place->size, c.size);
            EXPECT_EQ(place->turned, c.turned);
        }
        EXPECT_EQ(placed, c.placed);
        ASSERT_TRUE(places[0]);
        EXPECT_EQ(places[0]->inside, c.firstInside || c.stacked);
    }
}

// Stacked bars thinner than their labels, three stacks of two series ten units apart: at the
// smallest size each series' largest value's label reaches across the gaps beside its stack,
// and the last series' smallest, on a segment too short for it, stands past its stack's end.
// The first series' smallest, as short but under the other series, and the values that are
// not extremes go without. No label enters a neighbouring stack's category.
TEST(ValueLabelChoice, StackedExtremesReachAcrossTheirCategoryOrPastTheirStack) {
    const auto segment = [](std::size_t series, double u0, double base, double top) {
        return Bar(series, u0, 4.0, base, top);
    };
    const std::vector<LabelElement> elements{segment(0, 10, 0, 10), segment(1, 10, 10, 40),
                                             segment(0, 20, 0, 50), segment(1, 20, 50, 85),
                                             segment(0, 30, 0, 45), segment(1, 30, 45, 65)};
    // Which labels stand, and whether inside their segments.
    enum Stands { kNo, kInside, kPast };
    const struct {
        const char* what;
        LabelText text;  // 24 units long at the smallest size
        Stands stands[6];
    } cases[] = {
        // 5.6 units thick, in a category of 10.
        {"thicker than a segment", {30, 7}, {kNo, kNo, kInside, kInside, kNo, kPast}},
        {"thicker than a category", {30, 15}, {kNo, kNo, kNo, kNo, kNo, kNo}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelFitSettings settings;
        settings.stacked = true;
        settings.horizontal = false;  // bars: the labels' width lies along the value axis
        settings.font = 10.0;
        settings.smallest = 0.8;
        settings.gap = 6.0;
        settings.plot = {0, 120, 0, 100};
        ValueLabelFit fit(settings, elements);
        const std::vector<LabelText> texts(elements.size(), c.text);
        const auto places = fit.PlaceAll(texts);
        for (std::size_t i = 0; i < elements.size(); ++i) {
            SCOPED_TRACE(i);
            const LabelElement& e = elements[i];
            ASSERT_EQ(places[i].has_value(), c.stands[i] != kNo);
            if (!places[i]) continue;
            const LabelPlace& p = *places[i];
            EXPECT_DOUBLE_EQ(p.size, 8.0);
            EXPECT_EQ(p.inside, c.stands[i] == kInside);
            // Centred on its stack, within its category.
            EXPECT_DOUBLE_EQ(p.u, e.u0 + 2.0);
            EXPECT_GE(p.u - 0.4 * c.text.height, e.u0 - 3.0);
            EXPECT_LE(p.u + 0.4 * c.text.height, e.u1 + 3.0);
            const double half = 0.4 * c.text.width;
            if (c.stands[i] == kInside) {
                EXPECT_GE(p.w - half, e.base);
                EXPECT_LE(p.w + half, e.top);
            } else {
                // Past the end, within 2.5 times its size.
                EXPECT_GE(p.w - half, e.top);
                EXPECT_LE(p.w - half - e.top, 20.0);
            }
        }
    }
}

// Stacked columns three series high, labels 20 by 7 of a font of 10: the middle series'
// segments of 8 and 8.5 units are just short of a label and the tenth of its size it keeps from
// each end. Its smallest value's label fills its segment up to its ends, where nothing past the
// stack's end is free; the segment that is no extreme goes without.
TEST(ValueLabelChoice, StackedExtremeJustShortOfItsGapsFillsItsSegment) {
    const auto segment = [](std::size_t series, double u0, double base, double top) {
        return Bar(series, u0, 24.0, base, top);
    };
    const std::vector<LabelElement> elements{
        segment(0, 0, 0, 30),  segment(1, 0, 30, 38),    segment(2, 0, 38, 58),
        segment(0, 30, 0, 31), segment(1, 30, 31, 39.5), segment(2, 30, 39.5, 59),
        segment(0, 60, 0, 32), segment(1, 60, 32, 52),   segment(2, 60, 52, 72.5)};
    LabelFitSettings settings;
    settings.stacked = true;
    settings.font = 10.0;
    settings.smallest = 1.0;
    settings.gap = 6.0;
    settings.plot = {0, 90, 0, 100};
    ValueLabelFit fit(settings, elements);
    const auto places = fit.PlaceAll(std::vector<LabelText>(elements.size(), {20, 7}));
    ASSERT_TRUE(places[1]);
    EXPECT_TRUE(places[1]->inside);
    EXPECT_FALSE(places[1]->turned);
    EXPECT_GE(places[1]->w - 3.5, 30.0 - 1e-9);
    EXPECT_LE(places[1]->w + 3.5, 38.0 + 1e-9);
    EXPECT_FALSE(places[4]);
    EXPECT_TRUE(places[7]);
}

// Horizontal stacked bars of two series, labels 20 by 7 of a font of 10 reading along the bars:
// the first segment's label ends 1.25 short of its segment's end, which leaves the next
// segment's label, centred, too near it. That extreme's label stands further along its own
// segment instead, inside it and half its size clear of its neighbour's.
TEST(ValueLabelChoice, CrowdedStackedExtremeMovesAlongItsSegment) {
    const std::vector<LabelElement> elements{Bar(0, 0, 20, 0, 22.5), Bar(1, 0, 20, 22.5, 48),
                                             Bar(0, 30, 20, 0, 30), Bar(1, 30, 20, 30, 57)};
    LabelFitSettings settings;
    settings.stacked = true;
    settings.horizontal = false;
    settings.font = 10.0;
    settings.smallest = 1.0;
    settings.gap = 10.0;
    settings.plot = {0, 60, 0, 100};
    ValueLabelFit fit(settings, elements);
    const auto places = fit.PlaceAll(std::vector<LabelText>(elements.size(), {20, 7}));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(places[i]);
        EXPECT_TRUE(places[i]->inside);
        EXPECT_GE(places[i]->w - 10.0, elements[i].base - 1e-9);
        EXPECT_LE(places[i]->w + 10.0, elements[i].top + 1e-9);
    }
    EXPECT_GE((places[1]->w - 10.0) - (places[0]->w + 10.0), 5.0 - 1e-9);
}

// Appends a line of `series` through `tops`, its points `step` apart from `from` on; a stacked
// series' band runs on from `bases` (else from zero).
void AppendLine(std::vector<LabelElement>& elements, std::size_t series, double from, double step,
                const std::vector<double>& tops, const std::vector<double>& bases = {}) {
    const auto first = static_cast<std::int32_t>(elements.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        LabelElement e;
        e.series = series;
        e.u0 = from + step * static_cast<double>(i), e.u1 = e.u0 + step;
        e.base = bases.empty() ? 0.0 : bases[i];
        e.top = tops[i], e.value = tops[i] - e.base;
        e.hasNext = i + 1 < tops.size();
        e.nextTop = e.hasNext ? tops[i + 1] : tops[i];
        e.nextBase = e.hasNext && !bases.empty() ? bases[i + 1] : e.base;
        e.previous = i == 0 ? -1 : first + static_cast<std::int32_t>(i) - 1;
        elements.push_back(e);
    }
}

// Stacked areas of each series' `values` in turn, each on the running sum of those before, with
// points `step` apart; a series' elements follow the series before, in the order they are drawn.
std::vector<LabelElement> StackAreas(const std::vector<std::vector<double>>& values, double step) {
    std::vector<LabelElement> elements;
    std::vector<double> bases(values.front().size(), 0.0);
    for (std::size_t series = 0; series < values.size(); ++series) {
        std::vector<double> tops;
        for (std::size_t i = 0; i < bases.size(); ++i) tops.push_back(bases[i] + values[series][i]);
        AppendLine(elements, series, 0.0, step, tops, bases);
        bases = tops;
    }
    return elements;
}

// The places of 30 by 7 labels of a font of 10 on stacked areas in a plot `right` wide, from
// `bottom` up to 200.
std::vector<std::optional<LabelPlace>> PlaceAreaLabels(const std::vector<LabelElement>& elements,
                                                       double right, double bottom = 0.0) {
    LabelFitSettings settings;
    settings.shape = LabelElementShape::kArea;
    settings.stacked = true;
    settings.font = 10.0;
    settings.smallest = 1.0;
    settings.plot = {0, right, bottom, 200};
    ValueLabelFit fit(settings, elements);
    return fit.PlaceAll(std::vector<LabelText>(elements.size(), {30, 7}));
}

// The places of 30 by 7 labels of a font of 10 on lines in a plot `right` wide and 150 high.
std::vector<std::optional<LabelPlace>> PlaceLineLabels(const std::vector<LabelElement>& elements,
                                                       double right) {
    LabelFitSettings settings;
    settings.shape = LabelElementShape::kLine;
    settings.font = 10.0;
    settings.smallest = 1.0;
    settings.plot = {0, right, 0, 150};
    ValueLabelFit fit(settings, elements);
    return fit.PlaceAll(std::vector<LabelText>(elements.size(), LabelText{30, 7}));
}

// The first point of a series, at the plot's left edge and near its bottom: a rising line's
// label stands above the whole stretch of the line it spans, and a stacked area's label,
// wider than one row, lies inside the band over the rows it spans.
TEST(ValueLabelChoice, FirstPointsKeepTheirLabelsBesideTheirLineOrInTheirBand) {
    const auto series = [](const std::vector<double>& tops) {
        std::vector<LabelElement> elements;
        AppendLine(elements, 0, 0.0, 20.0, tops);
        return elements;
    };
    const struct {
        const char* what;
        LabelElementShape shape;
        std::vector<double> tops;
        double lowest;  // the least the label's bottom may lie at
    } cases[] = {
        // Rising half a unit a unit: over the line where the label ends, 15 units higher, it
        // would stand nearer the next point than its own; it stands level with its point.
        {"rising line", LabelElementShape::kLine, {5, 15, 25, 35}, 0.0},
        {"stacked area", LabelElementShape::kArea, {40, 40, 40, 40}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelFitSettings settings;
        settings.shape = c.shape;
        settings.stacked = c.shape == LabelElementShape::kArea;
        settings.font = 10.0;
        settings.smallest = 1.0;
        settings.plot = {0, 60, 0, 200};
        const std::vector<LabelElement> elements = series(c.tops);
        ValueLabelFit fit(settings, elements);
        const std::vector<LabelText> texts(elements.size(), LabelText{30, 7});
        const auto places = fit.PlaceAll(texts);
        ASSERT_TRUE(places[0]);
        EXPECT_EQ(places[0]->inside, settings.stacked);
        EXPECT_GE(places[0]->u - 15.0, -1e-9);
        EXPECT_GE(places[0]->w - 3.5, c.lowest);
    }
}

// Stacked areas' extremes, points 20 apart, labels 30 by 7 of a font of 10: a label starting
// at the first point stands level where the band's slanting sides leave it room, two labels of
// one band over the same rows take its two sides, and a band too thin for its labels has them
// just beyond its edge at their points, one a line further out than the other.
TEST(ValueLabelChoice, StackedAreaExtremesFindRoomInOrBesideTheirBand) {
    const struct {
        const char* what;
        std::vector<std::vector<double>> values;  // each series' values, stacked in turn
        double right;                             // the plot's right end
        std::vector<std::size_t> labelled;        // elements whose labels stand
        bool inside;
    } cases[] = {
        {"slanting band", {{10, 20, 30, 40}, {32, 31, 31, 30}}, 60, {4}, true},
        {"one band over the same rows", {{100, 102, 104}}, 40, {0, 2}, true},
        {"thin top band", {{50, 50, 50, 50}, {3, 3, 3, 4}}, 60, {4, 7}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<LabelElement> elements = StackAreas(c.values, 20.0);
        const auto places = PlaceAreaLabels(elements, c.right);
        for (const std::size_t index : c.labelled) {
            SCOPED_TRACE(index);
            EXPECT_TRUE(places[index]);
            if (!places[index]) continue;
            const LabelElement& e = elements[index];
            const LabelPlace& place = *places[index];
            EXPECT_EQ(place.inside, c.inside);
            EXPECT_LE(std::fabs(place.u - e.u0), 16.0);  // the label spans its point
            const AxisBox box{place.u - 15.0, place.u + 15.0, place.w - 3.5, place.w + 3.5};
            if (c.inside) {
                // Level inside its band, a tenth of its size clear of the sides.
                Band band{e.u0, e.u1, e.base, e.nextBase, e.top, e.nextTop};
                if (box.u0 < e.u0) {
                    const LabelElement& before = elements[index - 1];
                    band = {before.u0, before.u1, before.base, e.base, before.top, e.top};
                }
                EXPECT_TRUE(band.Holds({std::max(box.u0, band.u0), std::min(box.u1, band.u1),
                                        box.w0 - 1.0, box.w1 + 1.0}));
            } else {
                EXPECT_GE(box.w0, std::max(e.top, e.nextTop));
                EXPECT_LE(box.w0 - e.top, 25.0);
            }
        }
    }
}

// A stacked area's band 8 units thick between two others, its labels 30 by 7 of a font of 10:
// short of a label and its gaps to the band's sides, with no room beyond its edges, the label
// stands level inside the band up to its sides.
TEST(ValueLabelChoice, StackedAreaExtremeJustShortOfItsGapsFillsItsBand) {
    std::vector<LabelElement> elements;
    AppendLine(elements, 0, 0.0, 20.0, {50, 50, 50, 50});
    AppendLine(elements, 1, 0.0, 20.0, {58, 58, 58, 58}, {50, 50, 50, 50});
    AppendLine(elements, 2, 0.0, 20.0, {88, 88, 88, 88}, {58, 58, 58, 58});
    LabelFitSettings settings;
    settings.shape = LabelElementShape::kArea;
    settings.stacked = true;
    settings.font = 10.0;
    settings.smallest = 1.0;
    settings.plot = {0, 60, 0, 200};
    ValueLabelFit fit(settings, elements);
    const auto places = fit.PlaceAll(std::vector<LabelText>(elements.size(), {30, 7}));
    const auto own = std::find_if(places.begin() + 4, places.begin() + 8,
                                  [](const auto& place) { return place.has_value(); });
    ASSERT_NE(own, places.begin() + 8);
    const LabelPlace& p = **own;
    EXPECT_TRUE(p.inside);
    EXPECT_GE(p.w - 3.5, 50.0 - 1e-9);
    EXPECT_LE(p.w + 3.5, 58.0 + 1e-9);
    EXPECT_LE(std::fabs(p.u - elements[static_cast<std::size_t>(own - places.begin())].u0), 16.0);
}

// An area's band from its point to the next, in two pieces where its value changes sign: each
// piece runs from its low side to its high one.
std::vector<Band> BandPieces(const LabelElement& e) {
    std::vector<Band> pieces;
    const auto piece = [&](double a, double b) {
        const auto at = [&](double v0, double v1, double u) {
            return v0 + (v1 - v0) * (u - e.u0) / (e.u1 - e.u0);
        };
        const double base0 = at(e.base, e.nextBase, a), base1 = at(e.base, e.nextBase, b);
        const double top0 = at(e.top, e.nextTop, a), top1 = at(e.top, e.nextTop, b);
        pieces.push_back(top0 + top1 >= base0 + base1 ? Band{a, b, base0, base1, top0, top1}
                                                      : Band{a, b, top0, top1, base0, base1});
    };
    const double from = e.top - e.base, to = e.nextTop - e.nextBase;
    if (from * to < 0.0) {
        const double turn = e.u0 + (e.u1 - e.u0) * from / (from - to);
        piece(e.u0, turn);
        piece(turn, e.u1);
    } else {
        piece(e.u0, e.u1);
    }
    return pieces;
}

// Areas stack on the running sum: a negative value's band runs down over the bands before it,
// and the next series' band runs on from its top, over it in turn. Every label stands where its
// own band shows, clear of the bands drawn after it, or past its band's edge clear of every
// band with none between; a band hidden whole, or narrowing to nothing where its value changes
// sign under the label, has none. Points 40 apart, labels 30 by 7 of a font of 10.
TEST(ValueLabelChoice, StackedAreaLabelsStandWhereTheirOwnBandShows) {
    const struct {
        const char* what;
        std::vector<std::vector<double>> values;  // each series' values, stacked in turn
        std::vector<std::size_t> labelled;        // elements whose labels stand
        std::vector<std::size_t> unlabelled;
    } cases[] = {
        // The second band, 40 down to 10, lies under the third, 10 up to 60: the first shows
        // from 0 to 10 only.
        {"a band pushed down under the next",
         {{40, 40, 40}, {-30, -30, -30}, {50, 50, 50}},
         {0, 6},
         {3, 4, 5}},
        // The second band narrows to nothing halfway between the points, where the first and
        // the third meet; the third rises from 40 to 150 at the first point to 160 to 270.
        {"a value changing sign", {{100, 100}, {-60, 60}, {110, 110}}, {0, 4}, {2}},
        // At the last point the first band reaches down to -4, the second on under it to -16:
        // under the stack the first one's label would seem to be the second's.
        {"a thin band under another", {{100, 100, -4}, {100, 100, -12}}, {5}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<LabelElement> elements = StackAreas(c.values, 40.0);
        const double right = 40.0 * static_cast<double>(c.values.front().size() - 1);
        const auto places = PlaceAreaLabels(elements, right, -60.0);
        for (const std::size_t index : c.labelled) EXPECT_TRUE(places[index]) << index;
        for (const std::size_t index : c.unlabelled) EXPECT_FALSE(places[index]) << index;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (!places[i]) continue;
            SCOPED_TRACE(i);
            const LabelPlace& p = *places[i];
            const AxisBox box{p.u - 15.0, p.u + 15.0, p.w - 3.5, p.w + 3.5};
            // The series follow each other in the order they are drawn.
            for (std::size_t k = 0; k < elements.size(); ++k) {
                const LabelElement& e = elements[k];
                const AxisBox part{std::max(box.u0, e.u0), std::min(box.u1, e.u1), box.w0, box.w1};
                if (!e.hasNext || part.u1 - part.u0 < 1e-9) continue;
                const std::vector<Band> pieces = BandPieces(e);
                if (p.inside && e.series == elements[i].series) {
                    EXPECT_TRUE(
                        std::ranges::any_of(pieces, [&](const Band& b) { return b.Holds(part); }))
                        << "outside its band " << k;
                } else if (!p.inside || k > i) {
                    EXPECT_TRUE(std::ranges::none_of(
                        pieces, [&](const Band& b) { return b.Overlaps(box); }))
                        << "on the band of " << k;
                }
            }
        }
    }
}

// A label stands beside its own point or is left out: between tall spikes on a plot that
// ends at the valleys, a valley's label has no room beside its point clear of the lines, and
// would otherwise stand above the spikes, where it reads as theirs. The series' smallest value
// keeps its label beside its point, over the lines; the peaks keep theirs just above them.
TEST(ValueLabelChoice, LabelsWithoutRoomBesideTheirPointsAreLeftOut) {
    const std::vector<double> tops{100, 0, 100, 0, 100};
    std::vector<LabelElement> elements;
    AppendLine(elements, 0, 15.0, 10.0, tops);
    const auto places = PlaceLineLabels(elements, 80);
    for (std::size_t i = 0; i < tops.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(places[i].has_value(), i != 3);
        if (places[i]) {
            EXPECT_LE(std::fabs(places[i]->w - tops[i]) - 3.5, 25.0);
        }
    }
}

// A series reaching its smallest value twice, at the first valley hemmed in by another
// series' points on every side: its label stands beside the second valley instead.
TEST(ValueLabelChoice, AnExtremeWithoutRoomIsLabelledAtAnotherPointOfItsValue) {
    std::vector<LabelElement> elements;
    AppendLine(elements, 0, 15, 10, {100, 0, 100, 0, 100});
    // Points every two units at four levels over the first valley: no label fits among them.
    std::vector<double> zigzag;
    for (int i = 0; i < 16; ++i) zigzag.push_back(8.0 * (i % 4 + 1));
    AppendLine(elements, 1, 10, 2, zigzag);
    const auto places = PlaceLineLabels(elements, 90);
    EXPECT_FALSE(places[1]);
    ASSERT_TRUE(places[3]);
    EXPECT_LE(std::fabs(places[3]->w) - 3.5, 25.0);
    EXPECT_LE(std::fabs(places[3]->u - 45.0) - 15.0, 10.0);
}

// Lines of points half a unit apart carry no markers. Two teeth rising and falling a unit each
// half unit to peaks at the plot's top: their own line closes round each peak on both sides, so
// the peak's label has no place clear of it. It crosses its own thin line by its point, but
// never another series' line, nor stands past one from its point: with a flat line just under
// the peaks it is left out. Where the points carry markers it has no place either.
TEST(ValueLabelChoice, DenseLineExtremeCrossesOnlyItsOwnLine) {
    std::vector<double> teeth;
    for (int tooth = 0; tooth < 2; ++tooth) {
        for (int i = 0; i < 80; ++i) teeth.push_back(21.0 + i);
        for (int i = 1; i <= 80; ++i) teeth.push_back(100.0 - i);
    }
    const struct {
        const char* what;
        bool markers;
        double other;  // the other series' flat line
        bool labelled;
    } cases[] = {
        {"other line far below", false, 10.0, true},
        {"other line just under the peaks", false, 93.0, false},
        {"markers", true, 10.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LabelElement> elements;
        AppendLine(elements, 0, 0.0, 0.5, teeth);
        AppendLine(elements, 1, 0.0, 0.5, std::vector<double>(teeth.size(), c.other));
        LabelFitSettings settings;
        settings.shape = LabelElementShape::kLine;
        settings.font = 10.0;
        settings.smallest = 1.0;
        settings.plot = {0, 160, 0, 101};
        settings.markers = c.markers;
        ValueLabelFit fit(settings, elements);
        const auto places = fit.PlaceAll(std::vector<LabelText>(elements.size(), LabelText{30, 7}));
        std::optional<LabelPlace> peak;
        for (const std::size_t at : {79u, 239u}) {
            if (places[at]) peak = places[at];
        }
        ASSERT_EQ(peak.has_value(), c.labelled);
        if (!peak) continue;
        EXPECT_LE(100.0 - (peak->w + 3.5), 25.0);
        EXPECT_TRUE(peak->w - 3.5 >= c.other + 1.25 || peak->w + 3.5 <= c.other - 1.25);
    }
}

// Two series' peaks side by side in one category, on bars thinner than their labels: the first
// label beside its end reaches over the taller neighbour, so one moves across toward a
// neighbour or out past it. Both keep their labels, apart, beside their own values and over
// their category.
TEST(ValueLabelChoice, NeighbouringPeaksOnThinBarsBothKeepTheirLabels) {
    const auto bar = [](std::size_t series, double u0, double top) {
        return Bar(series, u0, 4.0, 0.0, top);
    };
    const std::vector<LabelElement> elements{bar(0, 0, 50),  bar(1, 4, 52),  bar(0, 40, 95),
                                             bar(1, 44, 98), bar(0, 80, 40), bar(1, 84, 45)};
    LabelFitSettings settings;
    settings.horizontal = false;  // bars: the labels' width lies along the value axis
    settings.font = 10.0;
    settings.smallest = 1.0;
    settings.plot = {0, 120, 0, 150};
    ValueLabelFit fit(settings, elements);
    const std::vector<LabelText> texts(elements.size(), LabelText{30, 7});
    const auto places = fit.PlaceAll(texts);
    for (const std::size_t peak : {2u, 3u}) {
        SCOPED_TRACE(peak);
        ASSERT_TRUE(places[peak]);
        const LabelPlace& p = *places[peak];
        EXPECT_FALSE(p.inside);
        // Past its end by no more than 2.5 times its size, over the category's bars.
        const double start = p.w - 15.0;
        EXPECT_GE(start, elements[peak].top);
        EXPECT_LE(start - elements[peak].top, 25.0);
        EXPECT_GT(p.u + 3.5, 40.0);
        EXPECT_LT(p.u - 3.5, 48.0);
    }
    const LabelPlace& a = *places[2];
    const LabelPlace& b = *places[3];
    EXPECT_TRUE(std::fabs(a.u - b.u) >= 7.0 || std::fabs(a.w - b.w) >= 30.0);
}

// A series' smallest value just under zero, on a plot that ends right past it: its bar too
// short to hold the label and no room beyond its end, the label stands across the zero line at
// its bar's base, still within 2.5 times its size of its value; in columns and in bars.
TEST(ValueLabelChoice, NegativeExtremeNearZeroIsLabelledAcrossTheZeroLine) {
    const auto bar = [](std::size_t series, double u0, double top) {
        return Bar(series, u0, 20.0, 0.0, top);
    };
    for (const bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "columns" : "bars");
        const std::vector<LabelElement> elements{bar(0, 0, 90), bar(1, 20, -6), bar(0, 60, 80),
                                                 bar(1, 80, 5)};
        LabelFitSettings settings;
        settings.horizontal = columns;
        settings.font = 10.0;
        settings.smallest = 1.0;
        settings.plot = {0, 120, -10, 100};
        ValueLabelFit fit(settings, elements);
        const std::vector<LabelText> texts(elements.size(), LabelText{15, 7});
        const auto places = fit.PlaceAll(texts);
        ASSERT_TRUE(places[1]);
        const LabelPlace& p = *places[1];
        const double half = (columns ? 7.0 : 15.0) / 2.0;
        EXPECT_FALSE(p.inside);
        EXPECT_GE(p.w - half, 0.0);
        EXPECT_LE(p.w - half - elements[1].top, 25.0);
        EXPECT_GE(p.u, 20.0);
        EXPECT_LE(p.u, 40.0);
    }
}

// Two lines of 601 points a quarter unit apart, slowly rising 20 units apart over a plot that
// ends just under the lower one: hundreds of points in each cell of the grid. The lower line's
// ends keep their labels in the strip between the lines, and no label lies on either line.
TEST(ValueLabelChoice, DenseLinesLeaveTheRoomBetweenThemFree) {
    const auto rising = [](double from) {
        std::vector<double> tops;
        for (int i = 0; i <= 600; ++i) tops.push_back(from + 5.0 * i / 600.0);
        return tops;
    };
    std::vector<LabelElement> elements;
    AppendLine(elements, 0, 0.0, 0.25, rising(50.0));
    AppendLine(elements, 1, 0.0, 0.25, rising(30.0));
    LabelFitSettings settings;
    settings.shape = LabelElementShape::kLine;
    settings.font = 10.0;
    settings.smallest = 1.0;
    settings.plot = {0, 150, 20, 150};
    ValueLabelFit fit(settings, elements);
    const auto places = fit.PlaceAll(std::vector<LabelText>(elements.size(), LabelText{30, 7}));
    for (const std::size_t end : {601, 1201}) {
        SCOPED_TRACE(end);
        EXPECT_TRUE(places[end]);
        if (!places[end]) continue;
        EXPECT_LE(std::fabs(places[end]->w - elements[end].top) - 3.5, 25.0);
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!places[i]) continue;
        SCOPED_TRACE(i);
        const LabelPlace& p = *places[i];
        for (const double from : {50.0, 30.0}) {
            // The line's markers over the label's width.
            const double low = from + 5.0 * std::max(0.0, p.u - 18.25) / 150.0 - 3.25;
            const double high = from + 5.0 * std::min(150.0, p.u + 18.25) / 150.0 + 3.25;
            EXPECT_TRUE(p.w + 3.5 <= low || p.w - 3.5 >= high);
        }
    }
}

// A thin column's extreme moved off its end stays over its own category: reaching over its
// bar's front within its gap, and within 2.5 times its size of its value. A long negative bar
// ending at the plot's end, with room neither past it nor across zero, has its label beside that
// end; a small 3D column beside a tall one, whose side face covers the room over it, has its
// label over its own front or none, never moved on over the next rows; one hardly off zero
// between taller ones has it under its base, when it fits under its front.
TEST(ValueLabelChoice, ColumnLabelsMovedOffTheirEndsStayOverTheirOwnBars) {
    const auto bar = [](std::size_t series, double u0, double top) {
        return Bar(series, u0, 4.0, 0.0, top);
    };
    struct Case {
        const char* name;
        std::vector<LabelElement> elements;
        double depthU, depthW;
        bool labelled;  // the thin bar's label must stand
    };
    const Case cases[] = {
        {"negative end at the plot's end",
         {bar(0, 0, 50), bar(1, 4, -90), bar(0, 20, 40), bar(1, 24, -20)},
         0.0,
         0.0,
         true},
        {"small 3D column beside a tall one",
         {bar(0, 0, 100), bar(1, 4, 30), bar(0, 20, 5), bar(1, 24, 5), bar(0, 40, 5),
          bar(1, 44, 5)},
         6.0,
         3.0,
         false},
        {"short 3D column between taller ones",
         {Bar(0, 0, 12, 0, 100), Bar(1, 12, 12, 0, 2), Bar(2, 24, 12, 0, 60)},
         6.0,
         3.0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelFitSettings settings;
        settings.font = 10.0;
        settings.smallest = 1.0;
        settings.depthU = c.depthU;
        settings.depthW = c.depthW;
        settings.plot = {0, 120, -95, 120};
        ValueLabelFit fit(settings, c.elements);
        const std::vector<LabelText> texts(c.elements.size(), LabelText{30, 7});
        const auto places = fit.PlaceAll(texts);
        const LabelElement& thin = c.elements[1];
        EXPECT_TRUE(places[1] || !c.labelled);
        if (!places[1]) continue;
        const LabelPlace& p = *places[1];
        const double halfU = (p.turned ? 7.0 : 30.0) / 2.0;
        const double halfW = (p.turned ? 30.0 : 7.0) / 2.0;
        EXPECT_LE(p.u - halfU, thin.u1 + 2.5);
        EXPECT_GE(p.u + halfU, thin.u0 - 2.5);
        EXPECT_LE(std::max({0.0, p.w - halfW - thin.top, thin.top - p.w - halfW}), 25.0);
    }
}

// Labels that stand on one line keep half their size between them along it, so that two never
// read as one number; one above another keeps only the usual gap. Each case has room for its
// labels a third of their size apart: level ones past two columns side by side, turned ones in
// the segments of thin stacked columns, level ones in the segments of stacked bars.
TEST(ValueLabelChoice, LabelsOnOneLineStandHalfTheirSizeApart) {
    const auto bar = [](std::size_t series, double u0, double width, double base, double top) {
        LabelElement e;
        e.series = series, e.u0 = u0, e.u1 = u0 + width, e.base = base, e.top = top;
        e.value = top - base;
        return e;
    };
    const struct {
        const char* what;
        bool horizontal, stacked;
        std::vector<LabelElement> elements;
    } cases[] = {
        {"clustered columns", true, false, {bar(0, 0, 20, 0, 50), bar(1, 20, 20, 0, 52)}},
        {"thin stacked columns",
         true,
         true,
         {bar(0, 0, 10, 0, 20), bar(1, 0, 10, 20, 40), bar(2, 0, 10, 40, 60)}},
        {"stacked bars",
         false,
         true,
         {bar(0, 0, 10, 0, 20), bar(1, 0, 10, 20, 40), bar(2, 0, 10, 40, 60)}},
    };
    const LabelText text{17, 7};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelFitSettings settings;
        settings.horizontal = c.horizontal;
        settings.stacked = c.stacked;
        settings.font = 10.0;
        settings.smallest = 1.0;
        settings.plot = {0, 120, 0, 120};
        ValueLabelFit fit(settings, c.elements);
        const auto places = fit.PlaceAll(std::vector<LabelText>(c.elements.size(), text));
        // Along the line a label reads on and across it.
        std::vector<std::array<double, 4>> spans;
        for (const auto& place : places) {
            if (!place) continue;
            const bool alongU = c.horizontal != place->turned;
            const double halfAlong = text.width * place->size / settings.font / 2.0;
            const double halfAcross = text.height * place->size / settings.font / 2.0;
            const double along = alongU ? place->u : place->w;
            const double across = alongU ? place->w : place->u;
            spans.push_back(
                {along - halfAlong, along + halfAlong, across - halfAcross, across + halfAcross});
        }
        EXPECT_GE(spans.size(), 2u);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            for (std::size_t j = i + 1; j < spans.size(); ++j) {
                const auto& a = spans[i];
                const auto& b = spans[j];
                if (std::min(a[3], b[3]) <= std::max(a[2], b[2])) continue;  // not one line
                EXPECT_GE(std::max(b[0] - a[1], a[0] - b[1]), 5.0 - 1e-9) << i << " and " << j;
            }
        }
    }
}

// A label read as a reader reads it: for the element whose end (a bar's, at its front) or point
// stands nearest its box. Each case has elements whose labels, centred or moved across, would
// stand nearer a neighbour: 3D columns of a short and a long negative value side by side, the
// long one's label under the short one's end; two lines running close together; a thin column
// between taller ones of the next category. Every label that stands is nearer its own element
// than any other, and the lines' labels stand on the side of their points away from the other
// line.
TEST(ValueLabelChoice, EachLabelStandsNearerItsOwnElementThanAnyOther) {
    std::vector<LabelElement> lines;
    AppendLine(lines, 0, 0.0, 20.0, {50, 54, 51, 56, 53, 55});
    AppendLine(lines, 1, 0.0, 20.0, {46, 50, 47, 52, 49, 51});
    // As a chart lays them out: the rows' points in turn.
    std::vector<LabelElement> byRow;
    for (std::size_t row = 0; row < 6; ++row) {
        for (const std::size_t series : {0u, 1u}) {
            LabelElement e = lines[series * 6 + row];
            e.previous = row == 0 ? -1 : static_cast<std::int32_t>(2 * (row - 1) + series);
            byRow.push_back(e);
        }
    }
    const struct {
        const char* what;
        LabelElementShape shape;
        std::vector<LabelElement> elements;
        double depthU, depthW;
        AxisBox plot;
    } cases[] = {
        {"3D negatives side by side",
         LabelElementShape::kBar,
         {Bar(0, 5, 10, 0, 100), Bar(1, 15, 10, 0, 90), Bar(0, 35, 10, 0, -8),
          Bar(1, 45, 10, 0, -45), Bar(0, 65, 10, 0, 60), Bar(1, 75, 10, 0, 70)},
         6.0,
         3.0,
         {0, 90, -70, 130}},
        {"lines close together", LabelElementShape::kLine, byRow, 0.0, 0.0, {-15, 115, 0, 100}},
        {"thin column between taller ones",
         LabelElementShape::kBar,
         {Bar(0, 0, 6, 0, 40), Bar(1, 6, 6, 0, 20), Bar(0, 16, 6, 0, 45), Bar(1, 22, 6, 0, 38),
          Bar(0, 32, 6, 0, 30), Bar(1, 38, 6, 0, 33)},
         0.0,
         0.0,
         {0, 50, 0, 80}},
        {"column just shorter than its neighbour",
         LabelElementShape::kBar,
         {Bar(0, 0, 10, 0, 50), Bar(1, 10, 10, 0, 56), Bar(0, 30, 10, 0, 60),
          Bar(1, 40, 10, 0, 20)},
         0.0,
         0.0,
         {0, 60, 0, 90}},
    };
    const LabelText text{24, 7};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelFitSettings settings;
        settings.shape = c.shape;
        settings.font = 10.0;
        settings.smallest = 1.0;
        settings.depthU = c.depthU;
        settings.depthW = c.depthW;
        settings.plot = c.plot;
        ValueLabelFit fit(settings, c.elements);
        const auto places = fit.PlaceAll(std::vector<LabelText>(c.elements.size(), text));
        std::size_t labelled = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (!places[i]) continue;
            SCOPED_TRACE(i);
            ++labelled;
            const LabelPlace& p = *places[i];
            const double halfU = (p.turned ? text.height : text.width) / 2.0;
            const double halfW = (p.turned ? text.width : text.height) / 2.0;
            // How far the box stands from an element's end or point, and how far its centre
            // stands off it across the way the box stands off it.
            const auto nearness = [&](const LabelElement& e) {
                const double u1 = c.shape == LabelElementShape::kBar ? e.u1 : e.u0;
                const double du = std::max({0.0, e.u0 - (p.u + halfU), p.u - halfU - u1});
                const double dw = std::max({0.0, e.top - (p.w + halfW), p.w - halfW - e.top});
                const double offU = std::fabs(p.u - std::clamp(p.u, e.u0, u1));
                const double offW = std::fabs(p.w - e.top);
                return std::pair{std::hypot(du, dw), du == 0.0   ? offU
                                                     : dw == 0.0 ? offW
                                                                 : std::hypot(offU, offW)};
            };
            const auto own = nearness(c.elements[i]);
            for (std::size_t j = 0; j < c.elements.size(); ++j) {
                if (j == i) continue;
                SCOPED_TRACE(j);
                // Clearly nearer its own, or about as near (within the gap of a quarter of its
                // size) with its centre by its own.
                const auto other = nearness(c.elements[j]);
                EXPECT_GE(other.first, own.first - 2.5);
                if (other.first <= own.first + 2.5) {
                    EXPECT_LE(own.second, other.second);
                }
            }
            if (c.shape == LabelElementShape::kLine) {
                // Away from the other line: over the upper line's point, under the lower's.
                EXPECT_EQ(p.w > c.elements[i].top, c.elements[i].series == 0) << p.u << "," << p.w;
            }
        }
        EXPECT_GE(labelled, 3u);
    }
}

// A line of 30 marked points 6.7 apart rising slowly, from 126.6 to 180.7, in a plot 194.4 wide,
// labels 31 by 9.7 of a font of 10: over or under a point, the next markers of the same line
// stand a little nearer a corner of the label's box, but the label still reads as its own
// point's. The first and last points, the line's smallest and largest values, keep their
// labels, and every label stands over or under its point, its nearest edge within 2.5 times its
// size of the point.
TEST(ValueLabelChoice, RisingLineLabelsStandByTheirOwnPoints) {
    const std::vector<double> values{615.1,  619.22, 624.68, 628.28, 633.3,  636.52, 641.22, 647.43,
                                     651.95, 658.05, 662.52, 668.63, 676.43, 682.7,  690.72, 697.27,
                                     705.63, 715.85, 724.7,  735.47, 744.93, 756.38, 769.85, 782.12,
                                     796.47, 809.68, 825.05, 842.6,  859.12, 877.88};
    std::vector<double> tops;
    for (const double value : values) tops.push_back(value * 0.20588);
    std::vector<LabelElement> elements;
    AppendLine(elements, 0, 0.0, 194.4 / 29.0, tops);
    LabelFitSettings settings;
    settings.shape = LabelElementShape::kLine;
    settings.font = 10.0;
    settings.smallest = 1.0;
    settings.plot = {0, 194.4, 0, 199.3};
    ValueLabelFit fit(settings, elements);
    const LabelText text{31, 9.7};
    const auto places = fit.PlaceAll(std::vector<LabelText>(elements.size(), text));
    EXPECT_TRUE(places.front());
    EXPECT_TRUE(places.back());
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!places[i]) continue;
        SCOPED_TRACE(i);
        const LabelElement& e = elements[i];
        EXPECT_LE(std::fabs(places[i]->u - e.u0), text.width / 2.0 + 1e-9);
        EXPECT_LE(std::fabs(places[i]->w - e.top) - text.height / 2.0, 25.0);
    }
}

// The fit's own geometry: a band with slanted sides overlaps a box only where its sides pass
// over it, and holds a box only whole.
TEST(ValueLabelBand, OverlapsAndHoldsFollowTheSlantedSides) {
    const Band band{0, 10, 0, 10, 2, 12};  // rises from 0..2 at u=0 to 10..12 at u=10
    EXPECT_TRUE(band.Overlaps({4, 6, 4, 6}));
    EXPECT_FALSE(band.Overlaps({0, 2, 8, 10}));    // above the band's left end
    EXPECT_FALSE(band.Overlaps({8, 10, 0, 2}));    // under its right end
    EXPECT_FALSE(band.Overlaps({10, 12, 0, 20}));  // only touches its end
    EXPECT_TRUE(band.Holds({4, 5, 5.0, 5.5}));
    EXPECT_FALSE(band.Holds({4, 6, 5.0, 5.5}));  // at u=6 the band starts at 6
    BandGrid grid({0, 100, 0, 100}, 10);
    grid.Add(band);
    grid.Add(Band::Of({50, 60, 50, 60}));
    EXPECT_TRUE(grid.AnyOverlaps({55, 58, 40, 52}));
    EXPECT_FALSE(grid.AnyOverlaps({20, 40, 20, 40}));
    // A box beyond the grid's area still finds what lies at its edge.
    grid.Add(Band::Of({95, 120, 95, 120}));
    EXPECT_TRUE(grid.AnyOverlaps({110, 115, 110, 115}));
    // Very many thin bands fill their cells: nothing is placed where they reach, but the rest
    // of such a cell stays free (under the peak of many thin areas).
    BandGrid crowded({0, 100, 0, 100}, 10);
    for (int i = 0; i < 1000; ++i) crowded.Add(Band::Of({i * 0.01, i * 0.01 + 0.005, 0, 1}));
    EXPECT_TRUE(crowded.AnyOverlaps({1, 2, 0.5, 3}));
    EXPECT_FALSE(crowded.AnyOverlaps({1, 2, 5, 6}));
    EXPECT_FALSE(crowded.AnyOverlaps({1, 2, 15, 16}));
}

}  // namespace
}  // namespace quenvar
