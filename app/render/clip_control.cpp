/*
 * Finds placed clips by path, keeps script data with them, and reads or changes their properties
 * and timelines. Paths are walked one part at a time by ResolveTarget, and ResolveVariable uses it
 * for what stands before a variable's name. Script data lives in a ClipScope attached to the state
 * on demand. Properties are not stored separately: GetProperty derives them from the state's
 * matrix, colour transform and visibility, and SetProperty writes them back there. Timeline moves
 * expect a state that passed AsClip and clamp to the count from PlayedFrameCount.
 */
#include "app/render/clip_control.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/math_util.h"
#include "engine/movie/control_record.h"
#include "engine/movie/movie_clip_bin.h"

namespace plotvane {
namespace {

using quenvar::InstanceState;

// Matrix scale terms are 16.16 fixed point, so 65536 is a scale of 1 and 32768 reads as 50
// percent.
constexpr double kFixedOne = 65536.0;
constexpr double kPi = 3.14159265358979323846;

// Folds only A to Z; other bytes, such as those of accented letters, must match exactly.
bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// Script numbers reach the matrix through the checked conversion: huge values saturate and
// NaN (an infinite scale times a zero sine) gives 0.
std::int32_t Saturate(double value) {
    return quenvar::TruncateToInt32(std::round(value));
}

}  // namespace

ClipScope& ScopeOf(InstanceState& state) {
    // A missing scope, or one of another type, is replaced by a fresh ClipScope.
    if (auto* scope = dynamic_cast<ClipScope*>(state.Scope())) return *scope;
    auto scope = std::make_unique<ClipScope>();
    ClipScope& result = *scope;
    state.SetScope(std::move(scope));
    return result;
}

// Asking for a reference creates the scope if there is none, since the alive token that goes with
// the address lives there.
ClipReference ReferenceTo(InstanceState& state) {
    return ClipReference{&state, ScopeOf(state).alive};
}

InstanceState* ParentOf(const InstanceState& state) {
    // The tree is the player's and ours to change; states keep their parent as read-only.
    return const_cast<InstanceState*>(state.Parent());
}

InstanceState* ChildNamed(InstanceState& state, std::string_view name) {
    quenvar::DisplayList* children = state.Children();
    // An empty name matches no child, and when several children share a name the first in the
    // display list wins.
    if (children == nullptr || name.empty()) return nullptr;
    for (auto& [depth, entry] : children->Entries()) {
        const char* own = entry.state->Name();
        if (own != nullptr && SameNoCase(own, name)) return entry.state.get();
    }
    return nullptr;
}

InstanceState* ResolveTarget(InstanceState& self, InstanceState& root, std::string_view path) {
    InstanceState* current = &self;
    if (!path.empty() && path.front() == '/') current = &root;
    std::size_t start = 0;
    // An end at the path's length makes start one past it, which stops the loop; an empty path
    // still gets one pass and yields self. For "../bar" the first part is ".." and start becomes
    // 3, so the next part is "bar". A leading '/' leaves an empty first part, which stays at the
    // root already chosen.
    while (current != nullptr && start <= path.size()) {
        std::size_t end = path.find_first_of("./:", start);
        if (end == std::string_view::npos) end = path.size();
        // ".." is one part, not two separators.
        if (path.substr(start, 2) == "..") end = start + 2;
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || SameNoCase(part, "this")) {
            // stays
        } else if (SameNoCase(part, "_root") || SameNoCase(part, "_level0")) {
            current = &root;
        } else if (part == ".." || SameNoCase(part, "_parent")) {
            current = ParentOf(*current);
        } else {
            current = ChildNamed(*current, part);
        }
        start = end + 1;
    }
    return current;
}

// The returned name is a view into `path`, so the path's text must outlive the result. "/clip:log"
// splits into target "/clip" and name "log". A ':' takes precedence over any '.', so "a:b.c" names
// the variable "b.c" in "a".
VariablePlace ResolveVariable(InstanceState& self, InstanceState& root, std::string_view path) {
    // The path ends at its last ':', else its last '.'.
    std::size_t end = path.rfind(':');
    if (end == std::string_view::npos) end = path.rfind('.');
    if (end == std::string_view::npos) return {&self, path};
    return {ResolveTarget(self, root, path.substr(0, end)), path.substr(end + 1)};
}

std::string VariableKey(std::string_view name, int version) {
    std::string key(name);
    // Below version 7 "Log" and "log" become one key; from 7 on they are two variables. Reads and
    // writes must use the same version to meet at the same key.
    if (version < 7) {
        for (char& c : key) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

std::optional<ClipProperty> PropertyByIndex(double index) {
    // Truncation makes 3.9 select kYScale and -0.5 select kX.
    switch (quenvar::TruncateToInt32(index)) {
        case 0:
            return ClipProperty::kX;
        case 1:
            return ClipProperty::kY;
        case 2:
            return ClipProperty::kXScale;
        case 3:
            return ClipProperty::kYScale;
        case 6:
            return ClipProperty::kAlpha;
        case 7:
            return ClipProperty::kVisible;
        case 10:
            return ClipProperty::kRotation;
        default:
            return std::nullopt;
    }
}

std::optional<ClipProperty> PropertyByName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, ClipProperty>, 7> kNames = {{
        {"_x", ClipProperty::kX},
        {"_y", ClipProperty::kY},
        {"_xscale", ClipProperty::kXScale},
        {"_yscale", ClipProperty::kYScale},
        {"_alpha", ClipProperty::kAlpha},
        {"_visible", ClipProperty::kVisible},
        {"_rotation", ClipProperty::kRotation},
    }};
    for (const auto& [text, property] : kNames) {
        if (SameNoCase(text, name)) return property;
    }
    return std::nullopt;
}

double GetProperty(const InstanceState& state, ClipProperty property) {
    // Positions are held in twips, 20 to a pixel, so a tx of 150 reads as 7.5. Each scale is the
    // length of one matrix axis, so it is never negative. With a = 0 and b = 65536 the x scale is
    // 100 and the rotation 90.
    const quenvar::Matrix& m = state.GetMatrix();
    switch (property) {
        case ClipProperty::kX:
            return m.tx / 20.0;
        case ClipProperty::kY:
            return m.ty / 20.0;
        case ClipProperty::kXScale:
            return std::hypot(static_cast<double>(m.a), static_cast<double>(m.b)) / kFixedOne *
                   100.0;
        case ClipProperty::kYScale:
            return std::hypot(static_cast<double>(m.c), static_cast<double>(m.d)) / kFixedOne *
                   100.0;
        case ClipProperty::kRotation:
            // The result lies between -180 and 180, so a rotation set to 270 reads back as -90.
            return std::atan2(static_cast<double>(m.b), static_cast<double>(m.a)) * 180.0 / kPi;
        case ClipProperty::kAlpha: {
            const quenvar::ColorTransform& cx = state.GetColorTransform();
            return cx.terms[quenvar::kAlphaChannel].multiply * 100.0 / 256.0;
        }
        case ClipProperty::kVisible:
            return state.Visible() ? 1.0 : 0.0;
    }
    return 0.0;
}

bool SetProperty(InstanceState& state, ClipProperty property, double value) {
    if (!std::isfinite(value)) return false;
    quenvar::Matrix m = state.GetMatrix();
    // Splits the matrix into two axis lengths and an angle, so that one of them can be replaced
    // and the rest kept. The second axis points along (-sin, cos), which is why the fallback angle
    // is taken from -c and d.
    const double xScale = std::hypot(static_cast<double>(m.a), static_cast<double>(m.b));
    const double yScale = std::hypot(static_cast<double>(m.c), static_cast<double>(m.d));
    // A scale of 0 keeps no direction: the other axis gives it, else none.
    double angle =
        xScale > 0
            ? std::atan2(static_cast<double>(m.b), static_cast<double>(m.a))
            : (yScale > 0 ? std::atan2(static_cast<double>(-m.c), static_cast<double>(m.d)) : 0.0);
    double newX = xScale;
    double newY = yScale;
    switch (property) {
        case ClipProperty::kX:
            m.tx = Saturate(value * 20.0);
            break;
        case ClipProperty::kY:
            m.ty = Saturate(value * 20.0);
            break;
        case ClipProperty::kXScale:
            // The new length may be negative: -100 gives -65536, which turns the x axis around.
            newX = value / 100.0 * kFixedOne;
            break;
        case ClipProperty::kYScale:
            newY = value / 100.0 * kFixedOne;
            break;
        case ClipProperty::kRotation:
            // Whole turns first, so that a huge angle stays finite.
            angle = std::fmod(value, 360.0) * kPi / 180.0;
            break;
        case ClipProperty::kAlpha: {
            // The old transform is kept to tell whether anything changed. Alpha 50 becomes a
            // multiply term of 128, out of 256 for full. The flags are compared as well, because
            // setting them for the first time counts as a change even when the term stays equal.
            // Alpha and visibility return from their cases, leaving the matrix alone.
            const quenvar::ColorTransform before = state.GetColorTransform();
            quenvar::ColorTransform cx = before;
            cx.flags |= quenvar::kColorTransformMultiply | quenvar::kColorTransformAlpha;
            cx.terms[quenvar::kAlphaChannel].multiply =
                quenvar::SaturateToInt16(Saturate(value * 2.56));
            state.SetColorTransform(cx);
            return cx.flags != before.flags || cx.terms[quenvar::kAlphaChannel].multiply !=
                                                   before.terms[quenvar::kAlphaChannel].multiply;
        }
        case ClipProperty::kVisible: {
            const bool before = state.Visible();
            state.SetVisible(value != 0.0);
            return state.Visible() != before;
        }
    }
    // Only scale and rotation rebuild a to d. A move keeps them exactly, including any skew that
    // two lengths and one angle cannot express.
    if (property == ClipProperty::kXScale || property == ClipProperty::kYScale ||
        property == ClipProperty::kRotation) {
        // With both scales at 50 percent and a rotation of 90, the lengths are 32768 and the terms
        // become a = 0, b = 32768, c = -32768, d = 0.
        m.a = Saturate(newX * std::cos(angle));
        m.b = Saturate(newX * std::sin(angle));
        m.c = Saturate(-newY * std::sin(angle));
        m.d = Saturate(newY * std::cos(angle));
    }
    // Must be compared before SetMatrix, as afterwards the two would be equal. The rounded terms
    // are what count: with tx at 150, setting x to 7.51 gives 150.2, rounds to 150 and is no
    // change.
    const bool changed = m.Equals(state.GetMatrix()) == 0;
    state.SetMatrix(m);
    return changed;
}

std::uint32_t PlayedFrameCount(const quenvar::MovieClipBin& clip) {
    const std::uint32_t frames = clip.FrameCount();
    quenvar::FrameRange open;
    // The last frame is dropped only if its range was found and holds no records: 10 frames with
    // an empty last one play as 9. The test for more than one frame keeps a single empty frame, so
    // the count does not fall to 0 here.
    if (frames > 1 && clip.GetFrameRange(frames - 1, &open) != 0 && open.count == 0) {
        return frames - 1;
    }
    return frames;
}

quenvar::SpriteInstanceState* AsClip(InstanceState* state) {
    // GoToFrame casts the character to MovieClipBin without a check and relies on this test of its
    // kind.
    if (state == nullptr || state->Character() == nullptr ||
        state->Character()->Kind() != quenvar::BinKind::kMovieClip) {
        return nullptr;
    }
    return dynamic_cast<quenvar::SpriteInstanceState*>(state);
}

// The frame index is the number of show-frame records passed so far, so a label before the first
// one is in frame 0 and a label after two is in frame 2. With duplicate labels the earliest wins.
std::int32_t FindLabel(const quenvar::MovieClipBin& clip, std::string_view label) {
    std::int32_t frame = 0;
    for (const quenvar::ControlRecord& record : clip.Records()) {
        if (record.type == quenvar::ControlType::kShowFrame) {
            ++frame;
        } else if (record.type == quenvar::ControlType::kLabel && record.label != nullptr &&
                   SameNoCase(record.label.get(), label)) {
            return frame;
        }
    }
    return -1;
}

bool GoToFrame(quenvar::SpriteInstanceState& clip, std::uint32_t frame, bool play) {
    const auto& bin = static_cast<const quenvar::MovieClipBin&>(*clip.Character());
    const std::uint32_t frames = PlayedFrameCount(bin);
    // With 10 played frames a request for frame 50 lands on 9. Playing is set after the move, so
    // the caller's choice is the last one applied.
    clip.GoToFrame(std::min(frame, frames - 1));
    clip.SetPlaying(play);
    return true;
}

}  // namespace plotvane
