// The chart-type catalogue: the RegistryType entries of the definition files installed under
// "chart/element/", "chart/frame/" and "chart/plugin/". The process-wide catalogue is loaded
// once, under a system-wide lock, and is only read afterwards, so its ids stay stable for the
// life of the process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plotvane {

inline constexpr std::uint32_t kDefaultSortOrder = 100000;
// Units kept of one metatype word and of the metatype attribute.
inline constexpr std::size_t kMetatypeWordUnits = 31;
inline constexpr std::size_t kMetatypeAttributeUnits = 255;
// Id of the system-wide lock around the load.
inline constexpr std::uint32_t kRegistryLockId = 896627317;

// Catalogue kinds, also the index of a document's query lists.
inline constexpr int kElementKind = 0;
inline constexpr int kFrameKind = 1;
inline constexpr int kPluginKind = 2;

struct ChartRegistryEntry {
    std::optional<std::u16string> name;
    std::optional<std::u16string> description;
    std::u16string defaultBaseColor;
    std::u16string icon;
    std::u16string file;
    std::optional<std::u16string> metatype;
    std::optional<std::u16string> category;
    char16_t orientation = u'h';
    std::optional<std::u16string> keywords;
    std::uint32_t sortorder = kDefaultSortOrder;
    std::int32_t id = 0;
    // An element whose points run from edge to edge, as lines and areas do (the "indeparea"
    // flag of its definition), not one per row's centre, as columns and bars do.
    bool indepArea = false;
};

using RegistryList = std::vector<std::unique_ptr<ChartRegistryEntry>>;

class ChartRegistry {
public:
    // Reads the three folders below `baseDirectory` (which ends with '/').
    static std::unique_ptr<ChartRegistry> Load(std::u16string_view baseDirectory);
    // The process-wide catalogue, loaded on first use from `baseDirectory` under the lock; null
    // before the first LoadProcess.
    static const ChartRegistry* LoadProcess(std::u16string_view baseDirectory);
    static const ChartRegistry* Process();

    const RegistryList& List(int kind) const { return lists_[kind]; }
    // The element with the id, through the index.
    const ChartRegistryEntry* FindElement(std::int32_t id) const;

private:
    // Reads one folder, in order of the lower-cased names; unreadable files are skipped.
    void ScanRegistryDir(std::u16string_view folder, int kind);

    RegistryList lists_[3];
    std::unordered_map<std::uint16_t, std::size_t> elementIndex_;
};

}  // namespace plotvane
