// Charts with real texts: long region names, a long title and series name, uneven numbers and
// many rows, for every shipped chart type in each layout, checked on the texts as the movie
// draws them (the glyphs' ink boxes where the engine placed them) and on swfrender's picture.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/document/tests/drawn_text.h"
#include "app/document/tests/installation_fixture.h"
#include "app/document/tests/value_label_checks.h"
#include "engine/core/code_pages.h"
#include "engine/import/image/bitmap_pixels.h"
#include "engine/import/image/image_file_reader.h"
#include "tests/support/sanitized_build.h"
#include "tests/support/swf_tools.h"

namespace plotvane {
namespace {

const char* const kRegions[] = {
    "North-East Region 2025",      "Central Highlands District", "South-West Coastal Belt",
    "Northern Lakes Province",     "Eastern Valley Territory",   "Western Plains Sector 7",
    "Greater Metropolitan Area",   "Upper River Basin Region",   "Southern Islands Cluster",
    "Mid-Atlantic Trade Corridor", "Far North Mountain Range",   "Inner City Commerce Hub"};
// 110 characters.
const char kTitle[] =
    "Quarterly Revenue, Operating Expenses and Net Margin by Region for the Fiscal Year 2025 "
    "Compared with Last Year";
// 80 characters.
const char kLongSeries[] =
    "Operating Revenue from Direct Sales and Partner Channels in All Regions Combined";
const char* const kSeries[] = {kLongSeries, "Operating Expenses", "Net Margin", "Forecast"};

// Two texts whose ink meets by no more than this many pixels do not lie on each other.
constexpr double kTouchTolerance = 0.5;
// A word shows when at least this share of its box is inked in its text's colour against the
// background: whole words ink a fifth to a half of their boxes, covered ones much less.
constexpr double kInkedShare = 0.08;
// The same text drawn again this near (an outline or a shadow) is one text with it.
constexpr double kEchoDistance = 2.0;
// Violations of one rule listed in full before the rest are only counted.
constexpr int kListedViolations = 8;
// What ends a label shortened to its room.
constexpr char16_t kEllipsis = u'\u2026';
// No text is drawn smaller than this many pixels; rounding of the glyphs' placement aside.
constexpr double kSmallestPixels = 8.0 - 0.05;
// The plot keeps at least this share of the chart's width and of its height.
constexpr double kPlotShare = 0.5;
// Every text keeps at least this many pixels inside its page; the glyphs' placement in twentieths
// of a pixel rounds by up to this much.
constexpr double kInsidePixels = 2.0;
constexpr double kInsideRounding = 0.05;

// A chart type as the catalogue lists it: its definition, metatype and orientation.
struct ChartType {
    const char* element;
    const char* metatype;
    char orientation;
    const char* name;  // for the test's name
};

const ChartType kChartTypes[] = {
    {"area.cml", "cluster", 'h', "area_cluster"},
    {"area.cml", "stacked", 'h', "area_stacked"},
    {"area.cml", "stacked%", 'h', "area_stacked100"},
    {"bar.cml", "cluster", 'h', "column_cluster"},
    {"bar.cml", "stacked", 'h', "column_stacked"},
    {"bar.cml", "stacked%", 'h', "column_stacked100"},
    {"bar3d.cml", "cluster", 'h', "column3d_cluster"},
    {"bar3d.cml", "stacked", 'h', "column3d_stacked"},
    {"bar3d.cml", "stacked%", 'h', "column3d_stacked100"},
    {"doughnut.cml", "pie", 'h', "doughnut"},
    {"hbar.cml", "cluster", 'v', "bar_cluster"},
    {"hbar.cml", "stacked", 'v', "bar_stacked"},
    {"hbar.cml", "stacked%", 'v', "bar_stacked100"},
    {"line.cml", "cluster", 'h', "line_cluster"},
    {"line.cml", "stacked", 'h', "line_stacked"},
    {"line.cml", "stacked%", 'h', "line_stacked100"},
    {"pie.cml", "pie", 'h', "pie"},
};

void PrintTo(const ChartType& type, std::ostream* out) {
    *out << type.name;
}

const char* const kLayouts[] = {"", "plain.settings", "presentation.settings"};
const char* const kLegends[] = {"right", "bottom"};
const char* const kSides[] = {"right", "bottom", "left", "top"};

// The values of the table: uneven ones of both signs, large ones up to 98765.4, or a range of
// -8,000 to 73,000 in steps of 9,000.
enum class Values { kMixed, kLarge, kNegative };

struct LongTextCase {
    ChartType type;
    const char* layout;  // a layout's settings file, or none
    const char* legend;
    int rows;
    std::uint32_t width = 800, height = 600;  // the movie's
    // The chart resized to the movie's size, as Resize Chart does; else 800 x 600, scaled.
    bool resized = false;
    int fontSize = 20;
    const char* face = "";  // the chart's font, or the default
    bool bold = false;
    Values values = Values::kMixed;
    int series = 4;  // the first ones of kSeries
};

std::string CaseName(const LongTextCase& c) {
    return std::string(c.type.element) + " " + c.type.metatype + ", " +
           (*c.layout != 0 ? c.layout : "no layout") + ", legend " + c.legend + ", " +
           std::to_string(c.rows) + " rows, " + std::to_string(c.width) + "x" +
           std::to_string(c.height) + (c.resized ? " chart" : " movie") + ", font " +
           (*c.face != 0 ? c.face : "") + (c.bold ? " bold " : " ") + std::to_string(c.fontSize) +
           (c.values == Values::kLarge      ? ", large values"
            : c.values == Values::kNegative ? ", negative values"
                                            : "") +
           (c.series != 4 ? ", " + std::to_string(c.series) + " series" : "");
}

std::string RowName(int row) {
    const int count = static_cast<int>(std::size(kRegions));
    std::string name = kRegions[row % count];
    if (row >= count) name += " " + std::to_string(row / count + 1);
    return name;
}

std::string Value(int row, int series, Values values) {
    static const double kStart[] = {1234.56, -42.7, 387.125, 15.25};
    static const double kStep[] = {97.31, 13.1, -23.457, 3.5};
    char text[32];
    switch (values) {
        case Values::kMixed:
            std::snprintf(text, sizeof text, "%.2f", kStart[series] + kStep[series] * (row % 97));
            break;
        case Values::kLarge:
            std::snprintf(text, sizeof text, "%.1f",
                          98765.4 * ((row * 7 + series * 3) % 10 + 1) / 10.0);
            break;
        case Values::kNegative:
            std::snprintf(text, sizeof text, "%d", -8000 + (row * 37 + series * 11) % 10 * 9000);
            break;
    }
    return text;
}

std::string ProjectText(const LongTextCase& c) {
    const std::string width = std::to_string(c.resized ? c.width : 800);
    const std::string height = std::to_string(c.resized ? c.height : 600);
    std::string project = "<chart version=\"1\" frameSrc=\"standard.cml\" pluginSrc=\"none.cml\" ";
    if (*c.layout != 0) project += "layoutSrc=\"" + std::string(c.layout) + "\" ";
    if (*c.face != 0) project += "font=\"" + std::string(c.face) + "\" ";
    project += "frame=\"base,background,grid,axis,\" legend=\"" + std::string(c.legend) +
               "\" valueAxisDecimalSeparator=\".\" valueAxisThousandSeparator=\",\" bounds=\"" +
               width + "," + height + "\" horizontalAngle=\"0\" verticalAngle=\"0\" fontSize=\"" +
               std::to_string(c.fontSize) + "\" fontStyle=\"" + (c.bold ? "1" : "0") +
               "\" indepColumn=\"_labels\" width=\"" + width + "\" height=\"" + height +
               "\" orientation=\"" + std::string(1, c.type.orientation) + "\" metatype=\"" +
               c.type.metatype + "\">\n";
    project += "<vars>\n<singleVar name=\"layout.title\" value=\"" + std::string(kTitle) +
               "\"/>\n</vars>\n<dataset>\n<_labels";
    for (int series = 0; series < c.series; ++series) project += ",s" + std::to_string(series);
    project += ">\n";
    for (int row = 0; row < c.rows; ++row) {
        project += RowName(row);
        for (int series = 0; series < c.series; ++series) {
            project += "," + Value(row, series, c.values);
        }
        project += "\n";
    }
    project += "</dataset>\n<series>\n";
    for (int series = 0; series < c.series; ++series) {
        project += "<singleseries valueTitle=\"" + std::string(kSeries[series]) +
                   "\" elementSrc=\"" + c.type.element +
                   "\" element=\"element,valuelabel,\" valueColumn=\"s" + std::to_string(series) +
                   "\" detach=\"0\" />\n";
    }
    return project + "</series>\n</chart>\n";
}

std::u16string WithoutBlanks(std::u16string_view text) {
    std::u16string bare(text);
    std::erase(bare, u' ');
    return bare;
}

std::string Quoted(std::u16string_view text) {
    std::string shown = Utf8(text);
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
    return "'" + shown + "'";
}

// A text the chart was given: the title, a series name, a row name.
struct Source {
    std::string kind;
    std::u16string text;
};

// A drawn text with the source it shows, where one does; a text without one is a number.
struct Text {
    const Placed* placed;
    std::vector<DrawnLine> lines;
    const Source* source = nullptr;
    bool whole = false;      // all of its source, not a piece of it
    bool shortened = false;  // its source's first words and an ellipsis
    bool unknown = false;    // words, but no piece of any source
    std::array<double, 4> extent{1e18, 1e18, -1e18, -1e18};

    std::u16string Content() const {
        std::u16string content;
        for (const DrawnLine& line : lines) content += line.text;
        return WithoutBlanks(content);
    }
    bool IsTitle() const { return source != nullptr && source->kind == "title"; }
    std::string Name() const {
        const std::string kind = source != nullptr ? source->kind
                                 : unknown         ? "unknown text"
                                                   : "number";
        std::u16string shown;
        for (const DrawnLine& line : lines) shown += (shown.empty() ? u"" : u" / ") + line.text;
        return kind + " " + Quoted(shown);
    }
};

// What one chart shows, read from its compiled movie.
struct DrawnChart {
    std::vector<Text> texts;
    const Source* title = nullptr;            // the layout's title, which must be drawn
    std::array<double, 4> movie{0, 0, 0, 0};  // in movie pixels: left, top, right, bottom
    std::array<double, 4> chart{0, 0, 0, 0};  // the chart's own area
    std::array<double, 4> plot{0, 0, 0, 0};   // its plot area
};

// Every rule's violations for one chart, listed up to kListedViolations each.
class Violations {
public:
    void Add(const std::string& rule, const std::string& what) {
        if (++counts_[rule] <= kListedViolations) lines_ += "  " + rule + ": " + what + "\n";
    }
    bool Empty() const { return counts_.empty(); }
    int Count() const {
        int count = 0;
        for (const auto& [rule, n] : counts_) count += n;
        return count;
    }
    std::string Report() const {
        std::string report = lines_;
        for (const auto& [rule, count] : counts_) {
            if (count > kListedViolations) {
                report +=
                    "  " + rule + ": " + std::to_string(count - kListedViolations) + " more\n";
            }
        }
        return report;
    }

private:
    std::map<std::string, int> counts_;
    std::string lines_;
};

bool TextsOverlap(const Text& one, const Text& other) {
    for (const DrawnLine& a : one.lines) {
        for (const DrawnGlyph& g : a.glyphs) {
            for (const DrawnLine& b : other.lines) {
                for (const DrawnGlyph& h : b.glyphs) {
                    if (QuadsOverlap(g.ink, h.ink, kTouchTolerance)) return true;
                }
            }
        }
    }
    return false;
}

// No text lies on another: no glyph of one meets a glyph of another.
void CheckOverlaps(const DrawnChart& chart, Violations& violations) {
    std::vector<const Text*> order;
    for (const Text& text : chart.texts) order.push_back(&text);
    std::ranges::sort(order, {}, [](const Text* t) { return t->extent[0]; });
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Text& one = *order[i];
        for (std::size_t j = i + 1; j < order.size() && order[j]->extent[0] < one.extent[2]; ++j) {
            const Text& other = *order[j];
            if (other.extent[1] >= one.extent[3] || one.extent[1] >= other.extent[3]) continue;
            bool echo = one.Content() == other.Content();
            for (std::size_t k = 0; echo && k < one.extent.size(); ++k) {
                echo = std::abs(one.extent[k] - other.extent[k]) <= kEchoDistance;
            }
            if (!echo && TextsOverlap(one, other)) {
                violations.Add("texts lie on each other", one.Name() + " and " + other.Name());
            }
        }
    }
}

// Every text keeps kInsidePixels inside its page: the title (which a layout sets around the
// chart) inside the movie, every other text inside the chart's own area.
void CheckInside(const DrawnChart& chart, Violations& violations) {
    for (const Text& text : chart.texts) {
        const auto& [left, top, right, bottom] = text.extent;
        const std::array<double, 4>& room = text.IsTitle() ? chart.movie : chart.chart;
        const double least =
            std::min({left - room[0], top - room[1], room[2] - right, room[3] - bottom});
        if (least < kInsidePixels - kInsideRounding) {
            char where[192];
            std::snprintf(where, sizeof where,
                          " stands %.1f px inside the %s: at %.1f,%.1f to %.1f,%.1f, the %s "
                          "%.1f,%.1f to %.1f,%.1f",
                          least, text.IsTitle() ? "movie" : "chart", left, top, right, bottom,
                          text.IsTitle() ? "movie" : "chart", room[0], room[1], room[2], room[3]);
            violations.Add("text at the page's edge", text.Name() + where);
        }
    }
}

// The drawn words of `texts`, in reading order, are the source's words: a word may end a line
// after its hyphen and go on in the next, and nothing is left out.
void CheckWords(const Source& source, const std::vector<const Text*>& texts, Violations& violations,
                bool shortened = false) {
    struct Token {
        std::u16string text;
        bool endsLine;
    };
    std::vector<Token> tokens;
    std::u16string drawn;
    for (const Text* text : texts) {
        for (const DrawnLine& line : text->lines) {
            const std::vector<std::u16string> words = Words(line.text);
            for (std::size_t i = 0; i < words.size(); ++i) {
                tokens.push_back({words[i], i + 1 == words.size()});
            }
            drawn += (drawn.empty() ? u"" : u" / ") + line.text;
        }
    }
    const std::string name = source.kind + " " + Quoted(source.text) + " drawn as " + Quoted(drawn);
    if (shortened) {
        // The ellipsis stands right after the last whole word shown.
        if (tokens.empty() || tokens.back().text.size() < 2) {
            violations.Add("word broken", name + " is only an ellipsis");
            return;
        }
        tokens.back().text.pop_back();
    }
    std::size_t next = 0;
    for (const std::u16string& word : Words(source.text)) {
        std::u16string_view rest = word;
        while (!rest.empty()) {
            if (next == tokens.size()) {
                // A shortened label ends between two words.
                if (shortened && rest == word) return;
                violations.Add("words left out", name + " ends before " + Quoted(word));
                return;
            }
            const Token& token = tokens[next++];
            if (token.text == rest) break;
            if (!rest.starts_with(token.text) || !token.text.ends_with(u'-') || !token.endsLine) {
                violations.Add("word broken", name + " breaks " + Quoted(word));
                return;
            }
            rest.remove_prefix(token.text.size());
        }
    }
    if (next != tokens.size()) violations.Add("word broken", name + " has more than its words");
}

void CheckNoBrokenWords(const DrawnChart& chart, Violations& violations) {
    // Pieces of one source (a text drawn in several parts) are read together.
    std::map<const Source*, std::vector<const Text*>> pieces;
    for (const Text& text : chart.texts) {
        if (text.unknown) {
            violations.Add("word broken", text.Name() + " is no piece of a text of the chart");
        } else if (text.source == nullptr) {
            // A number is one word.
            if (text.lines.size() > 1 || Words(text.lines.front().text).size() > 1) {
                violations.Add("word broken", text.Name());
            }
        } else if (text.whole || text.shortened) {
            CheckWords(*text.source, {&text}, violations, text.shortened);
        } else {
            pieces[text.source].push_back(&text);
        }
    }
    if (chart.title != nullptr &&
        std::ranges::none_of(chart.texts, [](const Text& text) { return text.IsTitle(); })) {
        violations.Add("words left out",
                       "the title " + Quoted(chart.title->text) + " is not drawn");
    }
    for (auto& [source, texts] : pieces) {
        std::ranges::sort(texts, [](const Text* a, const Text* b) {
            return std::pair(a->extent[1], a->extent[0]) < std::pair(b->extent[1], b->extent[0]);
        });
        CheckWords(*source, texts, violations);
    }
}

// The title lies above the plot area.
void CheckTitleAbovePlot(const DrawnChart& chart, Violations& violations) {
    for (const Text& text : chart.texts) {
        if (!text.IsTitle()) continue;
        if (text.extent[3] > chart.plot[1] + kTouchTolerance) {
            char where[80];
            std::snprintf(where, sizeof where,
                          " reaches down to %.1f, the plot area starts at %.1f", text.extent[3],
                          chart.plot[1]);
            violations.Add("title not above the plot", text.Name() + where);
        }
    }
}

// No text but the layout's title is drawn smaller than 8 pixels.
void CheckSizes(const DrawnChart& chart, Violations& violations) {
    for (const Text& text : chart.texts) {
        if (text.IsTitle()) continue;
        for (const DrawnLine& line : text.lines) {
            if (line.em < kSmallestPixels) {
                char size[48];
                std::snprintf(size, sizeof size, " is %.1f px", line.em);
                violations.Add("text too small", text.Name() + size);
                break;
            }
        }
    }
}

// The plot keeps at least half of the chart's width and half of its height.
void CheckPlotShare(const DrawnChart& chart, Violations& violations) {
    const double width = chart.chart[2] - chart.chart[0], height = chart.chart[3] - chart.chart[1];
    const double plotWidth = chart.plot[2] - chart.plot[0];
    const double plotHeight = chart.plot[3] - chart.plot[1];
    if (plotWidth < kPlotShare * width - kTouchTolerance ||
        plotHeight < kPlotShare * height - kTouchTolerance) {
        char share[96];
        std::snprintf(share, sizeof share, "%.1f x %.1f of %.1f x %.1f", plotWidth, plotHeight,
                      width, height);
        violations.Add("plot smaller than half the chart", share);
    }
}

// How much room a chart gives its value labels, in movie pixels: the smallest size a label may
// take, an element's width across its category axis and the plot's length along its value axis.
struct LabelRoom {
    double smallest = 0.0, across = 0.0, along = 0.0;
    double lowest = 0.0, highest = 0.0;  // the value axis's ends, as its numbers read
};

// The least box of a label of `text` at the smallest size (px): at least 0.9 of its size high
// and 0.55 of it wide a digit, 0.3 a minus sign.
std::pair<double, double> SmallestLabelBox(const LabelRoom& room, std::string_view text) {
    const auto digits = static_cast<double>(std::ranges::count_if(
        text, [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; }));
    const auto minus = static_cast<double>(std::ranges::count(text, '-'));
    return {(0.55 * digits + 0.3 * minus + 0.35) * room.smallest, 0.9 * room.smallest};
}

// Whether a stacked bar's segment `along` px long holds a label of `text` at the smallest size,
// a tenth of its size clear of the segment's ends as the placement keeps it where it can (a
// segment only just as long as the label's digits holds none); only a column's label may turn.
bool SegmentHolds(const LabelRoom& room, double along, std::string_view text, bool column) {
    const auto [wide, tall] = SmallestLabelBox(room, text);
    return (along >= wide + 0.2 * room.smallest && room.across >= tall) ||
           (column && room.across >= wide - 0.35 * room.smallest &&
            along >= tall + 0.35 * room.smallest);
}

// Each series' largest and smallest value is labelled, and a line's first and last point: its
// cell's text is drawn. Where no place can hold a label, the check is narrowed to what the rules
// leave possible:
// - a stacked segment holds its label inside it, so one too short or too narrow for a label
//   of its digits at the smallest size has none (an area's band, over the label's width where
//   the bands stacked on it leave it showing);
// - outside its element a label stays clear of every other element: beside an element thinner
//   than the smallest label it reaches over its neighbours, and a point of a clustered area
//   lies inside the areas in front of it. There only the chart's largest and smallest value,
//   which nothing overtops, are sure of a place.
void CheckExtremesLabelled(const LongTextCase& c, const DrawnChart& chart, const LabelRoom& room,
                           Violations& violations) {
    const std::string_view metatype = c.type.metatype;
    if (metatype == "pie" || c.rows < 1) return;
    const bool line = std::string_view(c.type.element) == "line.cml";
    const bool stacked = metatype != "cluster" && !line;
    const bool crowded =
        !stacked && !line &&
        (room.across < room.smallest || std::string_view(c.type.element) == "area.cml");
    const auto value = [&](int row, int series) { return std::stod(Value(row, series, c.values)); };
    // A row's sum of its values' sizes, which makes its whole in a chart of shares.
    std::vector<double> whole(static_cast<std::size_t>(c.rows));
    for (int row = 0; row < c.rows; ++row) {
        for (int series = 0; series < c.series; ++series) {
            whole[static_cast<std::size_t>(row)] += std::abs(value(row, series));
        }
    }
    // A stacked segment's length along the value axis, in pixels; none beyond the rows.
    const auto length = [&](int row, int series) {
        if (row < 0 || row >= c.rows) return 0.0;
        const double v = std::abs(value(row, series));
        const double shown =
            metatype == "stacked%" ? 100.0 * v / whole[static_cast<std::size_t>(row)] : v;
        return shown / (room.highest - room.lowest) * room.along;
    };
    const auto holds = [&](int row, int series) {
        if (!stacked || !(room.highest > room.lowest)) return true;
        const double along = length(row, series);
        const std::string text = Value(row, series, c.values);
        if (std::string_view(c.type.element) != "area.cml") {
            return SegmentHolds(room, along, text, c.type.orientation == 'h');
        }
        const auto [wide, tall] = SmallestLabelBox(room, text);
        // An area's label stands level in its band over its whole width, centred at its point
        // or starting or ending there, where the band shows; the band's sides run straight from
        // row to row, a row apart.
        const double pitch = room.across;
        if (!(pitch > 0.0)) return true;
        const double span = wide - 0.15 * room.smallest;
        // Areas stack on the running sum of all the series before, whatever their signs: a
        // negative value's band runs back down over those before it, and the bands stacked on
        // it run on from its top, over it. Through `through` (none before the first), in
        // pixels `at` along the rows; nothing beyond the rows.
        const auto sum = [&](double at, int through) -> std::optional<double> {
            const double rows = std::floor(at / pitch);
            const double part = at / pitch - rows;
            double drawn = 0.0;
            for (const auto& [from, share] : {std::pair{row + static_cast<int>(rows), 1.0 - part},
                                              std::pair{row + static_cast<int>(rows) + 1, part}}) {
                if (share <= 0.0) continue;
                if (from < 0 || from >= c.rows) return std::nullopt;
                const double unit =
                    (metatype == "stacked%" ? 100.0 / whole[static_cast<std::size_t>(from)] : 1.0) /
                    (room.highest - room.lowest) * room.along;
                double total = 0.0;
                for (int k = 0; k <= through; ++k) total += value(from, k);
                drawn += share * total * unit;
            }
            return drawn;
        };
        for (const double start : {-span / 2.0, 0.0, -span}) {
            double low = -1e18, high = 1e18;
            bool inside = true;
            std::optional<bool> rising;
            std::vector<double> ats{start, start + span};
            for (double at = std::ceil(start / pitch) * pitch; at < start + span; at += pitch) {
                ats.push_back(at);
            }
            for (const double at : ats) {
                // Its band shows from its base to the nearest of its top and the tops of those
                // stacked on it; where its value changes sign, it narrows to nothing.
                const auto base = sum(at, series - 1);
                const auto top = sum(at, series);
                if (!base || !top || (rising && *top != *base && *rising != (*top > *base))) {
                    inside = false;
                    break;
                }
                if (*top != *base) rising = *top > *base;
                double nearest = *top;
                for (int k = series + 1; k < c.series; ++k) {
                    const double later = *sum(at, k);
                    nearest = *top > *base ? std::min(nearest, later) : std::max(nearest, later);
                }
                low = std::max(low, *top > *base ? *base : nearest);
                high = std::min(high, *top > *base ? nearest : *base);
            }
            if (inside && high - low >= tall + 0.2 * room.smallest) return true;
        }
        return false;
    };
    std::vector<std::pair<int, int>> wanted;  // row and series
    const auto ends = [&](int first, int last) {
        std::pair<int, int> largest{0, first}, smallest{0, first};
        for (int series = first; series < last; ++series) {
            for (int row = 0; row < c.rows; ++row) {
                if (value(row, series) > value(largest.first, largest.second))
                    largest = {row, series};
                if (value(row, series) < value(smallest.first, smallest.second))
                    smallest = {row, series};
            }
        }
        wanted.push_back(largest);
        wanted.push_back(smallest);
    };
    if (crowded) {
        ends(0, c.series);
    } else {
        for (int series = 0; series < c.series; ++series) ends(series, series + 1);
    }
    // A line's first and last points, where a reader looks for where it starts and ends.
    for (int series = 0; line && series < c.series; ++series) {
        for (const int row : {0, c.rows - 1}) {
            if (std::ranges::find(wanted, std::pair{row, series}) == wanted.end()) {
                wanted.emplace_back(row, series);
            }
        }
    }
    for (const auto& [row, series] : wanted) {
        if (!holds(row, series)) continue;
        const std::string text = Value(row, series, c.values);
        const std::u16string label(text.begin(), text.end());
        if (std::ranges::none_of(chart.texts, [&](const Text& drawn) {
                return drawn.source == nullptr && drawn.Content() == label;
            })) {
            violations.Add("extreme not labelled", text + " of series " + std::to_string(series));
        }
    }
}

// All rules on the texts of one chart; the pixel size where the published scale is known.
Violations CheckTexts(const DrawnChart& chart, bool sizes) {
    Violations violations;
    CheckOverlaps(chart, violations);
    CheckInside(chart, violations);
    CheckNoBrokenWords(chart, violations);
    CheckTitleAbovePlot(chart, violations);
    CheckPlotShare(chart, violations);
    if (sizes) CheckSizes(chart, violations);
    return violations;
}

// The value labels drawn: the numbers off the value axis (left of the plot or under it), or
// for a pie every number.
std::vector<value_label_checks::DrawnLabel> DrawnValueLabels(const DrawnChart& chart, bool pie) {
    std::vector<value_label_checks::DrawnLabel> labels;
    for (const Text& text : chart.texts) {
        const auto& e = text.extent;
        if (text.source != nullptr || text.unknown || text.lines.empty() ||
            (!pie && (e[2] <= chart.plot[0] + kTouchTolerance ||
                      e[1] >= chart.plot[3] - kTouchTolerance))) {
            continue;
        }
        // A turned label's glyphs run up the page.
        const DrawnLine& first = text.lines.front();
        bool turned = false;
        if (!first.glyphs.empty()) {
            const auto& corner = first.glyphs.front().ink.corner;
            turned = std::abs(corner[1][1] - corner[0][1]) > std::abs(corner[1][0] - corner[0][0]);
        }
        labels.push_back({text.Content(), e, first.em, turned});
    }
    return labels;
}

// The values a case's chart labels beside its points or bars: clustered ones' and stacked
// lines' at their running sums. None for the kinds whose labels stand inside their segments.
std::vector<value_label_checks::ShownValue> CaseValues(const LongTextCase& c) {
    const std::string_view metatype = c.type.metatype;
    const bool line = std::string_view(c.type.element) == "line.cml";
    std::vector<value_label_checks::ShownValue> values;
    if (metatype != "cluster" && !(line && metatype == "stacked")) return values;
    for (int row = 0; row < c.rows; ++row) {
        double sum = 0.0;
        for (int series = 0; series < c.series; ++series) {
            const std::string text = Value(row, series, c.values);
            const double value = std::stod(text);
            sum += value;
            values.push_back({Wide(text), row, metatype == "cluster" ? value : sum, series});
        }
    }
    return values;
}

// The drawn texts of the placed items, each with the source it shows.
std::vector<Text> ReadTexts(const std::vector<Placed>& placed, const std::vector<Source>& sources) {
    std::unordered_map<std::u16string, const Source*> bySource;
    for (const Source& source : sources) bySource.emplace(WithoutBlanks(source.text), &source);
    std::vector<Text> texts;
    std::unordered_set<const Source*> named;
    for (const Placed& p : placed) {
        if (p.character->Kind() != quenvar::BinKind::kText) continue;
        // A text made see-through is not shown.
        if ((p.colour.Apply(0xFF000000u) >> 24) == 0) continue;
        Text text{&p, DrawnLines(p)};
        for (const DrawnLine& line : text.lines) {
            for (const DrawnGlyph& glyph : line.glyphs) {
                const auto e = glyph.ink.Extent();
                text.extent = {std::min(text.extent[0], e[0]), std::min(text.extent[1], e[1]),
                               std::max(text.extent[2], e[2]), std::max(text.extent[3], e[3])};
            }
        }
        if (text.extent[0] > text.extent[2]) continue;  // no ink
        const std::u16string content = text.Content();
        if (const auto found = bySource.find(content); found != bySource.end()) {
            text.source = found->second;
            text.whole = true;
            named.insert(text.source);
        } else if (content.ends_with(kEllipsis)) {
            // A label shortened to its room: the source it starts. Names that share their first
            // words shorten alike, so each such text names a source no text, whole or shortened,
            // named before it.
            const std::u16string_view start(content.data(), content.size() - 1);
            const auto starts = [&](const Source& source) {
                return WithoutBlanks(source.text).starts_with(start);
            };
            auto begun = std::ranges::find_if(sources, [&](const Source& source) {
                return starts(source) && !named.contains(&source);
            });
            if (begun == sources.end()) begun = std::ranges::find_if(sources, starts);
            text.source = begun != sources.end() ? &*begun : nullptr;
            if (text.source != nullptr) named.insert(text.source);
            text.shortened = text.source != nullptr;
            text.unknown = text.source == nullptr;
        } else if (std::ranges::any_of(content, [](char16_t c) {
                       return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
                   })) {
            const auto piece = std::ranges::find_if(sources, [&](const Source& source) {
                return WithoutBlanks(source.text).find(content) != std::u16string::npos;
            });
            text.source = piece != sources.end() ? &*piece : nullptr;
            text.unknown = text.source == nullptr;
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

// What a project shows: its title, series names, row names and whether it labels values, with
// the largest value as its label reads.
struct NamingProject {
    std::vector<Source> sources;
    bool valueLabels = false;
    std::u16string largest;
    double lowest = 1e300, highest = -1e300;  // the data's values
    std::vector<value_label_checks::ShownValue> values;
    bool bands = true;  // its rows have bands of their own: no lines or areas from edge to edge
    bool acrossBars = false;  // horizontal bars
    bool clustered = false;   // its values stand at their own places, not stacked
    bool areas = false;
};

// A text's size (px): its first line's.
double TextSize(const Text& text) {
    return text.lines.empty() ? 0.0 : text.lines.front().em;
}

double Median(std::vector<double> sizes) {
    if (sizes.empty()) return 0.0;
    std::ranges::sort(sizes);
    const std::size_t half = sizes.size() / 2;
    return sizes.size() % 2 != 0 ? sizes[half] : (sizes[half - 1] + sizes[half]) / 2.0;
}

// The median size (px) of each role of a chart as drawn, 0 for a role not drawn: the category
// names, the value-axis numbers (numbers beside or under the plot) and the legend entries (a
// pie's row names).
struct RoleSizes {
    double names = 0.0, numbers = 0.0, legend = 0.0;
};

RoleSizes ReadRoleSizes(const DrawnChart& chart, bool pie) {
    std::vector<double> names, numbers, legend;
    for (const Text& text : chart.texts) {
        const auto& e = text.extent;
        if (text.source != nullptr && text.source->kind == "row name") {
            (pie ? legend : names).push_back(TextSize(text));
        } else if (text.source != nullptr && text.source->kind == "legend entry") {
            legend.push_back(TextSize(text));
        } else if (text.source == nullptr && !text.unknown &&
                   (e[2] <= chart.plot[0] + kTouchTolerance ||
                    e[1] >= chart.plot[3] - kTouchTolerance)) {
            numbers.push_back(TextSize(text));
        }
    }
    return {Median(names), Median(numbers), Median(legend)};
}

// Texts of two roles this near in size (px) are one size.
constexpr double kSizeTolerance = 0.15;

// The rules that keep a chart's texts in proportion:
// 1. the value-axis numbers are never under 2/3 of the names' size (under horizontal bars,
//    `acrossBars`, nor larger than the names beside them), and the legend never over 1.5 times
//    the larger of the two;
// 2. names are shortened or thinned only at the smallest size (`smallest` px; 0 where the
//    published scale is not known);
// 3. names are thinned evenly: every n-th from the first, one n along the axis. Without
//    `fromFirst` the n-th from the first drawn: a first name whose first word has no room across
//    the axis may be left out.
void CheckProportions(const DrawnChart& chart, const std::vector<Source>& sources, bool pie,
                      bool acrossBars, double smallest, bool fromFirst, Violations& violations) {
    const RoleSizes sizes = ReadRoleSizes(chart, pie);
    char how[128];
    if (sizes.names > 0.0 && sizes.numbers > 0.0 &&
        sizes.numbers < 2.0 / 3.0 * sizes.names - kSizeTolerance) {
        std::snprintf(how, sizeof how, "numbers at %.1f px, names at %.1f", sizes.numbers,
                      sizes.names);
        violations.Add("rule 1: value-axis numbers under 2/3 of the names", how);
    }
    if (acrossBars && sizes.names > 0.0 && sizes.numbers > sizes.names + kSizeTolerance) {
        std::snprintf(how, sizeof how, "numbers at %.1f px, names at %.1f", sizes.numbers,
                      sizes.names);
        violations.Add("rule 1: value-axis numbers larger than the names", how);
    }
    const double larger = std::max(sizes.names, sizes.numbers);
    if (sizes.legend > 0.0 && larger > 0.0 && sizes.legend > 1.5 * larger + kSizeTolerance) {
        std::snprintf(how, sizeof how, "legend at %.1f px, names at %.1f, numbers at %.1f",
                      sizes.legend, sizes.names, sizes.numbers);
        violations.Add("rule 1: legend over 1.5 times the names and the numbers", how);
    }
    if (pie) return;
    std::vector<bool> named;
    bool shortened = false;
    for (const Source& source : sources) {
        if (source.kind != "row name" || source.text.empty()) continue;
        named.push_back(std::ranges::any_of(chart.texts, [&](const Text& text) {
            shortened = shortened || (text.source == &source && text.shortened);
            return text.source == &source;
        }));
    }
    const std::size_t count = static_cast<std::size_t>(std::ranges::count(named, true));
    if (count == 0) return;
    const bool thinned = count < named.size();
    if (smallest > 0.0 && (shortened || thinned) && sizes.names > smallest + 0.5) {
        std::snprintf(how, sizeof how, "names %s at %.1f px", shortened ? "shortened" : "thinned",
                      sizes.names);
        violations.Add("rule 2: names shortened or thinned above the smallest size", how);
    }
    if (!thinned) return;
    if (shortened) {
        // Names that share their first words shorten alike, and which row such a text names is
        // not told: the count of names drawn is what every n-th draws, from the first or, where
        // that may not stand, from one of the first n.
        const auto drawn =
            static_cast<std::size_t>(std::ranges::count_if(chart.texts, [](const Text& text) {
                return text.source != nullptr && text.source->kind == "row name";
            }));
        bool even = false;
        for (std::size_t n = 1; n <= named.size() && !even; ++n) {
            for (std::size_t first = 0; first < (fromFirst ? 1 : n) && !even; ++first) {
                even = (named.size() - first + n - 1) / n == drawn;
            }
        }
        if (!even) {
            std::snprintf(how, sizeof how, "%zu of %zu names drawn", drawn, named.size());
            violations.Add("rule 3: names thinned unevenly", how);
        }
        return;
    }
    const auto first = static_cast<std::size_t>(std::ranges::find(named, true) - named.begin());
    const std::size_t second = static_cast<std::size_t>(
        std::find(named.begin() + static_cast<std::ptrdiff_t>(first) + 1, named.end(), true) -
        named.begin());
    const std::size_t n = second - first;
    for (std::size_t i = fromFirst ? 0 : first; i < named.size(); ++i) {
        if (named[i] != (i >= first && (i - first) % n == 0) || (fromFirst && first > 0)) {
            std::snprintf(how, sizeof how, "row %zu %s; every %zu-th name is drawn from row %zu",
                          i + 1, named[i] ? "named" : "left out", n, first + 1);
            violations.Add("rule 3: names thinned unevenly", how);
            break;
        }
    }
}

#include "app/document/tests/axis_number_checks.h"

class LongTextChart : public InstallationTest {
protected:
    void SetUp() override {
        InstallationTest::SetUp();
        UseInstallation();
    }
    // Opens the case's project as pvpc does, at the case's movie size, without animation.
    std::vector<Placed> CompileCase(const LongTextCase& c) {
        document_->Reset();
        EXPECT_TRUE(document_->LoadProjectText(ProjectText(c).c_str())) << CaseName(c);
        document_->SetFeatureFlags(0);
        document_->SetMediaWidth(c.width);
        document_->SetMediaHeight(c.height);
        return Compile();
    }
    // The chart's own area and its plot area in movie pixels, where the movie places the chart.
    void ReadChartArea(DrawnChart& chart) {
        const quenvar::DictionaryEntry* entry = session_->Dictionary().FindByAlias("__chart");
        const std::int32_t w = static_cast<std::int32_t>(Number(u"__chart.bounds.width") * 20.0);
        const std::int32_t h = static_cast<std::int32_t>(Number(u"__chart.bounds.height") * 20.0);
        const std::optional<Placed> clip = PlacedClip(
            session_->Dictionary(), entry != nullptr ? entry->bin : nullptr, {0, w, 0, h});
        ASSERT_TRUE(clip.has_value()) << "the chart is not shown";
        chart.chart = clip->Box();
        const auto [left, top] =
            clip->At(Number(u"__chart.frame.left") * 20.0, Number(u"__chart.frame.top") * 20.0);
        const auto [right, bottom] =
            clip->At(Number(u"__chart.frame.right") * 20.0, Number(u"__chart.frame.bottom") * 20.0);
        chart.plot = {left, top, right, bottom};
    }
    std::vector<Source> Sources(const LongTextCase& c) {
        std::vector<Source> sources;
        if (*c.layout != 0) sources.push_back({"title", Wide(kTitle)});
        for (int series = 0; series < c.series; ++series) {
            sources.push_back({"legend entry", Wide(kSeries[series])});
        }
        for (int row = 0; row < c.rows; ++row) sources.push_back({"row name", Wide(RowName(row))});
        return sources;
    }
    // Draws `movie` with swfrender; false when it could not.
    bool Render(const std::string& movie, const std::string& picture,
                quenvar::BitmapPixels& pixels) {
        const std::string command = Bin("swfrender") + " " + movie + " " + picture + " --last";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
               quenvar::LoadPng(pixels, Wide(picture).c_str()) == quenvar::kImageOk;
    }
    void WriteMovie(const std::string& path) {
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        ASSERT_EQ(session_->ProduceOutput(0, &bytes, &size), 1);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    // Every word of every text shows in swfrender's picture, not painted over: enough of its
    // box takes the text's own colour. A turned word's upright box holds more background.
    void CheckTextsShow(const DrawnChart& chart, Violations& violations) {
        if (chart.texts.empty()) return;
        const std::string movie = (dir_ / "texts.swf").string();
        WriteMovie(movie);
        quenvar::BitmapPixels picture;
        ASSERT_TRUE(Render(movie, (dir_ / "texts.png").string(), picture));
        for (const Text& text : chart.texts) {
            const std::uint32_t colour = TextColour(*text.placed);
            for (const DrawnLine& line : text.lines) {
                std::size_t glyph = 0;
                for (const std::u16string& word : Words(line.text)) {
                    std::array<double, 4> box{1e18, 1e18, -1e18, -1e18};
                    bool turned = false;
                    for (std::size_t i = 0; i < word.size() && glyph < line.glyphs.size(); ++i) {
                        const Quad& ink = line.glyphs[glyph++].ink;
                        const auto e = ink.Extent();
                        turned = turned || std::abs(ink.corner[0][1] - ink.corner[1][1]) > 0.5;
                        box = {std::min(box[0], e[0]), std::min(box[1], e[1]),
                               std::max(box[2], e[2]), std::max(box[3], e[3])};
                    }
                    const double share = ColouredShare(picture, colour, box);
                    if (share < (turned ? kInkedShare / 2.0 : kInkedShare)) {
                        char seen[64];
                        std::snprintf(seen, sizeof seen, " (%.0f %% of its box in its colour)",
                                      100.0 * share);
                        violations.Add("word not shown in the picture",
                                       text.Name() + ": " + Quoted(word) + seen);
                    }
                }
            }
        }
    }
    // Opens a project as pvpc does and compiles it at its own movie size, without animation.
    bool OpenAtItsSize(const std::string& path, std::uint32_t& width, std::uint32_t& height,
                       std::vector<Placed>& placed) {
        document_->Reset();
        if (!document_->LoadProjectFile(Wide(path).c_str())) return false;
        document_->SetFeatureFlags(0);
        document_->GetMovieSize(width, height);
        document_->SetMediaWidth(width);
        document_->SetMediaHeight(height);
        placed = Compile();
        return true;
    }
    // The colour a static text is set in (its first).
    static std::uint32_t TextColour(const Placed& placed) {
        const auto& text = *static_cast<const quenvar::TextBin*>(placed.character);
        for (const quenvar::TextRecord& record : text.Records()) {
            if (record.type == quenvar::TextRecordType::kColor) return record.color;
        }
        return 0xFF000000u;
    }
    // The share of the box's pixels (those outside the picture count as background) at least a
    // third of the way from the box's background to `colour`, by the
    // sum over the channels.
    static double ColouredShare(const quenvar::BitmapPixels& picture, std::uint32_t colour,
                                const std::array<double, 4>& box) {
        const long left = std::max(0L, std::lround(std::floor(box[0])));
        const long top = std::max(0L, std::lround(std::floor(box[1])));
        const long right =
            std::min(static_cast<long>(picture.Width()), std::lround(std::ceil(box[2])));
        const long bottom =
            std::min(static_cast<long>(picture.Height()), std::lround(std::ceil(box[3])));
        const long area = std::max(1L, std::lround((std::ceil(box[2]) - std::floor(box[0])) *
                                                   (std::ceil(box[3]) - std::floor(box[1]))));
        const auto pixel = [&](long x, long y) {
            const std::uint8_t* p =
                picture.Rows() + static_cast<std::size_t>(y) * picture.Stride() + 3 * x;
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        std::map<std::array<int, 3>, long> counts;
        for (long y = top; y < bottom; ++y) {
            for (long x = left; x < right; ++x) ++counts[pixel(x, y)];
        }
        if (counts.empty()) return 0.0;
        const std::array<int, 3> ink = {static_cast<int>(colour >> 16 & 0xFF),
                                        static_cast<int>(colour >> 8 & 0xFF),
                                        static_cast<int>(colour & 0xFF)};
        const auto distance = [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
            return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        };
        // The background is the commonest colour other than the ink: a bold word may ink most
        // of its own box. A box of ink alone shows the word whole.
        constexpr int kInkLike = 24;
        const std::array<int, 3>* background = nullptr;
        long most = 0;
        for (const auto& [shade, count] : counts) {
            if (distance(shade, ink) > kInkLike && count > most) background = &shade, most = count;
        }
        if (background == nullptr) return 1.0;
        // Edges of thin glyphs are blended: a third of the way from the background counts.
        const int contrast = distance(ink, *background);
        long inked = 0;
        for (const auto& [shade, count] : counts) {
            if (contrast > 0 && 3 * distance(shade, *background) >= contrast) inked += count;
        }
        return static_cast<double>(inked) / static_cast<double>(area);
    }
    // A chart names what it shows: drawn at least 200 x 150 pixels with a font of at most 48,
    // every series in its legend, some category names and some value-axis numbers; with at
    // least 300 pixels along its category axis and up to 12 rows too, every category.
    static void CheckNamed(const LongTextCase& c, const DrawnChart& chart,
                           const std::vector<Source>& sources, Violations& violations) {
        if (std::string_view(c.type.metatype) == "pie") return;
        const bool vertical = c.type.orientation == 'v';
        const double along =
            vertical ? chart.chart[3] - chart.chart[1] : chart.chart[2] - chart.chart[0];
        // As the movie draws the chart, which a layout may scale down.
        const double width = chart.chart[2] - chart.chart[0];
        const double height = chart.chart[3] - chart.chart[1];
        const bool everyRole = width >= 200.0 - kTouchTolerance &&
                               height >= 150.0 - kTouchTolerance && c.fontSize <= 48;
        const bool everyRow = everyRole && c.rows <= 12 && along >= 300.0 - kTouchTolerance;
        const auto named = [&](const Source& source) {
            return std::ranges::any_of(chart.texts,
                                       [&](const Text& text) { return text.source == &source; });
        };
        bool anyRow = false;
        for (const Source& source : sources) {
            if (source.kind == "row name") {
                const bool shown = named(source);
                anyRow = anyRow || shown;
                if (everyRow && !shown) violations.Add("category not named", Quoted(source.text));
            } else if (source.kind == "legend entry" && everyRole && !named(source)) {
                violations.Add("series not in the legend", Quoted(source.text));
            }
        }
        if (!everyRole) return;
        // A 3D chart's depth takes a further share of its height: at the smallest size, with four
        // long series in a legend under it, its names give way to the plot's half.
        const bool depthTakesTheNames = std::string_view(c.type.element) == "bar3d.cml" &&
                                        height < 150.0 + kTouchTolerance && !vertical;
        if (!anyRow && !depthTakesTheNames) violations.Add("role left out", "no category is named");
        const bool numbers = std::ranges::any_of(chart.texts, [&](const Text& text) {
            const auto& e = text.extent;
            return text.source == nullptr && !text.unknown &&
                   (e[2] <= chart.plot[0] + kTouchTolerance ||
                    e[1] >= chart.plot[3] - kTouchTolerance);
        });
        if (!numbers) violations.Add("role left out", "no value-axis number is drawn");
    }
    // The value axis' numbers on their marks, and the names apart; a pie has none.
    void CheckAxisNumbersAndNames(const DrawnChart& chart, const std::vector<Source>& sources,
                                  bool pie, bool bars, Violations& violations) {
        if (pie) return;
        const ValueAxisSpan span =
            ReadValueAxisSpan(bars, [&](const char16_t* name) { return Number(name); });
        CheckNumbersOnMarks(chart, span, violations);
        CheckEndNumbers(chart, span.low, span.high, violations);
        CheckNamesApart(chart, violations);
        if (bars) CheckNamesOnTheirRows(chart, sources, violations);
    }
    // The room the compiled chart gives its value labels, scaled as the movie draws the chart.
    LabelRoom ReadLabelRoom(bool bars, const DrawnChart& chart) {
        const double units = Number(u"__chart.frame.right") - Number(u"__chart.frame.left");
        const double pixels = units > 0.0 ? (chart.plot[2] - chart.plot[0]) / units : 0.0;
        LabelRoom room{Number(u"__chart.element.smallestfontsize") * pixels,
                       Number(u"__chart.element.indepsize") * pixels,
                       bars ? chart.plot[2] - chart.plot[0] : chart.plot[3] - chart.plot[1]};
        // The value-axis numbers stand left of the plot or under it.
        std::vector<double> numbers;
        for (const Text& text : chart.texts) {
            const auto& e = text.extent;
            if (text.source != nullptr || text.unknown ||
                (e[2] > chart.plot[0] + kTouchTolerance &&
                 e[1] < chart.plot[3] - kTouchTolerance)) {
                continue;
            }
            std::string number = Utf8(text.Content());
            std::erase_if(number, [](char ch) { return ch == ',' || ch == '%'; });
            char* end = nullptr;
            const double v = std::strtod(number.c_str(), &end);
            if (!number.empty() && end == number.c_str() + number.size()) numbers.push_back(v);
        }
        if (numbers.size() >= 2) {
            room.lowest = std::ranges::min(numbers);
            room.highest = std::ranges::max(numbers);
        } else {
            // A chart too small for its value-axis numbers still has its scale: without it
            // every stacked segment would seem to hold its label.
            value_label_checks::DrawnAxes axes;
            const double length =
                bars ? Number(u"__chart.frame.right") - Number(u"__chart.frame.left")
                     : Number(u"__chart.frame.bottom") - Number(u"__chart.frame.top");
            if (session_->GetVariable(u"__chart.value") != nullptr && length > 0.0 &&
                value_label_checks::AxisEnds(Number(u"__chart.value"),
                                             Number(u"__chart.frame.positivesize") / length,
                                             axes)) {
                room.lowest = axes.lowest;
                room.highest = axes.highest;
            }
        }
        return room;
    }
    // Every value label stands beside a value it names; a pie's all take one size. `values`
    // are those labelled beside their points or bars, `bands` whether each row has a band.
    void CheckValueLabels(const DrawnChart& chart, bool pie,
                          const std::vector<value_label_checks::ShownValue>& values, bool bands,
                          int rows, Violations& violations, bool areas = false) {
        namespace checks = value_label_checks;
        const std::vector<checks::DrawnLabel> labels = DrawnValueLabels(chart, pie);
        if (pie) {
            for (const std::string& fault : checks::SliceLabelsOfOtherSizes(labels)) {
                violations.Add("slice labels differ in size", fault);
            }
            return;
        }
        for (const std::string& fault : checks::LabelsRunTogether(labels)) {
            violations.Add("value labels run together", fault);
        }
        const auto axes = ReadAxes(chart, rows, bands);
        if (values.empty() || labels.empty() || !axes) return;
        for (const std::string& fault : checks::LabelsAwayFromTheirValues(labels, values, *axes)) {
            violations.Add("value label away from its value", fault);
        }
        // Clustered bars side by side in their rows, as thick as the chart publishes.
        checks::DrawnAxes elements = *axes;
        const double units = Number(u"__chart.frame.right") - Number(u"__chart.frame.left");
        elements.element = units > 0.0 ? Number(u"__chart.element.indepsize") *
                                             (chart.plot[2] - chart.plot[0]) / units
                                       : 0.0;
        elements.series = std::ranges::max(values, {}, &checks::ShownValue::series).series + 1;
        elements.pitch =
            units > 0.0 ? Number(u"__chart.indep.size") * (chart.plot[2] - chart.plot[0]) / units
                        : 0.0;
        // A line's points carry markers where they stand a marker's width (6 units) apart; an
        // area's edge carries none.
        elements.marked = bands || (!areas && Number(u"__chart.element.indepsize") >= 6.0);
        for (const std::string& fault :
             checks::LabelsNearerOtherElements(labels, values, elements)) {
            violations.Add("value label nearer another element", fault);
        }
    }
    // A pie labels at least its largest slice.
    static void CheckLargestSliceLabelled(const LongTextCase& c, const DrawnChart& chart,
                                          Violations& violations) {
        if (std::string_view(c.type.metatype) != "pie") return;
        std::vector<std::vector<double>> rings(static_cast<std::size_t>(c.series));
        for (int series = 0; series < c.series; ++series) {
            for (int row = 0; row < c.rows; ++row) {
                rings[static_cast<std::size_t>(series)].push_back(
                    std::stod(Value(row, series, c.values)));
            }
        }
        for (const std::string& fault :
             value_label_checks::LargestSliceUnlabelled(DrawnValueLabels(chart, true), rings)) {
            violations.Add("largest slice not labelled", fault);
        }
    }
    // The chart's axes as the movie draws them; nothing where its value axis' ends are not
    // known.
    std::optional<value_label_checks::DrawnAxes> ReadAxes(const DrawnChart& chart, int rows,
                                                          bool bands) {
        const bool across = document_->GetOrientation() == u'v';
        value_label_checks::DrawnAxes axes{chart.plot, across, 0.0, 0.0, rows, bands};
        const double length = across
                                  ? Number(u"__chart.frame.right") - Number(u"__chart.frame.left")
                                  : Number(u"__chart.frame.bottom") - Number(u"__chart.frame.top");
        if (session_->GetVariable(u"__chart.value") == nullptr ||
            !value_label_checks::AxisEnds(Number(u"__chart.value"),
                                          Number(u"__chart.frame.positivesize") / length, axes)) {
            return std::nullopt;
        }
        return axes;
    }
    // Every label of stacked areas stands where its own band shows, not on a band stacked on
    // it and drawn over it, or clear of every band.
    void CheckStackedAreaLabels(const LongTextCase& c, const DrawnChart& chart,
                                Violations& violations) {
        const std::string_view metatype = c.type.metatype;
        if (std::string_view(c.type.element) != "area.cml" || metatype == "cluster") return;
        const auto axes = ReadAxes(chart, c.rows, false);
        if (!axes) return;
        value_label_checks::StackedAreas areas;
        for (int row = 0; row < c.rows; ++row) {
            // In a chart of shares each value takes its share of the sum of the row's sizes.
            double whole = 0.0;
            for (int series = 0; series < c.series; ++series) {
                whole += std::abs(std::stod(Value(row, series, c.values)));
            }
            double sum = 0.0;
            auto& sums = areas.sums.emplace_back();
            auto& texts = areas.texts.emplace_back();
            for (int series = 0; series < c.series; ++series) {
                const std::string text = Value(row, series, c.values);
                sum += std::stod(text);
                sums.push_back(metatype == "stacked%" ? 100.0 * sum / whole : sum);
                texts.push_back(Wide(text));
            }
        }
        for (const std::string& fault : value_label_checks::LabelsOffTheirBands(
                 DrawnValueLabels(chart, false), areas, *axes)) {
            violations.Add("value label off its band", fault);
        }
    }
    Violations ProjectViolations(const std::string& path, const NamingProject& project,
                                 const std::function<void(const DrawnChart&)>& seen = {});
    // Compiles the case and checks every rule on its texts: on the pictures too with `drawn`.
    // The pixel size is checked where the chart is drawn at its own size or the published
    // scale is known to it.
    Violations CaseViolations(const LongTextCase& c, bool drawn = true,
                              const std::function<void(const DrawnChart&)>& more = {}) {
        const std::vector<Placed> placed = CompileCase(c);
        const std::vector<Source> sources = Sources(c);
        DrawnChart chart{ReadTexts(placed, sources),
                         *c.layout != 0 ? &sources.front() : nullptr,
                         {0, 0, static_cast<double>(c.width), static_cast<double>(c.height)}};
        ReadChartArea(chart);
        if (HasFatalFailure()) return {};
        if (more) more(chart);
        // A layout fits a resized chart to its page only once it tells the chart its scale; the
        // size of its texts and their pictures are checked then.
        const bool scaled = session_->GetVariable(u"chart.textscale") != nullptr;
        const bool ownSize = c.resized || (c.width == 800 && c.height == 600);
        const bool sizes = (*c.layout == 0 && ownSize) || scaled;
        Violations violations = CheckTexts(chart, sizes);
        CheckNamed(c, chart, sources, violations);
        CheckProportions(chart, sources, std::string_view(c.type.metatype) == "pie",
                         c.type.orientation == 'v', sizes ? kSmallestPixels : 0.0, false,
                         violations);
        CheckValueLabels(chart, std::string_view(c.type.metatype) == "pie", CaseValues(c),
                         std::string_view(c.type.element) != "line.cml" &&
                             std::string_view(c.type.element) != "area.cml",
                         c.rows, violations, std::string_view(c.type.element) == "area.cml");
        CheckStackedAreaLabels(c, chart, violations);
        CheckAxisNumbersAndNames(chart, sources, std::string_view(c.type.metatype) == "pie",
                                 c.type.orientation == 'v', violations);
        if (drawn && (*c.layout == 0 || !c.resized || scaled)) {
            CheckTextsShow(chart, violations);
        }
        return violations;
    }
    void RunCase(const LongTextCase& c, bool drawn = true) {
        const Violations violations = CaseViolations(c, drawn);
        EXPECT_TRUE(violations.Empty()) << CaseName(c) << "\n" << violations.Report();
    }
};

// Each chart type in each layout and without one, with its legend at the right and at the
// bottom, with twelve rows; and with 1,000 rows in one layout and legend a type, taking turns.
class LongTextChartType : public LongTextChart, public ::testing::WithParamInterface<ChartType> {};

TEST_P(LongTextChartType, TextsStayReadable) {
    const ChartType& type = GetParam();
    for (const char* layout : kLayouts) {
        for (const char* legend : kLegends) RunCase({type, layout, legend, 12});
    }
    const auto index = static_cast<std::size_t>(
        std::ranges::find(kChartTypes, std::string_view(type.name), &ChartType::name) -
        std::begin(kChartTypes));
    RunCase({type, kLayouts[index % 3], kLegends[index / 3 % 2], 1000});
}

INSTANTIATE_TEST_SUITE_P(Shipped, LongTextChartType, ::testing::ValuesIn(kChartTypes),
                         [](const ::testing::TestParamInfo<ChartType>& info) {
                             return std::string(info.param.name);
                         });

// Each chart type small, tall, wide and low, each size with the three fonts, the legend on
// each side and each layout in turn. A line's charts label each series' largest and smallest
// value and its first and last point but as many as these in all, where lines run within a
// label's height of one another (by type: clustered, stacked, shares); they may only go down.
constexpr std::size_t kFirstLine = 13;
constexpr int kTableUnlabelledLines[] = {30, 53, 57};

TEST_P(LongTextChartType, TextsStayReadableAtEverySizeAndFont) {
    const ChartType& type = GetParam();
    const auto index = static_cast<std::size_t>(
        std::ranges::find(kChartTypes, std::string_view(type.name), &ChartType::name) -
        std::begin(kChartTypes));
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {200, 150}, {300, 600}, {400, 300}, {1000, 300}};
    // A line's extremes and first and last points left without a label.
    const bool line = std::string_view(type.element) == "line.cml";
    int unlabelled = 0;
    std::string missed;
    // Every layout with every legend side, each type starting at another pair.
    std::size_t k = index;
    for (const auto& [width, height] : sizes) {
        for (const int font : {12, 20, 36}) {
            // Under the sanitizers each size once, with each font and layout in turn.
            if (quenvar_tests::kSanitizedBuild && (k - index) % 3 != (k - index) / 3 % 3) {
                ++k;
                continue;
            }
            const LongTextCase c{.type = type,
                                 .layout = kLayouts[k % 3],
                                 .legend = kSides[k / 3 % 4],
                                 .rows = 12,
                                 .width = width,
                                 .height = height,
                                 .resized = true,
                                 .fontSize = font};
            Violations extremes;
            const Violations violations = CaseViolations(c, true, [&](const DrawnChart& chart) {
                if (line) CheckExtremesLabelled(c, chart, ReadLabelRoom(false, chart), extremes);
            });
            EXPECT_TRUE(violations.Empty()) << CaseName(c) << "\n" << violations.Report();
            if (!extremes.Empty()) {
                unlabelled += extremes.Count();
                missed += CaseName(c) + "\n" + extremes.Report();
            }
            ++k;
        }
    }
    if (line) {
        EXPECT_LE(unlabelled, kTableUnlabelledLines[index - kFirstLine]) << missed;
    }
}

// Random charts from a fixed seed: any type, size, font, legend side, layout and 3 to 1,000
// rows, in shards that run side by side. The font is at most a sixth of the chart's width:
// value-axis numbers are never left out, and a narrower chart cannot hold them, even at their
// smallest, beside a plot of half its width.
constexpr int kSweepShards = 8;
constexpr int kSweepCharts = 40;  // a shard
// The charts of each shard that still leave some series' largest or smallest value without a
// label: where lines run within a label's height of one another or hundreds of rows close up,
// the labels of several series' extremes crowd each other out; a stacked area's end or spike
// whose label, wider than the check's lower bound, runs past where its band slants away, with
// another band stacked beyond it, and the two extremes of one band whose labels, each nearly as
// long as a narrow plot, need more of its height than the stretch they share leaves; the
// largest of horizontal bars a layout scales down so far that its label, even at the smallest
// size, needs more room past the bar than a plot of half the chart leaves; crowded thin bars
// whose end values have no room beyond them within the plot, across the zero line within 2.5
// times their size or beside their ends; a short negative 3D column whose label, turned as the
// others need, is longer than the room under it within the plot, while its taller neighbours'
// side and front faces cover the room over its base; and stacked columns whose extremes' labels
// fit inside their segments only at different angles (upright, the bottom segments' labels are
// wider than their category; turned, a short segment's is longer than it, with another stacked
// on it); and extremes every place of which stands nearer another series' point or line, or a
// neighbour's end, than their own (lines of shares meeting at the top, lines close together),
// and so the first and last points of hundreds of rows of lines close together. These may only
// go down.
constexpr int kUnlabelledExtremes[kSweepShards] = {1, 10, 5, 7, 7, 5, 6, 5};

class LongTextChartSweep : public LongTextChart, public ::testing::WithParamInterface<int> {};

TEST_P(LongTextChartSweep, RandomChartsStayReadable) {
    int unlabelled = 0;  // charts that leave an extreme unlabelled, and what they leave
    std::string missed;
    std::mt19937 random(20261216u + static_cast<std::uint32_t>(GetParam()));
    const auto pick = [&](std::uint32_t count) {
        return static_cast<std::uint32_t>(random() % count);
    };
    const int rows[] = {3, 5, 12, 40, 200, 1000};
    const int charts = quenvar_tests::kSanitizedBuild ? kSweepCharts / 5 : kSweepCharts;
    for (int i = 0; i < charts; ++i) {
        LongTextCase c{.type = kChartTypes[pick(std::size(kChartTypes))],
                       .layout = kLayouts[pick(3)],
                       .legend = kSides[pick(4)],
                       .rows = rows[pick(std::size(rows))],
                       .width = 200 + pick(825),
                       .height = 150 + pick(875),
                       .resized = true,
                       .fontSize = 8 + static_cast<int>(pick(41)),
                       .bold = pick(4) == 0};
        c.fontSize = std::min(c.fontSize, static_cast<int>(c.width / 6));
        Violations extremes;
        const Violations violations = CaseViolations(c, true, [&](const DrawnChart& chart) {
            CheckExtremesLabelled(c, chart, ReadLabelRoom(c.type.orientation == 'v', chart),
                                  extremes);
        });
        EXPECT_TRUE(violations.Empty()) << CaseName(c) << "\n" << violations.Report();
        if (!extremes.Empty()) {
            ++unlabelled;
            missed += CaseName(c) + "\n" + extremes.Report();
        }
    }
    EXPECT_LE(unlabelled, kUnlabelledExtremes[GetParam()]) << missed;
}

INSTANTIATE_TEST_SUITE_P(Seeded, LongTextChartSweep, ::testing::Range(0, kSweepShards));

// The charts resized by hand that broke: tall with the legend at the left or stacked areas in
// a font of 36; wide and low 3D columns in a font of 36 with the legend under them; small ones
// with a long title, with 40 rows in a font of 36, and in a bold 28 in a layout; few wide and low
// stacked bars in a bold 46, whose top name wraps at the chart's top in lines that at its
// smallest size stand further apart; a pie of 1,000 slices drawn 40 px wide under a layout's
// title, whose legend entries are wider than the chart even at their first word; 1,000 rows of
// turned names so crowded that a wider step draws names other than those the room was measured
// for, and so few that the last row named is far from the axis' end; wide and low lines and
// areas of few rows in a large font, whose first name stands under the lowest number's comma;
// wide bars of three wrapped names at full size, whose rows are only just taller than a name;
// bars whose names at their smallest size wrap into more lines than at full size, a name other
// than the longest or one shortened at full size: few in a small chart in a font of 41, and
// tens of rows in a bold 45 and 46, and in a 31 with some names shortened;
// large thinned columns and stacked areas, whose last drawn name stands at the plot's right edge;
// 200 large bars whose names, shortened alike, are told apart by the names drawn whole between
// them; wide and low stacked lines of twelve rows in a layout, whose legend under them leaves
// the names' turned first words (some hyphenated) too little height; 33 bold bars in a layout,
// whose names wrap into more lines than the room between two drawn names holds; 200 rows of
// wide 3D columns, where a label kept clear of a tall neighbour's side face moved on over the
// next rows.
TEST_F(LongTextChart, ResizedChartsStayReadable) {
    const ChartType& columns = kChartTypes[3];
    const LongTextCase cases[] = {
        {.type = columns,
         .layout = "",
         .legend = "left",
         .rows = 12,
         .width = 300,
         .height = 600,
         .resized = true},
        {.type = kChartTypes[1],
         .layout = "plain.settings",
         .legend = "right",
         .rows = 12,
         .width = 300,
         .height = 600,
         .resized = true,
         .fontSize = 36},
        {.type = kChartTypes[6],
         .layout = "",
         .legend = "bottom",
         .rows = 12,
         .width = 1000,
         .height = 300,
         .resized = true,
         .fontSize = 36},
        {.type = columns,
         .layout = "plain.settings",
         .legend = "right",
         .rows = 12,
         .width = 400,
         .height = 300,
         .resized = true},
        {.type = columns,
         .layout = "",
         .legend = "right",
         .rows = 40,
         .width = 400,
         .height = 300,
         .resized = true,
         .fontSize = 36},
        {.type = columns,
         .layout = "presentation.settings",
         .legend = "right",
         .rows = 12,
         .width = 400,
         .height = 300,
         .resized = true,
         .fontSize = 28,
         .face = "Sans",
         .bold = true},
        {.type = kChartTypes[11],
         .layout = "",
         .legend = "bottom",
         .rows = 5,
         .width = 474,
         .height = 271,
         .resized = true,
         .fontSize = 46,
         .bold = true},
        {.type = kChartTypes[16],
         .layout = "presentation.settings",
         .legend = "top",
         .rows = 1000,
         .width = 205,
         .height = 409,
         .resized = true,
         .fontSize = 34,
         .bold = true},
        {.type = kChartTypes[4],
         .layout = "presentation.settings",
         .legend = "top",
         .rows = 1000,
         .width = 342,
         .height = 1057,
         .resized = true,
         .fontSize = 9},
        {.type = kChartTypes[15],
         .layout = "plain.settings",
         .legend = "top",
         .rows = 1000,
         .width = 369,
         .height = 202,
         .resized = true,
         .fontSize = 38},
        {.type = kChartTypes[13],
         .layout = "",
         .legend = "right",
         .rows = 3,
         .width = 1510,
         .height = 225,
         .resized = true,
         .fontSize = 39},
        {.type = kChartTypes[0],
         .layout = "plain.settings",
         .legend = "left",
         .rows = 5,
         .width = 1511,
         .height = 328,
         .resized = true,
         .fontSize = 41},
        {.type = kChartTypes[10],
         .layout = "",
         .legend = "top",
         .rows = 3,
         .width = 1593,
         .height = 646,
         .resized = true,
         .fontSize = 42},
        {.type = kChartTypes[10],
         .layout = "presentation.settings",
         .legend = "bottom",
         .rows = 3,
         .width = 1348,
         .height = 617,
         .resized = true,
         .fontSize = 41},
        {.type = kChartTypes[11],
         .layout = "",
         .legend = "right",
         .rows = 3,
         .width = 320,
         .height = 193,
         .resized = true,
         .fontSize = 41},
        {.type = kChartTypes[12],
         .layout = "plain.settings",
         .legend = "right",
         .rows = 40,
         .width = 732,
         .height = 1179,
         .resized = true,
         .fontSize = 46,
         .bold = true},
        {.type = kChartTypes[10],
         .layout = "",
         .legend = "left",
         .rows = 24,
         .width = 757,
         .height = 1143,
         .resized = true,
         .fontSize = 45,
         .bold = true},
        {.type = kChartTypes[11],
         .layout = "",
         .legend = "bottom",
         .rows = 39,
         .width = 867,
         .height = 991,
         .resized = true,
         .fontSize = 31},
        {.type = kChartTypes[4],
         .layout = "presentation.settings",
         .legend = "bottom",
         .rows = 40,
         .width = 519,
         .height = 1086,
         .resized = true},
        {.type = kChartTypes[2],
         .layout = "plain.settings",
         .legend = "right",
         .rows = 1000,
         .width = 1548,
         .height = 200,
         .resized = true,
         .fontSize = 11,
         .bold = true},
        {.type = kChartTypes[12],
         .layout = "presentation.settings",
         .legend = "bottom",
         .rows = 200,
         .width = 1452,
         .height = 1048,
         .resized = true,
         .fontSize = 35},
        {.type = kChartTypes[15],
         .layout = "presentation.settings",
         .legend = "bottom",
         .rows = 12,
         .width = 1592,
         .height = 447,
         .resized = true,
         .fontSize = 36},
        {.type = kChartTypes[10],
         .layout = "presentation.settings",
         .legend = "right",
         .rows = 33,
         .width = 480,
         .height = 314,
         .resized = true,
         .fontSize = 11,
         .bold = true},
        {.type = kChartTypes[6],
         .layout = "",
         .legend = "top",
         .rows = 200,
         .width = 1051,
         .height = 662,
         .resized = true,
         .fontSize = 25},
    };
    for (const LongTextCase& c : cases) RunCase(c);
}

// Each series' largest and smallest value keep their labels (as far as the sweep's check asks),
// though the axis ends just above them: beyond the column or the point where there is room,
// else inside the column's end; in forty narrow columns under a legend at the top, turned
// inside its column's full width; in a narrow tall line of forty rows, clear of the strokes
// rising from the points; in forty rows of 3D columns in a large font, wide and low; in three
// rows of stacked areas a layout scales into a plot narrower than two labels, level in their
// slanting bands, the two of one band at its two sides; under the spikes of a thousand rows of
// clustered areas, whose label grid's cells are full; between lines of 200 rows in a narrow tall
// chart, whose points stand too close for markers; at the top end of lines of shares,
// which the lines nearest the plot's edge take first; and in three rows of bars a layout draws
// at two fifths of their size, where the smallest bar's label stands only above the smallest
// size and the largest bar's past its end then too; and in stacked segments and bands just
// short of a label and its gaps to their ends, with others stacked beyond them: columns wide
// and low in a font of 36, 3D columns of shares a layout turns the labels in, and five rows of
// areas a layout scales into a narrow plot, at the plot's end; and at the last row of tall
// lines of shares under a legend, where four lines meet just under the plot's top and the
// highest one's label stands over it, in the room the plot keeps there; where wide and low
// lines of shares leave too little room under the lowest of those four for three labels, in
// two rows the plot keeps over them (in a layout with the legend under the plot, without one
// and in the plain layout with the legend right of the plot); in five rows of 3D columns,
// where a column just over zero between taller ones, whose side faces cover the room over it,
// has its label under its base; and among the teeth of a thousand rows of lines, whose thin
// strokes with no markers leave room by the points, where a label may cross its own line but
// no other; and in wide and low 3D columns of 40 rows in a layout with the legend over them,
// whose largest column stands at the plot's right side, where its label reaches past the side.
TEST_F(LongTextChart, LargestValuesKeepTheirLabels) {
    const LongTextCase cases[] = {
        {.type = kChartTypes[3],
         .layout = "",
         .legend = "right",
         .rows = 3,
         .resized = true,
         .values = Values::kLarge},
        {.type = kChartTypes[13],
         .layout = "",
         .legend = "right",
         .rows = 3,
         .resized = true,
         .values = Values::kLarge},
        {.type = kChartTypes[3],
         .layout = "presentation.settings",
         .legend = "top",
         .rows = 40,
         .resized = true,
         .fontSize = 12,
         .values = Values::kLarge,
         .series = 1},
        {.type = kChartTypes[13],
         .layout = "",
         .legend = "right",
         .rows = 40,
         .width = 300,
         .height = 600,
         .resized = true},
        {.type = kChartTypes[6],
         .layout = "",
         .legend = "right",
         .rows = 40,
         .width = 1000,
         .height = 300,
         .resized = true,
         .fontSize = 36},
        {.type = kChartTypes[1],
         .layout = "presentation.settings",
         .legend = "left",
         .rows = 3,
         .width = 272,
         .height = 1024,
         .resized = true},
        {.type = kChartTypes[0],
         .layout = "",
         .legend = "top",
         .rows = 1000,
         .width = 826,
         .height = 665,
         .resized = true,
         .fontSize = 43},
        {.type = kChartTypes[13],
         .layout = "",
         .legend = "bottom",
         .rows = 200,
         .width = 230,
         .height = 623,
         .resized = true,
         .fontSize = 35},
        {.type = kChartTypes[15],
         .layout = "presentation.settings",
         .legend = "top",
         .rows = 12,
         .width = 965,
         .height = 527,
         .resized = true,
         .fontSize = 19},
        {.type = kChartTypes[10],
         .layout = "presentation.settings",
         .legend = "left",
         .rows = 3,
         .width = 278,
         .height = 428,
         .resized = true,
         .fontSize = 23},
        {.type = kChartTypes[4],
         .layout = "",
         .legend = "top",
         .rows = 12,
         .width = 858,
         .height = 464,
         .resized = true,
         .fontSize = 36},
        {.type = kChartTypes[8],
         .layout = "presentation.settings",
         .legend = "left",
         .rows = 12,
         .width = 696,
         .height = 697,
         .resized = true,
         .fontSize = 35,
         .bold = true},
        {.type = kChartTypes[1],
         .layout = "presentation.settings",
         .legend = "top",
         .rows = 5,
         .width = 395,
         .height = 946,
         .resized = true,
         .fontSize = 32,
         .bold = true},
        {.type = kChartTypes[15],
         .layout = "presentation.settings",
         .legend = "top",
         .rows = 12,
         .width = 637,
         .height = 812,
         .resized = true,
         .fontSize = 33},
        {.type = kChartTypes[6],
         .layout = "",
         .legend = "right",
         .rows = 5,
         .width = 602,
         .height = 604,
         .resized = true,
         .fontSize = 22},
        {.type = kChartTypes[15],
         .layout = "presentation.settings",
         .legend = "bottom",
         .rows = 12,
         .width = 690,
         .height = 300,
         .resized = true,
         .fontSize = 24},
        {.type = kChartTypes[15],
         .layout = "",
         .legend = "right",
         .rows = 12,
         .width = 690,
         .height = 254,
         .resized = true,
         .fontSize = 24},
        {.type = kChartTypes[15],
         .layout = "plain.settings",
         .legend = "right",
         .rows = 12,
         .width = 690,
         .height = 300,
         .resized = true,
         .fontSize = 24},
        {.type = kChartTypes[13],
         .layout = "presentation.settings",
         .legend = "top",
         .rows = 1000,
         .width = 521,
         .height = 673,
         .resized = true,
         .fontSize = 21},
        {.type = kChartTypes[6],
         .layout = "presentation.settings",
         .legend = "top",
         .rows = 40,
         .width = 1000,
         .height = 300,
         .resized = true,
         .fontSize = 36},
    };
    // The extremes (and a line's first and last points) each case leaves out because every place
    // left for them stands nearer another bar or point, or across another series' line: over the
    // lines of shares meeting at the top, among the dense lines, or beside a neighbour's end.
    // Every other extreme keeps its label.
    const std::map<std::size_t, std::vector<const char*>> leftOut = {
        {3, {"15.25 of series 3"}},
        {7,
         {"387.12 of series 2", "351.25 of series 3", "22.80 of series 1", "269.84 of series 2",
          "32.75 of series 3"}},
        {8, {"53.75 of series 3"}},
        {9, {"-42.70 of series 1"}},
        {13,
         {"1234.56 of series 0", "101.40 of series 1", "129.10 of series 2", "15.25 of series 3"}},
        {15,
         {"1234.56 of series 0", "101.40 of series 1", "387.12 of series 2", "129.10 of series 2",
          "53.75 of series 3", "15.25 of series 3"}},
        {16, {"1234.56 of series 0", "101.40 of series 1", "129.10 of series 2"}},
        {17, {"1234.56 of series 0", "101.40 of series 1", "129.10 of series 2"}},
        {18,
         {"1214.90 of series 1", "-42.70 of series 1", "387.12 of series 2", "351.25 of series 3",
          "15.25 of series 3", "4056.55 of series 0", "337.20 of series 1", "116.75 of series 3"}},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const LongTextCase& c = cases[k];
        Violations extremes;
        const Violations violations = CaseViolations(c, true, [&](const DrawnChart& chart) {
            CheckExtremesLabelled(c, chart, ReadLabelRoom(c.type.orientation == 'v', chart),
                                  extremes);
        });
        std::string expected;
        if (const auto found = leftOut.find(k); found != leftOut.end()) {
            for (const char* extreme : found->second) {
                expected += std::string("  extreme not labelled: ") + extreme + "\n";
            }
        }
        EXPECT_TRUE(violations.Empty()) << CaseName(c) << "\n" << violations.Report();
        EXPECT_EQ(extremes.Report(), expected) << CaseName(c);
    }
}

// Value-axis labels too many for their room label the zero line and every n-th mark from it,
// each centred on its own tick (an end's may move in to stay inside the chart).
TEST_F(LongTextChart, ThinnedValueLabelsStandOnTheirTicks) {
    const LongTextCase c{.type = kChartTypes[10],
                         .layout = "",
                         .legend = "right",
                         .rows = 12,
                         .resized = true,
                         .values = Values::kNegative};
    std::vector<std::string> misplaced;
    bool zero = false;
    const Violations violations = CaseViolations(c, true, [&](const DrawnChart& chart) {
        const double marks = Number(u"__chart.value.num");
        ASSERT_GE(marks, 2.0);
        const double left = chart.plot[0];
        const double step = (chart.plot[2] - chart.plot[0]) / (marks - 1.0);
        for (const Text& text : chart.texts) {
            // The numbers under the plot of horizontal bars.
            if (text.source != nullptr || text.extent[1] < chart.plot[3]) continue;
            zero = zero || text.Content() == u"0";
            const double centre = (text.extent[0] + text.extent[2]) / 2.0;
            const double tick = left + std::round((centre - left) / step) * step;
            // An end's number may move in off the chart's edge, as long as it still stands
            // over its tick.
            const auto over = [&](double end) {
                return text.extent[0] <= end + 1.0 && end - 1.0 <= text.extent[2];
            };
            const bool end = over(left) || over(chart.plot[2]);
            if (std::abs(centre - tick) > 1.0 && !end) misplaced.push_back(Utf8(text.Content()));
        }
    });
    EXPECT_TRUE(violations.Empty()) << CaseName(c) << "\n" << violations.Report();
    EXPECT_TRUE(zero);
    EXPECT_EQ(misplaced, std::vector<std::string>{});
}

TEST_F(LongTextChart, CasesCoverEveryShippedChartType) {
    std::set<std::string> shipped, covered;
    for (const auto& entry : registry_->List(kElementKind)) {
        shipped.insert(Utf8(entry->file) + " " + Utf8(entry->metatype.value_or(u"")) + " " +
                       static_cast<char>(entry->orientation));
    }
    for (const ChartType& type : kChartTypes) {
        covered.insert(std::string(type.element) + " " + type.metatype + " " + type.orientation);
    }
    EXPECT_EQ(covered, shipped);
}

TEST_F(LongTextChart, TextsStayReadableAtOtherMovieSizes) {
    const ChartType& columns = kChartTypes[4];
    const ChartType& bars = kChartTypes[10];
    const ChartType& pie = kChartTypes[16];
    RunCase({columns, "presentation.settings", "bottom", 12, 400, 300});
    RunCase({bars, "plain.settings", "right", 12, 400, 300});
    RunCase({pie, "", "right", 12, 400, 300});
    RunCase({columns, "plain.settings", "right", 12, 1600, 1200});
    RunCase({bars, "presentation.settings", "bottom", 12, 1600, 1200});
}

// The value axis keeps its end numbers under a legend over the plot: the top number, centred
// on the plot's top edge, stood exactly against the legend's bottom and was left out as meeting
// it. Stacked columns, 3D columns and shares ended at "2,500" under 3,000, "1,600" under 2,000
// and "80" under 100; three regions' columns at 1600 x 1200 in a font of 36 too.
TEST_F(LongTextChart, ValueAxesKeepTheirEndNumbersUnderALegend) {
    const LongTextCase cases[] = {
        {.type = kChartTypes[4],
         .layout = "",
         .legend = "top",
         .rows = 12,
         .width = 300,
         .height = 600,
         .resized = true,
         .fontSize = 36},
        {.type = kChartTypes[4],
         .layout = "",
         .legend = "top",
         .rows = 12,
         .width = 858,
         .height = 464,
         .resized = true,
         .fontSize = 36},
        {.type = kChartTypes[7],
         .layout = "presentation.settings",
         .legend = "top",
         .rows = 3,
         .width = 764,
         .height = 841,
         .resized = true,
         .fontSize = 34},
        {.type = kChartTypes[5],
         .layout = "",
         .legend = "top",
         .rows = 5,
         .width = 440,
         .height = 499,
         .resized = true,
         .fontSize = 35},
        {.type = kChartTypes[2],
         .layout = "presentation.settings",
         .legend = "top",
         .rows = 40,
         .width = 804,
         .height = 706,
         .resized = true,
         .fontSize = 19},
        {.type = kChartTypes[3],
         .layout = "",
         .legend = "top",
         .rows = 3,
         .width = 1600,
         .height = 1200,
         .resized = true,
         .fontSize = 36},
    };
    for (const LongTextCase& c : cases) RunCase(c, false);
}

// A pie or doughnut of one ring labels at least its largest slice, down to the smallest size:
// of three slices and of twelve at every size, font and legend side. A 320 x 240 pie in a font
// of 36 once labelled none of its slices, as did a 1000 x 300 doughnut: each label's margin from
// its slice's edges grew with the font rather than with the label, and a label too long to
// stand level in a narrow slice did not turn along it. Twelve long names under a low chart
// leave it a small pie whose largest slice, a tenth of it, holds its long share inside at no
// readable size: it once went without, and now stands just outside its arc.
TEST_F(LongTextChart, PiesLabelTheirLargestSlice) {
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {320, 240}, {400, 300}, {1000, 300}, {300, 600}, {800, 600}};
    int k = 0;
    for (const ChartType& type : {kChartTypes[16], kChartTypes[9]}) {
        for (const auto& [width, height] : sizes) {
            for (const int font : {12, 24, 36}) {
                for (const int rows : {3, 12}) {
                    const LongTextCase c{.type = type,
                                         .layout = "",
                                         .legend = kSides[k / 2 % 4],
                                         .rows = rows,
                                         .width = width,
                                         .height = height,
                                         .resized = true,
                                         .fontSize = font,
                                         .series = 1};
                    ++k;
                    Violations slices;
                    const Violations violations =
                        CaseViolations(c, false, [&](const DrawnChart& chart) {
                            CheckLargestSliceLabelled(c, chart, slices);
                        });
                    EXPECT_TRUE(violations.Empty() && slices.Empty())
                        << CaseName(c) << "\n"
                        << violations.Report() << slices.Report();
                }
            }
        }
    }
}

// Real projects that once left out what they show: each names every category (whole, or
// shortened after a word keeping its first), every series in its legend and its largest value,
// sets its value labels at one size and angle, and keeps every rule on its texts. Sixty prices
// as bars that a layout enlarges to its page once drew their names at their smallest size a
// part of a pixel too small; stacked bars of one series once labelled none of their bars, each
// too thin to hold its label inside; small 3D columns with their legend under them once named
// every other region, though with the legend beside them, wrapped, every name stands.
const char* const kNamingProjects[] = {
    "regions-col.pvp",      "regions-hbar-tall.pvp", "three-big-font.pvp",
    "small-font48.pvp",     "area-1024-pres.pvp",    "small-legend.pvp",
    "prices-hbar-pres.pvp", "eu-hbar-stacked.pvp",   "regions-3d-small.pvp"};

// The value of an attribute `name` in `text` from `at` on, with its entities read; `at` moves
// past it. Empty when there is none.
std::string Attribute(const std::string& text, const std::string& name, std::size_t& at) {
    const std::size_t start = text.find(" " + name + "=\"", at);
    if (start == std::string::npos) {
        at = std::string::npos;
        return {};
    }
    const std::size_t begin = start + name.size() + 3;
    const std::size_t end = text.find('"', begin);
    at = end;
    std::string value = text.substr(begin, end - begin);
    for (const auto& [entity, shown] :
         {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}}) {
        for (std::size_t i = value.find(entity); i != std::string::npos;
             i = value.find(entity, i + shown.size())) {
            value.replace(i, entity.size(), shown);
        }
    }
    // Characters by number ("&#xED;"), as UTF-8.
    for (std::size_t i = value.find("&#x"); i != std::string::npos; i = value.find("&#x", i + 1)) {
        const std::size_t semicolon = value.find(';', i);
        if (semicolon == std::string::npos) break;
        const unsigned long code = std::stoul(value.substr(i + 3, semicolon - i - 3), nullptr, 16);
        std::string utf8;
        if (code < 0x80) {
            utf8 = static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 = {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
        } else {
            utf8 = {static_cast<char>(0xE0 | code >> 12),
                    static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (code & 0x3F))};
        }
        value.replace(i, semicolon + 1 - i, utf8);
    }
    return value;
}

// UTF-8 text as the engine's.
std::u16string FromUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::u16string wide(quenvar::UTF8ToWideLength({bytes, text.size()}), u'\0');
    quenvar::UTF8DecodeUnits({bytes, text.size()}, wide);
    return wide;
}

NamingProject ReadNamingProject(const std::string& text) {
    NamingProject project;
    std::size_t at = text.find("<vars>");
    const std::size_t varsEnd = text.find("</vars>");
    while (at < varsEnd) {
        const std::string name = Attribute(text, "name", at);
        if (at >= varsEnd) break;
        const std::string value = Attribute(text, "value", at);
        if (name == "layout.title") project.sources.push_back({"title", FromUtf8(value)});
    }
    at = text.find("<series>");
    for (std::string title = Attribute(text, "valueTitle", at); at != std::string::npos;
         title = Attribute(text, "valueTitle", at)) {
        project.sources.push_back({"legend entry", FromUtf8(title)});
        project.valueLabels =
            project.valueLabels ||
            Attribute(text, "element", at).find("valuelabel") != std::string::npos;
    }
    // The data set: a header line naming the columns, then a line of quoted cells a row.
    std::size_t line = text.find('\n', text.find("<dataset>")) + 1;
    std::vector<std::string> columns;
    double largest = -1e300;
    int row = -1;
    project.bands = text.find("elementSrc=\"line.cml\"") == std::string::npos &&
                    text.find("elementSrc=\"area.cml\"") == std::string::npos;
    project.acrossBars = project.bands && text.find("orientation=\"v\"") != std::string::npos;
    project.clustered = text.find("metatype=\"cluster") != std::string::npos;
    project.areas = text.find("elementSrc=\"area.cml\"") != std::string::npos;
    for (bool header = true; text.compare(line, 10, "</dataset>") != 0; header = false, ++row) {
        const std::size_t next = text.find('\n', line);
        std::string cells = text.substr(line, next - line);
        line = next + 1;
        std::vector<std::string> fields;
        if (header) {
            cells = cells.substr(4, cells.size() - 8);  // within "&lt;" and "&gt;"
            for (std::size_t i = 0; i <= cells.size();) {
                const std::size_t end = std::min(cells.find(',', i), cells.size());
                fields.push_back(cells.substr(i, end - i));
                i = end + 1;
            }
            columns = fields;
            continue;
        }
        for (std::size_t i = 0; i < cells.size();) {
            const std::size_t end = cells.find('"', i + 1);
            fields.push_back(cells.substr(i + 1, end - i - 1));
            i = end + 2;
        }
        int series = 0;
        for (std::size_t i = 0; i < fields.size() && i < columns.size(); ++i) {
            std::size_t unusedAt = 0;
            const std::string field = Attribute(" v=\"" + fields[i] + "\"", "v", unusedAt);
            if (columns[i] == "_labels") {
                project.sources.push_back({"row name", FromUtf8(field)});
                continue;
            }
            const double value = std::stod(field);
            project.lowest = std::min(project.lowest, value);
            project.highest = std::max(project.highest, value);
            // A value label shows the number without trailing zeros.
            std::string shown = field;
            while (shown.find('.') != std::string::npos && shown.back() == '0') shown.pop_back();
            if (shown.back() == '.') shown.pop_back();
            project.values.push_back({FromUtf8(shown), row, value, series++});
            if (value > largest) {
                largest = value;
                project.largest = project.values.back().text;
            }
        }
    }
    return project;
}

// The angle in degrees a drawn line runs at, from its first glyph's top edge.
double LineAngle(const DrawnLine& line) {
    if (line.glyphs.empty()) return 0.0;
    const Quad& ink = line.glyphs.front().ink;
    return std::atan2(ink.corner[1][1] - ink.corner[0][1], ink.corner[1][0] - ink.corner[0][0]) *
           180.0 / std::numbers::pi;
}

// Opens a real project at its own size and checks every rule on its texts: every category
// named (whole, or shortened after a word keeping its first), every series in the legend, the
// largest value labelled, the value labels at one size and angle, nothing over another, outside
// the chart, painted over or too small. `seen` is given the chart as drawn.
Violations LongTextChart::ProjectViolations(const std::string& path, const NamingProject& project,
                                            const std::function<void(const DrawnChart&)>& seen) {
    Violations violations;
    std::uint32_t width = 0, height = 0;
    std::vector<Placed> placed;
    if (!OpenAtItsSize(path, width, height, placed)) {
        violations.Add("project not opened", path);
        return violations;
    }
    const Source* title =
        project.sources.front().kind == "title" ? &project.sources.front() : nullptr;
    DrawnChart chart{ReadTexts(placed, project.sources),
                     title,
                     {0, 0, static_cast<double>(width), static_cast<double>(height)}};
    ReadChartArea(chart);
    if (HasFatalFailure()) return violations;
    violations = CheckTexts(chart, true);
    CheckTextsShow(chart, violations);
    const bool vertical = document_->GetOrientation() == u'v';
    CheckAxisNumbersAndNames(chart, project.sources, false, vertical, violations);
    // Every category of up to 12 where the axis is at least 300 pixels long; a shorter one
    // cannot stand every first word of these names unbroken beside a plot of half the chart.
    const double along =
        vertical ? chart.chart[3] - chart.chart[1] : chart.chart[2] - chart.chart[0];
    const auto rows = std::ranges::count(project.sources, std::string("row name"), &Source::kind);
    bool anyRow = false;
    for (const Source& source : project.sources) {
        if (source.kind == "title") continue;
        const bool shown =
            std::ranges::any_of(chart.texts, [&](const Text& t) { return t.source == &source; });
        anyRow = anyRow || (shown && source.kind == "row name");
        if (!shown && (source.kind != "row name" || (along >= 300.0 && rows <= 12))) {
            violations.Add(
                source.kind == "row name" ? "category not named" : "series not in the legend",
                Quoted(source.text));
        }
    }
    if (!anyRow) violations.Add("role left out", "no category is named");
    // Value labels: the numbers drawn within the plot, or past its far end, where labels
    // beyond the largest values may reach into the chart's free room; a line's last point at the
    // plot's right side has its label centred over it there.
    std::vector<const Text*> values;
    for (const Text& t : chart.texts) {
        const double x = (t.extent[0] + t.extent[2]) / 2.0;
        const double y = (t.extent[1] + t.extent[3]) / 2.0;
        const bool across =
            x > chart.plot[0] &&
            x < (vertical ? chart.chart[2] : chart.plot[2] + (project.bands ? 0.0 : kInsidePixels));
        const bool along = y > (vertical ? chart.plot[1] : chart.chart[1]) && y < chart.plot[3];
        if (t.source == nullptr && !t.unknown && across && along) values.push_back(&t);
    }
    if (project.valueLabels) {
        if (std::ranges::none_of(values,
                                 [&](const Text* t) { return t->Content() == project.largest; })) {
            violations.Add("largest value not labelled", Quoted(project.largest));
        }
        for (const Text* t : values) {
            const DrawnLine& first = values.front()->lines.front();
            const DrawnLine& line = t->lines.front();
            if (std::abs(line.em - first.em) > 0.1 ||
                std::abs(LineAngle(line) - LineAngle(first)) > 1.0) {
                char how[96];
                std::snprintf(how, sizeof how, " at %.1f px and %.0f degrees, %s at %.1f and %.0f",
                              line.em, LineAngle(line), Utf8(values.front()->Content()).c_str(),
                              first.em, LineAngle(first));
                violations.Add("value labels differ", t->Name() + how);
            }
        }
    }
    if (seen) seen(chart);
    return violations;
}

TEST_F(LongTextChart, RealProjectsNameWhatTheyShow) {
    for (const char* name : kNamingProjects) {
        const std::string path =
            std::string(QV_SOURCE_DIR) + "/app/document/tests/fixtures/charts/" + name;
        std::ifstream file(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        ASSERT_FALSE(text.empty()) << path;
        const NamingProject project = ReadNamingProject(text);
        // Each value label by its own bar or point, where the values stand at their own places.
        Violations labels;
        const Violations violations =
            ProjectViolations(path, project, [&](const DrawnChart& chart) {
                if (!project.valueLabels || !project.clustered) return;
                CheckValueLabels(chart, false, project.values, project.bands,
                                 static_cast<int>(std::ranges::count(
                                     project.sources, std::string("row name"), &Source::kind)),
                                 labels, project.areas);
            });
        EXPECT_TRUE(violations.Empty()) << name << "\n" << violations.Report();
        EXPECT_TRUE(labels.Empty()) << name << "\n" << labels.Report();
    }
}

// The 50 states, the District of Columbia and Puerto Rico, by name.
const char* const kStates[] = {"Alabama",        "Alaska",        "Arizona",
                               "Arkansas",       "California",    "Colorado",
                               "Connecticut",    "Delaware",      "District of Columbia",
                               "Florida",        "Georgia",       "Hawaii",
                               "Idaho",          "Illinois",      "Indiana",
                               "Iowa",           "Kansas",        "Kentucky",
                               "Louisiana",      "Maine",         "Maryland",
                               "Massachusetts",  "Michigan",      "Minnesota",
                               "Mississippi",    "Missouri",      "Montana",
                               "Nebraska",       "Nevada",        "New Hampshire",
                               "New Jersey",     "New Mexico",    "New York",
                               "North Carolina", "North Dakota",  "Ohio",
                               "Oklahoma",       "Oregon",        "Pennsylvania",
                               "Puerto Rico",    "Rhode Island",  "South Carolina",
                               "South Dakota",   "Tennessee",     "Texas",
                               "Utah",           "Vermont",       "Virginia",
                               "Washington",     "West Virginia", "Wisconsin",
                               "Wyoming"};

// The 52 states' income shares as labelled horizontal bars, columns and 3D columns: Puerto
// Rico's 59.3 reaches the end of a 0-60 axis on a bar thinner than its label, which still stands
// past its end, over it and within the page; a column's turned along it, above the plot's top
// where the column reaches it. The chart builder draws its frame in a tag of its own, before the
// series' tags.
TEST_F(LongTextChart, LargestBarKeepsItsLabelPastThePlot) {
    ASSERT_EQ(std::size(kStates), 52u);
    std::string data = "&lt;share,_labels&gt;\n";
    for (std::size_t i = 0; i < std::size(kStates); ++i) {
        // Shares from 41.0 to 51.2 in tenths, and Puerto Rico's far above them.
        const int tenths = std::string_view(kStates[i]) == "Puerto Rico"
                               ? 593
                               : 410 + static_cast<int>(i * 37 % 103);
        data += "\"" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "\",\"" +
                kStates[i] + "\"\n";
    }
    // At 320 x 240 a legend beside the chart and the names already hold the plot at half the
    // chart's width: the texts give way further for the label's room.
    const struct {
        int width, height;
        const char* legend;
        const char* element;
    } charts[] = {{320, 240, "bottom", "hbar.cml"}, {320, 240, "right", "hbar.cml"},
                  {640, 480, "right", "hbar.cml"},  {1024, 768, "right", "hbar.cml"},
                  {320, 240, "right", "bar.cml"},   {640, 480, "right", "bar.cml"},
                  {1024, 768, "right", "bar.cml"},  {640, 480, "right", "bar3d.cml"}};
    for (const auto& [width, height, legend, element] : charts) {
        const bool bars = std::string_view(element) == "hbar.cml";
        const std::string size = std::to_string(width) + "," + std::to_string(height);
        const std::string text =
            "<chart version=\"1\" frameSrc=\"standard.cml\" pluginSrc=\"none.cml\" "
            "frame=\"base,background,grid,axis,\" legend=\"" +
            std::string(legend) +
            "\" valueAxisDecimalSeparator=\".\" valueAxisThousandSeparator=\",\" bounds=\"" + size +
            "\" pos=\"0, 0\" horizontalAngle=\"0\" verticalAngle=\"0\" fontSize=\"12\" " +
            "fontStyle=\"0\" indepColumn=\"_labels\" width=\"" + std::to_string(width) +
            "\" height=\"" + std::to_string(height) + "\" animationspeed=\"50\" orientation=\"" +
            (bars ? "v" : "h") + "\" metatype=\"cluster\" >\n<vars>\n</vars>\n<dataset>\n" + data +
            "</dataset>\n<series>\n<singleseries valueTitle=\"Income share\" elementSrc=\"" +
            element +
            "\" element=\"element,valuelabel,\" valueColumn=\"share\" detach=\"0\" />\n"
            "</series>\n</chart>\n";
        const std::string path = (dir_ / "states.pvp").string();
        std::ofstream(path, std::ios::binary) << text;
        const NamingProject project = ReadNamingProject(text);
        ASSERT_EQ(Utf8(project.largest), "59.3");
        Violations beside;
        const Violations violations =
            ProjectViolations(path, project, [&](const DrawnChart& chart) {
                CheckValueLabels(chart, false, project.values, project.bands, 52, beside);
                // Read off the picture: across the axis of names Puerto Rico's bar is the 40th
                // of 52 from the plot's start (left, or the bottom of horizontal bars), and the
                // label spans its middle (a 3D bar's top face lies a little further on); along
                // the value axis it stands past 59.3 or inside the bar's end.
                const LabelRoom room = ReadLabelRoom(bars, chart);
                const auto& [left, top, right, bottom] = chart.plot;
                const double middle = 39.5 / 52.0 * (bars ? bottom - top : right - left);
                const double end = (59.3 - room.lowest) / (room.highest - room.lowest) * room.along;
                const auto labels = DrawnValueLabels(chart, false);
                const auto label = std::ranges::find(labels, std::u16string(u"59.3"),
                                                     &value_label_checks::DrawnLabel::text);
                if (label == labels.end()) {
                    beside.Add("largest bar not labelled", "59.3");
                    return;
                }
                const auto& e = label->extent;
                const double u0 = bars ? bottom - e[3] : e[0] - left;
                const double u1 = bars ? bottom - e[1] : e[2] - left;
                const double near = bars ? e[0] - left : bottom - e[3];
                const double far = bars ? e[2] - left : bottom - e[1];
                const double rounding = value_label_checks::kRounding;
                if (u0 > middle + rounding || u1 < middle - rounding ||
                    (near < end - rounding && far > end + rounding)) {
                    char where[128];
                    std::snprintf(where, sizeof where,
                                  "spans %.1f-%.1f across its middle %.1f, %.1f-%.1f along "
                                  "its end %.1f",
                                  u0, u1, middle, near, far, end);
                    beside.Add("largest bar's label off its end", where);
                }
            });
        EXPECT_TRUE(violations.Empty() && beside.Empty()) << size << " " << element << "\n"
                                                          << violations.Report() << beside.Report();
    }
}

// Population by 19 age groups and sex (thousands) as labelled columns and bars, clustered and
// stacked, at 320 x 240 with the legend beside and under the chart, in fonts 10 and 24: each
// series' largest value keeps its label, though both peaks stand side by side in one age group;
// a stacked segment's where its category holds a label at the smallest size across it and the
// segment along it, or the room past the stack's end for the last series.
TEST_F(LongTextChart, AgeGroupsLabelEachSeriesLargestValue) {
    const char* const ages[] = {"0-4",   "5-9",   "10-14", "15-19", "20-24", "25-29", "30-34",
                                "35-39", "40-44", "45-49", "50-54", "55-59", "60-64", "65-69",
                                "70-74", "75-79", "80-84", "85-89", "90+"};
    const int male[] = {9712,  10014, 10532, 10848, 11021, 11563, 11342, 11787, 10696, 10170,
                        10317, 10545, 10035, 8630,  7015,  4733,  3003,  1654,  712};
    const int female[] = {9289,  9593,  10136, 10369, 10617, 11195, 11189, 11981, 10861, 10336,
                          10578, 10938, 10649, 9467,  7964,  5667,  3924,  2505,  1466};
    std::string data = "&lt;male,female,_labels&gt;\n";
    for (std::size_t i = 0; i < std::size(ages); ++i) {
        data += "\"" + std::to_string(male[i]) + "\",\"" + std::to_string(female[i]) + "\",\"" +
                ages[i] + "\"\n";
    }
    // Each peak, and the room past its stack's end where it is the last series.
    const struct {
        const char* label;
        double value, sum;
        bool last;
    } largest[] = {{"11787", 11787.0, 23768.0, false}, {"11981", 11981.0, 23768.0, true}};
    for (const ChartType& type :
         {kChartTypes[3], kChartTypes[4], kChartTypes[10], kChartTypes[11]}) {
        const bool stacked = std::string_view(type.metatype) == "stacked";
        for (const char* legend : kLegends) {
            for (const int font : {10, 24}) {
                const std::string text =
                    "<chart version=\"1\" frameSrc=\"standard.cml\" pluginSrc=\"none.cml\" "
                    "frame=\"base,background,grid,axis,\" legend=\"" +
                    std::string(legend) +
                    "\" valueAxisDecimalSeparator=\".\" valueAxisThousandSeparator=\",\" "
                    "bounds=\"320,240\" pos=\"0, 0\" horizontalAngle=\"0\" verticalAngle=\"0\" "
                    "fontSize=\"" +
                    std::to_string(font) +
                    "\" fontStyle=\"0\" indepColumn=\"_labels\" width=\"320\" height=\"240\" "
                    "animationspeed=\"50\" orientation=\"" +
                    std::string(1, type.orientation) + "\" metatype=\"" + type.metatype +
                    "\" >\n<vars>\n</vars>\n<dataset>\n" + data + "</dataset>\n<series>\n" +
                    "<singleseries valueTitle=\"Male\" elementSrc=\"" + type.element +
                    "\" element=\"element,valuelabel,\" valueColumn=\"male\" detach=\"0\" />\n" +
                    "<singleseries valueTitle=\"Female\" elementSrc=\"" + type.element +
                    "\" element=\"element,valuelabel,\" valueColumn=\"female\" detach=\"0\" />\n" +
                    "</series>\n</chart>\n";
                const std::string path = (dir_ / "ages.pvp").string();
                std::ofstream(path, std::ios::binary) << text;
                NamingProject project = ReadNamingProject(text);
                // The chart's largest value is one of those checked below, where it holds a label.
                project.valueLabels = !stacked;
                Violations extremes;
                const Violations violations =
                    ProjectViolations(path, project, [&](const DrawnChart& chart) {
                        // Stacked labels stand in their segments, away from the values' sums.
                        if (!stacked) {
                            CheckValueLabels(chart, false, project.values, true, 19, extremes);
                        }
                        const bool bars = type.orientation == 'v';
                        LabelRoom band = ReadLabelRoom(bars, chart);
                        band.across =
                            (bars ? chart.plot[3] - chart.plot[1] : chart.plot[2] - chart.plot[0]) /
                            std::size(ages);
                        const double range = band.highest - band.lowest;
                        for (const auto& [label, value, sum, last] : largest) {
                            const double along = std::max(value, last ? band.highest - sum : 0.0) /
                                                 range * band.along;
                            if (stacked &&
                                (!(range > 0.0) || !SegmentHolds(band, along, label, !bars))) {
                                continue;
                            }
                            const std::u16string wide(label, label + std::strlen(label));
                            const auto drawn =
                                std::ranges::find_if(chart.texts, [&](const Text& t) {
                                    return t.source == nullptr && t.Content() == wide;
                                });
                            if (drawn == chart.texts.end()) {
                                extremes.Add("a series' largest value not labelled", label);
                                continue;
                            }
                            // Both peaks fall in the eighth age group, counted from the axis'
                            // start; a stacked one's label keeps out of its neighbours'.
                            const auto& e = drawn->extent;
                            const double from = bars ? chart.plot[3] - e[3] : e[0] - chart.plot[0];
                            const double to = bars ? chart.plot[3] - e[1] : e[2] - chart.plot[0];
                            if (stacked && (from < 7.0 * band.across - kTouchTolerance ||
                                            to > 8.0 * band.across + kTouchTolerance)) {
                                extremes.Add("a stacked peak's label over another age group",
                                             label);
                            }
                        }
                    });
                EXPECT_TRUE(violations.Empty() && extremes.Empty())
                    << type.name << ", legend " << legend << ", font " << font << "\n"
                    << violations.Report() << extremes.Report();
            }
        }
    }
}

// Charts a new user made from four real tables (the shared chart cases): every rule of the
// real projects above, the texts in proportion, the names as large as a turn allows and, where
// they thin at the smallest size, as many named as the angle that thins them least names.
struct ProportionCase {
    const char* project;
    double leastNames;      // px, the names' median size at the angle that holds them largest
    std::size_t leastRows;  // rows named
    bool zero = false;      // the value axis starts at 0, which is drawn
    // The value axis' end numbers where it must keep its own ends, close to the data.
    std::pair<double, double> ends{0.0, 0.0};
    // Values whose labels are drawn, such as a line's first and last point's.
    std::vector<const char*> labelled{};
};

const ProportionCase kProportionCases[] = {
    {"regions-col.pvp", 15.0, 11},
    {"regions-hbar-tall.pvp", 0.0, 11},
    {"three-big-font.pvp", 0.0, 3},
    {"small-font48.pvp", 0.0, 11},
    {"area-1024-pres.pvp", 0.0, 12},
    {"small-legend.pvp", 0.0, 0},
    {"temps-line.pvp", 0.0, 12},
    {"temps-line-small.pvp", 0.0, 12},
    {"budget-col-tall.pvp", 0.0, 8},
    {"budget-area.pvp", 12.0, 8},
    {"eu-col-small.pvp", 0.0, 13, true},
    {"temps-line-labels-tall.pvp", 0.0, 12},
    {"regions-hbar-wide.pvp", 0.0, 11},
    {"budget-hbar-narrow.pvp", 0.0, 8, false, {-400.0, 1600.0}},
    {"budget-3d-small-labels.pvp", 0.0, 0},
    {"regions-col-small-labels.pvp", 0.0, 0},
    {"regions-line-small-labels.pvp", 0.0, 0},
    {"temps-line-small-labels.pvp", 0.0, 0},
    {"budget-line-labels.pvp", 0.0, 0},
    {"rising-line-small.pvp", 0.0, 0, false, {}, {"615.1", "877.88"}},
    {"rising-line-wide.pvp", 0.0, 0, false, {}, {"615.1", "877.88"}}};

TEST_F(LongTextChart, RealTablesStayInProportion) {
    const std::filesystem::path folder =
        std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "fixtures" / "charts";
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "the shared chart cases are not at " << folder;
    }
    for (const ProportionCase& c : kProportionCases) {
        const std::string path = (folder / c.project).string();
        std::ifstream file(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        ASSERT_FALSE(text.empty()) << path;
        const NamingProject project = ReadNamingProject(text);
        Violations proportions;
        RoleSizes sizes;
        std::size_t rows = 0;
        bool zero = false;
        double lowest = 1e300, highest = -1e300;  // the value axis' numbers
        const Violations violations =
            ProjectViolations(path, project, [&](const DrawnChart& chart) {
                CheckProportions(chart, project.sources, false, project.acrossBars, kSmallestPixels,
                                 true, proportions);
                CheckValueLabels(chart, false, project.values, project.bands,
                                 static_cast<int>(std::ranges::count(
                                     project.sources, std::string("row name"), &Source::kind)),
                                 proportions, project.areas);
                sizes = ReadRoleSizes(chart, false);
                for (const Text& text : chart.texts) {
                    if (const std::optional<double> value = AxisNumber(chart, text)) {
                        lowest = std::min(lowest, *value);
                        highest = std::max(highest, *value);
                    }
                }
                for (const Text& text : chart.texts) {
                    if (text.source != nullptr && text.source->kind == "row name") ++rows;
                    if (text.source == nullptr && text.Content() == u"0") zero = true;
                }
                const auto drawn = DrawnValueLabels(chart, false);
                for (const char* value : c.labelled) {
                    if (std::ranges::none_of(
                            drawn, [&](const auto& label) { return label.text == Wide(value); })) {
                        proportions.Add("value not labelled", value);
                    }
                }
            });
        char how[64];
        if (sizes.names < c.leastNames - kSizeTolerance) {
            std::snprintf(how, sizeof how, "names at %.1f px, not %.0f", sizes.names, c.leastNames);
            proportions.Add("rule 2: names smaller than a turn allows", how);
        }
        if (rows < c.leastRows) {
            std::snprintf(how, sizeof how, "%zu rows named, not %zu", rows, c.leastRows);
            proportions.Add("rule 2: names thinned more than an angle needs", how);
        }
        if (c.zero && !zero) proportions.Add("rule 4: the value axis' 0 is not drawn", "");
        if (c.ends != std::pair(0.0, 0.0) && std::pair(lowest, highest) != c.ends) {
            std::snprintf(how, sizeof how, "%g to %g, not %g to %g", lowest, highest, c.ends.first,
                          c.ends.second);
            proportions.Add("the value axis runs past its own ends", how);
        }
        std::printf("%s: %zu rows named at %.1f px, numbers %.1f px, legend %.1f px\n", c.project,
                    rows, sizes.names, sizes.numbers, sizes.legend);
        EXPECT_TRUE(violations.Empty()) << c.project << "\n" << violations.Report();
        EXPECT_TRUE(proportions.Empty()) << c.project << "\n" << proportions.Report();
    }
}

// Public statistics a new user charts as they come: uneven values, negatives, many rows and long
// names, each drawn as it was found to mislead. Every rule of the real tables above holds, each
// label stands by its own bar or point, and each series' largest and smallest values keep their
// labels but for those listed, which have no place nearer their own element than any other.
struct PublicTable {
    const char* name;
    std::vector<const char*> series;
    std::vector<const char*> rows;
    std::vector<std::vector<const char*>> values;  // a row of cells per row, one per series
    const char* element;
    int width, height, font;
    std::vector<const char*> leftOut;  // extremes without a place, "value of series"
};

// A project of `table`, its values labelled, clustered.
std::string PublicTableProject(const PublicTable& table) {
    const std::string size = std::to_string(table.width) + "," + std::to_string(table.height);
    std::string text =
        "<chart version=\"1\" frameSrc=\"standard.cml\" pluginSrc=\"none.cml\" "
        "frame=\"base,background,grid,axis,\" legend=\"right\" valueAxisDecimalSeparator=\".\" "
        "valueAxisThousandSeparator=\",\" bounds=\"" +
        size + "\" pos=\"0, 0\" horizontalAngle=\"0\" verticalAngle=\"0\" fontSize=\"" +
        std::to_string(table.font) + "\" fontStyle=\"0\" indepColumn=\"_labels\" width=\"" +
        std::to_string(table.width) + "\" height=\"" + std::to_string(table.height) +
        "\" animationspeed=\"50\" orientation=\"" +
        (std::string_view(table.element) == "hbar.cml" ? "v" : "h") +
        "\" metatype=\"cluster\" >\n<vars>\n</vars>\n<dataset>\n&lt;";
    for (std::size_t s = 0; s < table.series.size(); ++s) text += "s" + std::to_string(s) + ",";
    text += "_labels&gt;\n";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (const char* cell : table.values[r]) text += "\"" + std::string(cell) + "\",";
        text += "\"" + std::string(table.rows[r]) + "\"\n";
    }
    text += "</dataset>\n<series>\n";
    for (std::size_t s = 0; s < table.series.size(); ++s) {
        text += "<singleseries valueTitle=\"" + std::string(table.series[s]) + "\" elementSrc=\"" +
                table.element + "\" element=\"element,valuelabel,\" valueColumn=\"s" +
                std::to_string(s) + "\" detach=\"0\" />\n";
    }
    return text + "</series>\n</chart>\n";
}

// A table of one series from `values`, a cell a word.
std::vector<std::vector<const char*>> OneSeries(const std::vector<const char*>& values) {
    std::vector<std::vector<const char*>> rows;
    for (const char* value : values) rows.push_back({value});
    return rows;
}

std::vector<PublicTable> PublicTables() {
    std::vector<PublicTable> tables;
    // Personal spending in the United States, billions of dollars, by category and year.
    tables.push_back({"spending in 3D",
                      {"1940", "1945", "1950", "1955", "1960"},
                      {"Food and Tobacco", "Household Operation", "Medical and Health",
                       "Personal Care", "Private Education"},
                      {{"22.2", "44.5", "59.6", "73.2", "86.8"},
                       {"10.5", "15.5", "29", "36.5", "46.2"},
                       {"3.53", "5.76", "9.71", "14", "21.1"},
                       {"1.04", "1.98", "2.45", "3.4", "5.4"},
                       {"0.341", "0.974", "1.8", "2.6", "3.64"}},
                      "bar3d.cml",
                      320,
                      240,
                      12,
                      // Over each of these a taller neighbour's column stands beside the label,
                      // or a row of short columns too thin for it, and the plot's start before
                      // the first.
                      {"22.2 of 1940", "0.341 of 1940", "44.5 of 1945", "2.6 of 1955"}});
    // The 20 most populous counties: residents in 2020 (thousands) and their growth since 2010 (%).
    tables.push_back(
        {"counties",
         {"Residents 2020 (thousands)", "Growth since 2010 (%)"},
         {"Los Angeles County, California", "Cook County, Illinois",
          "Harris County, Texas",           "Maricopa County, Arizona",
          "San Diego County, California",   "Orange County, California",
          "Kings County, New York",         "Miami-Dade County, Florida",
          "Dallas County, Texas",           "Riverside County, California",
          "Queens County, New York",        "King County, Washington",
          "Clark County, Nevada",           "San Bernardino County, California",
          "Tarrant County, Texas",          "Bexar County, Texas",
          "Broward County, Florida",        "Santa Clara County, California",
          "Wayne County, Michigan",         "Alameda County, California"},
         {{"10014", "2"},   {"5275", "1.6"},  {"4731", "15.6"}, {"4421", "15.8"}, {"3299", "6.6"},
          {"3187", "5.8"},  {"2736", "9.2"},  {"2702", "8.2"},  {"2614", "9.1"},  {"2418", "10.4"},
          {"2405", "7.8"},  {"2270", "17.5"}, {"2265", "16"},   {"2182", "7.3"},  {"2111", "17.8"},
          {"2009", "17.3"}, {"1944", "10"},   {"1936", "8.2"},  {"1794", "-2.2"}, {"1682", "10.7"}},
         "bar.cml",
         320,
         240,
         12,
         // Its column is a sliver under the county's own 2,111 thousand: over it the
         // label would lie on the next county's column.
         {"17.8 of Growth since 2010 (%)"}});
    // Death rates in Virginia in 1940 per 1,000 a year, by age group, place and sex.
    tables.push_back({"death rates",
                      {"Rural Male", "Rural Female", "Urban Male", "Urban Female"},
                      {"50-54", "55-59", "60-64", "65-69", "70-74"},
                      {{"11.7", "8.7", "15.4", "8.4"},
                       {"18.1", "11.7", "24.3", "13.6"},
                       {"26.9", "20.3", "37", "19.3"},
                       {"41", "30.9", "54.6", "35.1"},
                       {"66", "54.3", "71.1", "50"}},
                      "hbar.cml",
                      320,
                      240,
                      24,
                      // Thinner than a label, each lies between bars longer than itself (the top
                      // one between one and the plot's edge): past its end a label would lie on
                      // a longer neighbour and read as its value.
                      {"54.3 of Rural Female", "8.7 of Rural Female", "50 of Urban Female"}});
    // The same as lines, the oldest at the plot's left side and the highest at its right.
    PublicTable rates = tables.back();
    rates.element = "line.cml";
    rates.width = 640;
    rates.height = 480;
    rates.font = 16;
    rates.leftOut = {};
    tables.push_back(rates);
    // In a larger font the women's lines run under the men's within a label's height.
    rates.width = 800;
    rates.height = 600;
    rates.font = 36;
    tables.push_back(rates);
    // Accidental deaths in the United States by month, 1973 to 1978.
    PublicTable deaths{"accidental deaths",
                       {"1973", "1974", "1975", "1976", "1977", "1978"},
                       {"January", "February", "March", "April", "May", "June", "July", "August",
                        "September", "October", "November", "December"},
                       {{"9007", "7750", "8162", "7717", "7792", "7836"},
                        {"8106", "6981", "7306", "7461", "6957", "6892"},
                        {"8928", "8038", "8124", "7767", "7726", "7791"},
                        {"9137", "8422", "7870", "7925", "8106", "8192"},
                        {"10017", "8714", "9387", "8623", "8890", "9115"},
                        {"10826", "9512", "9556", "8945", "9299", "9434"},
                        {"11317", "10120", "10093", "10078", "10625", "10484"},
                        {"10744", "9823", "9620", "9179", "9302", "9827"},
                        {"9713", "8743", "8285", "8037", "8314", "9110"},
                        {"9938", "9129", "8466", "8488", "8850", "9070"},
                        {"9161", "8710", "8160", "7874", "8265", "8633"},
                        {"8927", "8680", "8034", "8647", "8796", "9240"}},
                       "line.cml",
                       320,
                       240,
                       24,
                       // Six lines run within a label's height of each other: only the top line's
                       // and the bottom line's points have a side away from the others.
                       {"10120 of 1974", "6981 of 1974", "10093 of 1975", "7306 of 1975",
                        "7461 of 1976", "10625 of 1977", "6957 of 1977", "10484 of 1978"}};
    tables.push_back(deaths);
    // Larger, February's lowest line rises across the side of the point above it, whose label
    // beside it would stand past that line: 6957 lies a pixel or two from the points of 1974 and
    // 1978, with a line between it and every place left.
    deaths.width = 1024;
    deaths.height = 768;
    deaths.font = 10;
    deaths.leftOut = {"6957 of 1977"};
    tables.push_back(deaths);
    // Global yearly temperature anomalies (degrees against the 1951-1980 mean), 1880 to 2018.
    static const std::vector<const char*> years = [] {
        static std::vector<std::string> names;
        for (int year = 1880; year <= 2018; ++year) names.push_back(std::to_string(year));
        std::vector<const char*> out;
        for (const std::string& name : names) out.push_back(name.c_str());
        return out;
    }();
    tables.push_back(
        {"temperature anomalies",
         {"Anomaly"},
         years,
         OneSeries({"-0.27", "-0.2",  "-0.27", "-0.28", "-0.33", "-0.27", "-0.15", "-0.21", "-0.16",
                    "-0.23", "-0.21", "-0.23", "-0.4",  "-0.17", "-0.2",  "-0.21", "-0.4",  "-0.41",
                    "-0.33", "-0.29", "-0.22", "-0.25", "-0.2",  "-0.31", "-0.22", "-0.21", "-0.31",
                    "-0.1",  "-0.2",  "-0.5",  "-0.31", "-0.32", "-0.28", "-0.26", "-0.19", "-0.23",
                    "-0.28", "-0.32", "-0.27", "-0.11", "-0.28", "-0.18", "-0.16", "-0.32", "-0.17",
                    "-0.05", "-0.34", "-0.18", "-0.16", "-0.21", "-0.09", "-0.13", "-0.25", "-0.03",
                    "-0.04", "0",     "0.05",  "-0.04", "-0.06", "-0.17", "0.01",  "-0.1",  "-0.07",
                    "-0.14", "-0.11", "-0.05", "0.12",  "-0.18", "-0.13", "0.02",  "0.13",  "0.05",
                    "-0.17", "-0.23", "0.03",  "-0.07", "-0.1",  "0.09",  "0.1",   "0.01",  "0.02",
                    "0.04",  "0.14",  "0.06",  "0.05",  "0.05",  "-0.14", "0.12",  "0.09",  "0.05",
                    "-0.18", "-0.06", "0.08",  "-0.16", "-0.02", "0.09",  "-0.12", "0.17",  "0.09",
                    "0.05",  "0.12",  "0.17",  "0.14",  "0.26",  "0.12",  "0.16",  "0.31",  "0.24",
                    "0.18",  "0.37",  "0.44",  "0.29",  "0.23",  "0.36",  "0.38",  "0.39",  "0.57",
                    "0.37",  "0.6",   "0.39",  "0.46",  "0.61",  "0.67",  "0.67",  "0.65",  "0.65",
                    "0.67",  "0.73",  "0.69",  "0.75",  "0.8",   "0.77",  "0.86",  "0.86",  "0.99",
                    "0.89",  "1",     "0.87",  "0.92"}),
         "line.cml",
         400,
         300,
         12,
         {}});
    // Smaller, the axis labels every other gridline and moves both its ends one gridline down to
    // land on them, keeping its count of gridlines: the lines and bars once kept the old ends and
    // read 0.1 too low.
    for (const char* element : {"line.cml", "hbar.cml"}) {
        PublicTable small = tables.back();
        small.element = element;
        small.width = 320;
        small.height = 240;
        tables.push_back(small);
    }
    // Extra hours of sleep of ten patients under two drugs.
    tables.push_back({"sleep study",
                      {"Drug 1", "Drug 2"},
                      // Numbers for names would read as the value axis' own.
                      {"Patient 1", "Patient 2", "Patient 3", "Patient 4", "Patient 5", "Patient 6",
                       "Patient 7", "Patient 8", "Patient 9", "Patient 10"},
                      {{"0.7", "1.9"},
                       {"-1.6", "0.8"},
                       {"-0.2", "1.1"},
                       {"-1.2", "0.1"},
                       {"-0.1", "-0.1"},
                       {"3.4", "4.4"},
                       {"3.7", "5.5"},
                       {"0.8", "1.6"},
                       {"0", "4.6"},
                       {"2", "3.4"}},
                      "bar.cml",
                      320,
                      240,
                      12,
                      {}});
    // Murders in a year by state.
    std::vector<const char*> states;
    std::ranges::copy_if(kStates, std::back_inserter(states),
                         [](std::string_view state) { return state != "Puerto Rico"; });
    PublicTable murders{
        "murders",
        {"Murders"},
        states,
        OneSeries({"358", "69",  "365", "242", "1679", "218", "104", "48",  "166", "1122", "654",
                   "35",  "35",  "832", "437", "70",   "114", "218", "530", "22",  "543",  "136",
                   "568", "117", "238", "566", "36",   "52",  "187", "30",  "261", "181",  "583",
                   "590", "26",  "665", "254", "104",  "720", "29",  "480", "28",  "543",  "1409",
                   "75",  "10",  "420", "232", "72",   "175", "12"}),
        "hbar.cml",
        400,
        1000,
        12,
        {}};
    tables.push_back(murders);
    // Two pixels a bar: Vermont's lies between longer ones, and past its end a label would lie
    // on them.
    murders.width = 320;
    murders.height = 240;
    murders.leftOut = {"10 of Murders"};
    tables.push_back(murders);
    return tables;
}

TEST_F(LongTextChart, PublicTablesLabelEachValueByItsOwn) {
    for (const PublicTable& table : PublicTables()) {
        ASSERT_EQ(table.rows.size(), table.values.size()) << table.name;
        const std::string text = PublicTableProject(table);
        const std::string path = (dir_ / "public.pvp").string();
        std::ofstream(path, std::ios::binary) << text;
        const NamingProject project = ReadNamingProject(text);
        const int rows = static_cast<int>(table.rows.size());
        Violations labels;
        std::string unlabelled;
        const Violations violations =
            ProjectViolations(path, project, [&](const DrawnChart& chart) {
                CheckProportions(chart, project.sources, false, project.acrossBars, kSmallestPixels,
                                 true, labels);
                CheckValueLabels(chart, false, project.values, project.bands, rows, labels);
                // Each series' largest and smallest values.
                const auto drawn = DrawnValueLabels(chart, false);
                for (std::size_t s = 0; s < table.series.size(); ++s) {
                    std::vector<value_label_checks::ShownValue> mine;
                    std::ranges::copy_if(project.values, std::back_inserter(mine),
                                         [&](const value_label_checks::ShownValue& v) {
                                             return v.series == static_cast<int>(s);
                                         });
                    const auto [least, most] =
                        std::ranges::minmax(mine, {}, &value_label_checks::ShownValue::place);
                    for (const value_label_checks::ShownValue& extreme : {most, least}) {
                        if (std::ranges::none_of(drawn, [&](const auto& label) {
                                return label.text == extreme.text;
                            })) {
                            unlabelled += Utf8(extreme.text) + " of " + table.series[s] + "\n";
                        }
                    }
                }
            });
        std::string expected;
        for (const char* extreme : table.leftOut) expected += std::string(extreme) + "\n";
        const std::string what = std::string(table.name) + " at " + std::to_string(table.width) +
                                 " x " + std::to_string(table.height);
        EXPECT_TRUE(violations.Empty()) << what << "\n" << violations.Report();
        EXPECT_TRUE(labels.Empty()) << what << "\n" << labels.Report();
        EXPECT_EQ(unlabelled, expected) << what;
    }
}

// The shared projects resized by hand to 300 x 600, and turned into pies of 320 x 240, keep every
// text inside the page: a tall area's last name, turned, stands at the plot's right end.
TEST_F(LongTextChart, ResizedRealProjectsKeepTheirTextsInside) {
    const std::filesystem::path folder =
        std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "fixtures" / "charts";
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "the shared chart cases are not at " << folder;
    }
    // The first attribute `name` from `from` on set to `value`.
    const auto set = [](std::string& text, const std::string& name, const std::string& value,
                        std::size_t from = 0) {
        const std::size_t at = text.find(" " + name + "=\"", from) + name.size() + 3;
        text.replace(at, text.find('"', at) - at, value);
    };
    for (const ProportionCase& c : kProportionCases) {
        std::ifstream file(folder / c.project, std::ios::binary);
        const std::string original{std::istreambuf_iterator<char>(file), {}};
        ASSERT_FALSE(original.empty()) << c.project;
        for (const bool pie : {false, true}) {
            std::string text = original;
            const std::string width = pie ? "320" : "300", height = pie ? "240" : "600";
            set(text, "bounds", width + "," + height);
            set(text, "width", width);
            set(text, "height", height);
            if (pie) {
                set(text, "metatype", "pie");
                set(text, "orientation", "h");
                for (std::size_t at = text.find(" elementSrc=\""); at != std::string::npos;
                     at = text.find(" elementSrc=\"", at + 1)) {
                    set(text, "elementSrc", "pie.cml", at);
                }
            }
            const std::string path = (dir_ / "resized.pvp").string();
            std::ofstream(path, std::ios::binary) << text;
            Violations edges;
            ProjectViolations(path, ReadNamingProject(text),
                              [&](const DrawnChart& chart) { CheckInside(chart, edges); });
            EXPECT_TRUE(edges.Empty()) << c.project << (pie ? " as a pie" : "") << "\n"
                                       << edges.Report();
        }
    }
}

// The value axis keeps its scale: in the vector PDF that pvpc writes, its numbers reach past the
// data at both ends, name zero where the data has both signs, and step evenly.
TEST_F(LongTextChart, ValueAxesKeepTheirEndsAndZero) {
    if (std::system("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "no pdftotext";
    const std::regex page(R"re(<page width="([0-9.]+)")re");
    const std::regex word(
        R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (const char* name :
         {"temps-line.pvp", "budget-area.pvp", "eu-col-small.pvp", "regions-hbar-tall.pvp"}) {
        const std::string path =
            std::string(QV_SOURCE_DIR) + "/app/document/tests/fixtures/charts/" + name;
        std::ifstream file(path, std::ios::binary);
        const NamingProject project = ReadNamingProject({std::istreambuf_iterator<char>(file), {}});
        std::uint32_t width = 0, height = 0;
        std::vector<Placed> placed;
        ASSERT_TRUE(OpenAtItsSize(path, width, height, placed)) << name;
        DrawnChart chart{
            {}, nullptr, {0, 0, static_cast<double>(width), static_cast<double>(height)}};
        ReadChartArea(chart);
        const bool vertical = document_->GetOrientation() == u'v';
        const std::string pdf = (dir_ / "axis.pdf").string();
        int status = -1;
        quenvar::swf_tools::RunCommand(Bin("pvpc") + " -o " + pdf + " " + path, &status);
        ASSERT_EQ(status, 0) << name;
        const std::string boxes =
            quenvar::swf_tools::RunCommand("pdftotext -bbox " + pdf + " -", &status);
        std::smatch size;
        ASSERT_TRUE(std::regex_search(boxes, size, page)) << name;
        const double scale = width / std::stod(size[1]);
        // The numbers beside the plot of columns, lines and areas, or in the row under the plot
        // of horizontal bars.
        std::vector<double> numbers;
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
             it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            const double top = std::stod(m[1]) * scale;
            const double right = std::stod(m[2]) * scale, bottom = std::stod(m[3]) * scale;
            std::string text = m[4];
            std::erase(text, ',');
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != 0) continue;
            const double tall = bottom - top;
            const bool beside =
                vertical ? top >= chart.plot[3] - 1.0 && top <= chart.plot[3] + 4.0 + tall
                         : right <= chart.plot[0] + 1.0 && top >= chart.plot[1] - tall &&
                               bottom <= chart.plot[3] + tall;
            if (beside) numbers.push_back(value);
        }
        std::ranges::sort(numbers);
        ASSERT_GE(numbers.size(), 2u) << name;
        EXPECT_LE(numbers.front(), project.lowest) << name << ": the lowest gridline's number";
        EXPECT_GE(numbers.back(), project.highest) << name << ": the highest gridline's number";
        if (project.lowest < 0.0 && project.highest > 0.0) {
            EXPECT_TRUE(std::ranges::count(numbers, 0.0) == 1) << name << ": no 0";
        }
        for (std::size_t i = 2; i < numbers.size(); ++i) {
            EXPECT_NEAR(numbers[i] - numbers[i - 1], numbers[1] - numbers[0], 1e-6)
                << name << ": uneven step at " << numbers[i];
        }
    }
}

// In the vector PDF, the value-axis numbers of areas and columns that the Presentation layout
// scales to about a third stand beside the plot, not in it, as in the movie: each is set
// right-aligned far from its text's origin, so a placement's scale rounded to two decimals would
// move it by points. Charts of 1600 x 1200 on the layout's 800 x 600 page.
TEST_F(LongTextChart, ScaledValueAxisNumbersStayBesideThePlotInPdf) {
    if (std::system("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "no pdftotext";
    const std::regex page(R"re(<page width="([0-9.]+)")re");
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([0-9,]+)</word>)re");
    for (const ChartType& type : {kChartTypes[1], kChartTypes[3]}) {
        const LongTextCase c{.type = type,
                             .layout = "presentation.settings",
                             .legend = "bottom",
                             .rows = 12,
                             .width = 1600,
                             .height = 1200,
                             .resized = true,
                             .fontSize = 12};
        const std::string what = CaseName(c);
        const std::string path = (dir_ / "scaled.pvp").string();
        std::ofstream(path, std::ios::binary) << ProjectText(c);
        std::uint32_t width = 0, height = 0;
        std::vector<Placed> placed;
        ASSERT_TRUE(OpenAtItsSize(path, width, height, placed)) << what;
        DrawnChart chart{
            {}, nullptr, {0, 0, static_cast<double>(width), static_cast<double>(height)}};
        ReadChartArea(chart);
        const std::string pdf = (dir_ / "scaled.pdf").string();
        int status = -1;
        quenvar::swf_tools::RunCommand(Bin("pvpc") + " -o " + pdf + " " + path, &status);
        ASSERT_EQ(status, 0) << what;
        const std::string boxes =
            quenvar::swf_tools::RunCommand("pdftotext -bbox " + pdf + " -", &status);
        std::smatch pageSize;
        ASSERT_TRUE(std::regex_search(boxes, pageSize, page)) << what;
        const double scale = width / std::stod(pageSize[1]);
        // The numbers that start left of the plot, within its height.
        int numbers = 0;
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
             it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            const double left = std::stod(m[1]) * scale, top = std::stod(m[2]) * scale;
            const double right = std::stod(m[3]) * scale, bottom = std::stod(m[4]) * scale;
            if (left >= chart.plot[0] || bottom < chart.plot[1] || top > chart.plot[3]) {
                continue;
            }
            ++numbers;
            EXPECT_LE(right, chart.plot[0] + kTouchTolerance)
                << what << ": " << m[5] << " reaches into the plot";
        }
        EXPECT_GE(numbers, 2) << what;
    }
}

// A line drawn with columns or bars puts each point over its category's centre, where the name
// stands, whichever series comes first; lines alone run from edge to edge of the plot, as do
// their names.
TEST_F(LongTextChart, LinePointsStandOverTheirColumns) {
    struct Case {
        const char* first;   // the elements of the "Visits" series
        const char* second;  // and of the "Target" series after it
        char orientation;
        bool centred;
    };
    const Case cases[] = {{"bar.cml", "line.cml", 'h', true},
                          {"hbar.cml", "line.cml", 'v', true},
                          {"line.cml", "bar.cml", 'h', true},
                          {"line.cml", "hbar.cml", 'v', true},
                          {"line.cml", "line.cml", 'h', false}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.first) + " then " + c.second;
        std::string project =
            "<chart version=\"1\" frameSrc=\"standard.cml\" pluginSrc=\"none.cml\" "
            "frame=\"base,background,grid,axis,\" legend=\"right\" bounds=\"640,480\" "
            "fontSize=\"14\" indepColumn=\"_labels\" width=\"640\" height=\"480\" "
            "orientation=\"" +
            std::string(1, c.orientation) +
            "\" metatype=\"cluster\">\n<dataset>\n<_labels,s0,s1>\n";
        std::vector<Source> sources;
        for (int day = 0; day < 6; ++day) {
            const std::string name = "Day " + std::to_string(day + 1);
            project += name + "," + std::to_string(60 + 17 * day % 80) + ",100\n";
            sources.push_back({"row name", Wide(name)});
        }
        project += "</dataset>\n<series>\n<singleseries valueTitle=\"Visits\" elementSrc=\"" +
                   std::string(c.first) +
                   "\" element=\"element,\" valueColumn=\"s0\" detach=\"0\" />\n"
                   "<singleseries valueTitle=\"Target\" elementSrc=\"" +
                   c.second +
                   "\" element=\"element,\" valueColumn=\"s1\" detach=\"0\" />\n</series>\n"
                   "</chart>\n";
        document_->Reset();
        ASSERT_TRUE(document_->LoadProjectText(project.c_str())) << what;
        document_->SetFeatureFlags(0);
        document_->SetMediaWidth(640);
        document_->SetMediaHeight(480);
        const std::vector<Placed> placed = Compile();
        DrawnChart chart{ReadTexts(placed, sources), nullptr, {0, 0, 640, 480}};
        ReadChartArea(chart);
        const bool vertical = c.orientation == 'v';
        const auto along = [&](const std::array<double, 4>& box) {
            return vertical ? (box[1] + box[3]) / 2.0 : (box[0] + box[2]) / 2.0;
        };
        // Along the category axis: the 6-unit markers' centres and the names' centres, against
        // the rows' centres of the plot (for one series, its columns').
        std::vector<double> points, names;
        for (const Placed& p : placed) {
            const std::array<double, 4> box = p.Box();
            if (p.character->Kind() == quenvar::BinKind::kShape &&
                std::abs(box[2] - box[0] - 6.5) < 1.0 && std::abs(box[3] - box[1] - 6.5) < 1.0) {
                points.push_back(along(box));
            }
        }
        for (const Text& text : chart.texts) {
            if (text.source != nullptr) names.push_back(along(text.extent));
        }
        const double start = vertical ? chart.plot[3] : chart.plot[0];
        const double end = vertical ? chart.plot[1] : chart.plot[2];
        for (std::vector<double>* places : {&points, &names}) {
            std::ranges::sort(*places);
            if (vertical) std::ranges::reverse(*places);
        }
        ASSERT_EQ(points.size(), c.centred ? 6u : 12u) << what;
        ASSERT_EQ(names.size(), 6u) << what;
        if (c.centred) {
            for (std::size_t i = 0; i < 6; ++i) {
                const double centre = start + (static_cast<double>(i) + 0.5) * (end - start) / 6.0;
                EXPECT_NEAR(points[i], centre, 1.0) << what << ": point " << i;
                EXPECT_NEAR(names[i], centre, 3.0) << what << ": name " << i;
            }
        } else {
            EXPECT_NEAR(points.front(), start, 1.0) << what;
            EXPECT_NEAR(points.back(), end, 1.0) << what;
            EXPECT_NEAR(names.front(), start, 3.0) << what;
            EXPECT_NEAR(names.back(), end, 3.0) << what;
        }
    }
}

// A layout's title is never smaller than the chart's texts nor than its font as the chart
// stands in the movie, and stands inside the movie above the chart: every template in each
// layout, wide and low, narrow and tall and 4:3, at a small, the usual and a large font.
TEST_F(LongTextChart, LayoutTitlesAreNoSmallerThanTheirCharts) {
    for (const char* chartTemplate : {"lines.pvp", "columns.pvp", "pie.pvp"}) {
        for (const char16_t* layout : {u"plain.settings", u"presentation.settings"}) {
            for (const auto& [width, height] :
                 {std::pair{1000u, 300u}, std::pair{400u, 800u}, std::pair{800u, 600u}}) {
                for (const int font : {10, 20, 36}) {
                    const std::string what = std::string(chartTemplate) + " " + Utf8(layout) + " " +
                                             std::to_string(width) + "x" + std::to_string(height) +
                                             ", font " + std::to_string(font);
                    document_->Reset();
                    ASSERT_TRUE(document_->LoadProjectFile(
                        Wide(Bin(std::string("chart/template/") + chartTemplate)).c_str()));
                    document_->SetLayout(u"", 0, 0, 0);
                    ASSERT_TRUE(document_->ReadLayoutSettings(layout)) << what;
                    ASSERT_TRUE(document_->SetLayoutVariable(u"layout.title", u"Trend"));
                    document_->SetFeatureFlags(0);
                    document_->SetFontSize(static_cast<std::uint16_t>(font));
                    document_->SetChartWidth(width);
                    document_->SetChartHeight(height);
                    document_->SetMediaWidth(width);
                    document_->SetMediaHeight(height);
                    const std::vector<Source> sources{{"title", u"Trend"}};
                    DrawnChart chart{
                        ReadTexts(Compile(), sources),
                        &sources.front(),
                        {0, 0, static_cast<double>(width), static_cast<double>(height)}};
                    ReadChartArea(chart);
                    const auto title = std::ranges::find_if(chart.texts, &Text::IsTitle);
                    ASSERT_NE(title, chart.texts.end()) << what;
                    const double em = title->lines.front().em;
                    const double fontInMovie = font * (chart.chart[2] - chart.chart[0]) / width;
                    EXPECT_GE(em, fontInMovie - 0.05)
                        << what << ": the chart's font stands at " << fontInMovie << " px";
                    for (const Text& text : chart.texts) {
                        for (const DrawnLine& line : text.lines) {
                            EXPECT_LE(line.em, em + 0.05) << what << ": " << text.Name()
                                                          << " over the title's " << em << " px";
                        }
                    }
                    const auto& [left, top, right, bottom] = title->extent;
                    EXPECT_TRUE(left >= 0.0 && top >= 0.0 && right <= width && bottom <= height)
                        << what << ": the title leaves the movie";
                    EXPECT_LE(bottom, chart.chart[1] + kTouchTolerance)
                        << what << ": the chart covers the title";
                }
            }
        }
    }
}

// Every series, and every slice of a pie, is in the legend, whole or shortened after a word,
// all entries at one size of at least 8 pixels: small charts, large fonts, tall and wide ones,
// the legend on each side.
TEST_F(LongTextChart, LegendNamesEverySeriesAtOneSize) {
    struct LegendCase {
        const ChartType& type;
        const char* legend;
        std::uint32_t width, height;
        int fontSize;
    };
    const ChartType& columns = kChartTypes[3];
    const ChartType& bars = kChartTypes[10];
    const ChartType& lines = kChartTypes[13];
    const ChartType& pie = kChartTypes[16];
    const LegendCase cases[] = {
        {columns, "right", 200, 150, 20},       {columns, "bottom", 200, 150, 48},
        {columns, "left", 200, 150, 8},         {bars, "top", 200, 150, 36},
        {columns, "right", 320, 240, 48},       {lines, "bottom", 320, 240, 20},
        {bars, "right", 400, 1000, 36},         {lines, "left", 800, 600, 48},
        {pie, "right", 320, 240, 20},           {pie, "bottom", 320, 240, 48},
        {kChartTypes[9], "right", 800, 600, 36}};
    for (const LegendCase& l : cases) {
        const LongTextCase c{.type = l.type,
                             .layout = "",
                             .legend = l.legend,
                             .rows = 12,
                             .width = l.width,
                             .height = l.height,
                             .resized = true,
                             .fontSize = l.fontSize};
        const bool slices = std::string_view(l.type.metatype) == "pie";
        std::set<std::u16string> named;
        double smallest = 1e9, largest = 0.0;
        const Violations violations = CaseViolations(c, true, [&](const DrawnChart& chart) {
            for (const Text& text : chart.texts) {
                if (text.source == nullptr ||
                    text.source->kind != (slices ? "row name" : "legend entry")) {
                    continue;
                }
                named.insert(text.source->text);
                for (const DrawnLine& line : text.lines) {
                    smallest = std::min(smallest, line.em);
                    largest = std::max(largest, line.em);
                }
            }
        });
        EXPECT_TRUE(violations.Empty()) << CaseName(c) << "\n" << violations.Report();
        EXPECT_EQ(named.size(), slices ? 12u : std::size(kSeries)) << CaseName(c);
        EXPECT_GE(smallest, kSmallestPixels) << CaseName(c);
        EXPECT_LE(largest - smallest, 0.1) << CaseName(c);
    }
}

// The shipped projects, short texts in each layout and without one, look as they always did:
// every text and the chart stay where they were drawn before long texts were provided for, the
// value-axis numbers where their digits stand centred on their marks.
struct KeptText {
    const char* text;  // without blanks
    std::array<double, 4> box;
};

struct ShortTextCase {
    const char* project;
    std::array<double, 4> chart, plot;
    std::vector<KeptText> texts;
};

const ShortTextCase kShortTexts[] = {
    {"chart/template/columns.pvp",
     {0.0, 0.0, 800.0, 600.0},
     {63.5, 34.0, 651.3, 543.8},
     {{"0", {49.1, 536.7, 58.7, 550.9}},
      {"5", {49.2, 473.2, 58.6, 487.2}},
      {"10", {38.8, 409.3, 58.7, 423.4}},
      {"15", {38.8, 345.8, 58.6, 359.7}},
      {"20", {38.3, 281.9, 58.7, 296.0}},
      {"25", {38.3, 218.1, 58.6, 232.3}},
      {"30", {38.0, 154.4, 58.7, 168.6}},
      {"35", {38.0, 90.7, 58.6, 104.8}},
      {"40", {37.7, 27.0, 58.7, 41.1}},
      {"A", {154.8, 552.1, 168.1, 565.9}},
      {"B", {352.3, 552.1, 363.0, 565.9}},
      {"C", {547.1, 551.9, 559.8, 566.0}},
      {"First", {692.1, 272.3, 729.2, 286.9}},
      {"Second", {691.4, 308.8, 756.9, 323.4}}}},
    {"chart/template/lines.pvp",
     {96.0, 48.0, 704.0, 504.0},
     {144.2, 73.8, 591.0, 461.2},
     {{"Trend", {96.5, 23.5, 156.2, 41.1}},
      {"0", {133.3, 455.8, 140.6, 466.6}},
      {"5", {133.3, 407.6, 140.5, 418.2}},
      {"10", {125.4, 359.0, 140.6, 369.8}},
      {"15", {125.4, 310.7, 140.5, 321.4}},
      {"20", {125.0, 262.1, 140.6, 272.9}},
      {"25", {125.0, 213.7, 140.5, 224.5}},
      {"30", {124.8, 165.3, 140.6, 176.1}},
      {"35", {124.8, 116.8, 140.5, 127.6}},
      {"40", {124.6, 68.4, 140.6, 79.2}},
      {"A", {139.2, 467.5, 149.2, 478.0}},
      {"B", {363.7, 467.5, 371.8, 478.0}},
      {"C", {586.2, 467.3, 595.8, 478.1}},
      {"First", {621.9, 254.9, 650.1, 266.1}},
      {"Second", {621.3, 282.6, 671.1, 293.8}}}},
    {"Sample.np",
     {115.2, 57.5, 684.7, 484.7},
     {168.2, 81.8, 589.9, 444.7},
     {{"PlotvaneSampleSales", {257.7, 25.0, 543.5, 51.1}},
      {"0", {158.0, 439.6, 164.8, 449.7}},
      {"20", {150.2, 403.3, 164.8, 413.4}},
      {"40", {149.8, 367.0, 164.8, 377.1}},
      {"60", {150.2, 330.7, 164.8, 340.8}},
      {"80", {150.1, 294.4, 164.8, 304.5}},
      {"100", {142.7, 258.2, 164.8, 268.3}},
      {"120", {142.7, 221.8, 164.8, 231.9}},
      {"140", {142.7, 185.5, 164.8, 195.6}},
      {"160", {142.7, 149.3, 164.8, 159.4}},
      {"180", {142.7, 111.0, 164.8, 121.1}},
      {"200", {142.3, 76.7, 164.8, 86.8}},
      {"2022", {195.3, 450.4, 225.5, 460.5}},
      {"2023", {279.6, 450.4, 309.8, 460.5}},
      {"2024", {363.9, 450.4, 394.4, 460.5}},
      {"2025", {448.2, 450.4, 478.5, 460.5}},
      {"2026", {532.6, 450.4, 562.8, 460.5}},
      {"North", {618.9, 238.4, 651.6, 248.8}},
      {"South", {618.4, 264.4, 653.9, 274.8}},
      {"West", {617.8, 290.8, 649.7, 300.8}},
      {"120", {175.3, 213.3, 197.3, 223.4}},
      {"95", {203.1, 258.7, 217.6, 268.7}},
      {"60", {227.2, 322.2, 241.7, 332.3}},
      {"140", {259.6, 177.0, 281.6, 187.1}},
      {"110", {284.2, 231.5, 305.2, 241.5}},
      {"75", {311.6, 295.1, 326.0, 305.0}},
      {"155", {343.9, 149.9, 365.9, 159.8}},
      {"100", {368.0, 249.6, 390.0, 259.7}},
      {"90", {395.8, 267.8, 410.4, 277.8}},
      {"170", {428.3, 122.6, 450.3, 132.6}},
      {"130", {452.3, 195.2, 474.3, 205.2}},
      {"85", {480.2, 276.9, 494.7, 286.9}},
      {"190", {512.5, 84.8, 534.6, 94.9}},
      {"150", {536.7, 158.9, 558.7, 168.9}},
      {"110", {561.3, 231.5, 582.2, 241.5}}}},
};

// Boxes that stay put may move by no more than this many pixels: a shift of a pixel or two is
// rounding, not a new look.
constexpr double kKeptTolerance = 2.0;

bool Near(const std::array<double, 4>& one, const std::array<double, 4>& other) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(one[i] - other[i]) > kKeptTolerance) return false;
    }
    return true;
}

std::string BoxText(const std::array<double, 4>& box) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f,%.1f to %.1f,%.1f", box[0], box[1], box[2], box[3]);
    return text;
}

TEST_F(LongTextChart, ShortTextsKeepTheirPlaces) {
    for (const ShortTextCase& c : kShortTexts) {
        std::uint32_t width = 0, height = 0;
        std::vector<Placed> placed;
        ASSERT_TRUE(OpenAtItsSize(Bin(c.project), width, height, placed)) << c.project;
        DrawnChart chart{ReadTexts(placed, {}), nullptr};
        ReadChartArea(chart);
        Violations violations;
        if (!Near(chart.chart, c.chart)) {
            violations.Add("chart moved", BoxText(chart.chart) + ", was " + BoxText(c.chart));
        }
        if (!Near(chart.plot, c.plot)) {
            violations.Add("plot area moved", BoxText(chart.plot) + ", was " + BoxText(c.plot));
        }
        std::vector<bool> found(chart.texts.size());
        for (const KeptText& kept : c.texts) {
            std::size_t i = 0;
            while (i < chart.texts.size() &&
                   (found[i] || Utf8(chart.texts[i].Content()) != kept.text ||
                    !Near(chart.texts[i].extent, kept.box))) {
                ++i;
            }
            if (i < chart.texts.size()) {
                found[i] = true;
            } else {
                violations.Add("text moved or gone",
                               "'" + std::string(kept.text) + "' at " + BoxText(kept.box));
            }
        }
        for (std::size_t i = 0; i < chart.texts.size(); ++i) {
            if (!found[i]) {
                violations.Add("text moved or added", Quoted(chart.texts[i].Content()) + " at " +
                                                          BoxText(chart.texts[i].extent));
            }
        }
        EXPECT_TRUE(violations.Empty()) << c.project << "\n" << violations.Report();
    }
}

}  // namespace
}  // namespace plotvane
