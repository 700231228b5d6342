// The scripts of a played movie: after each frame the player plays, the load events of newly
// placed clips, the actions of the frames entered and the enterFrame events run, parents
// before their children, through the action interpreter; text fields bound to variables
// follow them (field_binding.h). Work per frame is bounded.
#pragma once

#include <cstdint>

#include "engine/movie/frame_player.h"

namespace quenvar {
class MovieDictionary;
}

namespace plotvane {

class ActionInterpreter;

// Steps all blocks of one frame may run together.
inline constexpr std::uint64_t kMaxFrameSteps = 2000000;

class MovieScripts {
public:
    explicit MovieScripts(const quenvar::MovieDictionary& dictionary) : dictionary_(dictionary) {}

    // Runs what the frame just played calls for; `version` is the movie's SWF version. Whether
    // the frame changed the movie: a frame entered, a load event run, a clip changed by a
    // script, or work left for the next frame.
    bool RunFrame(quenvar::FramePlayer& player, int version);
    // Blocks ended early by what the interpreter does not run, over all frames.
    std::uint64_t Refusals() const { return refusals_; }
    // Whether the scripts of the last frame run changed a clip (a fade still going on).
    bool ScriptsChangedClips() const { return scriptsChangedClips_; }
    // Drops what a frame entered without running its actions (a jump made for drawing).
    static void ForgetEnteredFrames(quenvar::FramePlayer& player);

private:
    // Whether a frame was entered, a load event run or work was left undone.
    bool RunRounds(ActionInterpreter& interpreter, quenvar::InstanceState& root, int version);

    const quenvar::MovieDictionary& dictionary_;
    std::uint64_t tick_ = 0;
    std::uint64_t refusals_ = 0;
    bool scriptsChangedClips_ = false;
};

}  // namespace plotvane
