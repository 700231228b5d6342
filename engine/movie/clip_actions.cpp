#include "engine/movie/clip_actions.h"

#include <new>

#include "engine/core/char_case.h"
#include "engine/core/strings.h"

namespace quenvar {
namespace {

// Occurrences a word does not count at, so that longer words do not also name shorter ones.
enum class WordRule { kAny, kNotAfterN, kNotAfterY, kNotBeforeO };

struct EventWord {
    const char16_t* word;
    std::uint32_t flag;
    WordRule rule;
};

constexpr EventWord kEventWords[] = {
    {u"unload", kClipEventUnload, WordRule::kAny},
    {u"load", kClipEventLoad, WordRule::kNotAfterN},
    {u"enter", kClipEventEnterFrame, WordRule::kAny},
    {u"mousemove", kClipEventMouseMove, WordRule::kAny},
    {u"mousedown", kClipEventMouseDown, WordRule::kAny},
    {u"mouseup", kClipEventMouseUp, WordRule::kAny},
    {u"keydown", kClipEventKeyDown, WordRule::kAny},
    {u"keyup", kClipEventKeyUp, WordRule::kAny},
    {u"data", kClipEventData, WordRule::kAny},
    {u"init", kClipEventInitialize, WordRule::kAny},
    {u"keypress", kClipEventKeyPress, WordRule::kAny},
    {u"press", kClipEventPress, WordRule::kNotAfterY},
    {u"releaseout", kClipEventReleaseOutside, WordRule::kAny},
    {u"release", kClipEventRelease, WordRule::kNotBeforeO},
    {u"rollover", kClipEventRollOver, WordRule::kAny},
    {u"rollout", kClipEventRollOut, WordRule::kAny},
    {u"dragover", kClipEventDragOver, WordRule::kAny},
    {u"dragout", kClipEventDragOut, WordRule::kAny},
};

bool Counts(const char16_t* text, const char16_t* at, const EventWord& word) {
    switch (word.rule) {
        case WordRule::kAny:
            return true;
        case WordRule::kNotAfterN:
            return at == text || CharToLowerW(at[-1]) != u'n';
        case WordRule::kNotAfterY:
            return at == text || CharToLowerW(at[-1]) != u'y';
        case WordRule::kNotBeforeO:
            return CharToLowerW(at[StrLenW(word.word)]) != u'o';
    }
    return false;
}

}  // namespace

std::unique_ptr<ClipActions> CloneClipActions(const ClipActions& actions) {
    std::unique_ptr<ClipActions> copy(new (std::nothrow) ClipActions);
    if (!copy) return nullptr;
    try {
        copy->entries.reserve(actions.entries.size());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (const ClipActionEntry& entry : actions.entries) {
        ClipActionEntry& added = copy->entries.emplace_back();
        added.events = entry.events;
        added.keyCode = entry.keyCode;
        if (entry.script) {
            added.script = entry.script->Clone();
            if (!added.script) return nullptr;
        }
    }
    return copy;
}

std::uint32_t ParseClipEventNames(const char16_t* text) {
    if (text == nullptr) return 0;
    std::uint32_t flags = 0;
    for (const EventWord& word : kEventWords) {
        for (const char16_t* at = StrFindNoCaseW(text, word.word); at != nullptr;
             at = StrFindNoCaseW(at + 1, word.word)) {
            if (Counts(text, at, word)) {
                flags |= word.flag;
                break;
            }
        }
    }
    return flags;
}

}  // namespace quenvar
