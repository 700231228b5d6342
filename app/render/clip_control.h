// What the movie action interpreter does to placed clips: the scope it keeps with each state
// (variables, liveness), finding clips by target path, their properties, and their timelines
// (go to a frame or label, play, stop).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/render/script_value.h"
#include "engine/movie/instance_state.h"

namespace quenvar {
class MovieClipBin;
}

namespace plotvane {

// The interpreter's data kept with one state, deleted with it.
struct ClipScope : quenvar::StateScope {
    std::shared_ptr<const int> alive = std::make_shared<const int>(0);
    std::map<std::string, ScriptValue, std::less<>> variables;
    bool loaded = false;               // its load event ran
    std::uint64_t enterFrameTick = 0;  // the tick its enterFrame event last ran
    // A text field bound to a variable (field_binding.h): whether it is bound, the variable's
    // text when last looked at, and the text a script gave it in place of its own.
    bool fieldBound = false;
    std::string fieldSeen;
    std::optional<std::u16string> fieldText;
};

// The scope of `state`, made on first use.
ClipScope& ScopeOf(quenvar::InstanceState& state);
ClipReference ReferenceTo(quenvar::InstanceState& state);

// The parent state, or null for the root.
quenvar::InstanceState* ParentOf(const quenvar::InstanceState& state);
// The first child named `name` (without case), or null.
quenvar::InstanceState* ChildNamed(quenvar::InstanceState& state, std::string_view name);
// Follows a target path from `self`: "" is self; parts split at '.', '/' or ':' are "this",
// "_root" or "_level0", "_parent" or "..", or a child's name; a leading '/' starts at the root.
// Null when a part names nothing.
quenvar::InstanceState* ResolveTarget(quenvar::InstanceState& self, quenvar::InstanceState& root,
                                      std::string_view path);

// A variable named by a path ("log", "_root.log", "/clip:log"): the state that holds it (null
// when the path names nothing) and its own name.
struct VariablePlace {
    quenvar::InstanceState* owner = nullptr;
    std::string_view name;
};
VariablePlace ResolveVariable(quenvar::InstanceState& self, quenvar::InstanceState& root,
                              std::string_view path);
// The key a variable is kept under: names are without case below SWF 7.
std::string VariableKey(std::string_view name, int version);

// The properties scripts may read and write, by their action index.
enum class ClipProperty {
    kX = 0,
    kY = 1,
    kXScale = 2,
    kYScale = 3,
    kAlpha = 6,
    kVisible = 7,
    kRotation = 10
};
// The property of a script's index, truncated toward zero as players do (NaN is 0); none for
// any other number.
std::optional<ClipProperty> PropertyByIndex(double index);
std::optional<ClipProperty> PropertyByName(std::string_view name);
double GetProperty(const quenvar::InstanceState& state, ClipProperty property);
// Non-finite values are ignored, as players ignore them. Whether the state changed.
bool SetProperty(quenvar::InstanceState& state, ClipProperty property, double value);

// The frames a clip plays: its complete frames, and its open frame only when it holds records.
std::uint32_t PlayedFrameCount(const quenvar::MovieClipBin& clip);
// The clip state of `state`, or null when it is no movie clip.
quenvar::SpriteInstanceState* AsClip(quenvar::InstanceState* state);
// The frame index of a label (without case), or -1.
std::int32_t FindLabel(const quenvar::MovieClipBin& clip, std::string_view label);
// Goes to `frame` (0-based, clamped to the last played frame) and sets playing; true when
// the clip was a movie clip.
bool GoToFrame(quenvar::SpriteInstanceState& clip, std::uint32_t frame, bool play);

}  // namespace plotvane
