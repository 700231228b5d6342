// Runs one block of SWF action code for the preview: the small set of actions that chart
// animations use (timeline control, stack, variables, arithmetic, comparisons, branches, and
// properties and timeline methods of this clip, its parent, the root or a named child).
// Any other action ends the block, as does running out of steps, so no code can hang it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/render/script_value.h"

namespace quenvar {
class InstanceState;
class SpriteInstanceState;
}  // namespace quenvar

namespace plotvane {

enum class ClipProperty;

// Whether the interpreter runs actions with this opcode (calls and properties outside the set
// still end a block when they are reached).
bool IsSupportedAction(std::uint8_t opcode);

// Steps one block may run (a Jump back loops); the block ends when they are used up.
inline constexpr std::uint32_t kMaxBlockSteps = 100000;

class ActionInterpreter {
public:
    // `root` is the movie's root state; `version` the movie's SWF version.
    ActionInterpreter(quenvar::InstanceState& root, int version) : root_(root), version_(version) {}

    // Runs `code` with `self` as this clip. Whether a timeline was moved (clips may have been
    // placed or removed) is kept until TakeTimelineMoved.
    void Run(std::span<const std::uint8_t> code, quenvar::InstanceState& self);
    bool TakeTimelineMoved();
    // Whether the blocks run changed a clip: a variable, a property, the frame it shows or
    // whether it plays. Setting what is already there changes nothing.
    bool Changed() const { return changed_; }
    // Steps run since the interpreter was made.
    std::uint64_t Steps() const { return steps_; }
    // Blocks ended early by an action, call or property outside the set or by malformed code.
    std::uint64_t Refusals() const { return refusals_; }

private:
    struct Block;

    // One action; false ends the block.
    bool Step(Block& block, std::uint8_t opcode, std::span<const std::uint8_t> data,
              std::uint32_t& next);
    bool Push(Block& block, std::span<const std::uint8_t> data);
    bool Goto(Block& block, quenvar::InstanceState* target, const ScriptValue& frame, bool play);
    // GoToFrame and SetPlaying of the clip, noting a change.
    void MoveTo(quenvar::SpriteInstanceState& clip, std::uint32_t frame, bool play);
    void SetPlaying(quenvar::SpriteInstanceState& clip, bool play);
    void SetClipProperty(quenvar::InstanceState& clip, ClipProperty property, double value);
    void StoreVariable(quenvar::InstanceState& owner, const std::string& key,
                       const ScriptValue& value);
    bool CallMethod(Block& block);
    ScriptValue GetVariable(Block& block, const std::string& name);
    void SetVariable(Block& block, const std::string& name, const ScriptValue& value);
    ScriptValue GetMember(quenvar::InstanceState& clip, const std::string& name, bool& known);
    // The variable key: names are without case below SWF 7.
    std::string Key(std::string_view name) const;

    quenvar::InstanceState& root_;
    int version_;
    bool timelineMoved_ = false;
    bool changed_ = false;
    std::uint64_t steps_ = 0;
    std::uint64_t refusals_ = 0;
};

}  // namespace plotvane
