// The process-wide registry of components that markup can place by name (push buttons, list
// boxes, charts: clips of an imported library movie), with the parameters each one takes. Read
// once per process from the registry files in the engine's directory, or from the copy built
// into the program when a file cannot be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/string_hash_table.h"

namespace quenvar {

class MarkupReader;

struct ComponentParameter {
    std::uint32_t type = 0;  // the file's `type` is not read
    std::u16string name;
    std::u16string variable;      // the movie variable that receives the value
    std::u16string defaultValue;  // a script literal, empty when the file gives none
};

struct ComponentEntry {
    std::u16string id;  // the alias of the component's clip in the dictionary
    std::vector<ComponentParameter> parameters;
    std::optional<std::u16string> injectScript;  // markup, absent when empty
};

class ComponentRegistry {
public:
    ComponentRegistry();
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // The folder of the registry files, kept to 259 units.
    void SetDirectory(const char16_t* folder);
    const std::u16string& Directory() const { return directory_; }

    // Clears the registry and reads "componentregistry.settings" from the folder; when that
    // fails, "componentregistry-local.settings"; when that fails too, the built-in copy. 1 when
    // one of them was read, else 0 (the registry is then empty).
    int Load();
    // Appends the components of a registry file; 0 when the file cannot be read or memory ran
    // out while storing an entry.
    int LoadFile(const char16_t* path);
    // Appends the components of a registry document; 0 when memory ran out.
    int LoadText(std::u16string_view text);
    void Clear();

    // Names and ids match without case; the first component of a name wins. -1 when unknown.
    std::int32_t IndexOf(std::u16string_view name) const;
    const ComponentEntry* Find(std::u16string_view name) const;
    // The same for a Windows-1252 name.
    const ComponentEntry* FindA(std::string_view name) const;

    const std::vector<ComponentEntry>& Entries() const { return entries_; }

private:
    int ReadComponents(MarkupReader& reader);

    std::u16string directory_;
    std::vector<ComponentEntry> entries_;
    std::optional<StringHashTable> index_;  // name and id -> entry index
};

// The registry's own copy, 8-bit Windows-1252 text.
std::string_view BuiltInComponentRegistry();

// The first parameter whose name or variable equals `name` without case, with its index stored
// through `index` (when given); null when none.
const ComponentParameter* FindComponentParameter(const ComponentEntry* entry,
                                                 std::u16string_view name, std::int32_t* index);

}  // namespace quenvar
