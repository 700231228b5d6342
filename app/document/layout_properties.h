// What the Layout tab shows of the installed layouts: the list of layout settings files, the
// properties of one layout with the document's values, the templates list, and the texts the
// property editors read and write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plotvane {

class ChartDocument;

// One property of a layout, as the property tree shows it.
struct LayoutPropertyItem {
    std::u16string variableName;
    std::u16string label;
    std::u16string type = u"text";
    std::u16string value;
    std::u16string options;
    std::u16string description;
    std::uint32_t level = 0;  // 0 for a top-level property; others hang under the last of those
};

// A layout settings file read for the property tree.
struct LayoutDescription {
    // The Layout element's movie, size and start flag, when it has a "src".
    std::optional<std::u16string> src;
    std::uint32_t width = 0, height = 0;
    bool startInvisible = false;
    std::vector<LayoutPropertyItem> properties;
};

// One installed layout of the list.
struct LayoutListEntry {
    std::u16string fileName;  // with extension, without folder
    // The Layout element's "name"; without one the layout is not shown, but keeps its place.
    std::optional<std::u16string> name;
    std::u16string picture;  // file name in the pictures folder
};

// Reads a layout settings file. A property with a "value" attribute shows the document's value
// of its variable when that is set and not empty, else the attribute. Nothing when the file
// cannot be read.
std::optional<LayoutDescription> ReadLayoutDescription(const std::filesystem::path& path,
                                                       ChartDocument& document);

// The "*.settings" files of the folder, sorted by name, without those beginning with "__". A
// file that cannot be read is left out and the others still listed.
std::vector<LayoutListEntry> ListLayouts(const std::filesystem::path& folder);

// The "*.pvp" files of the folder, in any case, full paths sorted by name.
std::vector<std::filesystem::path> ListTemplates(const std::filesystem::path& folder);

// The entries of a choice property: its options split at every "|".
std::vector<std::u16string> SplitChoiceOptions(const std::u16string& options);

// Whether a "number" property's value is a number as the layout's expressions read one: digits
// with at most one '.', an optional sign and exponent, blanks around it ("28", "40.5", "-3");
// not "40,5", "40px", "abc" or "".
bool IsLayoutNumber(std::u16string_view value);

// A colour property's value ("#RRGGBB" or "RRGGBB") as 0x00RRGGBB; empty gives white. Digits
// that do not read count as 0.
std::uint32_t ParseLayoutColor(const std::u16string& value);

}  // namespace plotvane
