/*
 * Turns registry documents into a list of component entries and answers lookups by name or id
 * without case. A load walks the component elements with one reader and parses the content of each
 * with a second one, then appends the entry and records its position in a hash index. Lookups go
 * through that index to a position in the list, so the list and the index must be filled and
 * cleared together. Load tries its sources in order and clears between them, while LoadFile and
 * LoadText add to what is already there.
 */
#include "engine/markup/component_registry.h"

#include "engine/core/char_case.h"
#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/markup_reader.h"

namespace quenvar {
namespace {

// Shared by the constructor and Clear, so that a cleared registry has the same index as a new one.
constexpr std::int32_t kIndexBuckets = 67;

// Compares unit by unit after lowering each one, so only texts of equal length can match.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (CharToLowerW(a[i]) != CharToLowerW(b[i])) return false;
    }
    return true;
}

// Reads from the element the reader stands on. A missing attribute and an empty one give the same
// empty text.
ComponentParameter ReadParameter(const MarkupReader& reader) {
    ComponentParameter parameter;
    parameter.name = reader.GetAttributeTrimmed(u"name").value_or(u"");
    parameter.variable = reader.GetAttributeTrimmed(u"variable").value_or(u"");
    parameter.defaultValue = reader.GetAttributeTrimmed(u"defaultValue").value_or(u"");
    return parameter;
}

// The parameters and the injection script inside a component element's content. The content
// is read as written, so that markup in a CDATA section of the script is never taken for
// parameters.
int ReadComponentContent(std::u16string_view content, ComponentEntry& entry) {
    // A reader of its own keeps this walk from moving the caller's position in the registry
    // document.
    MarkupReader inner;
    if (!inner.LoadText(content)) return 0;
    std::u16string name;
    while (inner.NextElement(&name, 1, -1) != nullptr) {
        if (EqualNoCase(name, u"parameter")) {
            entry.parameters.push_back(ReadParameter(inner));
        } else if (EqualNoCase(name, u"injectScript") && !entry.injectScript) {
            // The first script with content wins. An empty one leaves the field unset, so a later
            // injectScript element can still fill it.
            std::u16string script = inner.GetInnerContent(1).value_or(u"");
            if (!script.empty()) entry.injectScript = std::move(script);
        }
    }
    return 1;
}

}  // namespace

// The index exists from construction on; IndexOf and ReadComponents use it without testing the
// optional.
ComponentRegistry::ComponentRegistry() {
    index_.emplace(kIndexBuckets, kHashKeyTextNoCaseW, false);
}

// Load joins the folder and the file name as they are, so the folder has to end with its
// separator. Null gives an empty folder, and the bare file names are then opened.
void ComponentRegistry::SetDirectory(const char16_t* folder) {
    directory_ = folder != nullptr ? folder : u"";
    if (directory_.size() > kMaxPathUnits) directory_.resize(kMaxPathUnits);
}

// The index stores positions in the entry list, so neither may outlive the other. Pointers
// returned earlier by Find and FindA become invalid here.
void ComponentRegistry::Clear() {
    entries_.clear();
    index_.reset();
    index_.emplace(kIndexBuckets, kHashKeyTextNoCaseW, false);
}

int ComponentRegistry::Load() {
    for (const char16_t* name :
         {u"componentregistry.settings", u"componentregistry-local.settings"}) {
        // What a failed file stored is not mixed with the next source.
        Clear();
        // A file that can be read but holds no components still counts as read, and the later
        // sources are then not tried.
        if (LoadFile((directory_ + name).c_str())) return 1;
    }
    Clear();
    MarkupReader reader;
    // The built-in text is 8-bit, hence the 8-bit load, but it goes through the same
    // ReadComponents as the files.
    if (reader.LoadText8(BuiltInComponentRegistry()) && ReadComponents(reader)) return 1;
    Clear();
    return 0;
}

// Nothing is cleared here or rolled back: when ReadComponents fails, the entries stored before the
// failure stay. Load relies on its own Clear calls for that.
int ComponentRegistry::LoadFile(const char16_t* path) {
    MarkupReader reader;
    if (!reader.LoadFile(path)) return 0;
    return ReadComponents(reader);
}

int ComponentRegistry::LoadText(std::u16string_view text) {
    MarkupReader reader;
    if (!reader.LoadText(text)) return 0;
    return ReadComponents(reader);
}

// Stores each component that has an id and indexes it under its name and its id. In the built-in
// text PushButton comes first, so "PushButton" and "FPushButtonSymbol" both lead to entry 0, and
// "CheckBox" to entry 1.
int ComponentRegistry::ReadComponents(MarkupReader& reader) {
    while (reader.FindElement(u"component", nullptr, nullptr, 0, -1) != nullptr) {
        const auto id = reader.GetAttributeTrimmed(u"id");
        if (!id || id->empty()) continue;
        ComponentEntry entry;
        entry.id = *id;
        std::int32_t index = -1;
        if (ReadComponentContent(reader.GetInnerContent(0).value_or(u""), entry)) {
            // The position is taken before the append, so it is the one the new entry gets.
            // Positions stay valid when the vector grows, which pointers would not.
            index = static_cast<std::int32_t>(entries_.size());
            entries_.push_back(std::move(entry));
        }
        const auto name = reader.GetAttributeTrimmed(u"name");
        // An entry without a name is kept in the list but not indexed, so it cannot be found by
        // its id either.
        if (!name || name->empty()) continue;
        // Content that could not be loaded ends the whole read, but only for a component that has
        // a name; an unnamed one was passed over above.
        if (index < 0) return 0;
        const auto value = static_cast<std::uintptr_t>(index);
        if (!index_->Insert(name->c_str(), value)) return 0;
        // The index ignores case, so a name and an id that differ only in case are one key and are
        // inserted once.
        if (!EqualNoCase(*name, *id) && !index_->Insert(id->c_str(), value)) return 0;
    }
    return 1;
}

std::int32_t ComponentRegistry::IndexOf(std::u16string_view name) const {
    // The lookup takes a terminated string, which a view does not promise, hence the copy.
    const std::u16string key(name);
    std::uintptr_t value = 0;
    if (key.empty() || !index_->Lookup(key.c_str(), &value)) return -1;
    return static_cast<std::int32_t>(value);
}

// The pointer goes into the entry list, so it holds only until the registry is next loaded, added
// to or cleared.
const ComponentEntry* ComponentRegistry::Find(std::u16string_view name) const {
    const std::int32_t index = IndexOf(name);
    return index >= 0 ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

const ComponentEntry* ComponentRegistry::FindA(std::string_view name) const {
    std::u16string wide;
    wide.reserve(name.size());
    // Each byte becomes one unit through the code page. Plain widening would be wrong above 0x7F:
    // byte 0x80 is the euro sign, U+20AC.
    for (const char c : name) wide.push_back(CP1252ToUnicodeChar(c, u' '));
    return Find(wide);
}

// Parameters are tried in document order, each by name and then by variable, so an earlier
// variable beats a later name. For the built-in ScrollPane, "Vertical Scroll" and "vscroll" both
// give index 2. A null entry gives null, so the result of Find can be passed straight in. When
// nothing matches, the index is left untouched. An empty name matches a parameter that lacks a
// name or a variable.
const ComponentParameter* FindComponentParameter(const ComponentEntry* entry,
                                                 std::u16string_view name, std::int32_t* index) {
    if (entry == nullptr) return nullptr;
    for (std::size_t i = 0; i < entry->parameters.size(); ++i) {
        const ComponentParameter& parameter = entry->parameters[i];
        if (EqualNoCase(parameter.name, name) || EqualNoCase(parameter.variable, name)) {
            if (index != nullptr) *index = static_cast<std::int32_t>(i);
            return &parameter;
        }
    }
    return nullptr;
}

}  // namespace quenvar
