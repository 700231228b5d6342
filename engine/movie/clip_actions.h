// The event scripts of a placed clip and the words that name clip events.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/movie/script_bin.h"

namespace quenvar {

// Clip-event flags (the SWF 6 clip-event bits).
inline constexpr std::uint32_t kClipEventLoad = 0x1;
inline constexpr std::uint32_t kClipEventEnterFrame = 0x2;
inline constexpr std::uint32_t kClipEventUnload = 0x4;
inline constexpr std::uint32_t kClipEventMouseMove = 0x8;
inline constexpr std::uint32_t kClipEventMouseDown = 0x10;
inline constexpr std::uint32_t kClipEventMouseUp = 0x20;
inline constexpr std::uint32_t kClipEventKeyDown = 0x40;
inline constexpr std::uint32_t kClipEventKeyUp = 0x80;
inline constexpr std::uint32_t kClipEventData = 0x100;
inline constexpr std::uint32_t kClipEventInitialize = 0x200;
inline constexpr std::uint32_t kClipEventPress = 0x400;
inline constexpr std::uint32_t kClipEventRelease = 0x800;
inline constexpr std::uint32_t kClipEventReleaseOutside = 0x1000;
inline constexpr std::uint32_t kClipEventRollOver = 0x2000;
inline constexpr std::uint32_t kClipEventRollOut = 0x4000;
inline constexpr std::uint32_t kClipEventDragOver = 0x8000;
inline constexpr std::uint32_t kClipEventDragOut = 0x10000;
inline constexpr std::uint32_t kClipEventKeyPress = 0x20000;

struct ClipActionEntry {
    std::uint32_t events = 0;
    std::uint32_t keyCode = 0;  // meaningful with kClipEventKeyPress
    std::unique_ptr<ScriptBin> script;
};

// The scripts a placed clip runs on its events; owns them.
struct ClipActions {
    std::vector<ClipActionEntry> entries;
};

// A deep copy (every script copied), or null when memory runs out.
std::unique_ptr<ClipActions> CloneClipActions(const ClipActions& actions);

// Occurrences an event word does not count at, so that longer words do not also name shorter
// ones: kNotAfterN ("load" in "unload"), kNotAfterY ("press" in "keypress"), kNotBeforeO
// ("release" in "releaseout").
enum class EventWordRule { kAny, kNotAfterN, kNotAfterY, kNotBeforeO };

struct EventWord {
    const char16_t* word;
    std::uint32_t flag;
    EventWordRule rule;
};

// The flags of the words found in `text` without case, each at its first occurrence that its
// rule admits (later occurrences are tried when one is rejected); 0 for a null text.
std::uint32_t MatchEventWords(const char16_t* text, std::span<const EventWord> words);

// The clip-event flags named anywhere in `text`, ignoring case ("load, enterframe" gives 0x3);
// "unload", "keypress" and "releaseout" do not also count as "load", "press" and "release".
// 0 when none is named or `text` is null.
std::uint32_t ParseClipEventNames(const char16_t* text);

}  // namespace quenvar
