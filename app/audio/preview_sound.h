// The preview's sound: the stream sound of the movie on show, played along with its root
// timeline. A frame's block is heard once the timeline has moved on from frame 0, so a movie
// that stops itself on its first frame (a sound that does not start automatically) stays
// silent; the sound stops when the timeline stops and when the preview is stopped. Without a
// playback device the preview is silent and says nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/audio/sound_output.h"

namespace plotvane {

struct PlayableMovie;
class StreamSoundDecoder;

class PreviewSound {
public:
    explicit PreviewSound(std::string device = "default");
    ~PreviewSound();
    PreviewSound(const PreviewSound&) = delete;
    PreviewSound& operator=(const PreviewSound&) = delete;

    // The movie now on show (null: none); the movie must outlive its use here or the next
    // Load. Stops what played before.
    void Load(const PlayableMovie* movie);
    // After each frame step of the timer: the root's frame before and after the step.
    void FrameAdvanced(std::int32_t before, std::int32_t after);
    // Silences the sound until the timeline moves again.
    void Stop();
    bool Playing() const { return output_.IsOpen(); }

private:
    void Play(std::uint32_t frame);

    std::string device_;
    std::unique_ptr<StreamSoundDecoder> decoder_;
    SoundOutput output_;
    bool deviceFailed_ = false;
    std::optional<std::uint32_t> held_;  // frame 0's block, heard once the timeline moves on
};

}  // namespace plotvane
