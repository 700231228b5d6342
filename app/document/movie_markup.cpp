// The movie markup of a chart: the "__chart" clip with one _Chart tag for the frame and one per
// group of series, the layout or a placement that fits the chart into the movie, and the sound
// block; and "chart.textscale", the scale at which the movie draws the chart's texts. The engine
// expands references in the whole text before reading it, so every value from the document is
// XML-escaped and its '{' written as "\{".
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "app/document/chart_document.h"
#include "app/document/document_text.h"
#include "engine/chart/chart_limits.h"
#include "engine/core/data_set.h"
#include "engine/core/formatter.h"
#include "engine/core/memory.h"
#include "engine/core/path_text.h"
#include "engine/core/session/engine_session.h"
#include "engine/core/text_escape.h"
#include "engine/core/text_file.h"
#include "engine/markup/markup_messages.h"

namespace plotvane {

namespace {

// The code of the warning about a layout number that is no number.
constexpr std::int32_t kLayoutNumberWarningCode = 2001;
// The code of the warnings of the project file's read.
constexpr std::int32_t kReadWarningCode = 2003;

// A value inside a quoted attribute of generated markup.
std::u16string MarkupValue(std::u16string_view text) {
    const std::u16string copy(text);
    const std::unique_ptr<char16_t, quenvar::MemDeleter> escaped(
        quenvar::XMLEscapeDupW(copy.c_str()));
    std::u16string out;
    if (escaped == nullptr) return out;
    for (const char16_t* unit = escaped.get(); *unit != 0; ++unit) {
        if (*unit == u'{') out.push_back(u'\\');
        out.push_back(*unit);
    }
    return out;
}

// A series title as an item of the comma-separated title list: one with a comma is enclosed
// in the data-set quote, which the chart reads as one item. The chart reads no more of a title
// than its first kChartTitleUnits, so the rest of a long one is not written.
std::u16string ListTitle(std::u16string_view whole) {
    std::u16string title;
    for (const char16_t unit : whole) {
        if (title.size() == quenvar::kChartTitleUnits) break;
        if (unit != quenvar::kDataSetQuote) title.push_back(unit);
    }
    if (title.find(u',') == std::u16string::npos) return title;
    return quenvar::kDataSetQuote + title + quenvar::kDataSetQuote;
}

std::u16string UnitText(char16_t unit) {
    return unit != 0 ? std::u16string(1, unit) : std::u16string();
}

std::u16string Fixed(double value) {
    char16_t text[64];
    quenvar::SNPrintfW(text, std::size(text), u"%f", value);
    return text;
}

struct Fit {
    double x, y, w, h;
};

// Fits W x H into MW x MH keeping its proportions and centres it; nothing when a side is 0.
std::optional<Fit> FitInto(std::uint64_t width, std::uint64_t height, std::uint64_t mediaWidth,
                           std::uint64_t mediaHeight) {
    if (width == 0 || height == 0 || mediaWidth == 0 || mediaHeight == 0) return std::nullopt;
    std::uint64_t w = 0, h = 0;
    if (static_cast<double>(height) / static_cast<double>(width) <
        static_cast<double>(mediaHeight) / static_cast<double>(mediaWidth)) {
        w = mediaWidth;
        h = mediaWidth * height / width;
    } else {
        h = mediaHeight;
        w = mediaHeight * width / height;
    }
    return Fit{static_cast<double>(mediaWidth / 2) - static_cast<double>(w) / 2.0,
               static_cast<double>(mediaHeight / 2) - static_cast<double>(h) / 2.0,
               static_cast<double>(w), static_cast<double>(h)};
}

// The scale at which the movie draws a content `width` units wide that `fit` places; 1 when it
// is placed unscaled.
std::u16string ScaleText(const std::optional<Fit>& fit, std::uint32_t width) {
    char16_t text[32];
    quenvar::SNPrintfW(text, std::size(text), u"%.9g",
                       fit && width != 0 ? fit->w / static_cast<double>(width) : 1.0);
    return text;
}

// "name=\"value\" " with an escaped value.
void Attribute(std::u16string& out, std::u16string_view name, std::u16string_view value) {
    out.append(name).append(u"=\"").append(MarkupValue(value)).append(u"\" ");
}

void NumberAttribute(std::u16string& out, std::u16string_view name, std::int64_t value) {
    out.append(name).append(u"=\"").append(Decimal(value)).append(u"\" ");
}

}  // namespace

const char16_t* ChartDocument::BuildMovieMarkup(int reset) {
    if (reset) markup_.clear();
    SetMediaWidth(GetMediaWidth());
    SetMediaHeight(GetMediaHeight());
    const bool first = generation_ == 0;
    // A continuation replaces the clip's content on a new frame of the same text.
    markup_ += first ? u"<MovieClip id=\"__chart\" flags=\"define\">\n" : u"<Remove/>\n";
    markup_ += u"<Frame>\n";
    if (!frameSrc_.empty()) WriteFrameTag();
    if (!series_.empty()) WriteSeriesTags();
    markup_ += u"</Frame>\n";
    if (first) {
        markup_ += u"</MovieClip>\n";
        // The chart is drawn without the layout it cannot find, and says so.
        if (!unreadLayoutSrc_.empty()) {
            const quenvar::MarkupMessage& message = quenvar::kMsgCouldNotAccess;
            engine_->GetCompileState().ReportError(message.kind, -1, message.code, message.text,
                                                   unreadLayoutSrc_.c_str());
        }
        for (const std::u16string& warning : readWarnings_) {
            engine_->GetCompileState().ReportError(quenvar::kMessageWarning, -1, kReadWarningCode,
                                                   u"%ls", warning.c_str());
        }
        ReportDecimalCommas();
        if (!layoutSrc_.empty()) {
            WriteLayoutPart();
        } else {
            WriteChartPlacement();
        }
        if (!WriteSoundPart()) return nullptr;
    }
    if (!reset) ++generation_;
    return markup_.c_str();
}

void ChartDocument::WriteCommonAxisAttributes() {
    if (!prefix_.empty()) Attribute(markup_, u"valueAxisPrepender", prefix_);
    if (!suffix_.empty()) Attribute(markup_, u"valueAxisAppender", suffix_);
    Attribute(markup_, u"valueAxisDecimalSeparator", UnitText(decimalSeparator_));
    Attribute(markup_, u"valueAxisThousandSeparator", UnitText(thousandsSeparator_));
}

void ChartDocument::WriteFontAttributes() {
    const std::u16string& face = font_.empty() ? defaultFont_ : font_;
    if (!face.empty()) Attribute(markup_, u"font", face);
    NumberAttribute(markup_, u"fontSize", fontSize_);
    markup_ += u"fontstyle=\"";
    markup_ += (fontStyle_ & 1) ? u"bold" : u"";
    markup_ += u",";
    markup_ += (fontStyle_ & 2) ? u"italic" : u"";
    markup_ += u"\" ";
}

void ChartDocument::WriteFrameTag() {
    markup_ += u"<_Chart ";
    Attribute(markup_, u"frameSrc", frameSrc_);
    if (!frameBaseColor_.empty()) Attribute(markup_, u"frameBaseColor", frameBaseColor_);
    if (!series_.empty()) Attribute(markup_, u"elementSrc", FrameElementSrc());
    if (!pluginSrc_.empty() && (featureFlags_ & kFeaturePlugin)) {
        Attribute(markup_, u"pluginSrc", pluginSrc_);
    }
    Attribute(markup_, u"metatype", metatype_ + u"(" + UnitText(orientation_) + u")");
    Attribute(markup_, u"frame", FrameFlagsText(frameFlags_) + u"," + legend_);
    markup_ += u"element=\"\" ";
    NumberAttribute(markup_, u"animationSpeed", animationSpeed_);
    if (!dataSetName_.empty()) Attribute(markup_, u"dataSet", dataSetName_);
    if (precisionSet_) NumberAttribute(markup_, u"valueAxisPrecision", precision_);
    WriteCommonAxisAttributes();
    if (axisMinSet_) NumberAttribute(markup_, u"valueAxisMin", axisMin_);
    if (axisMaxSet_) NumberAttribute(markup_, u"valueAxisMax", axisMax_);
    if (intervalSet_) NumberAttribute(markup_, u"valueAxisInterval", interval_);
    if (marksSet_) NumberAttribute(markup_, u"valueAxisMarks", marks_);
    if (threeDSet_)
        Attribute(markup_, u"threeD", Decimal(threeDAngle_) + u"," + Decimal(threeDDepth_));
    Attribute(markup_, u"bounds", bounds_);
    Attribute(markup_, u"pos", pos_);
    WriteFontAttributes();
    const bool horizontal = (orientation_ | 0x20) == u'h';
    NumberAttribute(markup_, horizontal ? u"indepAngle" : u"valueAngle", horizontalAngle_);
    NumberAttribute(markup_, horizontal ? u"valueAngle" : u"indepAngle", verticalAngle_);
    if (!indepColumn_.empty()) Attribute(markup_, u"indepColumn", indepColumn_);
    WriteColumnAttribute(markup_, u"valueColumn", 0, -1);
    WriteColumnAttribute(markup_, u"valueTitle", 0, -1);
    WriteLabelledColumns();
    markup_ += u"elementBaseColor=\"";
    for (std::uint32_t color : elementColors_) markup_ += ColorText(color) + u",";
    markup_ += u"\" />\n";
}

// Groups are runs of neighbouring series with the same element file, from the last series down;
// a detached series gets a tag of its own right after the group above it.
void ChartDocument::WriteSeriesTags() {
    std::ptrdiff_t top = static_cast<std::ptrdiff_t>(series_.size()) - 1;
    std::u16string reference = series_[static_cast<std::size_t>(top)]->elementSrc;
    while (top >= 0) {
        std::ptrdiff_t i = top;
        std::ptrdiff_t start = 0;
        std::ptrdiff_t detached = -1;
        for (; i >= 0; --i) {
            const ChartSeries& series = *series_[static_cast<std::size_t>(i)];
            if (series.detach) {
                detached = i;
                start = i + 1;
                break;
            }
            if (!EqualNoCase(series.elementSrc, reference)) {
                start = i + 1;
                reference = series.elementSrc;
                break;
            }
        }
        if (i < 0) start = 0;
        if (detached >= 0) {
            if (detached < top)
                WriteChartTag(static_cast<std::size_t>(detached + 1),
                              static_cast<std::size_t>(top));
            WriteChartTag(static_cast<std::size_t>(detached), static_cast<std::size_t>(detached));
            top = detached - 1;
        } else {
            WriteChartTag(static_cast<std::size_t>(start), static_cast<std::size_t>(top));
            top = start - 1;
        }
    }
}

void ChartDocument::WriteChartTag(std::size_t first, std::size_t last) {
    if (last < first || first >= series_.size()) return;
    last = std::min(last, series_.size() - 1);
    const ChartSeries& lead = *series_[first];
    markup_ += u"<_Chart ";
    if (!frameSrc_.empty()) Attribute(markup_, u"frameSrc", frameSrc_);
    if (!frameBaseColor_.empty()) Attribute(markup_, u"frameBaseColor", frameBaseColor_);
    Attribute(markup_, u"elementSrc", lead.elementSrc);
    if (!pluginSrc_.empty() && (featureFlags_ & kFeaturePlugin)) {
        Attribute(markup_, u"pluginSrc", pluginSrc_);
    }
    Attribute(markup_, u"metatype", metatype_ + u"(" + UnitText(orientation_) + u")");
    markup_ += u"frame=\"lastContext\" ";
    Attribute(markup_, u"element", lead.ShowFlagsText());
    NumberAttribute(markup_, u"animationSpeed", animationSpeed_);
    if (!dataSetName_.empty()) Attribute(markup_, u"dataSet", dataSetName_);
    if (axisMinSet_) NumberAttribute(markup_, u"valueAxisMin", axisMin_);
    if (axisMaxSet_) NumberAttribute(markup_, u"valueAxisMax", axisMax_);
    WriteCommonAxisAttributes();
    if (threeDSet_)
        Attribute(markup_, u"threeD", Decimal(threeDAngle_) + u"," + Decimal(threeDDepth_));
    Attribute(markup_, u"bounds", bounds_);
    Attribute(markup_, u"pos", pos_);
    WriteFontAttributes();
    if (!indepColumn_.empty()) Attribute(markup_, u"indepColumn", indepColumn_);
    if (linkTarget_) Attribute(markup_, u"linkTarget", *linkTarget_);
    const auto signedLast = static_cast<std::ptrdiff_t>(last);
    for (const char16_t* name :
         {u"linkColumn", u"colorColumn", u"tooltipColumn", u"valueColumn", u"valueTitle"}) {
        WriteColumnAttribute(markup_, name, first, signedLast);
    }
    // The colour of the group's first series comes first.
    markup_ += u"elementBaseColor=\"";
    for (std::size_t i = first; i < elementColors_.size(); ++i)
        markup_ += ColorText(elementColors_[i]) + u",";
    for (std::size_t i = 0; i < first && i < elementColors_.size(); ++i) {
        markup_ += ColorText(elementColors_[i]) + u",";
    }
    markup_ += u"\" />\n";
}

// The frame names the series whose tags label their values, so that its layout keeps room for
// their largest labels.
void ChartDocument::WriteLabelledColumns() {
    std::u16string columns;
    for (const auto& series : series_) {
        if ((series->showFlags & kShowElement) == 0 || (series->showFlags & kShowValueLabel) == 0 ||
            series->valueColumn.empty()) {
            continue;
        }
        if (!columns.empty()) columns += u",";
        columns += MarkupValue(series->valueColumn);
    }
    if (!columns.empty()) markup_ += u"valueLabelColumn=\"" + columns + u"\" ";
}

// Items keep their series' positions (an empty item between commas) whenever one is set, so
// titles, links and colours never move to another series; with none set the list is empty.
void ChartDocument::WriteColumnAttribute(std::u16string& out, std::u16string_view name,
                                         std::size_t first, std::ptrdiff_t last) const {
    if (series_.empty()) return;
    const std::size_t end = last < 0 ? series_.size() - 1
                                     : std::min(static_cast<std::size_t>(last), series_.size() - 1);
    std::vector<std::u16string> items;
    bool anySet = false;
    for (std::size_t i = first; i <= end; ++i) {
        const ChartSeries& series = *series_[i];
        std::u16string item;
        if (EqualNoCase(name, u"valueColumn")) {
            item = series.valueColumn;
        } else if (EqualNoCase(name, u"valueTitle")) {
            item = ListTitle(series.valueTitle ? std::u16string_view(*series.valueTitle) : u"");
        } else if (EqualNoCase(name, u"linkColumn")) {
            item = series.linkColumn;
        } else if (EqualNoCase(name, u"tooltipColumn")) {
            item = series.tooltipColumn;
        } else if (EqualNoCase(name, u"colorColumn")) {
            item = series.colorColumn;
        }
        anySet = anySet || !item.empty();
        items.push_back(MarkupValue(item));
    }
    out.append(name).append(u"=\"");
    if (anySet) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i != 0) out += u",";
            out += items[i];
        }
    }
    out += u"\" ";
}

void ChartDocument::WriteLayoutPart() {
    std::u16string source;
    if (quenvar::PathIsAbsolute(layoutSrc_)) {
        source = layoutSrc_;
    } else {
        const char16_t* base = engine_->BaseDirectory();
        source = base != nullptr ? base : engine_->DocumentFolder();
        source += u"chart/layout/";
        source += layoutSrc_;
    }
    source = CutText(source, kPathUnits);
    // A layout's markup stands inside the movie's own, so that the values it names are named
    // before the chart is expanded: the chart takes the scale of its texts from them. Any other
    // file, or one that cannot be read, is left to the engine, which reports it.
    // A number property that is no number would leave every size and place the layout
    // computes from it unreadable, and the chart with them: the movie takes the default, and
    // says so.
    for (const BadLayoutNumber& bad : BadLayoutNumbers()) {
        markup_ += u"<Let name='" + MarkupValue(bad.variable) + u"' value='" +
                   MarkupValue(bad.fallback) + u"'/>";
        engine_->GetCompileState().ReportError(
            quenvar::kMessageWarning, -1, kLayoutNumberWarningCode,
            u"The layout's '%ls' (%ls) is '%ls', which is not a number: its default %ls is used",
            bad.label.c_str(), bad.variable.c_str(), bad.value.c_str(), bad.fallback.c_str());
    }
    const bool markupFile =
        source.size() >= 4 &&
        EqualNoCase(std::u16string_view(source).substr(source.size() - 4), u".mml");
    std::size_t length = 0;
    const std::unique_ptr<char16_t, quenvar::MemDeleter> text(
        markupFile ? quenvar::LoadTextFileW(source.c_str(), &length) : nullptr);
    if (text != nullptr) {
        markup_ += u"<MovieClip id='__layout' flags='define'>";
        markup_.append(text.get(), length);
        markup_ += u"</MovieClip>";
    } else {
        markup_ += u"<MovieClip id='__layout' src='" + MarkupValue(source) + u"' flags='define'/>";
    }
    const bool animated = (featureFlags_ & kFeatureStartAnimation) != 0;
    engine_->SetVariableInt(u"layout.animation", animated ? 1 : 0);
    // The chart's font, which a layout's title keeps to where it has room.
    engine_->SetVariableInt(u"chart.fontsize", fontSize_);
    const bool hidden = layoutStartInvisible_ && animated;
    // A layout is drawn for its own size, or for the chart's size in a dimension it leaves
    // open, and scaled into the movie like a chart without one. The layout scales the chart's
    // texts further by its own scale of the chart.
    const std::optional<Fit> fit =
        FitInto(GetLayoutWidth(), GetLayoutHeight(), GetMediaWidth(), GetMediaHeight());
    engine_->SetVariable(u"chart.textscale", ScaleText(fit, GetLayoutWidth()).c_str());
    markup_ += u"<place id='__layout'";
    if (fit) {
        markup_ += u" pos='" + Fixed(fit->x) + u"," + Fixed(fit->y) + u"' size='" + Fixed(fit->w) +
                   u"," + Fixed(fit->h) + u"'";
    }
    markup_ += hidden ? u">\n<param name='_alpha' value='0'/></place>" : u"/>\n";
}

void ChartDocument::WriteChartPlacement() {
    const std::optional<Fit> fit =
        FitInto(chartWidth_, chartHeight_, GetMediaWidth(), GetMediaHeight());
    engine_->SetVariable(u"chart.textscale", ScaleText(fit, chartWidth_).c_str());
    if (!fit) {
        // A chart without an area is placed unscaled.
        markup_ += u"<Place id=\"__chart\"/>\n";
        return;
    }
    markup_ += u"<Place id=\"__chart\" pos=\"" + Fixed(fit->x) + u"," + Fixed(fit->y) +
               u"\" size=\"" + Fixed(fit->w) + u"," + Fixed(fit->h) + u"\"/>\n";
}

bool ChartDocument::WriteSoundPart() {
    if (!audioSrc_.empty() && (featureFlags_ & kFeatureSound)) {
        std::u16string resolved;
        if (!engine_->ResolvePath(audioSrc_.c_str(), resolved)) return false;
        engine_->SetVariable(u"audio.src", resolved.c_str());
        const bool autostart = audioAutostart_ && (featureFlags_ & kFeatureAutostart);
        engine_->SetVariableInt(u"audio.autostart", autostart ? 1 : 0);
    } else {
        engine_->SetVariable(u"audio.src", nullptr);
    }
    markup_ += u"<if def='audio.src'>";
    const std::size_t wav = [&] {
        for (std::size_t i = 0; i + 4 <= audioSrc_.size(); ++i) {
            if (EqualNoCase(std::u16string_view(audioSrc_).substr(i, 4), u".wav")) return i;
        }
        return std::u16string::npos;
    }();
    if (wav != std::u16string::npos && wav + 4 == audioSrc_.size()) {
        markup_ += u"<audio src='{&audio.src}' type='stream' encoding='adpcm(med)' fx='loop(0)'/>";
    } else {
        markup_ += u"<audio src='{&audio.src}' type='stream' fx='loop(0)'/>";
    }
    markup_ +=
        u"<if test='{= audio.autostart == 0}'><script>if(autostartDone == undefined)"
        u"{autostartDone=1; stop();}</script></if></if>";
    return true;
}

}  // namespace plotvane
