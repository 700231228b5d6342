#include "engine/markup/component_registry.h"

#include <memory>

#include "engine/core/compile_state.h"
#include "engine/core/memory.h"
#include "engine/core/text_file.h"

namespace quenvar {

void ComponentRegistry::SetDirectory(const char16_t* folder) {
    directory_ = folder != nullptr ? folder : u"";
    if (directory_.size() > kMaxPathUnits) directory_.resize(kMaxPathUnits);
}

int ComponentRegistry::Load() {
    Clear();
    if (LoadFile(directory_ + u"componentregistry.settings")) return 1;
    return LoadFile(directory_ + u"componentregistry-local.settings");
}

int ComponentRegistry::LoadFile(const std::u16string& path) {
    std::size_t length = 0;
    std::unique_ptr<char16_t, MemDeleter> text(LoadTextFileW(path.c_str(), &length));
    if (!text) return 0;
    text_.assign(text.get(), length);
    return 1;
}

}  // namespace quenvar
