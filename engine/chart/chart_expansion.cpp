// The _Chart tag: attributes, data, value axis, frame-wide variables and the final compile and
// place. The definition files, the layout and the markup live in files of their own.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/chart/auto_media_input.h"
#include "engine/chart/chart_expander.h"
#include "engine/chart/chart_limits.h"
#include "engine/chart/chart_number.h"
#include "engine/chart/chart_text_fit.h"
#include "engine/chart/largest_label_room.h"
#include "engine/core/char_case.h"
#include "engine/core/compile_state.h"
#include "engine/core/data_set.h"
#include "engine/core/markup_reader.h"
#include "engine/core/math_util.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/text_escape.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/markup/media_compile.h"
#include "engine/markup/mml_attributes.h"
#include "engine/markup/place_tags.h"
#include "engine/movie/control_record.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

// The default colours of elements, RRGGBB.
constexpr std::uint32_t kDefaultElementPalette[35] = {
    0xfff8a3, 0xa9cc8f, 0xb2c8d9, 0xbea37a, 0xf3aa79, 0xb5b5a9, 0xe6a5a4, 0xf8d753, 0x5c9746,
    0x3e75a7, 0x7a653e, 0xe1662a, 0x74796f, 0xc4384f, 0xf0b400, 0x1e6c0b, 0x00488c, 0x332600,
    0xd84000, 0x434c43, 0xb30023, 0xfae16b, 0x82b16a, 0x779dbf, 0x907a52, 0xeb8953, 0x8a8d82,
    0xd6707b, 0xf3c01c, 0x3d8128, 0x205f9a, 0x63522b, 0xdc5313, 0x5d645a, 0xbc1c39};

// Matches anywhere in the text and not at word bounds, so "tool" also finds "tooltip" and "axis"
// is found inside "horizontalaxis". Callers that test a short word must allow for the longer ones
// that contain it.
bool HasWord(const std::u16string& text, const char16_t* word) {
    return StrFindNoCaseW(text.c_str(), word) != nullptr;
}

// The limit counts UTF-16 units, not characters, and a text already within it comes back
// unchanged.
std::u16string Cut(std::u16string text, std::size_t units) {
    if (text.size() > units) text.resize(units);
    return text;
}

// Every unit up to and including U+0020 counts as blank, so tabs and line breaks go too, while a
// no-break space stays. A text of blanks alone gives an empty string.
std::u16string Trimmed(std::u16string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] <= u' ') ++begin;
    while (end > begin && text[end - 1] <= u' ') --end;
    return std::u16string(text.substr(begin, end - begin));
}

// Splits at commas; each item cut to `units` and trimmed. An item that starts with the data-set
// quote runs to the next one (or the end) and so may hold commas, as the chart document writes
// a series title that has one; the rest up to the next comma is left out.
std::vector<std::u16string> SplitList(const std::u16string& text, std::size_t units) {
    // The result holds at least one item: an empty text gives one empty item, and "a," gives "a"
    // and an empty one, because the loop also runs with start equal to the length. ReadSeries
    // relies on this when it takes the index of the last item.
    std::vector<std::u16string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t begin = start;
        while (begin < text.size() && text[begin] <= u' ' && text[begin] != kDataSetQuote) ++begin;
        std::size_t end = std::u16string::npos;
        // Moving start past the opening quote keeps the quote out of the item. When no closing
        // quote follows, end stays npos and the lines below end the item at the next comma, or at
        // the end of the text.
        if (begin < text.size() && text[begin] == kDataSetQuote) {
            end = text.find(kDataSetQuote, begin + 1);
            start = begin + 1;
        }
        if (end == std::u16string::npos) end = text.find(u',', start);
        if (end == std::u16string::npos) end = text.size();
        items.push_back(Trimmed(Cut(text.substr(start, end - start), units)));
        // The search starts at the item's end, which is either the comma itself or the closing
        // quote, so whatever stands between a closing quote and the next comma is skipped.
        const std::size_t comma = text.find(u',', end);
        if (comma == std::u16string::npos) break;
        start = comma + 1;
    }
    return items;
}

std::u16string LowerCased(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& unit : lower) unit = CharToLowerW(unit);
    return lower;
}

// The data set's column names, lower-cased, each between commas with its outer spaces left
// out: a chart of many series looks each one up here instead of scanning the whole header.
std::unordered_set<std::u16string> ColumnNames(VariableStore& store, std::u16string_view ds) {
    // A missing header gives an empty set, not an error; ReadSeries then puts each name to the
    // store's own lookup. Names are folded with LowerCased, so whoever looks one up has to fold it
    // the same way first.
    std::unordered_set<std::u16string> names;
    const char16_t* header = store.GetText(ds);
    if (header == nullptr) return names;
    std::u16string_view rest(header);
    while (true) {
        const std::size_t comma = rest.find(u',');
        std::u16string_view item = rest.substr(0, comma);
        while (!item.empty() && item.front() == u' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == u' ') item.remove_suffix(1);
        names.insert(LowerCased(item));
        if (comma == std::u16string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return names;
}

// A result of 1 means a colour without alpha, which is made opaque; any other non-zero result
// keeps the alpha it came with. The returned colour counts only when parsed is true, so callers
// test that first.
std::uint32_t ColorWithAlpha(const char16_t* text, bool& parsed) {
    std::uint32_t color = 0;
    const int result = ParseColorW(text, &color);
    parsed = result != 0;
    if (result == 1) color |= 0xFF000000u;
    return color;
}

}  // namespace

// Set by CompileAndPlace for the length of one compile and null otherwise. Being thread-local, it
// keeps charts compiled on different threads from seeing each other's elements.
thread_local ChartExpander* ChartExpander::compiling_ = nullptr;

// Static because the caller has only the markup input in hand: the chart is found through
// compiling_, and the members it needs were filled by that chart's Run.
int ChartExpander::ReadPendingElements(MmlMediaInput& input) {
    return compiling_ != nullptr ? compiling_->ReadElements(input) : -1;
}

// The three references all come from the input and its compile state, so the input must outlive
// the expander.
ChartExpander::ChartExpander(AutoMediaInput& input)
    : input_(input), reader_(input.Reader()), store_(input.State()->Variables()) {}

std::optional<std::u16string> ChartExpander::Attribute(const char16_t* name) const {
    return reader_.GetAttributeTrimmed(name);
}

void ChartExpander::Report(const MarkupMessage& message, const char16_t* argument) {
    input_.ReportMessage(message, argument != nullptr ? argument : u"");
}

// The row counts from the start of the chart's range, not of the data set: with firstRow 10, row 2
// reads data row 12. An empty column name, as left by an attribute that was not given, yields
// null, so callers must check the result.
const char16_t* ChartExpander::Cell(const std::u16string& column, std::int32_t row) {
    if (column.empty()) return nullptr;
    return GetDataSetItem(store_, state_.dataSet, column, state_.firstRow + row);
}

// An absent cell and one without a readable number both set missing and give 0.0, so sums can add
// the result unchecked. Code that must tell a real zero from a gap has to look at missing.
double ChartExpander::CellNumber(const std::u16string& column, std::int32_t row, bool& missing) {
    const char16_t* cell = Cell(column, row);
    const double value = cell != nullptr ? ReadChartNumber(cell) : kNoChartNumber;
    missing = value == kNoChartNumber;
    return missing ? 0.0 : value;
}

// The steps build on each other through state_. The kind comes before the show flags, which need
// the orientation; the series come before colours and statistics, which count them; the statistics
// feed the value axis. Labels need the text scale, the layout needs the labels, and the published
// variables need the finished layout and must be in the store before the markup is written. The
// first step that fails ends the run.
bool ChartExpander::Run() {
    state_.sectionFolder = input_.State()->BaseDirectory() + u"chart/";
    // The frame is in the input's own units: at a scale of 20, a width of 11000 becomes 550. An
    // empty frame leaves the state's default size alone, and a bounds attribute can still replace
    // either one in ReadTextSettings.
    const double scale = input_.UnitScale() > 0.0 ? input_.UnitScale() : 20.0;
    const Rect& media = input_.FrameRect();
    if (media.xmax > media.xmin) state_.width = (media.xmax - media.xmin) / scale;
    if (media.ymax > media.ymin) state_.height = (media.ymax - media.ymin) / scale;
    if (!ReadTextSettings() || !ReadKind()) return false;
    ReadShowFlags();
    if (!LoadElementFile() || !ReadDataSet() || !ReadSeries()) return false;
    ReadColors();
    ReadStatistics();
    if (!ComputeValueAxis() || !LoadFrameFile()) return false;
    // The depth of both files is in units, multiplied once the unit size is known.
    state_.threeDDepth *= state_.unitSize;
    if (!ReadAppearance()) return false;
    ReadTextScale();
    CollectLabels();
    chart_text::RaiseFontsToReadable(state_);
    LayoutChart(state_, labels_, input_.Context(), input_, scale);
    PublishFrameVariables();
    if (!WriteMarkup()) return false;
    return CompileAndPlace();
}

// The texts are read with GetAttribute and not with the trimming Attribute, since a blank may be
// part of a unit such as " km".
bool ChartExpander::ReadTextSettings() {
    if (auto text = reader_.GetAttribute(u"valueaxisprepender")) state_.prefix = Cut(*text, 64);
    if (auto text = reader_.GetAttribute(u"valueaxisappender")) state_.suffix = Cut(*text, 64);
    if (auto text = reader_.GetAttribute(u"valueaxisdecimalseparator")) {
        // Just the first unit of the attribute is used. An empty attribute stores 0, which differs
        // from leaving it out: then the default separator stays.
        state_.decimalSeparator = text->empty() ? 0 : (*text)[0];
    }
    if (auto text = reader_.GetAttribute(u"valueaxisthousandseparator")) {
        state_.thousandSeparator = text->empty() ? 0 : (*text)[0];
    }
    ReadDoublePairAttribute(reader_, u"bounds", state_.width, state_.height);
    return true;
}

bool ChartExpander::ReadKind() {
    const auto metatype = Attribute(u"metatype");
    if (!metatype) {
        Report(kMsgMetatypeRequired);
        return false;
    }
    struct Word {
        const char16_t* text;
        std::int32_t kind;
    };
    // The order matters, because each word is searched for inside the metatype: "stacked" also
    // occurs in "stacked%". For "stacked%(v)" the longer word matches first and the text after it
    // starts with "(v". With "stacked" first, the percent kind would be lost, and the orientation
    // too, as the next unit would be "%".
    constexpr Word kWords[] = {{u"cluster", kChartCluster},
                               {u"stacked%", kChartStackedPercent},
                               {u"stacked", kChartStacked},
                               {u"pie", kChartPie}};
    for (const Word& word : kWords) {
        const char16_t* at = StrFindNoCaseW(metatype->c_str(), word.text);
        if (at == nullptr) continue;
        state_.kind = word.kind;
        const char16_t* after = at + StrLenW(word.text);
        // Reading after[1] cannot run past the end, since it happens only once after[0] is known
        // to be a bracket and not the terminator. A pie takes no orientation.
        if (word.kind != kChartPie && after[0] == u'(' && (after[1] == u'v' || after[1] == u'V')) {
            state_.kind |= kChartVertical;
        }
        return true;
    }
    // Named as the user wrote it, without the orientation the chart builder appends.
    const std::u16string written = metatype->substr(0, metatype->find(u'('));
    Report(kMsgUnknownMetatype, written.c_str());
    return false;
}

// Which of the two attributes are present decides the tag's role. Neither means a whole chart with
// its legend on the right; a frame attribute picks frame parts and the legend; an element
// attribute alone means series drawn into a frame that came before. The result can still lose its
// link and tooltip flags in ReadSeries.
void ChartExpander::ReadShowFlags() {
    const auto element = reader_.GetAttribute(u"element");
    const auto frame = reader_.GetAttribute(u"frame");
    hasElementAttribute_ = element.has_value();
    hasFrameAttribute_ = frame.has_value();
    const bool vertical = state_.Vertical();
    // ComputeValueAxis stores the series count in the shared context, so a non-zero count shows
    // that an earlier chart left its values there for this tag to take over. Without one, a
    // "lastcontext" in the attribute has no effect.
    const bool saved = input_.Context().seriesCount != 0;
    std::int32_t show = 0;
    if (!element && !frame) {
        state_.show = 0x3FE;
        state_.legend = kLegendRight;
        return;
    }
    if (frame) {
        state_.useLastContext = saved && HasWord(*frame, u"lastcontext");
        if (HasWord(*frame, u"all")) {
            show = kFrameShowFlags;
        } else {
            if (HasWord(*frame, u"base")) show |= kShowBase;
            if (HasWord(*frame, u"back")) show |= kShowBackground;
            // The chart's orientation swaps the two bits: "horizontalaxis" sets 16 in a vertical
            // chart and 8 in any other, and "verticalaxis" the reverse. ReadKind must therefore
            // have run.
            if (HasWord(*frame, u"horizontalaxis")) show |= vertical ? 16 : 8;
            if (HasWord(*frame, u"verticalaxis")) show |= vertical ? 8 : 16;
            if (HasWord(*frame, u"valueaxis")) show |= kShowValueAxis;
            if (HasWord(*frame, u"indepaxis")) show |= kShowIndepAxis;
            // A bare "axis" asks for both axes, but the word also lies inside the longer names.
            // This line must come after them and check the bits: "horizontalaxis" alone has set
            // one by now, so the other stays off.
            if (HasWord(*frame, u"axis") && (show & (8 | 16)) == 0) show |= 8 | 16;
            if (HasWord(*frame, u"grid")) show |= kShowGrid;
        }
        if (state_.useLastContext) {
            state_.legend = kLegendReserve | kLegendRight;
        } else {
            std::int32_t legend = 0;
            if (HasWord(*frame, u"right")) legend |= kLegendRight;
            if (HasWord(*frame, u"left")) legend |= kLegendLeft;
            if (HasWord(*frame, u"top")) legend |= kLegendTop;
            if (HasWord(*frame, u"bottom")) legend |= kLegendBottom;
            // A reservation needs a side to keep room on, so "reserve" with no side named takes
            // the right. The legend words count beside "all" as well: "all top" shows all frame
            // parts with the legend on top, while "all" alone leaves the legend off.
            if (HasWord(*frame, u"reserve")) {
                legend |= kLegendReserve;
                if ((legend & (kLegendLeft | kLegendRight | kLegendTop | kLegendBottom)) == 0) {
                    legend |= kLegendRight;
                }
            }
            state_.legend = legend;
        }
    } else {
        // With only an element attribute, the tag takes the axis of the earlier chart if there is
        // one, and reserves the legend's room on the right without naming it in the frame.
        state_.useLastContext = saved;
        state_.legend = saved ? kLegendReserve | kLegendRight : 0;
    }
    if (element) {
        // The words for value labels, tooltips and links count only together with "element". As
        // "element" is searched for anywhere in the text, a list of those words without it shows
        // nothing.
        if (HasWord(*element, u"all")) {
            show |= kElementShowFlags;
        } else if (HasWord(*element, u"element")) {
            show |= kShowElement;
            if (HasWord(*element, u"valuelabel")) show |= kShowValueLabel;
            if (HasWord(*element, u"tool")) show |= kShowTooltip;
            if (HasWord(*element, u"link")) show |= kShowLink;
        }
    }
    state_.show = show;
}

bool ChartExpander::ReadDataSet() {
    const auto dataSet = Attribute(u"dataset");
    if (!dataSet) {
        Report(kMsgDataSetRequired);
        return false;
    }
    const std::u16string text = Cut(*dataSet, kChartNameUnits);
    std::int32_t first = 0;
    std::int32_t last = -1;
    std::u16string name;
    const int parsed = ParseDataSetRange(store_, text, first, last, &name);
    // Past this check the range holds at least one row, which the later steps take for granted.
    // The message names the data set when the range could be parsed, and the attribute as written
    // when not.
    if (parsed != 1 || GetDataSetRowCount(store_, name) < 1 || last < first) {
        Report(kMsgDataSetNotFound, parsed == 1 ? name.c_str() : text.c_str());
        return false;
    }
    state_.dataSet = name;
    state_.firstRow = first;
    // Both ends of the range are included: rows 3 to 7 make a row count of 5.
    state_.rowCount = last - first + 1;
    return true;
}

// After success there is at least one series, in the order of the valuecolumn list. The other
// lists are matched to that order by position, except valuelabelcolumn, which is matched by name.
bool ChartExpander::ReadSeries() {
    const auto values = reader_.GetAttribute(u"valuecolumn");
    if (!values || Trimmed(*values).empty()) {
        Report(kMsgValueColumnRequired);
        return false;
    }
    const std::unordered_set<std::u16string> columns = ColumnNames(store_, state_.dataSet);
    for (const std::u16string& item : SplitList(*values, kChartNameUnits)) {
        // Gaps in a list are passed over, so "A,,B" makes two series, not three. Titles and the
        // other lists are matched to the series that remain, not to the places in the original
        // list.
        if (item.empty() && values->find(u',') != std::u16string::npos) continue;
        // A name the header does not hold whole between commas is still asked of the store,
        // whose looser match also takes it between blanks within one item.
        if (item.empty() ||
            (!columns.contains(LowerCased(item)) && !store_.ListContains(state_.dataSet, item))) {
            Report(kMsgValueColumnInvalid, item.c_str());
            return false;
        }
        ValueSeries series;
        series.valueColumn = item;
        state_.series.push_back(std::move(series));
    }
    if (state_.series.empty()) {
        Report(kMsgValueColumnEmpty);
        return false;
    }
    const auto titles = reader_.GetAttribute(u"valuetitle");
    if (titles && !titles->empty()) {
        // An empty title gets a number counted from 1: "Sales,,Cost" gives "Sales", "Series 2" and
        // "Cost". Titles past the last series are dropped, and series past the last title keep the
        // one they were created with.
        const std::vector<std::u16string> items = SplitList(*titles, kChartTitleUnits);
        for (std::size_t i = 0; i < items.size() && i < state_.series.size(); ++i) {
            state_.series[i].title = items[i].empty()
                                         ? u"Series " + ChartNumberText(static_cast<double>(i + 1))
                                         : items[i];
        }
    } else {
        for (ValueSeries& series : state_.series) series.title = series.valueColumn;
    }
    // Link and tooltip columns fill down from the last item; colour columns do not.
    const auto fill = [&](const char16_t* attribute, std::int32_t flag,
                          std::u16string ValueSeries::*field) {
        // Without a usable column the flag itself is cleared, so that later steps do not try to
        // write links or tooltips. This changes what ReadShowFlags decided, and so must happen
        // before state_.show is published.
        if ((state_.show & flag) == 0) return;
        const auto text = reader_.GetAttribute(attribute);
        if (!text || Trimmed(*text).empty()) {
            state_.show &= ~flag;
            return;
        }
        const std::vector<std::u16string> items = SplitList(*text, kChartNameUnits);
        for (std::size_t i = 0; i < state_.series.size(); ++i) {
            // With four series and the list "A,B", the columns are A, B, B, B. The subtraction
            // cannot wrap, since SplitList returns at least one item. An empty item inside the
            // list stays empty for its series.
            state_.series[i].*field = items[std::min(i, items.size() - 1)];
        }
    };
    fill(u"linkcolumn", kShowLink, &ValueSeries::linkColumn);
    fill(u"tooltipcolumn", kShowTooltip, &ValueSeries::tooltipColumn);
    if (const auto colors = reader_.GetAttribute(u"colorcolumn")) {
        const std::vector<std::u16string> items = SplitList(*colors, kChartNameUnits);
        for (std::size_t i = 0; i < items.size() && i < state_.series.size(); ++i) {
            state_.series[i].colorColumn = items[i];
        }
    }
    // A frame drawn for later series tags learns which of them label their values, so that it
    // keeps room for their largest labels.
    if (const auto labelled = reader_.GetAttribute(u"valuelabelcolumn")) {
        const std::vector<std::u16string> items = SplitList(*labelled, kChartNameUnits);
        for (ValueSeries& series : state_.series) {
            // The names are compared exactly, unlike the column lookup above, which ignores case.
            // A series that the list does not name is set to false.
            series.labelledLater = std::ranges::find(items, series.valueColumn) != items.end();
        }
    }
    return true;
}

void ChartExpander::ReadColors() {
    const std::size_t entries = state_.LegendEntryCount();
    std::vector<std::uint32_t>& colors = state_.colors;
    if (const auto list = reader_.GetAttribute(u"elementbasecolor")) {
        for (const std::u16string& item : SplitList(*list, 11)) {
            if (item.empty()) continue;  // the generator ends its list with a comma
            bool parsed = false;
            const std::uint32_t color = ColorWithAlpha(item.c_str(), parsed);
            // An unreadable item still takes its place, so the colours after it keep their series:
            // it repeats the colour before it, or is 0 when it comes first.
            colors.push_back(parsed ? color : (colors.empty() ? 0 : colors.back()));
        }
    }
    if (!colors.empty()) {
        // The given count is fixed before the list grows, so the colours repeat as a whole: with
        // three given and five entries, entries 3 and 4 take colours 0 and 1. Colours beyond the
        // entry count are kept.
        for (std::size_t i = colors.size(), given = colors.size(); i < entries; ++i) {
            colors.push_back(colors[i % given]);
        }
        return;
    }
    if (state_.elementDefaultColor != 0) colors.push_back(state_.elementDefaultColor);
    while (colors.size() < std::max<std::size_t>(entries, 1)) {
        // The palette index is the place being filled, so a default colour in place 0 replaces the
        // first palette colour and does not push it back. The palette has no alpha and is made
        // opaque here. At least one colour results, even with no legend entries.
        colors.push_back(0xFF000000u | kDefaultElementPalette[colors.size() % 35]);
    }
}

// One pass over the cells, row by row, gathers the totals of rows, series and chart together. A
// cell without a number is reported with its data row and counted as 0, so it stretches no stack.
// A pie has no negative slices, so its negative values become 0 before anything is added up.
void ChartExpander::ReadStatistics() {
    const bool pie = state_.IsPie();
    state_.rows.assign(static_cast<std::size_t>(state_.rowCount), RowTotals{});
    double lowest = 0.0;
    bool lowestSet = false;
    for (std::int32_t r = 0; r < state_.rowCount; ++r) {
        RowTotals& row = state_.rows[static_cast<std::size_t>(r)];
        for (ValueSeries& series : state_.series) {
            bool missing = false;
            double value = CellNumber(series.valueColumn, r, missing);
            if (missing) {
                input_.ReportMessage(kMsgValueUnreadable, series.valueColumn.c_str(),
                                     static_cast<unsigned>(state_.firstRow + r));
            }
            if (pie && value < 0.0) value = 0.0;
            series.minimum = std::min(series.minimum, value);
            series.maximum = std::max(series.maximum, value);
            series.sum += value;
            row.sum += value;
            row.magnitude += std::fabs(value);
            if (value < 0.0) row.negative += value;
            row.maximum = std::max(row.maximum, value);
            // Compared after every series, not after the whole row, because a stack can dip in the
            // middle: 5, -8, 4 passes through 5, -3 and 1, so the lowest point is -3 although the
            // row sums to 1.
            if (!lowestSet || row.sum < lowest) lowest = row.sum;
            lowestSet = true;
            // In the last row each series' sum, minimum and maximum have just become final, so
            // they join the chart's totals here. Adding them in an earlier row would count partial
            // sums.
            if (r + 1 == state_.rowCount) {
                state_.grandTotal += series.sum;
                state_.dataMinimum = std::min(state_.dataMinimum, series.minimum);
                state_.dataMaximum = std::max(state_.dataMaximum, series.maximum);
            }
        }
        state_.largestRowSum = std::max(state_.largestRowSum, row.sum);
        state_.smallestRowNegative = std::min(state_.smallestRowNegative, row.negative);
        // The magnitude holds both signs as positive amounts, so adding the negative sum leaves
        // the positive part: for 5, -8, 4 that is -8 + 17 = 9.
        state_.largestRowPositive =
            std::max(state_.largestRowPositive, row.negative + row.magnitude);
    }
    // Capped at zero, so a stack that stays positive reports its baseline and not its lowest
    // segment.
    state_.lowestStackPoint = std::min(lowest, 0.0);
}

bool ChartExpander::ComputeValueAxis() {
    ChartContext& context = input_.Context();
    // A tag drawn into an earlier frame must use exactly that frame's axis, or its elements would
    // not line up with the marks. It reads the context without writing it, so several such tags
    // can follow one frame.
    if (state_.useLastContext) {
        state_.axisMinimum = context.axisMinimum;
        state_.axisMaximum = context.axisMaximum;
        state_.axisInterval = context.axisInterval;
        state_.axisMarks = static_cast<std::uint32_t>(context.axisMarks);
        state_.precision = context.precision;
        // An area chart stores false for indepCentred and the other kinds with a value axis store
        // true. An area drawn over a frame of bars thus puts its points at the centres of the
        // categories.
        state_.pointsCentred = state_.area && context.indepCentred;
        return true;
    }
    std::int32_t precision = -1;
    if (const auto text = Attribute(u"valueaxisprecision")) {
        // The result is -1 for no usable precision, or 0 to 9: "12" becomes 9, and "-3" or an
        // unreadable text becomes -1.
        if (!ParseIntW(text->c_str(), &precision)) precision = -1;
        if (precision >= 10) precision = 9;
        if (precision < 0) precision = -1;
    }
    state_.precision = precision;
    const std::int32_t kind = state_.BaseKind();
    // These kinds have no value axis, so only the series count and the precision go to the
    // context; its axis fields keep what they held.
    if (kind == kChartPie || kind == 0) {
        context.seriesCount = static_cast<std::int32_t>(state_.SeriesCount());
        context.precision = precision;
        return true;
    }
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.0;
    // A chart of shares has a fixed axis: 0 to 100, or -100 to 100 as soon as its stacks reach
    // below zero. The valueaxismin and valueaxismax attributes are not read for it.
    if (kind == kChartStackedPercent) {
        step = NiceAxisStep(100.0);
        maximum = 100.0;
        const double reference =
            state_.dualStack ? state_.smallestRowNegative : state_.lowestStackPoint;
        minimum = reference < 0.0 ? -100.0 : 0.0;
    } else {
        const bool stacked = kind == kChartStacked;
        // Clustered values stand side by side, so single cells set the span. With a dual stack the
        // negative and positive values of a row pile up apart, so its span runs between their
        // separate sums: -8 to 9 for the row 5, -8, 4.
        double baseMinimum = !stacked           ? state_.dataMinimum
                             : state_.dualStack ? state_.smallestRowNegative
                                                : state_.lowestStackPoint;
        double baseMaximum = !stacked           ? state_.dataMaximum
                             : state_.dualStack ? state_.largestRowPositive
                                                : state_.largestRowSum;
        minimum = baseMinimum;
        double given = 0.0;
        // Given limits can widen the axis but not cut into the data: with data from -5 to 40, a
        // minimum of -10 is taken and one of 0 is ignored. The same holds for the maximum below.
        if (ReadDoubleAttribute(reader_, u"valueaxismin", given) == 1 && given <= baseMinimum) {
            minimum = given;
        }
        maximum = baseMaximum;
        if (ReadDoubleAttribute(reader_, u"valueaxismax", given) == 1 && given > minimum &&
            given > baseMaximum) {
            maximum = given;
        }
        // Data of nothing but zeros would leave an axis without height, so it gets a top of 90
        // before the step is chosen.
        if (state_.grandTotal == 0.0 && std::fabs(maximum) < 0.0001) maximum = 90.0;
        // Kept before the rounding below, which moves the axis ends outward past the values they
        // are taken from.
        state_.reachMinimum = std::min(minimum, 0.0);
        state_.reachMaximum = maximum;
        step = NiceAxisStep(std::max(std::fabs(minimum), std::fabs(maximum)));
        // Adding a step after rounding down leaves space above the largest value even when it
        // falls on a mark: with a step of 20, both 80 and 95 give 100. The minimum is just rounded
        // down, so -30 gives -40 and -40 stays, while a positive minimum becomes 0.
        maximum = (Floor(maximum / step) + 1.0) * step;
        minimum = minimum < 0.0 ? Floor(minimum / step) * step : 0.0;
        // Written as a negation so that a NaN, for which every comparison is false, ends here too.
        if (!(minimum < maximum)) {
            Report(kMsgAxisMinNotBelowMax);
            return false;
        }
        // Rounding up does not reach zero for values far below it: a maximum of -30 with a step of
        // 20 gives -20.
        if (maximum <= 0.0) {
            Report(kMsgAxisMaxNotPositive);
            return false;
        }
    }
    const double range = maximum - minimum;
    double marks = 0.0;
    double interval = 0.0;
    std::uint32_t givenMarks = 0;
    const auto marksText = Attribute(u"valueaxismarks");
    if (ReadDoubleAttribute(reader_, u"valueaxisinterval", interval) == 1 && interval > 0.0) {
        // An interval longer than the axis is cut to its range, which gives two marks, one at each
        // end. This attribute goes before valueaxismarks, and the computed step serves only when
        // neither is usable.
        interval = std::min(interval, range);
        marks = Floor(range / interval + 0.5) + 1.0;
        state_.axisStepGiven = true;
    } else if (marksText && ParseUIntW(marksText->c_str(), &givenMarks)) {
        // At least two marks, because the interval below is the range divided by the marks less
        // one.
        marks = std::max<double>(givenMarks, 2.0);
        state_.axisStepGiven = true;
    } else {
        marks = Floor(range / step + 0.5) + 1.0;
    }
    // The negated test also catches a NaN, and the cap comes before the cast to an integer, which
    // an oversized number would not survive.
    if (!(marks <= kMaxAxisMarks)) {
        marks = kMaxAxisMarks;
        input_.ReportMessage(kMsgAxisMarksCapped, static_cast<unsigned>(kMaxAxisMarks));
    }
    state_.axisMinimum = minimum;
    state_.axisMaximum = maximum;
    state_.axisMarks = static_cast<std::uint32_t>(marks);
    // Worked out anew from the mark count, so the marks divide the range evenly from end to end. A
    // given interval is therefore only approached: 30 on a range of 100 gives four marks, 33.3
    // apart.
    state_.axisInterval = range / (marks - 1.0);
    // Stored after every check has passed, so an axis that was refused does not reach the tags
    // that follow.
    context.seriesCount = static_cast<std::int32_t>(state_.SeriesCount());
    context.axisMinimum = minimum;
    context.axisMaximum = maximum;
    context.axisInterval = state_.axisInterval;
    context.axisMarks = static_cast<std::int32_t>(state_.axisMarks);
    context.precision = precision;
    context.indepCentred = !state_.area;
    return true;
}

// Runs after both definition files, so the tag's own attributes win over what the files set. The
// fonts read here may still be raised by RaiseFontsToReadable before the layout.
bool ChartExpander::ReadAppearance() {
    if (auto font = Attribute(u"font")) state_.fontName = Cut(*font, 63);
    double frameSize = 0.0;
    double elementSize = 0.0;
    const int sizes = ReadDoublePairAttribute(reader_, u"fontsize", frameSize, elementSize);
    // The first bit says that the frame size was read, the second the element size; one size alone
    // serves for both. The sign is tested first because a negative result would have these bits
    // set as well.
    if (sizes > 0 && (sizes & 1) != 0) {
        state_.frameFontSize = frameSize;
        state_.elementFontSize = (sizes & 2) != 0 ? elementSize : frameSize;
    }
    if (auto style = reader_.GetAttribute(u"fontstyle")) {
        // The attribute replaces the style as a whole: when it is present but holds neither word,
        // both bold and italic are turned off.
        state_.fontStyle =
            (HasWord(*style, u"bold") ? 1u : 0u) | (HasWord(*style, u"italic") ? 2u : 0u);
    }
    ReadDoubleAttribute(reader_, u"indepangle", state_.indepAngle);
    ReadDoubleAttribute(reader_, u"valueangle", state_.valueAngle);
    double angle = state_.threeDAngle;
    double depth = state_.threeDDepth / state_.unitSize;  // the files' depth is already scaled
    if (ReadDoublePairAttribute(reader_, u"threed", angle, depth) > 0) {
        // A negative angle becomes 0, one above 90 is wrapped, so that 135 gives 45, and exactly
        // 90 stays as it is.
        if (angle < 0.0) angle = 0.0;
        if (angle > 90.0) angle = Fmod(angle, 90.0);
        state_.threeDAngle = angle;
        state_.threeDDepth = depth * state_.unitSize;
    }
    std::uint32_t color = 0;
    if (const int read = ReadColorAttribute(reader_, u"framebasecolor", color); read > 0) {
        state_.frameBaseColor = read == 1 ? (color | 0xFF000000u) : color;
    }
    // A chart that shows the category axis cannot do without the column its labels come from, so a
    // missing or empty one ends the expansion. Otherwise the column is optional.
    if ((state_.show & kShowIndepAxis) != 0) {
        const auto column = Attribute(u"indepcolumn");
        if (!column || column->empty()) {
            Report(kMsgIndepColumnRequired);
            return false;
        }
        state_.indepColumn = Cut(*column, kChartNameUnits);
    } else if (auto column = Attribute(u"indepcolumn")) {
        // Legend labels of pie charts and value-free texts still read it.
        state_.indepColumn = Cut(*column, kChartNameUnits);
    }
    ReadDoubleAttribute(reader_, u"animationspeed", state_.animationSpeed);
    if (auto target = Attribute(u"linktarget")) state_.linkTarget = Cut(*target, 63);
    return true;
}

void ChartExpander::CollectLabels() {
    // Measured over and over by the layout, a label is taken only as far as it can show.
    const std::size_t most =
        chart_text::MostLabelUnits(state_.width, state_.height, state_.textScale);
    // Takes an absent cell as no value and not as empty text, so that PieLegendLabel can tell the
    // two apart. The category labels below treat both as empty.
    const auto cell = [&](std::int32_t row) -> std::optional<std::u16string> {
        const char16_t* text = Cell(state_.indepColumn, row);
        if (text == nullptr) return std::nullopt;
        return std::u16string(chart_text::LabelStart(text, most));
    };
    const std::size_t entries = state_.LegendEntryCount();
    labels_.legend.clear();
    for (std::size_t k = 0; k < entries; ++k) {
        // The legend of a pie goes by rows, that of other charts by series, so k is a row number
        // in the first case and a series index in the second.
        if (state_.IsPie()) {
            const std::optional<std::u16string> text = cell(static_cast<std::int32_t>(k));
            labels_.legend.push_back(PieLegendLabel(text ? &*text : nullptr, k));
        } else {
            labels_.legend.push_back(state_.series[k].title);
        }
    }
    labels_.indep.clear();
    for (std::int32_t r = 0; r < state_.rowCount; ++r)
        labels_.indep.push_back(cell(r).value_or(u""));
    // Cleared before the early returns, so a chart that keeps no extra room for labels leaves
    // these lists empty for the layout.
    state_.largestValues.clear();
    state_.highestPoint = {};
    state_.extremesUnderHighest.clear();
    // Tags after a frame take its room as it is.
    if (state_.useLastContext) return;
    const bool highestPoint = KeepsHighestPointRoom(state_);
    const bool largestBars = KeepsLargestLabelRoom(state_);
    if (!highestPoint && !largestBars) return;
    const std::vector<SeriesEnds> ends = LabelledSeriesEnds();
    if (highestPoint) {
        // Each point's place along the value axis as the lines draw it: on the stack of the
        // series before it, and in a chart of shares as a share of its row's magnitude.
        const bool percent = state_.BaseKind() == kChartStackedPercent;
        double highest = -std::numeric_limits<double>::infinity();
        std::vector<double> extremes;
        for (std::int32_t r = 0; r < state_.rowCount; ++r) {
            const double magnitude = state_.rows[static_cast<std::size_t>(r)].magnitude;
            double stack = 0.0;
            LargestValue top{-std::numeric_limits<double>::infinity(), {}};
            extremes.clear();
            for (std::size_t k = 0; k < state_.series.size(); ++k) {
                const ValueSeries& series = state_.series[k];
                bool missing = false;
                const double value = CellNumber(series.valueColumn, r, missing);
                const double place = state_.IsStacked() ? stack + value : value;
                // The stack grows before any of the skips below, so a series that shows no labels
                // still lifts those above it. A missing cell adds 0.
                stack = place;
                // A row without any magnitude has no shares, and dividing by it would give no
                // usable number. In a row of 10 and 30 the places are 10 and 40, shown as 25 and
                // 100.
                if (percent && !(magnitude > 0.0)) continue;
                const double shown = percent ? 100.0 * place / magnitude : place;
                const char16_t* cell = Cell(series.valueColumn, r);
                if (missing || cell == nullptr || !ShowsValueLabels(state_, series)) continue;
                // Its series' smallest and largest values' labels come first.
                if (value == ends[k].smallest || value == ends[k].largest) {
                    extremes.push_back(shown);
                }
                // The strict comparison keeps the earlier series when two points share the same
                // place.
                if (shown > top.value) top = {shown, cell};
            }
            const double reach = top.value;
            // A higher row makes the extremes gathered so far obsolete, so they are dropped. Rows
            // that only equal the highest point add theirs to the list, one entry a row, sorted
            // from the top down.
            if (reach > highest) {
                highest = reach;
                state_.highestPoint = std::move(top);
                state_.extremesUnderHighest.clear();
            }
            if (!extremes.empty() && reach == highest) {
                std::ranges::sort(extremes, std::greater<>());
                state_.extremesUnderHighest.push_back(extremes);
            }
        }
    }
    if (!largestBars) return;
    for (const SeriesEnds& end : ends) {
        // A series without labelled numbers has no cell here, and an empty cell text needs no
        // room, so neither adds an entry. The list can thus be shorter than the series and must
        // not be indexed by them.
        if (end.largestCell != nullptr && *end.largestCell != u'\0') {
            state_.largestValues.push_back({end.largest, end.largestCell});
        }
    }
}

// The result has one entry for each series, in the same order, so CollectLabels can index it with
// the series number. A series without value labels keeps the infinities, which no cell's finite
// number equals.
std::vector<ChartExpander::SeriesEnds> ChartExpander::LabelledSeriesEnds() {
    std::vector<SeriesEnds> ends(state_.series.size());
    for (std::size_t k = 0; k < state_.series.size(); ++k) {
        const ValueSeries& series = state_.series[k];
        if (!ShowsValueLabels(state_, series)) continue;
        SeriesEnds& end = ends[k];
        for (std::int32_t r = 0; r < state_.rowCount; ++r) {
            bool missing = false;
            const double value = CellNumber(series.valueColumn, r, missing);
            const char16_t* cell = Cell(series.valueColumn, r);
            if (missing || cell == nullptr) continue;
            end.smallest = std::min(end.smallest, value);
            if (value > end.largest) {
                end.largest = value;
                end.largestCell = cell;
            }
        }
    }
    return ends;
}

void ChartExpander::ReadTextScale() {
    // Zero, negative, infinite and NaN scales fall back to 1 as well as an unset one, so later
    // code can divide by the scale.
    double scale = 0.0;
    state_.textScale =
        store_.GetNumber(u"chart.textscale", scale) != 0 && scale > 0.0 && std::isfinite(scale)
            ? scale
            : 1.0;
}

void ChartExpander::Set(std::u16string_view name, std::u16string_view text) {
    store_.SetText(name, text);
}
void ChartExpander::SetInteger(std::u16string_view name, std::int32_t value) {
    SetChartInteger(store_, name, value);
}
void ChartExpander::SetNumber(std::u16string_view name, double value) {
    SetChartNumber(store_, name, value);
}
void ChartExpander::SetColor(std::u16string_view name, std::uint32_t color) {
    SetChartColor(store_, name, color);
}

// The element, frame and legend templates get the layout through these names, so this runs between
// LayoutChart and WriteMarkup. Font sizes are held in multiples of the unit size and are
// multiplied by it here.
void ChartExpander::PublishFrameVariables() {
    const ChartState& s = state_;
    const bool pie = s.IsPie();
    // A pie has no axes, so these variables are not touched for it and keep any value already in
    // the store.
    if (!pie) {
        SetNumber(u"__chart.indep.size", s.indepSize);
        SetNumber(u"__chart.value.size", s.valueSize);
        // The category labels as fitted to their room.
        SetNumber(u"__chart.indep.fontsize",
                  s.indepFontSize > 0.0 ? s.indepFontSize : s.frameFontSize * s.unitSize);
        SetNumber(u"__chart.indep.textwidth", s.indepTextWidth);
        SetNumber(u"__chart.axis.drop", s.belowAxisDrop);
        SetNumber(u"__chart.value.fontsize",
                  s.valueFontSize > 0.0 ? s.valueFontSize : s.frameFontSize * s.unitSize);
    }
    SetInteger(u"__chart.flags", s.show);
    SetNumber(u"__chart.bounds.width", s.width);
    SetNumber(u"__chart.bounds.height", s.height);
    SetNumber(u"__chart.frame.left", s.frame.left);
    SetNumber(u"__chart.frame.top", s.frame.top);
    SetNumber(u"__chart.frame.right", s.frame.right);
    SetNumber(u"__chart.frame.bottom", s.frame.bottom);
    SetNumber(u"__chart.frame.width", s.frame.right - s.frame.left);
    SetNumber(u"__chart.frame.height", s.frame.bottom - s.frame.top);
    SetNumber(u"__chart.frame.positivesize", pie ? 0.0 : s.positiveSize);
    const bool drawn = s.LegendDrawn();
    const bool sideways = (s.legend & (kLegendLeft | kLegendRight)) != 0;
    // The entry width is published only for a legend at the left or right side, while height and
    // text width go with any legend that is drawn.
    if (drawn && sideways) SetNumber(u"__chart.legend.element.width", s.legendEntryWidth);
    if (drawn) {
        SetNumber(u"__chart.legend.element.height", s.legendEntryHeight);
        SetNumber(u"__chart.legend.element.textoffset",
                  s.legendEntryHeight * s.legendElementExtraFactor);
        SetNumber(u"__chart.legend.element.textwidth", s.legendTextWidth);
    }
    SetNumber(u"__chart.legend.left", s.legendBox.left);
    SetNumber(u"__chart.legend.top", s.legendBox.top);
    SetNumber(u"__chart.legend.right", s.legendBox.right);
    SetNumber(u"__chart.legend.bottom", s.legendBox.bottom);
    SetNumber(u"__chart.legend.width", s.legendBox.right - s.legendBox.left);
    SetNumber(u"__chart.legend.height", s.legendBox.bottom - s.legendBox.top);
    SetInteger(u"__chart.legend.element.num", static_cast<std::int32_t>(s.LegendEntryCount()));
    SetNumber(u"__chart.element.axisOrigin.x", s.originX);
    SetNumber(u"__chart.element.axisOrigin.y", s.originY);
    SetInteger(u"__chart.element.num",
               static_cast<std::int32_t>(static_cast<std::size_t>(s.rowCount) * s.SeriesCount()));
    SetNumber(u"__chart.indep.num", s.rowCount);
    if (!pie) SetInteger(u"__chart.value.num", static_cast<std::int32_t>(s.axisMarks));
    SetNumber(u"__chart.unitsize", s.unitSize);
    SetNumber(u"__chart.frame.fontsize", s.frameFontSize * s.unitSize);
    SetNumber(u"__chart.legend.fontsize", s.legendFontSizeFactor * s.frameFontSize * s.unitSize);
    SetNumber(u"__chart.element.fontsize", s.elementFontSize * s.unitSize);
    // The smallest size a label of a pie's slice may take where the slice is narrow.
    SetNumber(u"__chart.element.smallestfontsize",
              chart_text::SmallestLabelSize(s.elementFontSize * s.unitSize, s.textScale));
    SetNumber(u"__chart.indep.angle", s.indepAngle);
    SetNumber(u"__chart.value.angle", s.valueAngle);
    SetNumber(u"__chart.element.indepsize", pie ? 2.0 * s.ringWidth : s.elementWidth);
    // Element files that serve every kind tell stacked segments, whose labels sit inside them,
    // from clustered ones.
    SetInteger(u"__chart.element.stacked", s.IsStacked() ? 1 : 0);
    SetNumber(u"__chart.threed.angle", s.threeDAngle);
    SetNumber(u"__chart.threed.depth", s.threeDDepth);
    const double radians = s.threeDAngle * 3.14159265358979323846 / 180.0;
    SetNumber(u"__chart.threed.x", Cos(radians) * s.threeDDepth);
    // The depth is split into a shift along each axis. As y grows downward, the negated angle
    // moves the back of the chart up: an angle of 30 and a depth of 10 give x 8.66 and y -5.
    SetNumber(u"__chart.threed.y", Sin(-radians) * s.threeDDepth);
    SetColor(u"__chart.frame.basecolor", s.frameBaseColor);
    SetNumber(u"__chart.animation.speed", s.animationSpeed);
    Set(u"__chart.element.linktarget", s.linkTarget);
    // Elements without a link cell keep the type before them: the first one finds 0.
    SetInteger(u"__chart.element.linktype", 0);
    // The order of the escapes matters: reading the markup undoes the XML one first, which must
    // leave a text that is still escaped for the script string around it.
    Set(u"__chart.element.linktarget.script", XmlEscaped(ScriptStringEscaped(s.linkTarget)));
    Set(u"__chart.font", s.fontName);
}

// The clip joins the dictionary before the compile, which needs its entry to fill and gives the
// placement its id. From then on both failure paths must discard the entry's bin, so that no
// half-built chart stays behind.
bool ChartExpander::CompileAndPlace() {
    MovieDictionary& dictionary = *input_.Dictionary();
    CompileState& state = *input_.State();
    auto clip = std::make_unique<MovieClipBin>();
    std::int32_t id = -1;
    DictionaryEntry* entry = nullptr;
    if (dictionary.AddBin(clip, 0, &id, &entry) != kAddBinAdded) {
        Report(kMsgOutOfMemoryChartAdd);
        return false;
    }
    // Named as a file in the section folder: references in the text resolve there, and the
    // name never equals the folder itself, which may already be on the include stack.
    const std::u16string name = state_.sectionFolder + u"<_Chart> MML";
    // Elements read in batches tell the progress themselves.
    state.SetProgressSpan(markup_, kWrittenShare, readsElements_ ? kWrittenShare : 1000);
    // The generated markup may itself hold a chart, which would run through here again. The outer
    // chart is therefore remembered and put back afterwards; setting null instead would cut the
    // outer one off from its remaining elements.
    ChartExpander* const outer = std::exchange(compiling_, this);
    const int compiled = ParseMMLMedia(0, markup_.c_str(), name.c_str(), nullptr, 0, nullptr,
                                       input_.UnitScale(), 0, entry, dictionary, state);
    compiling_ = outer;
    // The progress span, like compiling_, is reset before the result is looked at, so a failed
    // compile leaves neither of them set.
    state.SetProgressSpan({}, 0, 0);
    if (!compiled) {
        Report(kMsgChartDefinitionCompile);
        dictionary.DiscardEntryBin(entry);
        return false;
    }
    if (PlaceCharacter(input_, id, -1, -1, 0) == PlaceResult::kFailed) {
        Report(kMsgChartPlace);
        dictionary.DiscardEntryBin(entry);
        return false;
    }
    if (!state_.startInvisible || input_.InButton()) return true;
    // A plug-in that fades the chart in starts it fully transparent.
    ControlRecord* last = input_.TargetClip()->GetLastInserted();
    // The fade applies only if the last record really is the placement of this clip; anything else
    // in that place is left alone, and the chart still counts as placed.
    if (last == nullptr || last->type != ControlType::kPlace ||
        last->characterId != static_cast<std::uint32_t>(id)) {
        return true;
    }
    last->placeFlags |= kPlaceHasColorTransform;
    // Starting from a fresh transform drops any earlier terms, so multiplying alpha by 0 is the
    // one change set here.
    last->colorTransform = ColorTransform{};
    last->colorTransform.flags = kColorTransformMultiply | kColorTransformAlpha;
    last->colorTransform.terms[kAlphaChannel].multiply = 0;
    return true;
}

}  // namespace quenvar
