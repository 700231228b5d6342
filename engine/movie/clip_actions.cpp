/*
 * Copies the event scripts of a placed clip and turns event names into flags. The matcher takes
 * the word table as a parameter, so the clip events here and the button words elsewhere share one
 * search and one set of rules. It holds no state between calls.
 */
#include "engine/movie/clip_actions.h"

#include <new>

#include "engine/core/char_case.h"
#include "engine/core/strings.h"

namespace quenvar {
namespace {

// "enter" is enough to match "enterframe", and "releaseout" to match "releaseoutside".
constexpr EventWord kEventWords[] = {
    {u"unload", kClipEventUnload, EventWordRule::kAny},
    {u"load", kClipEventLoad, EventWordRule::kNotAfterN},
    {u"enter", kClipEventEnterFrame, EventWordRule::kAny},
    {u"mousemove", kClipEventMouseMove, EventWordRule::kAny},
    {u"mousedown", kClipEventMouseDown, EventWordRule::kAny},
    {u"mouseup", kClipEventMouseUp, EventWordRule::kAny},
    {u"keydown", kClipEventKeyDown, EventWordRule::kAny},
    {u"keyup", kClipEventKeyUp, EventWordRule::kAny},
    {u"data", kClipEventData, EventWordRule::kAny},
    {u"init", kClipEventInitialize, EventWordRule::kAny},
    {u"keypress", kClipEventKeyPress, EventWordRule::kAny},
    {u"press", kClipEventPress, EventWordRule::kNotAfterY},
    {u"releaseout", kClipEventReleaseOutside, EventWordRule::kAny},
    {u"release", kClipEventRelease, EventWordRule::kNotBeforeO},
    {u"rollover", kClipEventRollOver, EventWordRule::kAny},
    {u"rollout", kClipEventRollOut, EventWordRule::kAny},
    {u"dragover", kClipEventDragOver, EventWordRule::kAny},
    {u"dragout", kClipEventDragOut, EventWordRule::kAny},
};

// Looks at the character next to the match. The `at == text` test keeps at[-1] inside the text,
// and the character after a match is at worst the terminator.
bool Counts(const char16_t* text, const char16_t* at, const EventWord& word) {
    switch (word.rule) {
        case EventWordRule::kAny:
            return true;
        case EventWordRule::kNotAfterN:
            return at == text || CharToLowerW(at[-1]) != u'n';
        case EventWordRule::kNotAfterY:
            return at == text || CharToLowerW(at[-1]) != u'y';
        case EventWordRule::kNotBeforeO:
            return CharToLowerW(at[StrLenW(word.word)]) != u'o';
    }
    return false;
}

}  // namespace

std::unique_ptr<ClipActions> CloneClipActions(const ClipActions& actions) {
    std::unique_ptr<ClipActions> copy(new (std::nothrow) ClipActions);
    if (!copy) return nullptr;
    try {
        // Room for all entries is taken first, so emplace_back in the loop never has to grow the
        // list outside this try block.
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
            // One failed script gives up the whole copy; `copy` frees the scripts cloned so far.
            if (!added.script) return nullptr;
        }
    }
    return copy;
}

// Words are searched independently, so table order does not affect the result. They must not be
// empty, because the search resumes one character after a match.
std::uint32_t MatchEventWords(const char16_t* text, std::span<const EventWord> words) {
    if (text == nullptr) return 0;
    std::uint32_t flags = 0;
    for (const EventWord& word : words) {
        for (const char16_t* at = StrFindNoCaseW(text, word.word); at != nullptr;
             at = StrFindNoCaseW(at + 1, word.word)) {
            // In "unload,load" the "load" at index 2 follows an 'n' and is rejected; the one at
            // index 7 counts, giving 0x4 | 0x1 = 0x5.
            if (Counts(text, at, word)) {
                flags |= word.flag;
                break;
            }
        }
    }
    return flags;
}

std::uint32_t ParseClipEventNames(const char16_t* text) {
    return MatchEventWords(text, kEventWords);
}

}  // namespace quenvar
