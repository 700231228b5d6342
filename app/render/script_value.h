// The values the movie action interpreter computes with: undefined, null, booleans, numbers,
// strings and references to placed clips, with the conversions and comparisons of the
// players' action machine (the older, looser rules below SWF 7).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quenvar {
class InstanceState;
}

namespace plotvane {

// A placed clip as a value; it goes stale when the clip's state is deleted.
struct ClipReference {
    quenvar::InstanceState* state = nullptr;
    std::weak_ptr<const int> alive;

    // The state while it lives, else null.
    quenvar::InstanceState* Get() const { return alive.expired() ? nullptr : state; }
};

struct ScriptValue {
    enum class Kind { kUndefined, kNull, kBoolean, kNumber, kString, kClip };
    Kind kind = Kind::kUndefined;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    ClipReference clip;

    static ScriptValue Boolean(bool value);
    static ScriptValue Number(double value);
    static ScriptValue String(std::string_view value);
    static ScriptValue Clip(ClipReference value);
};

// Conversions for movies of SWF `version`.
double ToNumber(const ScriptValue& value, int version);
bool ToBoolean(const ScriptValue& value, int version);
std::string ToString(const ScriptValue& value, int version);
// A number as players print it: integers without a point, else up to 15 significant digits.
std::string NumberText(double value);

// Abstract equality (Equals2) and strict equality.
bool LooseEquals(const ScriptValue& a, const ScriptValue& b, int version);
bool StrictEquals(const ScriptValue& a, const ScriptValue& b);
// Whether a script could tell the two apart: strict equality, but numbers of the same bits (NaN
// is the same as itself, -0 not the same as 0).
bool SameValue(const ScriptValue& a, const ScriptValue& b);
// Less2: a boolean, or undefined when a number compared is NaN.
ScriptValue LessThan(const ScriptValue& a, const ScriptValue& b, int version);
// Add2: strings join, everything else adds as numbers.
ScriptValue AddValues(const ScriptValue& a, const ScriptValue& b, int version);

}  // namespace plotvane
