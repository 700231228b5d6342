// Registry files as read at engine start-up, then component placement with the registry they
// gave: whatever the files hold.
#include "engine/markup/component_registry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/movie_clip_bin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quenvar::ComponentRegistry registry;
    std::u16string text;
    // Each byte becomes one 16-bit unit, so the registry text holds only codes 0 to 255.
    for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    if (!registry.LoadText(text)) return 0;
    for (const quenvar::ComponentEntry& entry : registry.Entries()) {
        for (const quenvar::ComponentParameter& parameter : entry.parameters) {
            // The index is required by the call but not examined: the check is that some parameter
            // is found under the name, not which one.
            std::int32_t index = -1;
            if (!parameter.name.empty() &&
                quenvar::FindComponentParameter(&entry, parameter.name, &index) == nullptr) {
                __builtin_trap();  // every named parameter is found
            }
        }
    }

    // Place every component of the registry onto a clip of its id.
    quenvar::CompileState state;
    state.SetDirectories(u"/nonexistent/fuzz/", nullptr);
    state.SetComponentRegistry(&registry);
    quenvar::MovieDictionary dictionary;
    // The markup below is compiled into this dictionary, so its root clip is made first.
    if (quenvar::CreateRootClip(dictionary) != 1) return 0;
    std::u16string markup = u"<mml>";
    // At most the first 8 entries are used, which bounds the markup built for one input.
    for (std::size_t i = 0; i < registry.Entries().size() && i < 8; ++i) {
        const std::u16string& id = registry.Entries()[i].id;
        // Ids are pasted unescaped into single-quoted attributes. An id such as a'b would end the
        // attribute early, so ids with markup characters are left out.
        if (id.find_first_of(u"<>'&") != std::u16string::npos) continue;
        // Defines a clip under the component's id, then names that id in a place tag with one
        // parameter and in a use tag.
        markup += u"<MovieClip id='" + id + u"' flags='define'/><place component='" + id +
                  u"'><param name='" + id + u"' value='1'/></place><use component='" + id + u"'/>";
    }
    markup += u"</mml>";
    // The result is ignored, since failing to compile is an acceptable outcome here.
    quenvar::ParseMMLMedia(0, markup.c_str(), u"*/fuzz", nullptr, quenvar::kHostIncludeFlags,
                           nullptr, 20.0, 0, nullptr, dictionary, state);
    return 0;
}
