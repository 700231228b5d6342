/*
 * Turns timeline steps into sound by decoding each frame's block and queueing it on the output.
 * Load picks the movie, FrameAdvanced drives Play, and a null decoder_ means there is nothing to
 * play.
 */
#include "app/audio/preview_sound.h"

#include "app/audio/stream_sound.h"

namespace plotvane {

PreviewSound::PreviewSound(std::string device) : device_(std::move(device)) {}

PreviewSound::~PreviewSound() = default;

void PreviewSound::Load(const PlayableMovie* movie) {
    output_.Close();
    held_.reset();
    deviceFailed_ = false;
    decoder_.reset();
    if (movie != nullptr) {
        auto decoder = std::make_unique<StreamSoundDecoder>(*movie);
        if (decoder->HasSound()) decoder_ = std::move(decoder);
    }
}

void PreviewSound::FrameAdvanced(std::int32_t before, std::int32_t after) {
    if (decoder_ == nullptr || after < 0) return;
    // A step that stays on its frame means a stopped timeline: 0 to 0 drops the held block, while
    // 0 to 1 plays block 0 and then block 1.
    if (after == before) {
        Stop();
        return;
    }
    if (before < 0 || after == 0) {
        // A start or a loop: the first frame waits until the timeline shows that it runs.
        held_ = static_cast<std::uint32_t>(after);
        return;
    }
    if (held_) Play(*held_);
    held_.reset();
    Play(static_cast<std::uint32_t>(after));
}

void PreviewSound::Stop() {
    held_.reset();
    output_.Stop();
}

void PreviewSound::Play(std::uint32_t frame) {
    // Decoding comes first because it may change the rate and channels compared below.
    const auto samples = decoder_->DecodeFrame(frame);
    if (samples.empty() || deviceFailed_) return;
    if (!output_.IsOpen() || output_.SampleRate() != decoder_->SampleRate() ||
        output_.Channels() != decoder_->Channels()) {
        if (!output_.Open(device_, decoder_->SampleRate(), decoder_->Channels())) {
            // The device is not tried again until the next Load.
            deviceFailed_ = true;
            return;
        }
    }
    output_.Write(samples);
}

}  // namespace plotvane
