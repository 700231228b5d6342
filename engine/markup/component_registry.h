// The process-wide registry of components that markup can place by name, read once per process
// from the registry files in the engine's directory.
//
// This holds what engine start-up needs: the folder and the loading of the registry text.
// Reading the component entries out of the text belongs to the placement tags.
#pragma once

#include <string>

namespace quenvar {

class ComponentRegistry {
public:
    ComponentRegistry() = default;
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // The folder of the registry files, kept to 259 units.
    void SetDirectory(const char16_t* folder);
    const std::u16string& Directory() const { return directory_; }

    // Clears the registry, reads "componentregistry.settings" from the folder and, only when
    // that fails, "componentregistry-local.settings": 1 when one was read, else 0.
    int Load();
    void Clear() { text_.clear(); }
    // The registry document as read, empty before a successful Load.
    const std::u16string& Text() const { return text_; }

private:
    int LoadFile(const std::u16string& path);

    std::u16string directory_;
    std::u16string text_;
};

}  // namespace quenvar
