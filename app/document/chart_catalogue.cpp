// The document's side of the chart-type catalogue: queries into its lists, the walk over a
// query's result, and selections that copy an entry's file into the document.
#include <algorithm>
#include <set>

#include "app/document/chart_document.h"
#include "app/document/chart_registry.h"
#include "app/document/document_text.h"
#include "engine/core/char_case.h"
#include "engine/core/session/engine_session.h"
#include "engine/core/tokenizer.h"

namespace plotvane {

namespace {

using Query = std::vector<const ChartRegistryEntry*>;

// Texts compared without case, for the distinct-value queries.
struct NoCaseLess {
    // Compares unit by unit in lower case, so "Bar" and "BAR" are equivalent and a set keeps
    // whichever came first.
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return std::ranges::lexicographical_compare(a, b, [](char16_t x, char16_t y) {
            return quenvar::CharToLowerW(x) < quenvar::CharToLowerW(y);
        });
    }
};

// Entries without a metatype word or a category join no chart-type query.
bool IsChartType(const ChartRegistryEntry& entry) {
    // Tests that both optional texts are present, not what they hold: an empty text that is
    // present still counts.
    return entry.metatype && entry.category;
}

// One entry per distinct text; entries without the text take no part.
template <typename Pick>
Query Distinct(const RegistryList& list, Pick pick, bool chartTypesOnly = true) {
    // Holds plain pointers to entries the registry's list owns, so a query must not outlive that
    // registry.
    Query result;
    std::set<std::u16string, NoCaseLess> seen;
    for (const auto& entry : list) {
        if (chartTypesOnly && !IsChartType(*entry)) continue;
        const std::optional<std::u16string> text = pick(*entry);
        // The insertion fails for a text already seen, so the first entry in list order stands for
        // its text.
        if (text && seen.insert(*text).second) result.push_back(entry.get());
    }
    return result;
}

// A null wanted text places no condition, so even an entry without the field matches; otherwise
// the field must be present and equal without case.
bool Matches(const std::optional<std::u16string>& field, const char16_t* wanted) {
    return wanted == nullptr || (field && EqualNoCase(*field, wanted));
}

}  // namespace

// Loads the process's registry from the engine's base directory, with a null directory passed as
// empty text. The document's own registry_ is not touched here; UseRegistry sets it.
void ChartDocument::LoadRegistry(quenvar::EngineSession& engine) {
    const char16_t* base = engine.BaseDirectory();
    ChartRegistry::LoadProcess(base != nullptr ? base : u"");
}

// The stored queries point into the registry in use until now, so they are emptied and their
// cursors rewound along with the switch. The document keeps the bare pointer and does not own the
// registry.
void ChartDocument::UseRegistry(const ChartRegistry* registry) {
    registry_ = registry;
    for (Query& query : queries_) query.clear();
    std::ranges::fill(cursors_, 0);
}

// Gives null without a registry or for a kind outside 0 to 2; callers rely on this check before
// they index queries_ and cursors_ by kind.
const RegistryList* ChartDocument::CatalogueList(int kind) const {
    if (registry_ == nullptr || kind < 0 || kind > 2) return nullptr;
    return &registry_->List(kind);
}

// Ascending by sortorder; entries of equal sortorder come out in the reverse of their order.
const ChartRegistryEntry* ChartDocument::SetQuery(int kind, Query result, bool sort) {
    if (sort) {
        // The stable sort keeps the reversed order among equals: A(2), B(1), C(2) becomes C, B, A
        // and then B, C, A.
        std::ranges::reverse(result);
        std::ranges::stable_sort(result, {}, &ChartRegistryEntry::sortorder);
    }
    // Each kind has one stored query and one cursor, so a new query ends the walk over the
    // previous one of its kind but leaves the other kinds alone.
    queries_[kind] = std::move(result);
    cursors_[kind] = 0;
    return queries_[kind].empty() ? nullptr : queries_[kind].front();
}

// The query call itself returns the first entry, so this steps before it reads. With two entries,
// the first call gives the second entry and the next gives null; the cursor then rests at the
// size, and further calls keep giving null.
const ChartRegistryEntry* ChartDocument::NextInQuery(int kind) {
    if (cursors_[kind] < queries_[kind].size()) ++cursors_[kind];
    return cursors_[kind] < queries_[kind].size() ? queries_[kind][cursors_[kind]] : nullptr;
}

// Without a registry an empty result is still stored, so a later NextElement finds nothing rather
// than an older query's entries.
const ChartRegistryEntry* ChartDocument::QueryElementMetatypes(bool sort) {
    const RegistryList* list = CatalogueList(kElementKind);
    if (list == nullptr) return SetQuery(kElementKind, {}, sort);
    return SetQuery(kElementKind, Distinct(*list, [](const auto& e) { return e.metatype; }), sort);
}

// Shares the element kind's slot with QueryElementMetatypes: running one while walking the other's
// result replaces that result.
const ChartRegistryEntry* ChartDocument::QueryElementCategories(bool sort) {
    const RegistryList* list = CatalogueList(kElementKind);
    if (list == nullptr) return SetQuery(kElementKind, {}, sort);
    return SetQuery(kElementKind, Distinct(*list, [](const auto& e) { return e.category; }), sort);
}

const ChartRegistryEntry* ChartDocument::QueryFrameCategories(bool sort) {
    const RegistryList* list = CatalogueList(kFrameKind);
    if (list == nullptr) return SetQuery(kFrameKind, {}, sort);
    return SetQuery(kFrameKind, Distinct(*list, [](const auto& e) { return e.category; }), sort);
}

// Distinct by file name, with the chart type test turned off, so plugins without a metatype or
// category are listed too.
const ChartRegistryEntry* ChartDocument::QueryPlugins(bool sort) {
    const RegistryList* list = CatalogueList(kPluginKind);
    if (list == nullptr) return SetQuery(kPluginKind, {}, sort);
    return SetQuery(kPluginKind,
                    Distinct(
                        *list, [](const auto& e) { return std::optional(e.file); }, false),
                    sort);
}

const ChartRegistryEntry* ChartDocument::QueryByMetatypeCategory(int kind, const char16_t* metatype,
                                                                 const char16_t* category,
                                                                 bool sort) {
    const RegistryList* list = CatalogueList(kind);
    // Returns before SetQuery, which indexes by kind without a check of its own.
    if (list == nullptr) return nullptr;
    Query result;
    // With both texts null the result is empty, not the whole list; with one null, the other alone
    // decides.
    if (metatype != nullptr || category != nullptr) {
        for (const auto& entry : *list) {
            if (IsChartType(*entry) && Matches(entry->metatype, metatype) &&
                Matches(entry->category, category)) {
                result.push_back(entry.get());
            }
        }
    }
    return SetQuery(kind, std::move(result), sort);
}

// Takes the entry's own metatype and category as the search texts. When the entry is not found or
// lacks either, null comes back and the stored query and its cursor stay as they were.
const ChartRegistryEntry* ChartDocument::QueryMatchingId(int kind, std::int32_t id, bool sort) {
    const ChartRegistryEntry* model = FindEntry(kind, id);
    if (model == nullptr || !model->metatype || !model->category) return nullptr;
    return QueryByMetatypeCategory(kind, model->metatype->c_str(), model->category->c_str(), sort);
}

// Crosses two entries: the category comes from the first id and the metatype from the second, and
// whatever else they hold is ignored. A failed lookup leaves the stored query untouched.
const ChartRegistryEntry* ChartDocument::QueryMatchingIds(int kind, std::int32_t categoryId,
                                                          std::int32_t metatypeId, bool sort) {
    const ChartRegistryEntry* byCategory = FindEntry(kind, categoryId);
    const ChartRegistryEntry* byMetatype = FindEntry(kind, metatypeId);
    if (byCategory == nullptr || byMetatype == nullptr || !byCategory->category ||
        !byMetatype->metatype) {
        return nullptr;
    }
    return QueryByMetatypeCategory(kind, byMetatype->metatype->c_str(),
                                   byCategory->category->c_str(), sort);
}

const ChartRegistryEntry* ChartDocument::QueryElementsLike(std::int32_t categoryId,
                                                           std::int32_t metatypeId, bool sort) {
    return QueryMatchingIds(kElementKind, categoryId, metatypeId, sort);
}

const ChartRegistryEntry* ChartDocument::QueryElementsMatching(std::int32_t id, bool sort) {
    return QueryMatchingId(kElementKind, id, sort);
}

const ChartRegistryEntry* ChartDocument::QueryFramesMatching(std::int32_t id, bool sort) {
    return QueryMatchingId(kFrameKind, id, sort);
}

// Rewinds the walk over the stored element query without running it again, so its order is kept.
const ChartRegistryEntry* ChartDocument::FirstElement() {
    cursors_[kElementKind] = 0;
    return queries_[kElementKind].empty() ? nullptr : queries_[kElementKind].front();
}

const ChartRegistryEntry* ChartDocument::NextElement() {
    return NextInQuery(kElementKind);
}
const ChartRegistryEntry* ChartDocument::NextFrame() {
    return NextInQuery(kFrameKind);
}
const ChartRegistryEntry* ChartDocument::NextPlugin() {
    return NextInQuery(kPluginKind);
}

const ChartRegistryEntry* ChartDocument::FindElement(std::int32_t id) const {
    return registry_ != nullptr ? registry_->FindElement(id) : nullptr;
}

// Elements are looked up by the registry. For the other kinds the first entry whose id agrees in
// the low 16 bits wins, so 65537 finds an entry with id 1.
const ChartRegistryEntry* ChartDocument::FindEntry(int kind, std::int32_t id) const {
    if (kind == kElementKind) return FindElement(id);
    const RegistryList* list = CatalogueList(kind);
    if (list == nullptr) return nullptr;
    const auto wanted = static_cast<std::uint16_t>(id);
    for (const auto& entry : *list) {
        if (static_cast<std::uint16_t>(entry->id) == wanted) return entry.get();
    }
    return nullptr;
}

// The document stores the plugin's file, not its id, so every entry that names the same file
// counts as selected.
bool ChartDocument::IsPluginSelected(std::int32_t id) const {
    const ChartRegistryEntry* entry = FindEntry(kPluginKind, id);
    return entry != nullptr && EqualNoCase(entry->file, pluginSrc_);
}

bool ChartDocument::IsFrameSelected(std::int32_t id) const {
    const ChartRegistryEntry* entry = FindEntry(kFrameKind, id);
    return entry != nullptr && entry->file == frameSrc_;
}

bool ChartDocument::IsFrameCategorySelected(std::int32_t id) const {
    const ChartRegistryEntry* entry = FindEntry(kFrameKind, id);
    if (entry == nullptr || !entry->category) return false;
    // FindEntry gave an entry, so the list exists and can be dereferenced. The file must agree
    // together with the document's metatype; the first such frame decides the answer, even if it
    // has no category.
    for (const auto& frame : *CatalogueList(kFrameKind)) {
        if (EqualNoCase(frame->file, frameSrc_) && frame->metatype &&
            EqualNoCase(*frame->metatype, metatype_)) {
            return frame->category && EqualNoCase(*frame->category, *entry->category);
        }
    }
    return false;
}

bool ChartDocument::IsSeriesElement(std::uint16_t series, std::int32_t id) const {
    const ChartRegistryEntry* entry = FindElement(id);
    return series < series_.size() && entry != nullptr &&
           EqualNoCase(entry->file, series_[series]->elementSrc);
}

// Finds the series' current entry by file, metatype and orientation, then compares its category
// with that of the given id. The metatype and orientation are the document's, shared by all its
// series.
bool ChartDocument::IsSeriesElementCategory(std::uint16_t series, std::int32_t id) const {
    const ChartRegistryEntry* entry = FindElement(id);
    if (series >= series_.size() || entry == nullptr || !entry->category) return false;
    for (const auto& element : *CatalogueList(kElementKind)) {
        if (EqualNoCase(element->file, series_[series]->elementSrc) && element->metatype &&
            EqualNoCase(*element->metatype, metatype_) && element->orientation == orientation_) {
            return element->category && EqualNoCase(*element->category, *entry->category);
        }
    }
    return false;
}

// The first series' whose elements stand one at each row's centre (columns, bars): the frame
// then names its rows there, its depth and stacking are the columns', and a line or area drawn
// with them puts its points over the columns whichever series comes first. A file the catalogue
// does not know is passed over; with no such series, the first series'.
const std::u16string& ChartDocument::FrameElementSrc() const {
    // Returns a reference to text held by a series, valid while that series stays and its element
    // is not changed. The last line takes the front, so the document must have at least one
    // series.
    if (const RegistryList* list = CatalogueList(kElementKind)) {
        for (const auto& series : series_) {
            const auto entry = std::ranges::find_if(*list, [&](const auto& element) {
                return EqualNoCase(element->file, series->elementSrc);
            });
            // An entry with indepArea set is passed over. With an area first and a column second,
            // the column's file is returned.
            if (entry != list->end() && !(*entry)->indepArea) return series->elementSrc;
        }
    }
    return series_.front()->elementSrc;
}

// Works by position in the list and copies the file name, so the selection does not point into the
// registry. A position out of range changes nothing.
bool ChartDocument::SelectPluginAt(std::size_t position) {
    const RegistryList* list = CatalogueList(kPluginKind);
    if (list == nullptr || position >= list->size()) return false;
    pluginSrc_ = (*list)[position]->file;
    return true;
}

// Turns an id into a position, comparing the low 16 bits as FindEntry does, and leaves the change
// to SelectPluginAt.
bool ChartDocument::SelectPlugin(std::int32_t id) {
    const RegistryList* list = CatalogueList(kPluginKind);
    if (list == nullptr) return false;
    const auto wanted = static_cast<std::uint16_t>(id);
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (static_cast<std::uint16_t>((*list)[i]->id) == wanted) return SelectPluginAt(i);
    }
    return false;
}

bool ChartDocument::SelectFrameAt(std::size_t position, bool takeColor) {
    const RegistryList* list = CatalogueList(kFrameKind);
    if (list == nullptr || position >= list->size()) return false;
    const ChartRegistryEntry& entry = *(*list)[position];
    // Without takeColor the frame's present base colour outlives the change of frame.
    if (takeColor) frameBaseColor_ = entry.defaultBaseColor;
    frameSrc_ = entry.file;
    return true;
}

bool ChartDocument::SelectFrame(std::int32_t id, bool takeColor) {
    const RegistryList* list = CatalogueList(kFrameKind);
    if (list == nullptr) return false;
    const auto wanted = static_cast<std::uint16_t>(id);
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (static_cast<std::uint16_t>((*list)[i]->id) == wanted)
            return SelectFrameAt(i, takeColor);
    }
    return false;
}

bool ChartDocument::SetSeriesElementAt(std::uint16_t series, std::size_t position, bool takeColor) {
    const RegistryList* list = CatalogueList(kElementKind);
    // Everything is checked before the first store, so a refused call leaves the colour, element
    // and metatype as they were.
    if (list == nullptr || series >= series_.size() || position >= list->size()) return false;
    const ChartRegistryEntry& entry = *(*list)[position];
    if (takeColor) StoreColor(series, entry.defaultBaseColor.c_str());
    series_[series]->elementSrc = entry.file;
    // Metatype and orientation belong to the whole document: the element set last decides them for
    // every series, and the category tests above read them. An entry without a metatype leaves an
    // empty text.
    metatype_ = entry.metatype.value_or(u"");
    orientation_ = entry.orientation;
    return true;
}

bool ChartDocument::SetSeriesElement(std::uint16_t series, std::int32_t id, bool takeColor) {
    if (registry_ == nullptr) return false;
    const ChartRegistryEntry* entry = registry_->FindElement(id);
    if (entry == nullptr) return false;
    const RegistryList& list = registry_->List(kElementKind);
    // Finds the position by the entry's address, not by its id, so the entry the registry picked
    // is the one used. Were it not in the list, the position would equal the list's size and
    // SetSeriesElementAt would refuse it.
    const auto found = std::ranges::find(list, entry, &std::unique_ptr<ChartRegistryEntry>::get);
    return SetSeriesElementAt(series, static_cast<std::size_t>(found - list.begin()), takeColor);
}

}  // namespace plotvane
