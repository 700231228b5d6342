/*
 * Runs a block of a clip's action bytecode against the live clips, one action at a time. Run cuts
 * the code into opcodes and operand bytes and hands each action to Step, which works on a Block:
 * the value stack, the string constants and a reference to the running clip, kept for a single
 * run. When Step returns false the action is refused: the block ends there and refusals_ grows,
 * but what earlier actions did stays done. Changes to clips go through small helpers that raise
 * changed_ where something differs, and timelineMoved_ stays set across runs until
 * TakeTimelineMoved reads it.
 */
#include "app/render/action_interpreter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "app/render/clip_control.h"
#include "engine/core/math_util.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/script/script_opcodes.h"

namespace plotvane {
namespace {

using quenvar::InstanceState;

// Actions the compilers of the chart animations write that the opcode tables leave unnamed.
constexpr std::uint8_t kActionAnd = 0x10;
constexpr std::uint8_t kActionOr = 0x11;
constexpr std::uint8_t kActionGreater = 0x67;
// Opcodes from 0x80 up are followed by a 16-bit length and operand bytes. The frame in this one's
// operand counts from zero, while frames taken from the stack count from one.
constexpr std::uint8_t kActionGotoFrame = 0x81;

// A stack deeper than this ends the block (code that pushes in a loop).
constexpr std::size_t kMaxStack = 4096;

// Clip properties scripts here cannot read or write: using one ends the block.
constexpr std::array<std::string_view, 15> kOtherProperties = {
    "_currentframe", "_totalframes",  "_width",       "_height",    "_name",
    "_target",       "_framesloaded", "_droptarget",  "_url",       "_quality",
    "_xmouse",       "_ymouse",       "_highquality", "_focusrect", "_soundbuftime"};

// Folds ASCII letters only, whatever the version, so "_Width" and "_WIDTH" both match "_width".
// The name must be bare: callers cut off a leading path first.
bool IsOtherProperty(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return std::find(kOtherProperties.begin(), kOtherProperties.end(), lower) !=
           kOtherProperties.end();
}

// Low byte first: 0x34 0x12 gives 0x1234. Nothing is checked here, so the caller must know that
// two bytes are left at `at`.
std::uint32_t ReadU16(std::span<const std::uint8_t> data, std::size_t at) {
    return data[at] | (std::uint32_t{data[at + 1]} << 8);
}

// Built from two 16-bit halves, the low half first; the caller must have checked for four bytes.
std::uint32_t ReadU32(std::span<const std::uint8_t> data, std::size_t at) {
    return ReadU16(data, at) | (ReadU16(data, at + 2) << 16);
}

// A 0-terminated string starting at `at`; false when it runs past the data.
bool ReadString(std::span<const std::uint8_t> data, std::size_t& at, std::string& text) {
    const auto* begin = data.data() + at;
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(begin, 0, data.size() - at));
    if (end == nullptr) return false;
    text.assign(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    // Steps over the terminator too, so `at` stands on whatever follows the string. On failure
    // neither `at` nor the text has been touched.
    at += text.size() + 1;
    return true;
}

}  // namespace

// Matches the cases in Step, plus kActionEnd, which Run handles itself; a new case there needs an
// entry here. A supported action can still be refused when it runs, for short operands, an
// unreadable property or an unknown method.
bool IsSupportedAction(std::uint8_t opcode) {
    // The size must follow the list: one entry too many does not compile, and one too few leaves a
    // zero opcode at the end that would count as supported.
    static constexpr std::array<std::uint8_t, 38> kSupported = {quenvar::kActionEnd,
                                                                quenvar::kActionNextFrame,
                                                                quenvar::kActionPreviousFrame,
                                                                quenvar::kActionPlay,
                                                                quenvar::kActionStop,
                                                                kActionGotoFrame,
                                                                quenvar::kActionGotoFrame2,
                                                                quenvar::kActionGoToLabel,
                                                                quenvar::kActionPush,
                                                                quenvar::kActionPop,
                                                                quenvar::kActionPushDuplicate,
                                                                quenvar::kActionConstantPool,
                                                                quenvar::kActionGetVariable,
                                                                quenvar::kActionSetVariable,
                                                                quenvar::kActionAdd,
                                                                quenvar::kActionSubtract,
                                                                quenvar::kActionMultiply,
                                                                quenvar::kActionDivide,
                                                                quenvar::kActionModulo,
                                                                quenvar::kActionEquals,
                                                                quenvar::kActionLess,
                                                                quenvar::kActionIncrement,
                                                                quenvar::kActionDecrement,
                                                                quenvar::kActionAdd2,
                                                                quenvar::kActionLess2,
                                                                kActionGreater,
                                                                quenvar::kActionEquals2,
                                                                quenvar::kActionStrictEquals,
                                                                quenvar::kActionNot,
                                                                kActionAnd,
                                                                kActionOr,
                                                                quenvar::kActionJump,
                                                                quenvar::kActionIf,
                                                                quenvar::kActionGetProperty,
                                                                quenvar::kActionSetProperty,
                                                                quenvar::kActionGetMember,
                                                                quenvar::kActionSetMember,
                                                                quenvar::kActionCallMethod};
    return std::find(kSupported.begin(), kSupported.end(), opcode) != kSupported.end();
}

// What lasts for one Run. The clip is held by reference and asked for again after each action,
// because a timeline move can take it away while its own code is running.
struct ActionInterpreter::Block {
    ClipReference self;
    std::vector<ScriptValue> stack;
    std::vector<std::string> constants;

    // An empty stack yields an undefined value instead of a failure, so code that pops too much
    // goes on with undefined operands.
    ScriptValue Pop() {
        if (stack.empty()) return ScriptValue();
        ScriptValue value = std::move(stack.back());
        stack.pop_back();
        return value;
    }
    // False means the stack is full. Step passes that result on, which ends the block.
    bool PushValue(ScriptValue value) {
        if (stack.size() >= kMaxStack) return false;
        stack.push_back(std::move(value));
        return true;
    }
};

// Reading clears the flag, so moves made since the last call, even over several runs, are reported
// once.
bool ActionInterpreter::TakeTimelineMoved() {
    return std::exchange(timelineMoved_, false);
}

// Variables are stored and looked up under this form of their name, which depends on the version.
// Compare two names only after both have gone through it.
std::string ActionInterpreter::Key(std::string_view name) const {
    return VariableKey(name, version_);
}

// An action whose length runs past the code ends the block without counting as a refusal; only a
// false from Step counts.
void ActionInterpreter::Run(std::span<const std::uint8_t> code, InstanceState& self) {
    Block block{ReferenceTo(self), {}, {}};
    std::size_t pc = 0;
    // The step limit ends blocks that jump backwards for ever. Reaching it is not a refusal
    // either.
    for (std::uint32_t step = 0; step < kMaxBlockSteps && pc < code.size(); ++step) {
        ++steps_;
        const std::uint8_t opcode = code[pc];
        if (opcode == quenvar::kActionEnd) break;
        std::span<const std::uint8_t> data;
        std::size_t next = pc + 1;
        // With an opcode at 10 and a length of 5, the operands are bytes 13 to 17 and the next
        // action starts at 18.
        if (opcode >= 0x80) {
            if (pc + 3 > code.size()) break;
            const std::size_t length = ReadU16(code, pc + 1);
            if (pc + 3 + length > code.size()) break;
            data = code.subspan(pc + 3, length);
            next = pc + 3 + length;
        }
        // Step receives the address of the following action and changes it only for a jump or a
        // taken branch.
        auto target = static_cast<std::uint32_t>(next);
        if (!Step(block, opcode, data, target)) {
            ++refusals_;
            break;
        }
        // A timeline moved by the block may have removed this clip.
        if (block.self.Get() == nullptr || target > code.size()) break;
        // A target equal to the code's size gets this far and then ends the loop through its
        // condition.
        pc = target;
    }
}

// False refuses the action. An action that merely finds nothing to act on, such as play on an
// instance that is no clip, returns true and the block goes on. The running clip must exist on
// entry, which Run checks after each action.
bool ActionInterpreter::Step(Block& block, std::uint8_t opcode, std::span<const std::uint8_t> data,
                             std::uint32_t& next) {
    using quenvar::SpriteInstanceState;
    InstanceState& self = *block.self.Get();
    // The right operand was pushed last, so it comes off first: pushing 7 and then 2 before a
    // subtraction gives b = 2, a = 7 and the result 5.
    const auto numbers = [&](auto operation) {
        const double b = ToNumber(block.Pop(), version_);
        const double a = ToNumber(block.Pop(), version_);
        return block.PushValue(operation(a, b));
    };
    // The offset is signed and counts from the end of the branch action: with the next action at
    // 40, an offset of -12 leads to 28. A target before the code is refused here, while one past
    // its end is left for Run to stop at.
    const auto branch = [&]() {
        if (data.size() < 2) return false;
        const auto offset = static_cast<std::int16_t>(ReadU16(data, 0));
        const std::int64_t to = std::int64_t{next} + offset;
        if (to < 0) return false;
        // The clamp keeps a large sum from wrapping round to a small position that would look
        // valid.
        next = static_cast<std::uint32_t>(std::min<std::int64_t>(to, 0xFFFFFFFF));
        return true;
    };
    switch (opcode) {
        case quenvar::kActionNextFrame:
        case quenvar::kActionPreviousFrame:
            if (SpriteInstanceState* clip = AsClip(&self)) {
                // Going back from frame 0 gives -1 and moves nothing, yet timelineMoved_ is still
                // set for a clip.
                const std::int32_t frame = clip->FrameNumber() + (opcode == 0x04 ? 1 : -1);
                if (frame >= 0) MoveTo(*clip, static_cast<std::uint32_t>(frame), false);
                timelineMoved_ = true;
            }
            return true;
        case quenvar::kActionPlay:
        case quenvar::kActionStop:
            if (SpriteInstanceState* clip = AsClip(&self)) {
                SetPlaying(*clip, opcode == quenvar::kActionPlay);
            }
            return true;
        case kActionGotoFrame:
            if (data.size() < 2) return false;
            // Goto expects frames counted from one, hence the added 1: operand 0 becomes frame 1,
            // which Goto turns back into index 0.
            return Goto(block, &self, ScriptValue::Number(ReadU16(data, 0) + 1.0), false);
        case quenvar::kActionGoToLabel: {
            std::size_t at = 0;
            std::string label;
            if (!ReadString(data, at, label)) return false;
            // The label takes the same way as a string from the stack, so a text that reads as a
            // number is used as a frame number and a colon splits off a target clip.
            return Goto(block, &self, ScriptValue::String(label), false);
        }
        case quenvar::kActionGotoFrame2: {
            if (data.empty()) return false;
            // Bit 0 asks the clip to play after the move. Bit 1 announces a 16-bit offset, added
            // only to a numeric frame: flags 3, offset 10 and frame 5 make frame 15, playing. A
            // label stays as it is.
            const bool play = (data[0] & 1) != 0;
            ScriptValue frame = block.Pop();
            if ((data[0] & 2) != 0 && data.size() >= 3 &&
                frame.kind == ScriptValue::Kind::kNumber) {
                frame.number += ReadU16(data, 1);
            }
            return Goto(block, &self, frame, play);
        }
        case quenvar::kActionPush:
            return Push(block, data);
        case quenvar::kActionPop:
            block.Pop();
            return true;
        case quenvar::kActionPushDuplicate: {
            // On an empty stack this pushes a single undefined value, in line with what Pop gives.
            ScriptValue top = block.stack.empty() ? ScriptValue() : block.stack.back();
            return block.PushValue(std::move(top));
        }
        case quenvar::kActionConstantPool: {
            if (data.size() < 2) return false;
            const std::uint32_t count = ReadU16(data, 0);
            std::size_t at = 2;
            // A new pool replaces the earlier one whole; indexes in later Push actions refer to
            // the latest pool.
            block.constants.clear();
            for (std::uint32_t i = 0; i < count; ++i) {
                std::string text;
                if (!ReadString(data, at, text)) return false;
                block.constants.push_back(std::move(text));
            }
            return true;
        }
        case quenvar::kActionGetVariable: {
            const std::string name = ToString(block.Pop(), version_);
            // Only the part after the last dot or colon is tested, so "chart._width" is refused as
            // "_width" is. Without a separator npos + 1 wraps to 0 and the whole name is tested.
            if (IsOtherProperty(name.substr(name.find_last_of(".:") + 1))) return false;
            return block.PushValue(GetVariable(block, name));
        }
        case quenvar::kActionSetVariable: {
            // The value lies above the name, so it has to be popped first.
            const ScriptValue value = block.Pop();
            const std::string name = ToString(block.Pop(), version_);
            if (IsOtherProperty(name.substr(name.find_last_of(".:") + 1))) return false;
            SetVariable(block, name, value);
            return true;
        }
        case quenvar::kActionAdd:
            return numbers([](double a, double b) { return ScriptValue::Number(a + b); });
        case quenvar::kActionSubtract:
            return numbers([](double a, double b) { return ScriptValue::Number(a - b); });
        case quenvar::kActionMultiply:
            return numbers([](double a, double b) { return ScriptValue::Number(a * b); });
        case quenvar::kActionDivide:
            return numbers([](double a, double b) { return ScriptValue::Number(a / b); });
        // The result takes the sign of the dividend: -7 modulo 3 is -1. A zero divisor gives NaN
        // and does not end the block.
        case quenvar::kActionModulo:
            return numbers([](double a, double b) { return ScriptValue::Number(std::fmod(a, b)); });
        case quenvar::kActionEquals:
            return numbers([](double a, double b) { return ScriptValue::Boolean(a == b); });
        case quenvar::kActionLess:
            return numbers([](double a, double b) { return ScriptValue::Boolean(a < b); });
        case quenvar::kActionIncrement:
        case quenvar::kActionDecrement: {
            const double value = ToNumber(block.Pop(), version_);
            return block.PushValue(
                ScriptValue::Number(value + (opcode == quenvar::kActionIncrement ? 1 : -1)));
        }
        // The operands are handed on as they are, whereas kActionAdd turns both into numbers
        // first.
        case quenvar::kActionAdd2: {
            const ScriptValue b = block.Pop();
            const ScriptValue a = block.Pop();
            return block.PushValue(AddValues(a, b, version_));
        }
        case quenvar::kActionLess2:
        case kActionGreater: {
            const ScriptValue b = block.Pop();
            const ScriptValue a = block.Pop();
            // Greater is less-than with the operands swapped: for a = 5 and b = 3 it asks whether
            // 3 is less than 5. Negating less-than instead would make equal values count as
            // greater.
            return block.PushValue(opcode == kActionGreater ? LessThan(b, a, version_)
                                                            : LessThan(a, b, version_));
        }
        case quenvar::kActionEquals2:
        case quenvar::kActionStrictEquals: {
            const ScriptValue b = block.Pop();
            const ScriptValue a = block.Pop();
            return block.PushValue(ScriptValue::Boolean(opcode == quenvar::kActionEquals2
                                                            ? LooseEquals(a, b, version_)
                                                            : StrictEquals(a, b)));
        }
        case quenvar::kActionNot:
            return block.PushValue(ScriptValue::Boolean(!ToBoolean(block.Pop(), version_)));
        case kActionAnd:
        case kActionOr: {
            // Both operands are popped before they are combined. Popping inside the && or || would
            // skip the second pop at times and leave a stray value on the stack.
            const bool b = ToBoolean(block.Pop(), version_);
            const bool a = ToBoolean(block.Pop(), version_);
            return block.PushValue(ScriptValue::Boolean(opcode == kActionAnd ? a && b : a || b));
        }
        case quenvar::kActionJump:
            return branch();
        case quenvar::kActionIf:
            // The condition is popped either way, and a branch not taken still needs its two
            // operand bytes, so a malformed one is refused whatever the condition says.
            return ToBoolean(block.Pop(), version_) ? branch() : data.size() >= 2;
        case quenvar::kActionGetProperty:
        case quenvar::kActionSetProperty: {
            // From the top the stack holds the value (when setting), the property index and the
            // target. All are popped before the index is judged.
            const ScriptValue value =
                opcode == quenvar::kActionSetProperty ? block.Pop() : ScriptValue();
            const std::optional<ClipProperty> property =
                PropertyByIndex(ToNumber(block.Pop(), version_));
            const ScriptValue target = block.Pop();
            if (!property) return false;
            // The target is a clip value or a path resolved from the running clip. If it leads
            // nowhere, setting does nothing and getting yields undefined; only an unknown property
            // index is refused.
            InstanceState* clip = target.kind == ScriptValue::Kind::kClip
                                      ? target.clip.Get()
                                      : ResolveTarget(self, root_, ToString(target, version_));
            if (opcode == quenvar::kActionSetProperty) {
                if (clip != nullptr) SetClipProperty(*clip, *property, ToNumber(value, version_));
                return true;
            }
            return block.PushValue(clip != nullptr
                                       ? ScriptValue::Number(GetProperty(*clip, *property))
                                       : ScriptValue());
        }
        case quenvar::kActionGetMember: {
            const std::string name = ToString(block.Pop(), version_);
            const ScriptValue object = block.Pop();
            InstanceState* clip =
                object.kind == ScriptValue::Kind::kClip ? object.clip.Get() : nullptr;
            // A member of something that is not a live clip is undefined, and the block continues.
            if (clip == nullptr) return block.PushValue(ScriptValue());
            bool known = true;
            ScriptValue value = GetMember(*clip, name, known);
            // For a property that cannot be read nothing is pushed, and the action is refused.
            return known && block.PushValue(std::move(value));
        }
        case quenvar::kActionSetMember: {
            const ScriptValue value = block.Pop();
            const std::string name = ToString(block.Pop(), version_);
            const ScriptValue object = block.Pop();
            InstanceState* clip =
                object.kind == ScriptValue::Kind::kClip ? object.clip.Get() : nullptr;
            if (clip == nullptr) return true;
            // Refused names come first, then settable properties, then plain variables. Storing
            // earlier would create a variable under a property's name that GetMember could not
            // reach.
            if (IsOtherProperty(name)) return false;
            if (const std::optional<ClipProperty> property = PropertyByName(name)) {
                SetClipProperty(*clip, *property, ToNumber(value, version_));
            } else {
                StoreVariable(*clip, Key(name), value);
            }
            return true;
        }
        case quenvar::kActionCallMethod:
            return CallMethod(block);
        default:
            return false;
    }
}

// The operands are items laid end to end, each a type byte and then its data, so one action can
// push several values: the bytes 7, 5, 0, 0, 0, 5, 1 push the number 5 and then true.
bool ActionInterpreter::Push(Block& block, std::span<const std::uint8_t> data) {
    std::size_t at = 0;
    while (at < data.size()) {
        const std::uint8_t type = data[at++];
        // Counted after the type byte, so each case compares it with the size of its own data
        // alone.
        const std::size_t left = data.size() - at;
        ScriptValue value;
        switch (type) {
            case 0: {
                std::string text;
                if (!ReadString(data, at, text)) return false;
                value = ScriptValue::String(text);
                break;
            }
            case 1: {
                if (left < 4) return false;
                const std::uint32_t bits = ReadU32(data, at);
                float number = 0;
                std::memcpy(&number, &bits, sizeof number);
                value = ScriptValue::Number(number);
                at += 4;
                break;
            }
            case 2:
                value.kind = ScriptValue::Kind::kNull;
                break;
            case 3:
                // The value was built undefined and is pushed that way.
                break;
            case 4:  // registers are not kept: their value is undefined
                if (left < 1) return false;
                // The register number is still stepped over, or it would be read as the type of
                // the next item.
                ++at;
                break;
            case 5:
                if (left < 1) return false;
                value = ScriptValue::Boolean(data[at++] != 0);
                break;
            case 6: {
                // The high word first, each word low byte first.
                if (left < 8) return false;
                // The number 1.0, whose bits are 0x3FF0000000000000, is therefore stored as 00 00
                // F0 3F 00 00 00 00.
                const std::uint64_t bits =
                    (std::uint64_t{ReadU32(data, at)} << 32) | ReadU32(data, at + 4);
                double number = 0;
                std::memcpy(&number, &bits, sizeof number);
                value = ScriptValue::Number(number);
                at += 8;
                break;
            }
            case 7:
                if (left < 4) return false;
                // The cast brings back the sign: four bytes of 0xFF become -1 and not 4294967295.
                value = ScriptValue::Number(static_cast<std::int32_t>(ReadU32(data, at)));
                at += 4;
                break;
            case 8:
            case 9: {
                const std::size_t size = type == 8 ? 1 : 2;
                if (left < size) return false;
                const std::uint32_t index = type == 8 ? data[at] : ReadU16(data, at);
                at += size;
                // An index beyond the pool pushes undefined, which keeps the stack at the depth
                // the following actions count on.
                if (index < block.constants.size())
                    value = ScriptValue::String(block.constants[index]);
                break;
            }
            default:
                return false;
        }
        if (!block.PushValue(std::move(value))) return false;
    }
    return true;
}

// Takes a frame number counted from one, or a string with a number or label. It returns true on
// every path: a missing clip, an unknown label or a number that is not finite leaves the timeline
// alone and lets the block go on.
bool ActionInterpreter::Goto(Block& block, InstanceState* target, const ScriptValue& frame,
                             bool play) {
    InstanceState& self = *block.self.Get();
    double number = 0;
    if (frame.kind == ScriptValue::Kind::kString) {
        std::string_view text = frame.text;
        // "target:frame" moves another clip's timeline.
        if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
            // The path is resolved from the running clip, not from the target passed in, and then
            // replaces that target. "chart:5" looks up "chart" and goes on with "5".
            target = ResolveTarget(self, root_, text.substr(0, colon));
            text.remove_prefix(colon + 1);
        }
        quenvar::SpriteInstanceState* clip = AsClip(target);
        if (clip == nullptr) return true;
        // A number wins over a label; labels are searched only when the text does not convert.
        number = ToNumber(ScriptValue::String(text), version_);
        if (std::isnan(number)) {
            const std::int32_t label =
                FindLabel(static_cast<const quenvar::MovieClipBin&>(*clip->Character()), text);
            if (label < 0) return true;
            // Labels are found by index from zero, so one is added to match the numbers: index 4
            // becomes 5 and ends as index 4 again below.
            number = label + 1.0;
        }
    } else {
        number = ToNumber(frame, version_);
    }
    quenvar::SpriteInstanceState* clip = AsClip(target);
    if (clip == nullptr || !std::isfinite(number)) return true;
    // Fractions are cut off and anything below the first frame becomes the first: 3.7 gives index
    // 2, and 0 or -4 gives index 0.
    const std::int32_t index = std::max(quenvar::TruncateToInt32(std::floor(number) - 1.0), 0);
    MoveTo(*clip, static_cast<std::uint32_t>(index), play);
    timelineMoved_ = true;
    return true;
}

// Compares what the clip reports before and after the move, so going to the frame already shown in
// the same playing state does not raise changed_.
void ActionInterpreter::MoveTo(quenvar::SpriteInstanceState& clip, std::uint32_t frame, bool play) {
    const std::int32_t shown = clip.FrameNumber();
    const bool playing = clip.IsPlaying();
    GoToFrame(clip, frame, play);
    changed_ = changed_ || clip.FrameNumber() != shown || clip.IsPlaying() != playing;
}

void ActionInterpreter::SetPlaying(quenvar::SpriteInstanceState& clip, bool play) {
    // The comparison has to come before the call below, which overwrites the old state.
    changed_ = changed_ || clip.IsPlaying() != play;
    clip.SetPlaying(play);
}

void ActionInterpreter::SetClipProperty(InstanceState& clip, ClipProperty property, double value) {
    if (SetProperty(clip, property, value)) changed_ = true;
}

// The key must already have gone through Key. A first write counts as a change even when the value
// is undefined; a later one counts only when the value differs, so a script that stores the same
// value on each frame does not raise changed_.
void ActionInterpreter::StoreVariable(InstanceState& owner, const std::string& key,
                                      const ScriptValue& value) {
    auto [variable, added] = ScopeOf(owner).variables.try_emplace(key, value);
    if (added || !SameValue(variable->second, value)) {
        variable->second = value;
        changed_ = true;
    }
}

// From the top the stack holds the method name, the object, the argument count and the arguments,
// the first of them uppermost. For gotoAndStop(5) on a clip the code pushes 5, 1, the clip and
// then the name.
bool ActionInterpreter::CallMethod(Block& block) {
    const ScriptValue method = block.Pop();
    const ScriptValue object = block.Pop();
    const std::int32_t count = quenvar::TruncateToInt32(ToNumber(block.Pop(), version_));
    // Checked against the stack because Pop would otherwise supply undefined values for a huge
    // count.
    if (count < 0 || static_cast<std::size_t>(count) > block.stack.size()) return false;
    std::vector<ScriptValue> args;
    for (std::int32_t i = 0; i < count; ++i) args.push_back(block.Pop());
    InstanceState* clip = object.kind == ScriptValue::Kind::kClip ? object.clip.Get() : nullptr;
    // A call on something that is not a live clip is refused, unlike reading or setting a member
    // there, which is passed over.
    if (clip == nullptr || method.kind != ScriptValue::Kind::kString) return false;
    const std::string name = Key(method.text);
    // Both names go through Key, so method names match by the same rule as variable names.
    const auto is = [&](std::string_view wanted) {
        std::string lower(wanted);
        return Key(lower) == name || (version_ >= 7 && wanted == method.text);
    };
    const ScriptValue first = args.empty() ? ScriptValue() : args.front();
    bool done = true;
    if (is("gotoAndPlay") || is("gotoAndStop")) {
        // The called clip is only the default target: a string argument with a colon still selects
        // another one, looked up from the running clip.
        done = Goto(block, clip, first, is("gotoAndPlay"));
    } else if (is("play") || is("stop")) {
        if (quenvar::SpriteInstanceState* sprite = AsClip(clip)) SetPlaying(*sprite, is("play"));
    } else if (is("nextFrame") || is("prevFrame")) {
        if (quenvar::SpriteInstanceState* sprite = AsClip(clip)) {
            const std::int32_t frame = sprite->FrameNumber() + (is("nextFrame") ? 1 : -1);
            if (frame >= 0) MoveTo(*sprite, static_cast<std::uint32_t>(frame), false);
            timelineMoved_ = true;
        }
    } else {
        return false;
    }
    // The methods here have no result, but a call leaves one value on the stack, so undefined is
    // pushed for the code that follows to use or drop.
    return done && block.PushValue(ScriptValue());
}

// The order of the lookups decides between equal names: properties, then variables, then the
// parent, then child clips, so a variable hides a child of the same name. `known` turns false only
// for a property that cannot be read; a name found nowhere is undefined with `known` still true.
ScriptValue ActionInterpreter::GetMember(InstanceState& clip, const std::string& name,
                                         bool& known) {
    known = true;
    if (const std::optional<ClipProperty> property = PropertyByName(name)) {
        return ScriptValue::Number(GetProperty(clip, *property));
    }
    if (IsOtherProperty(name)) {
        known = false;
        return ScriptValue();
    }
    const ClipScope& scope = ScopeOf(clip);
    if (auto it = scope.variables.find(Key(name)); it != scope.variables.end()) return it->second;
    if (InstanceState* parent = ParentOf(clip); parent != nullptr && Key(name) == Key("_parent")) {
        return ScriptValue::Clip(ReferenceTo(*parent));
    }
    if (InstanceState* child = ChildNamed(clip, name))
        return ScriptValue::Clip(ReferenceTo(*child));
    return ScriptValue();
}

ScriptValue ActionInterpreter::GetVariable(Block& block, const std::string& name) {
    InstanceState& self = *block.self.Get();
    // A name with slashes but no dot or colon is a path to a clip, as in "/chart". With a colon,
    // as in "/chart:count", it names a variable and goes on below.
    if (name.find_first_of(".:") == std::string::npos && name.find('/') != std::string::npos) {
        InstanceState* clip = ResolveTarget(self, root_, name);
        return clip != nullptr ? ScriptValue::Clip(ReferenceTo(*clip)) : ScriptValue();
    }
    const auto [owner, own] = ResolveVariable(self, root_, name);
    if (owner == nullptr) return ScriptValue();
    // Keywords name clips; a path such as "_root.chart" ends in one too.
    if (InstanceState* clip = ResolveTarget(*owner, root_, own);
        clip != nullptr && (Key(own) == "this" || Key(own) == Key("_root") ||
                            Key(own) == Key("_level0") || Key(own) == Key("_parent"))) {
        return ScriptValue::Clip(ReferenceTo(*clip));
    }
    // The flag is not read afterwards: Step has already refused such names, judging by the part
    // after the last dot or colon.
    bool known = true;
    return GetMember(*owner, std::string(own), known);
}

void ActionInterpreter::SetVariable(Block& block, const std::string& name,
                                    const ScriptValue& value) {
    const auto [owner, own] = ResolveVariable(*block.self.Get(), root_, name);
    // Writing to a clip that cannot be found is dropped without ending the block.
    if (owner == nullptr || own.empty()) return;
    if (const std::optional<ClipProperty> property = PropertyByName(own)) {
        SetClipProperty(*owner, *property, ToNumber(value, version_));
        return;
    }
    StoreVariable(*owner, Key(own), value);
}

}  // namespace plotvane
