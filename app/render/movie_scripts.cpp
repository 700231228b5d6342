#include "app/render/movie_scripts.h"

#include <vector>

#include "app/render/action_interpreter.h"
#include "app/render/clip_control.h"
#include "app/render/field_binding.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/clip_actions.h"
#include "engine/movie/control_record.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/script_bin.h"

namespace plotvane {
namespace {

using quenvar::InstanceState;

// Rounds of a frame: a round that moves a timeline enters frames whose actions run in the
// next round.
constexpr int kMaxRounds = 16;

// The states that can run scripts (clips, and anything with event scripts) in drawing order,
// parents first, each with its liveness.
void CollectStates(InstanceState& state, std::vector<ClipReference>& out) {
    if (quenvar::DisplayList* children = state.Children()) {
        out.push_back(ReferenceTo(state));
        for (auto& [depth, entry] : children->Entries()) CollectStates(*entry.state, out);
    } else if (state.GetClipActions() != nullptr) {
        out.push_back(ReferenceTo(state));
    }
}

// The actions belong to the clip that placed the state: they outlive it.
void RunEvent(ActionInterpreter& interpreter, const ClipReference& reference, std::uint32_t event) {
    const quenvar::ClipActions* actions = reference.Get()->GetClipActions();
    if (actions == nullptr) return;
    for (const quenvar::ClipActionEntry& entry : actions->entries) {
        InstanceState* state = reference.Get();
        if (state == nullptr) return;
        if ((entry.events & event) == 0 || entry.script == nullptr) continue;
        interpreter.Run(entry.script->OwnCode(), *state);
    }
}

}  // namespace

bool MovieScripts::RunFrame(quenvar::FramePlayer& player, int version) {
    InstanceState* root = player.Root();
    if (root == nullptr) return false;
    ++tick_;
    ActionInterpreter interpreter(*root, version);
    const bool changed = RunRounds(interpreter, *root, version);
    // Fields show what the frame's scripts left in their variables.
    UpdateBoundFields(*root, version);
    refusals_ += interpreter.Refusals();
    scriptsChangedClips_ = interpreter.Changed();
    return changed || scriptsChangedClips_;
}

bool MovieScripts::RunRounds(ActionInterpreter& interpreter, InstanceState& root, int version) {
    std::vector<ClipReference> states;
    bool changed = false;
    for (int round = 0; round < kMaxRounds; ++round) {
        // Fields placed by the frames entered bind before any script reads their variables.
        UpdateBoundFields(root, version);
        states.clear();
        CollectStates(root, states);
        for (const ClipReference& reference : states) {
            if (interpreter.Steps() >= kMaxFrameSteps) return true;
            InstanceState* state = reference.Get();
            if (state == nullptr) continue;  // removed by a script that ran before it
            ClipScope& scope = ScopeOf(*state);
            if (!scope.loaded) {
                scope.loaded = true;
                changed = true;
                scope.enterFrameTick = tick_;
                // What a placement sets up (its parameters) comes before the clip's load.
                RunEvent(interpreter, reference, quenvar::kClipEventInitialize);
                RunEvent(interpreter, reference, quenvar::kClipEventLoad);
            }
            if (reference.Get() == nullptr) continue;
            quenvar::SpriteInstanceState* clip = AsClip(state);
            const bool entered = clip != nullptr && clip->TakeFrameEntered();
            changed = changed || entered;
            if (entered && clip->FrameNumber() >= 0) {
                const auto& bin = static_cast<const quenvar::MovieClipBin&>(*clip->Character());
                quenvar::FrameRange range;
                if (bin.GetFrameRange(static_cast<std::uint32_t>(clip->FrameNumber()), &range)) {
                    const auto records = bin.Records();
                    for (std::uint32_t i = range.first;
                         i < range.first + range.count && i < records.size(); ++i) {
                        if (records[i].type != quenvar::ControlType::kRef) continue;
                        const auto* script = static_cast<const quenvar::ScriptBin*>(
                            dictionary_.FindBin(static_cast<std::int32_t>(records[i].characterId),
                                                quenvar::BinKind::kScript));
                        if (script == nullptr) continue;
                        interpreter.Run(script->OwnCode(), *clip);
                        if (reference.Get() == nullptr) break;
                    }
                }
            }
            if (reference.Get() == nullptr) continue;
            if (ClipScope& own = ScopeOf(*reference.Get()); own.enterFrameTick != tick_) {
                own.enterFrameTick = tick_;
                RunEvent(interpreter, reference, quenvar::kClipEventEnterFrame);
            }
        }
        if (!interpreter.TakeTimelineMoved()) return changed;
    }
    // Timelines still moving: their frames wait for the next frame.
    return true;
}

void MovieScripts::ForgetEnteredFrames(quenvar::FramePlayer& player) {
    if (player.Root() == nullptr) return;
    std::vector<ClipReference> states;
    CollectStates(*player.Root(), states);
    for (const ClipReference& reference : states) {
        if (quenvar::SpriteInstanceState* clip = AsClip(reference.Get())) clip->TakeFrameEntered();
    }
}

}  // namespace plotvane
