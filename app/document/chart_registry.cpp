/*
 * Builds the catalogue of chart types by reading definition files from three folders and turning
 * the words of their metatype attributes into numbered entries. Load fills a fresh registry one
 * folder at a time through ScanRegistryDir, while LoadProcess does the same once for the whole
 * process and keeps the result in a static that Process hands out. Ids are counted up in scan
 * order, so they depend on the sorted file list and on the order of the tags within each file.
 * FindElement relies on an index filled during the scan of the element folder.
 */
#include "app/document/chart_registry.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "app/document/chart_document.h"
#include "app/document/document_text.h"
#include "engine/core/char_case.h"
#include "engine/core/data_set_fields.h"
#include "engine/core/files.h"
#include "engine/core/markup_reader.h"
#include "engine/core/named_semaphore.h"
#include "engine/core/tokenizer.h"

namespace plotvane {

namespace {

// Indexed by kElementKind, kFrameKind and kPluginKind, so the order must match those constants.
constexpr const char16_t* kFolders[3] = {u"chart/element/", u"chart/frame/", u"chart/plugin/"};

std::unique_ptr<ChartRegistry>& ProcessRegistry() {
    static std::unique_ptr<ChartRegistry> registry;
    return registry;
}

std::mutex& ProcessMutex() {
    static std::mutex mutex;
    return mutex;
}

std::u16string Lowered(std::u16string text) {
    for (char16_t& unit : text) unit = quenvar::CharToLowerW(unit);
    return text;
}

// The files of a folder in order of their lower-cased names, without folders and "__" names.
std::vector<std::u16string> ListDefinitionFiles(const std::u16string& folder) {
    std::vector<std::u16string> names;
    quenvar::DirListing listing;
    // A folder that cannot be listed yields no names, which leaves its kind empty and lets the
    // load go on.
    if (!quenvar::DirListFirst(&listing, folder.c_str())) return names;
    char16_t name[quenvar::kDirNameUnits];
    int isFolder = 0;
    while (quenvar::DirListNext(&listing, name, &isFolder)) {
        const std::u16string_view text(name);
        if (isFolder || text.starts_with(u"__") || text == u"." || text == u"..") continue;
        names.emplace_back(text);
    }
    // Names that differ only in case, such as "Bar" and "bar", are ordered by their raw text, so
    // the order, and with it the ids, does not depend on how the folder is listed.
    std::ranges::sort(names, [](const std::u16string& a, const std::u16string& b) {
        const std::u16string la = Lowered(a), lb = Lowered(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

std::optional<std::u16string> Attribute(const quenvar::MarkupReader& reader, const char16_t* name) {
    return reader.GetAttributeTrimmed(name);
}

}  // namespace

std::unique_ptr<ChartRegistry> ChartRegistry::Load(std::u16string_view baseDirectory) {
    auto registry = std::make_unique<ChartRegistry>();
    for (int kind = 0; kind < 3; ++kind) {
        registry->ScanRegistryDir(std::u16string(baseDirectory) + kFolders[kind], kind);
    }
    return registry;
}

// The mutex covers both the test and the load, so a second thread waits and then gets the finished
// catalogue. Later calls return the same pointer and ignore their `baseDirectory`.
const ChartRegistry* ChartRegistry::LoadProcess(std::u16string_view baseDirectory) {
    const std::lock_guard<std::mutex> threads(ProcessMutex());
    if (ProcessRegistry()) return ProcessRegistry().get();
    // Other processes loading at the same time are kept apart by the system-wide lock; a lock
    // that cannot be had does not keep the catalogue from loading.
    quenvar::SemaphoreHandle handle = nullptr;
    // True only once the wait has succeeded, so the release below gives back only a lock that was
    // really taken.
    const bool locked = quenvar::SemaphoreCreate(&handle, kRegistryLockId, 1) &&
                        quenvar::SemaphoreWait(handle, true) == 1;
    ProcessRegistry() = Load(baseDirectory);
    if (locked) quenvar::SemaphoreRelease(handle);
    quenvar::SemaphoreClose(handle);
    return ProcessRegistry().get();
}

const ChartRegistry* ChartRegistry::Process() {
    return ProcessRegistry().get();
}

// The index gives a position in the element list; an unknown id gives null. The entry belongs to
// the registry.
const ChartRegistryEntry* ChartRegistry::FindElement(std::int32_t id) const {
    const auto found = elementIndex_.find(static_cast<std::uint16_t>(id));
    return found != elementIndex_.end() ? lists_[kElementKind][found->second].get() : nullptr;
}

// Numbering restarts at 1 for each folder, so an id identifies an entry only together with its
// kind.
void ChartRegistry::ScanRegistryDir(std::u16string_view folder, int kind) {
    RegistryList& list = lists_[kind];
    std::uint16_t nextId = 1;
    const std::u16string path(folder);
    for (const std::u16string& file : ListDefinitionFiles(path)) {
        quenvar::MarkupReader reader;
        if (!reader.LoadFile((path + file).c_str())) continue;
        bool indepArea = false;
        if (kind == kElementKind &&
            reader.SeekTag(nullptr, u"ElementDef", nullptr, nullptr, 1) != nullptr) {
            // Read once per file and copied to every entry the file produces.
            indepArea = ContainsNoCase(Attribute(reader, u"flags").value_or(u""), u"indeparea");
        }
        reader.ResetCursors();
        while (reader.SeekTag(nullptr, u"RegistryType", nullptr, nullptr, 1) != nullptr) {
            // A missing attribute becomes one blank, so the tag still yields one entry, with no
            // metatype.
            const std::u16string metatypes =
                CutText(Attribute(reader, u"metatype").value_or(u" "), kMetatypeAttributeUnits);
            std::size_t start = 0;
            for (;;) {
                const std::size_t comma = metatypes.find(u',', start);
                // For "line,area" the first piece is units 0 to 3; then start is 5, no comma is
                // found, and the oversized count makes substr run to the end.
                const std::u16string_view piece =
                    std::u16string_view(metatypes).substr(start, comma - start);
                auto entry = std::make_unique<ChartRegistryEntry>();
                // Empty pieces use up an id too: "a,,b" makes three entries, the middle one
                // without a metatype.
                entry->id = nextId++;
                const std::u16string word(quenvar::TrimBlanks(CutText(piece, kMetatypeWordUnits)));
                if (!word.empty()) entry->metatype = word;
                entry->category = Attribute(reader, u"category");
                entry->name = Attribute(reader, u"name");
                entry->description = Attribute(reader, u"description");
                entry->icon = CutText(Attribute(reader, u"icon").value_or(u""), kPathUnits);
                if (const auto orientation = Attribute(reader, u"orientation");
                    orientation && !orientation->empty()) {
                    // Only the first unit is kept, so "vertical" is stored as 'v'; a missing or
                    // empty attribute leaves 'h'.
                    entry->orientation = orientation->front();
                }
                entry->defaultBaseColor =
                    CutText(Attribute(reader, u"defaultBaseColor").value_or(u""), kColorTextUnits);
                if (const auto order = Attribute(reader, u"sortorder")) {
                    std::uint32_t value = 0;
                    // Text that does not parse leaves kDefaultSortOrder in place.
                    if (quenvar::ParseUIntW(order->c_str(), &value)) entry->sortorder = value;
                }
                entry->file = CutText(file, kPathUnits);
                entry->keywords = Attribute(reader, u"keywords");
                entry->indepArea = indepArea;
                // The size before the push is the position the entry is about to take, so this
                // must come before push_back.
                if (kind == kElementKind)
                    elementIndex_[static_cast<std::uint16_t>(entry->id)] = list.size();
                list.push_back(std::move(entry));
                if (comma == std::u16string::npos) break;
                start = comma + 1;
            }
        }
    }
}

}  // namespace plotvane
