// The older Chart tag: one bar-like element a data-set row from the templates of a chart type
// under "chart/<type>/": background and value-axis labels first, a bar a row, then the frame.
#include <cmath>
#include <string>

#include "engine/chart/auto_media_input.h"
#include "engine/chart/chart_number.h"
#include "engine/chart/chart_state.h"
#include "engine/core/byte_buffer.h"
#include "engine/core/compile_state.h"
#include "engine/core/data_set.h"
#include "engine/core/files.h"
#include "engine/core/formatter.h"
#include "engine/core/markup_reader.h"
#include "engine/core/math_util.h"
#include "engine/core/strings.h"
#include "engine/core/text_escape.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/markup/mml_attributes.h"

namespace quenvar {
namespace {

// The value of a cell: leading units that are not a digit, sign or point skipped; nothing when
// none is left.
bool CellValue(const char16_t* cell, double& value) {
    // A cell such as "$12.5" reads as 12.5, while "n/a" runs to its end and gives false. A result
    // that is not finite is refused too, though value has been overwritten by then, so callers use
    // it only on true.
    while (*cell != 0 &&
           !((*cell >= u'0' && *cell <= u'9') || *cell == u'-' || *cell == u'+' || *cell == u'.')) {
        ++cell;
    }
    if (*cell == 0) return false;
    const char16_t* cursor = cell;
    value = CursorReadDoubleW(cursor);
    return std::isfinite(value);
}

// Expands one tag: Expand reads the attributes, publishes settings as variables and expands each
// template against the values they hold at that moment, so a Set or Number comes before the
// Template that reads it. The text gathers in out_.
class ChartTagExpander {
public:
    // Keeps references to the input, its reader and its variable store, so all three must outlive
    // the expander.
    explicit ChartTagExpander(AutoMediaInput& input)
        : input_(input), reader_(input.Reader()), store_(input.State()->Variables()) {}

    // Writes the markup; false after an error, with what was generated up to it kept.
    bool Run() { return Expand(); }
    // The reference is into the expander and ends with it.
    const std::u16string& Markup() const { return out_; }

private:
    // Its result is false in every case, so that an error can be reported and passed up in one
    // return statement.
    bool Fail(const MarkupMessage& message, const char16_t* argument = u"") {
        input_.ReportMessage(message, argument);
        return false;
    }
    bool Set(const char16_t* name, std::u16string_view text) {
        return store_.SetText(name, text) != 0 || Fail(kMsgChartSetVariable);
    }
    bool Number(const char16_t* name, double value) { return Set(name, ChartNumberText(value)); }
    // An absent template counts as success and adds nothing, which makes a missing file optional
    // unless the caller checks for it first. The buffer's position counts bytes, hence the halving
    // to UTF-16 units.
    bool Template(const std::optional<std::u16string>& text) {
        if (!text) return true;
        ByteBuffer buffer;
        if (!store_.ExpandText(*text, buffer, 0, 0)) return Fail(kMsgChartExpanding);
        out_.append(reinterpret_cast<const char16_t*>(buffer.Data()), buffer.Position() / 2);
        return true;
    }
    // Needs folder_, which Expand fills in before the first load.
    std::optional<std::u16string> Load(const char16_t* name) {
        MarkupReader file;
        if (!file.LoadFile((folder_ + name).c_str())) return std::nullopt;
        return std::u16string(file.Text());
    }
    // Looks in the list named by dataSet_, so it tells nothing until ParseDataSetRange has filled
    // that name in.
    bool IsColumn(const std::u16string& column) {
        return !column.empty() && store_.ListContains(dataSet_, column);
    }
    // How far up a plot of the given length a value stands: with the range 0 to 1000 and length
    // 400, 250 gives 100. Nothing is clamped, so a value over yMax_ goes past the length. Expand
    // refuses yMin_ >= yMax_ before the first call, which keeps the linear divisor positive.
    double Scale(double value, double length) const {
        if (!logScale_) return length * (value - yMin_) / (yMax_ - yMin_);
        // A logarithm needs a positive number, so zero and negative values count as 0.0001. With
        // the range 1 to 1000 and length 300, the value 10 gives 100. Two ends that are both zero
        // or less fall together, and the height is then 0.
        const auto safe = [](double v) { return v <= 0.0 ? 0.0001 : v; };
        const double low = std::log(safe(yMin_));
        const double high = std::log(safe(yMax_));
        return high != low ? length * (std::log(safe(value)) - low) / (high - low) : 0.0;
    }

    bool Expand();

    AutoMediaInput& input_;
    MarkupReader& reader_;
    VariableStore& store_;
    // Grows template by template and is kept after a failure.
    std::u16string out_;
    // Ends in a slash, so a file name can be appended as it is.
    std::u16string folder_;
    std::u16string dataSet_;
    double yMin_ = 0.0;
    double yMax_ = 1000.0;
    bool logScale_ = false;
};

// Checks the required attributes first, then publishes the settings, draws the background, goes
// over the rows twice and closes with the frame. The order of the Template calls is the order of
// the markup.
bool ChartTagExpander::Expand() {
    std::u16string type = reader_.GetAttributeTrimmed(u"type").value_or(u"");
    if (type.empty()) {
        input_.ReportMessage(kMsgChartNoType);
        type = u"column";
    }
    if (type.size() > 51) type.resize(51);
    StrLowerW(type.data());
    folder_ = input_.State()->BaseDirectory() + u"chart/" + type + u"/";
    // A type holding ".." is refused, since it could lead out of the chart folder. The folder is
    // put together beforehand because the message names it.
    if (type.find(u"..") != std::u16string::npos || !DirExistsW(folder_.c_str())) {
        return Fail(kMsgChartNoDirectory, folder_.c_str());
    }
    const auto dataSetText = reader_.GetAttributeTrimmed(u"dataset");
    if (!dataSetText) return Fail(kMsgChartNeedsDataSet);
    std::int32_t first = 0;
    std::int32_t last = -1;
    // Also fills in dataSet_, which the column checks below rely on. A range that ends before it
    // starts is an error here, so the row loops have at least one row.
    if (ParseDataSetRange(store_, *dataSetText, first, last, &dataSet_) != 1 || last < first) {
        return Fail(kMsgChartDataSetNotFound, dataSetText->c_str());
    }
    const auto valueColumn = reader_.GetAttributeTrimmed(u"valuecolumn");
    if (!valueColumn) return Fail(kMsgChartNeedsValueColumn);
    if (!IsColumn(*valueColumn)) return Fail(kMsgChartBadValueColumn, valueColumn->c_str());
    const auto labelColumn = reader_.GetAttributeTrimmed(u"labelcolumn");
    if (!labelColumn) return Fail(kMsgChartNeedsLabelColumn);
    if (!IsColumn(*labelColumn)) return Fail(kMsgChartBadLabelColumn, labelColumn->c_str());
    // Eleven marks make ten steps: with the range 0 to 1000, a label at every 100.
    std::uint32_t marks = 11;
    if (const auto text = reader_.GetAttributeTrimmed(u"ymarks")) ParseUIntW(text->c_str(), &marks);
    // Stays text because it is pasted into the number format of the labels: "2" makes "%.2f". A
    // number outside 0 to 99 leaves the default.
    std::u16string precision = u"0";
    if (const auto text = reader_.GetAttributeTrimmed(u"yprecision")) {
        std::int32_t digits = 0;
        if (ParseIntW(text->c_str(), &digits) && digits >= 0 && digits < 100) precision = *text;
    }
    ReadDoubleAttribute(reader_, u"ymin", yMin_);
    ReadDoubleAttribute(reader_, u"ymax", yMax_);
    // Written as a negation so that a NaN end is refused as well. A ymin of 1200 given alone fails
    // too, as ymax then stays 1000.
    if (!(yMin_ < yMax_)) return Fail(kMsgChartMinStep);
    // An unknown column costs only a warning here and counts as not given, unlike the value and
    // label columns, which end the expansion.
    const auto optional = [&](const char16_t* attribute, const MarkupMessage& warning) {
        std::u16string column = reader_.GetAttributeTrimmed(attribute).value_or(u"");
        if (!column.empty() && !IsColumn(column)) {
            input_.ReportMessage(warning);
            column.clear();
        }
        return column;
    };
    const std::u16string colorColumn = optional(u"colorcolumn", kMsgChartBadColorColumn);
    const std::u16string tooltipColumn = optional(u"tooltipcolumn", kMsgChartBadTooltipColumn);
    const std::u16string urlColumn = optional(u"urlcolumn", kMsgChartBadUrlColumn);
    const std::u16string defaultColor =
        reader_.GetAttributeTrimmed(u"defaultcolor").value_or(u"#ffffff");
    const auto background = reader_.GetAttribute(u"drawbackground");
    // Decides more than the background: the value-axis labels, the bars' label texts and the
    // closing frame depend on it too.
    const bool drawBackground = ParseBoolW(background ? background->c_str() : u"", 1) != 0;

    double depth = 10.0;
    ReadDoubleAttribute(reader_, u"threeddepth", depth);
    // Without an angle both offsets are the full depth, not its share at 45 degrees. A depth of 10
    // gives 10 and 10, but with an angle of 30 about 8.66 and 5.
    double depthX = depth;
    double depthY = depth;
    double angle = 45.0;
    if (ReadDoubleAttribute(reader_, u"threedangle", angle) != -1) {
        if (!(angle >= 0.0 && angle <= 90.0)) {
            input_.ReportMessage(kMsgChartBadAngle);
            angle = 45.0;
        }
        depthX = Cos(angle * 3.14159265358979323846 / 180.0) * depth;
        depthY = Sin(angle * 3.14159265358979323846 / 180.0) * depth;
    }
    // Read last, so that an offset given outright replaces the one worked out from the angle.
    ReadDoubleAttribute(reader_, u"threeddepthx", depthX);
    ReadDoubleAttribute(reader_, u"threeddepthy", depthY);
    const std::u16string flags = reader_.GetAttribute(u"flags").value_or(u"");
    const bool columnVariables = StrFindNoCaseW(flags.c_str(), u"datasetcolumnvars") != nullptr;
    logScale_ = StrFindNoCaseW(flags.c_str(), u"logscale") != nullptr;
    if (!Number(u"_threeddepth", depth) || !Number(u"_threeddepthx", depthX) ||
        !Number(u"_threeddepthy", depthY) || !Number(u"_threedangle", angle)) {
        return false;
    }

    // Divides the default box and font size into the units of the templates: at 20, a box 8000
    // wide gives 400. The bounds attribute then replaces the box's size.
    const double scale = input_.UnitScale() > 0.0 ? input_.UnitScale() : 20.0;
    const TextDefaults& defaults = input_.Defaults();
    double width = defaults.box.xmax / scale;
    double height = defaults.box.ymax / scale;
    ReadDoublePairAttribute(reader_, u"bounds", width, height);
    // Indexed by the default style; a style of 3 or more publishes no style name.
    const char16_t* styles[] = {u"regular", u"bold", u"italic"};
    if (!Number(u"_framewidth", width) || !Number(u"_frameheight", height) ||
        !Set(u"_defaultFontName", defaults.fontName) ||
        !Number(u"_defaultFontHeight", defaults.size / scale) ||
        (defaults.style < 3 && !Set(u"_defaultFontStyle", styles[defaults.style]))) {
        return false;
    }

    if (drawBackground) {
        if (!Template(Load(u"framebackground.mml"))) return false;
        const auto label = Load(u"framelabel.mml");
        if (label && marks != 0) {
            const std::u16string format = u"%." + precision + u"f";
            // Labels climb from the bottom edge, where y is the full height and the value is the
            // minimum. With height 400, eleven marks and the range 0 to 1000, they stand at 400,
            // 360 and so on up to 0.
            double y = height;
            double value = yMin_;
            // One mark shows the minimum alone.
            const double steps = marks > 1 ? marks - 1.0 : 1.0;
            for (std::uint32_t i = 0; i < std::min(marks, kMaxAxisMarks); ++i) {
                std::array<char16_t, 400> text{};
                SPrintfW(text, format.c_str(), value);
                if (!Number(u"_framelabely", y) ||
                    !Set(u"_framelabelvalue", XmlEscaped(text.data())) || !Template(label)) {
                    return false;
                }
                value += (yMax_ - yMin_) / steps;
                // On a log scale the label values still step evenly; only their places follow the
                // logarithm.
                y = logScale_ ? height - Scale(value, height) : y - height / steps;
            }
        }
    }
    // The one template that must exist. Background markup made before this check stays in out_
    // when it fails.
    const auto bar = Load(u"bar.mml");
    if (!bar) return Fail(kMsgChartFileNotFound, (folder_ + u"bar.mml").c_str());
    if (!Number(u"_bary", height)) return false;

    // A first pass over the rows, because each bar needs the total for its percentage and the
    // count for its width before the first is written.
    double sum = 0.0;
    std::uint32_t count = 0;
    for (std::int32_t row = first; row <= last; ++row) {
        const char16_t* cell = GetDataSetItem(store_, dataSet_, *valueColumn, row);
        if (cell == nullptr) {
            input_.ReportMessage(kMsgChartValueSkipped, valueColumn->c_str(),
                                 static_cast<unsigned>(row));
            continue;
        }
        // Counted before the cell is read, since an unreadable cell still gets a bar in the second
        // pass. Four cells in a width of 400 make bars 100 wide.
        ++count;
        double value = 0.0;
        if (CellValue(cell, value)) {
            sum += value;
        } else {
            input_.ReportMessage(kMsgChartValueUnreadable, valueColumn->c_str(),
                                 static_cast<unsigned>(row));
        }
    }
    // No row with a value: no bars (and no division by zero).
    const double barWidth = count != 0 ? std::max(width / count, 0.2) : 0.2;
    if (!Number(u"_sumvalues", sum) || !Number(u"_barwidth", barWidth)) return false;

    // An unreadable cell stands at the axis minimum, which Scale turns into a bar of height 0.
    const auto valueOf = [&](const char16_t* cell, bool& readable) {
        double value = yMin_;
        readable = CellValue(cell, value);
        return readable ? value : yMin_;
    };
    double x = 0.0;
    double running = 0.0;
    for (std::int32_t row = first; row <= last && count != 0; ++row) {
        if (!Number(u"_barx", x)) return false;
        if (columnVariables) {
            if (!Set(u"_rowindex", ChartNumberText(row))) return false;
            std::u16string column;
            // Each column's cell goes into a variable named after the column. A null cell leaves
            // that variable untouched, so it may still hold an earlier row's text.
            for (int i = 0; store_.GetListItem(dataSet_, i, column) == 1; ++i) {
                const char16_t* cell = GetDataSetItem(store_, dataSet_, column, row);
                if (cell != nullptr && !Set(column.c_str(), cell)) return false;
            }
        }
        const char16_t* cell = GetDataSetItem(store_, dataSet_, *valueColumn, row);
        // Already reported in the first pass. x does not move on, so the next bar closes the gap.
        if (cell == nullptr) continue;
        bool readable = false;
        const double value = valueOf(cell, readable);
        if (!readable) {
            input_.ReportMessage(kMsgChartValueUnreadableRow, valueColumn->c_str(),
                                 static_cast<unsigned>(row));
        }
        // The running total before and after this bar: for 10, 20, 30 the second bar gets 10 and
        // 30. An unreadable value adds nothing.
        const double before = running;
        if (readable) running += value;
        // The value of the next row that has a cell, skipping rows without one, gives _barheight1.
        // The last bar has no follower and takes its own value.
        double next = value;
        for (std::int32_t later = row + 1; later <= last; ++later) {
            if (const char16_t* nextCell = GetDataSetItem(store_, dataSet_, *valueColumn, later)) {
                bool unused = false;
                next = valueOf(nextCell, unused);
                break;
            }
        }
        std::array<char16_t, 64> percent{};
        SPrintfW(percent, u"%.1f", sum != 0.0 ? value * 100.0 / sum : 0.0);
        const char16_t* color =
            colorColumn.empty() ? nullptr : GetDataSetItem(store_, dataSet_, colorColumn, row);
        const char16_t* label = GetDataSetItem(store_, dataSet_, *labelColumn, row);
        const char16_t* tooltip =
            tooltipColumn.empty() ? nullptr : GetDataSetItem(store_, dataSet_, tooltipColumn, row);
        const char16_t* url =
            urlColumn.empty() ? nullptr : GetDataSetItem(store_, dataSet_, urlColumn, row);
        // Sets every bar variable for each row, to empty text or the default colour where there is
        // no cell, so nothing carries over from the bar before. The template comes last in the
        // chain because it reads them all.
        if (!Set(u"_barvalue", cell) || !Number(u"_currentvalue", value) ||
            !Set(u"_currentpercentagevalue", percent.data()) ||
            !Number(u"_currentsumvalue", before) || !Number(u"_nextsumvalue", running) ||
            !Number(u"_barheight0", Scale(value, height)) ||
            !Number(u"_barheight1", Scale(next, height)) ||
            !Set(u"_barcolor", color != nullptr ? std::u16string(color) : defaultColor) ||
            !Set(u"_barLabel", drawBackground && label != nullptr ? XmlEscaped(label) : u"") ||
            !Set(u"_bartooltip", tooltip != nullptr ? XmlEscaped(tooltip) : u"") ||
            !Set(u"_barURL", url != nullptr ? XmlEscaped(url) : u"") || !Template(bar)) {
            return false;
        }
        x += barWidth;
    }
    // Expanded after the bars, so its markup follows theirs.
    if (drawBackground && !Template(Load(u"frame.mml"))) return false;
    return true;
}

}  // namespace

// Ignores the result of Run on purpose, as the errors were reported where they arose. The expander
// stays alive through the compile call, which is handed a reference to its text.
int AutoMediaInput::ParseChart() {
    ChartTagExpander expander(*this);
    expander.Run();
    // What was generated up to an error is compiled; nothing generated places an empty clip.
    return CompileGenerated(expander.Markup(), u"*/<Chart> MML", kMsgOutOfMemoryChart1,
                            kMsgOutOfMemoryChart2, kMsgChartCompile);
}

}  // namespace quenvar
