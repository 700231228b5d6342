/*
 * Turns folders and settings markup into plain structures, and parses property values that are
 * kept as text. Both folder lists come from one scan that filters by extension and sorts by file
 * name. Each settings file gets a reader of its own, whose cursors are reset before each search
 * from the start. What cannot be read is dropped without a message: a file gives nothing or is
 * left out, a number gives 0.
 */
#include "app/document/layout_properties.h"

#include <algorithm>
#include <system_error>

#include "app/document/chart_document.h"
#include "app/document/document_text.h"
#include "engine/core/code_pages.h"
#include "engine/core/markup_reader.h"
#include "engine/core/tokenizer.h"

namespace plotvane {
namespace {

// An absent attribute and a text that does not parse both give 0, so callers cannot tell either
// from a written "0".
std::uint32_t Unsigned(const std::optional<std::u16string>& text) {
    std::uint32_t value = 0;
    return text && quenvar::ParseUIntW(text->c_str(), &value) ? value : 0;
}

// The folder's regular files with the extension in any case ("X.PVP" is a project too), hidden
// ones included, sorted by name.
std::vector<std::filesystem::path> FilesWithExtension(const std::filesystem::path& folder,
                                                      std::u16string_view extension) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error-code forms keep a missing or unreadable folder from throwing: the list is then
    // empty, or ends at the entry where stepping failed. The increment also overwrites an error
    // left by is_directory, so one bad entry does not end the scan.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        // Folders are not searched; any other entry counts, also one that cannot be read.
        if (!it->is_directory(error) &&
            EqualNoCase(quenvar::PathFromBytes(it->path().extension().string()), extension)) {
            files.push_back(it->path());
        }
    }
    // A directory iterator gives its entries in no set order.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return files;
}

}  // namespace

std::optional<LayoutDescription> ReadLayoutDescription(const std::filesystem::path& path,
                                                       ChartDocument& document) {
    quenvar::MarkupReader reader;
    if (!reader.LoadFile(quenvar::PathFromBytes(path.string()).c_str())) return std::nullopt;
    LayoutDescription layout;
    reader.ResetCursors();
    if (reader.SeekTag(nullptr, u"Layout", nullptr, nullptr, 1) != nullptr) {
        layout.width = Unsigned(reader.GetAttributeTrimmed(u"width"));
        layout.height = Unsigned(reader.GetAttributeTrimmed(u"height"));
        const auto flags = reader.GetAttribute(u"flags");
        layout.startInvisible = flags && ContainsNoCase(*flags, u"startinvisible");
        layout.src = reader.GetAttributeTrimmed(u"src");
    }
    // Properties are sought from the start again, whether or not a Layout tag was found.
    reader.ResetCursors();
    while (reader.SeekTag(nullptr, u"Property", nullptr, nullptr, 1) != nullptr) {
        LayoutPropertyItem item;
        // "name" fills both fields first, then "varName" replaces only the variable, so the order
        // matters. With name "Title" and varName "t" the label is "Title" and the variable "t";
        // with the name alone both are "Title".
        if (const auto name = reader.GetAttribute(u"name")) item.label = item.variableName = *name;
        if (const auto variable = reader.GetAttribute(u"varName")) item.variableName = *variable;
        item.level = Unsigned(reader.GetAttributeTrimmed(u"level"));
        if (const auto type = reader.GetAttribute(u"type")) item.type = *type;
        // Without a "value" attribute the document is not asked and the value stays empty. An item
        // without a variable name shows the attribute itself.
        if (const auto value = reader.GetAttribute(u"value")) {
            const char16_t* current = item.variableName.empty()
                                          ? nullptr
                                          : document.GetVariable(item.variableName.c_str());
            item.value = current != nullptr && *current != 0 ? current : *value;
        }
        item.options = reader.GetAttribute(u"options").value_or(u"");
        item.description = reader.GetAttribute(u"description").value_or(u"");
        layout.properties.push_back(std::move(item));
    }
    return layout;
}

std::vector<LayoutListEntry> ListLayouts(const std::filesystem::path& folder) {
    std::vector<LayoutListEntry> layouts;
    for (const auto& path : FilesWithExtension(folder, u".settings")) {
        const std::u16string fileName = quenvar::PathFromBytes(path.filename().string());
        // Tested before loading, so these files are not even opened.
        if (fileName.starts_with(u"__")) continue;
        quenvar::MarkupReader reader;
        if (!reader.LoadFile(quenvar::PathFromBytes(path.string()).c_str())) continue;
        // These defaults hold when the Layout tag or its "icon" is absent: "bars.settings" gets
        // the picture "bars.png" and no name.
        LayoutListEntry entry{fileName, std::nullopt,
                              quenvar::PathFromBytes(path.stem().string()) + u".png"};
        reader.ResetCursors();
        if (reader.SeekTag(nullptr, u"Layout", nullptr, nullptr, 1) != nullptr) {
            if (const auto icon = reader.GetAttribute(u"icon")) entry.picture = *icon;
            entry.name = reader.GetAttribute(u"name");
        }
        layouts.push_back(std::move(entry));
    }
    return layouts;
}

std::vector<std::filesystem::path> ListTemplates(const std::filesystem::path& folder) {
    return FilesWithExtension(folder, u".pvp");
}

// The result has at least one entry, and empty ones are kept: "a||b" gives "a", "" and "b", and an
// empty text gives one empty entry. An entry's index therefore matches its place in the options.
std::vector<std::u16string> SplitChoiceOptions(const std::u16string& options) {
    std::vector<std::u16string> entries;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = options.find(u'|', start);
        // For the last entry bar is npos, and the huge count that results is cut to the rest of
        // the text.
        entries.push_back(options.substr(start, bar - start));
        if (bar == std::u16string::npos) break;
        start = bar + 1;
    }
    return entries;
}

bool IsLayoutNumber(std::u16string_view value) {
    // Tabs, line breaks and other control units count as blanks too, being below the space.
    const auto blank = [](char16_t unit) { return unit <= u' '; };
    while (!value.empty() && blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && blank(value.back())) value.remove_suffix(1);
    // The copy supplies the terminating null, which a trimmed view does not have.
    const std::u16string number(value);
    return quenvar::IsNumberW(number.c_str()) != 0;
}

std::uint32_t ParseLayoutColor(const std::u16string& value) {
    std::u16string_view digits(value);
    if (digits.starts_with(u'#')) digits.remove_prefix(1);
    // A lone "#" gives white as well, since the sign is already removed.
    if (digits.empty()) return 0xFFFFFF;
    const auto hex = [](char16_t unit) -> int {
        if (unit >= u'0' && unit <= u'9') return unit - u'0';
        if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
        if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
        return -1;
    };
    std::uint32_t color = 0;
    // Each channel reads its own two digits, and missing ones add nothing: "#12" gives 0x120000.
    // Units after the sixth are ignored.
    for (std::size_t channel = 0; channel < 3; ++channel) {
        int byte = 0;
        for (std::size_t i = channel * 2; i < channel * 2 + 2 && i < digits.size(); ++i) {
            const int digit = hex(digits[i]);
            // Ends this channel only, so the next still starts at its own place: "12GG56" gives
            // 0x120056.
            if (digit < 0) break;
            byte = byte * 16 + digit;
        }
        // Earlier channels move up eight bits each time, which leaves the first one as red.
        color = (color << 8) | static_cast<std::uint32_t>(byte);
    }
    return color;
}

}  // namespace plotvane
