// Writing a chart project: the same ASCII text is saved to a file and kept as the undo
// snapshot.
#include <string>

#include "app/document/chart_document.h"
#include "app/document/document_text.h"
#include "app/document/project_text.h"
#include "app/document/safe_file.h"
#include "engine/core/session/engine_session.h"

namespace plotvane {

namespace {

// Leaves a space after the closing quote, so calls can follow one another inside a tag with no
// separator of their own. `name` is copied unescaped and so must already be a legal XML attribute
// name.
void Text(std::string& out, const char* name, std::u16string_view value) {
    out += name;
    out += "=\"";
    AppendProjectValue(out, value);
    out += "\" ";
}

void Number(std::string& out, const char* name, std::int64_t value) {
    out += name;
    out += "=\"";
    AppendProjectValue(out, Decimal(value));
    out += "\" ";
}

// A zero unit stands for no separator or orientation. It becomes an empty value, because
// AppendProjectValue would turn it into a reference to character 0, which XML does not allow.
std::u16string UnitText(char16_t unit) {
    return unit != 0 ? std::u16string(1, unit) : std::u16string();
}

}  // namespace

// Opens the <chart> element, which WriteProject closes at the very end. Attributes behind a flag
// or an emptiness test are left out when unset; the others are written even when their value is
// empty.
bool ChartDocument::WriteChartAttributes(std::string& out) {
    out += "<chart ";
    Number(out, "version", kProjectVersion);
    if (!frameSrc_.empty()) Text(out, "frameSrc", frameSrc_);
    if (!pluginSrc_.empty()) Text(out, "pluginSrc", pluginSrc_);
    // At most one of the two names is written, as an attribute given twice would make the file
    // ill-formed XML.
    if (!layoutSrc_.empty()) {
        Text(out, "layoutSrc", layoutSrc_);
    } else if (!unreadLayoutSrc_.empty()) {
        Text(out, "layoutSrc", unreadLayoutSrc_);
    }
    Text(out, "frame", FrameFlagsText(frameFlags_));
    Text(out, "legend", legend_);
    if (!frameBaseColor_.empty()) Text(out, "frameBaseColor", frameBaseColor_);
    // The flag decides, not the number, so a precision deliberately set to 0 is still written. The
    // axis limits, interval and marks work the same way.
    if (precisionSet_) Number(out, "valueAxisPrecision", precision_);
    if (!prefix_.empty()) Text(out, "valueAxisPrepender", prefix_);
    if (!suffix_.empty()) Text(out, "valueAxisAppender", suffix_);
    Text(out, "valueAxisDecimalSeparator", UnitText(decimalSeparator_));
    Text(out, "valueAxisThousandSeparator", UnitText(thousandsSeparator_));
    if (axisMinSet_) Number(out, "valueAxisMin", axisMin_);
    if (axisMaxSet_) Number(out, "valueAxisMax", axisMax_);
    if (intervalSet_) Number(out, "valueAxisInterval", interval_);
    if (marksSet_) Number(out, "valueAxisMarks", marks_);
    if (threeDSet_) {
        Number(out, "threeDAngle", threeDAngle_);
        Number(out, "threeDDepth", threeDDepth_);
    }
    Text(out, "bounds", bounds_);
    Text(out, "pos", pos_);
    Number(out, "horizontalAngle", horizontalAngle_);
    Number(out, "verticalAngle", verticalAngle_);
    if (!font_.empty()) Text(out, "font", font_);
    Number(out, "fontSize", fontSize_);
    Number(out, "fontStyle", fontStyle_);
    if (!indepColumn_.empty()) Text(out, "indepColumn", indepColumn_);
    // Tests whether a target is present, not whether it has text: an empty one is written as
    // linkTarget="".
    if (linkTarget_) Text(out, "linkTarget", *linkTarget_);
    Number(out, "width", chartWidth_);
    Number(out, "height", chartHeight_);
    Number(out, "animationspeed", animationSpeed_);
    Text(out, "orientation", UnitText(orientation_));
    Text(out, "metatype", metatype_);
    out += ">\n";
    return true;
}

// The document supplies only the variables' names; their values are read from the engine at the
// moment of writing.
void ChartDocument::WriteVariables(std::string& out, std::u16string_view projectPath) {
    out += "<vars>\n";
    for (const std::u16string& name : layoutVariables_) {
        const char16_t* value = engine_->GetVariable(name.c_str());
        out += "<singleVar ";
        Text(out, "name", name);
        // Drops the space Text has just added, since the next piece brings its own: <singleVar
        // name="x" value="1"/>.
        out.pop_back();
        out += " value=\"";
        // A variable the engine returns null for keeps its entry, with an empty value.
        if (value != nullptr) AppendProjectValue(out, value);
        out += "\"/>\n";
    }
    if (!audioSrc_.empty()) {
        out += "<singleVar name=\"audio.src\" value=\"";
        // `projectPath` is empty when WriteProject was given no path, as for an undo text; only a
        // save to a file passes the folder to compare with.
        AppendProjectValue(out, ProjectSoundPath(audioSrc_, projectPath));
        out += "\"/>\n<singleVar name=\"audio.autostart\" value=\"";
        out += audioAutostart_ ? '1' : '0';
        out += "\"/>\n";
    }
    out += "</vars>\n";
}

void ChartDocument::WriteDataSet(std::string& out) {
    // The header and the cells' quotes are written so that the file stays well-formed XML.
    out += "<dataset>\n&lt;";
    const char16_t* header = engine_->DataSetHeaderText(dataSetName_.c_str());
    std::u16string_view columns = header != nullptr ? header : u"<>";
    // Takes off the header's own angle brackets, because the escaped pair is written around it
    // here: "<a,b>" has 5 units and leaves the 3 of "a,b". The "<>" used for a missing header
    // leaves nothing.
    if (columns.size() >= 2) columns = columns.substr(1, columns.size() - 2);
    AppendProjectValue(out, columns);
    out += "&gt;\n";
    const char* rows = engine_->DataSetRowsText(dataSetName_.c_str());
    if (rows != nullptr) AppendRowsText(out, rows);
    out += "</dataset>\n";
}

// With a null path the text is only kept, not saved. The returned pointer reaches into
// projectText_, so it holds only until that string next changes; null means failure, with the
// reason in failure_.
const char* ChartDocument::WriteProject(const char16_t* path) {
    std::u16string resolved;
    if (path != nullptr && (!ResolvePath(path, resolved) || resolved.empty())) {
        failure_ = u"the file name cannot be resolved";
        return nullptr;
    }
    // Built in a local string, so that a failed save leaves the previous projectText_ as it was.
    // The last text's capacity is reserved because successive texts tend to be of similar length.
    std::string text;
    text.reserve(projectText_.capacity());
    WriteChartAttributes(text);
    WriteVariables(text, resolved);
    if (!dataSetName_.empty()) WriteDataSet(text);
    text += "<series>\n";
    for (const auto& series : series_) {
        text += "<singleseries ";
        if (series->valueTitle) Text(text, "valueTitle", *series->valueTitle);
        if (!series->elementSrc.empty()) Text(text, "elementSrc", series->elementSrc);
        Text(text, "element", series->ShowFlagsText());
        if (!series->valueColumn.empty()) Text(text, "valueColumn", series->valueColumn);
        Number(text, "detach", series->detach);
        if (!series->linkColumn.empty()) Text(text, "linkColumn", series->linkColumn);
        if (!series->tooltipColumn.empty()) Text(text, "tooltipColumn", series->tooltipColumn);
        if (!series->colorColumn.empty()) Text(text, "colorColumn", series->colorColumn);
        text += "/>\n";
    }
    text += "</series>\n<colors>\n";
    // Colours carry no index in the file, so their order here is all that tells them apart.
    for (std::uint32_t color : elementColors_) {
        text += "<color value=\"";
        AppendProjectValue(text, ColorText(color));
        text += "\"/>\n";
    }
    text += "</colors>\n</chart>";

    // The save must succeed before failure_ is cleared and the new text replaces the old.
    if (path != nullptr && !SaveFileContents(resolved, text, failure_)) return nullptr;
    failure_.clear();
    projectText_ = std::move(text);
    return projectText_.c_str();
}

}  // namespace plotvane
