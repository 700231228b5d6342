// Reading a layout's settings file ("chart/layout/<name>.settings"): the layout's markup file,
// size and start flag, and the defaults of its properties.
#include "app/document/chart_document.h"
#include "app/document/document_text.h"
#include "app/document/layout_properties.h"
#include "engine/core/files.h"
#include "engine/core/markup_reader.h"
#include "engine/core/session/engine_session.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"

namespace plotvane {

namespace {

constexpr char16_t kLayoutFolder[] = u"chart/layout/";

// The settings file of a layout name: the name itself when it names one, else the name with
// its extension replaced; nothing for a name without an extension.
std::optional<std::u16string> SettingsFileName(std::u16string_view name) {
    const std::u16string text(name);
    // A layout is a file of the layout folder, never a path elsewhere.
    if (text.find_first_of(u"/\\") != std::u16string::npos) return std::nullopt;
    if (quenvar::StrFindLastNoCaseW(text.c_str(), u".settings") != nullptr) return text;
    const std::size_t dot = text.rfind(u'.');
    if (dot == std::u16string::npos) return std::nullopt;
    return text.substr(0, dot) + u".settings";
}

std::uint32_t Dimension(const quenvar::MarkupReader& reader, const char16_t* name) {
    std::uint32_t value = 0;
    const auto text = reader.GetAttributeTrimmed(name);
    return text && quenvar::ParseUIntW(text->c_str(), &value) ? value : 0;
}

}  // namespace

std::optional<std::u16string> ChartDocument::LayoutSettingsPath(const char16_t* name) {
    const std::optional<std::u16string> file =
        name != nullptr ? SettingsFileName(name) : std::nullopt;
    std::u16string path;
    if (!file ||
        !engine_->ResolvePath((u"'/" + std::u16string(kLayoutFolder) + *file).c_str(), path)) {
        return std::nullopt;
    }
    if (!quenvar::FileExistsW(path.c_str())) {
        const std::u16string found = InstalledName(kLayoutFolder, *file);
        if (found == *file ||
            !engine_->ResolvePath((u"'/" + std::u16string(kLayoutFolder) + found).c_str(), path)) {
            return std::nullopt;
        }
    }
    // Longer paths are not usable names on every system the projects travel to.
    if (path.size() > kPathUnits) return std::nullopt;
    return path;
}

bool ChartDocument::ReadLayoutSettings(const char16_t* name) {
    const std::optional<std::u16string> path = LayoutSettingsPath(name);
    quenvar::MarkupReader reader;
    if (!path || !reader.LoadFile(path->c_str())) return false;
    ApplyLayoutSettings(reader);
    return true;
}

std::vector<ChartDocument::BadLayoutNumber> ChartDocument::BadLayoutNumbers() {
    std::vector<BadLayoutNumber> bad;
    const std::optional<std::u16string> path = LayoutSettingsPath(layoutSrc_.c_str());
    quenvar::MarkupReader reader;
    if (!path || !reader.LoadFile(path->c_str())) return bad;
    reader.ResetCursors();
    while (reader.SeekTag(nullptr, u"Property", nullptr, nullptr, 1) != nullptr) {
        const auto type = reader.GetAttributeTrimmed(u"type");
        if (!type || !EqualNoCase(*type, u"number")) continue;
        // Named as the Layout tab names it: "varName", else "name".
        const std::u16string label = reader.GetAttribute(u"name").value_or(u"");
        const std::u16string variable = reader.GetAttribute(u"varName").value_or(label);
        const std::optional<std::u16string> fallback = reader.GetAttribute(u"value");
        // A default that is no number either cannot mend the value.
        if (variable.empty() || !fallback || !IsLayoutNumber(*fallback)) continue;
        const char16_t* value = GetVariable(variable.c_str());
        if (value != nullptr && IsLayoutNumber(value)) continue;
        bad.push_back({variable, label.empty() ? variable : label, value != nullptr ? value : u"",
                       *fallback});
    }
    return bad;
}

void ChartDocument::ApplyLayoutSettings(quenvar::MarkupReader& reader) {
    reader.ResetCursors();
    if (reader.SeekTag(nullptr, u"Layout", nullptr, nullptr, 1) != nullptr) {
        const std::uint32_t width = Dimension(reader, u"width");
        const std::uint32_t height = Dimension(reader, u"height");
        const auto flags = reader.GetAttribute(u"flags");
        const bool startInvisible = flags && ContainsNoCase(*flags, u"startinvisible");
        if (const auto src = reader.GetAttributeTrimmed(u"src")) {
            SetLayout(src->c_str(), width, height, startInvisible ? 1 : 0);
            std::uint32_t movieWidth = 0, movieHeight = 0;
            GetMovieSize(movieWidth, movieHeight);
            SetMediaWidth(movieWidth);
            SetMediaHeight(movieHeight);
        }
    } else {
        reader.ResetCursors();
    }
    while (reader.SeekTag(nullptr, u"Property", nullptr, nullptr, 1) != nullptr) {
        const auto variable = reader.GetAttributeTrimmed(u"varName");
        const auto value = reader.GetAttribute(u"value");
        if (!variable || !value || variable->empty()) continue;
        const std::u16string key = CutText(*variable, kColumnUnits);
        if (GetVariable(key.c_str()) == nullptr) SetLayoutVariable(key.c_str(), value->c_str());
    }
}

}  // namespace plotvane
