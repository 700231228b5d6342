/*
 * Feeds 16-bit samples to an ALSA playback device without blocking. Write appends to queue_ and
 * Flush hands over what the device accepts, so leftovers move only with a later Write.
 */
#include "app/audio/sound_output.h"

#include <alsa/asoundlib.h>

namespace plotvane {
namespace {

// Enough for the frame rate of any movie to keep the device fed between two frames.
constexpr unsigned kLatencyMicroseconds = 250000;

}  // namespace

bool SoundOutput::Open(const std::string& device, std::uint32_t sampleRate,
                       std::uint16_t channels) {
    Close();
    if (sampleRate == 0 || channels == 0) return false;
    if (snd_pcm_open(&pcm_, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        pcm_ = nullptr;
        return false;
    }
    if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels,
                           sampleRate, 1, kLatencyMicroseconds) < 0) {
        Close();
        return false;
    }
    sampleRate_ = sampleRate;
    channels_ = channels;
    return true;
}

void SoundOutput::Write(std::span<const std::int16_t> samples) {
    if (pcm_ == nullptr) return;
    queue_.insert(queue_.end(), samples.begin(), samples.end());
    // One second of samples, 88200 for 44100 Hz stereo; beyond that the oldest go first, which
    // bounds the delay.
    const std::size_t limit = std::size_t{sampleRate_} * channels_;
    if (queue_.size() > limit)
        queue_.erase(queue_.begin(), queue_.end() - static_cast<std::ptrdiff_t>(limit));
    Flush();
}

void SoundOutput::Flush() {
    std::size_t done = 0;
    while (done + channels_ <= queue_.size()) {
        // ALSA counts in frames and the queue in samples, hence the division here and the
        // multiplication after the write.
        const snd_pcm_uframes_t frames = (queue_.size() - done) / channels_;
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, queue_.data() + done, frames);
        // The device is full for now; the rest stays queued.
        if (written == -EAGAIN) break;
        if (written < 0) {
            // An underrun (the timer came late) only costs a gap.
            if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) break;
            continue;
        }
        done += static_cast<std::size_t>(written) * channels_;
    }
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(done));
}

void SoundOutput::Stop() {
    queue_.clear();
    if (pcm_ != nullptr) {
        snd_pcm_drop(pcm_);
        // After a drop the stream must be prepared again before it takes new writes.
        snd_pcm_prepare(pcm_);
    }
}

void SoundOutput::Close() {
    // Leftover samples must not reach the next device, whose format may differ.
    queue_.clear();
    if (pcm_ != nullptr) snd_pcm_close(pcm_);
    pcm_ = nullptr;
}

}  // namespace plotvane
