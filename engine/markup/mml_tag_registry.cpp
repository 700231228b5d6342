// The process-wide table of tag handlers that live in other files.
#include "engine/markup/mml_tag_registry.h"

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/char_case.h"
#include "engine/markup/button_tags.h"
#include "engine/markup/image_tags.h"
#include "engine/markup/place_tags.h"
#include "engine/markup/script_tags.h"
#include "engine/markup/shape_tag.h"
#include "engine/markup/sound_tags.h"
#include "engine/markup/text_tags.h"
#include "engine/markup/video_tags.h"

namespace quenvar {
namespace {

// Keys are in lower case and held once each, which RegisterMmlTag sees to; the place handler is a
// single slot beside them.
struct Registry {
    std::vector<std::pair<std::u16string, MmlTagHandler>> tags;
    MmlPlaceHandler place = nullptr;
};

std::u16string Lower(std::u16string_view name) {
    std::u16string lower(name);
    for (char16_t& unit : lower) unit = CharToLowerW(unit);
    return lower;
}

// Built on the first call, so a registration made while another file's statics are being set up
// already finds the table.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// The handlers of the other tag files, registered once before the first look-up.
void RegisterTagFiles() {
    // The functions called below may register but must not look up: a Find call from inside them
    // would enter call_once again on the same flag and wait on itself.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterPlacementTags();
        RegisterShapeTag();
        RegisterTextTags();
        RegisterImageTags();
        RegisterButtonTags();
        RegisterScriptTags();
        RegisterSoundTags();
        RegisterVideoTags();
    });
}

}  // namespace

// The tag files register at the first look-up, so a handler put in before that is replaced if one
// of them uses the same name; one put in afterwards replaces theirs.
void RegisterMmlTag(std::u16string_view name, MmlTagHandler handler) {
    const std::u16string key = Lower(name);
    for (auto& [tag, registered] : TheRegistry().tags) {
        if (tag == key) {
            registered = handler;
            return;
        }
    }
    TheRegistry().tags.emplace_back(key, handler);
}

void RegisterMmlPlaceHandler(MmlPlaceHandler handler) {
    TheRegistry().place = handler;
}

MmlTagHandler FindMmlTagHandler(std::u16string_view name) {
    RegisterTagFiles();
    const std::u16string key = Lower(name);
    for (const auto& [tag, handler] : TheRegistry().tags)
        if (tag == key) return handler;
    return nullptr;
}

MmlPlaceHandler FindMmlPlaceHandler() {
    RegisterTagFiles();
    return TheRegistry().place;
}

}  // namespace quenvar
