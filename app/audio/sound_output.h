// Sound played through ALSA without waiting: 16-bit interleaved samples are handed to the
// device as it can take them; what it cannot take yet waits for the next write (up to a second).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;

namespace plotvane {

class SoundOutput {
public:
    SoundOutput() = default;
    ~SoundOutput() { Close(); }
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Opens the device for the format; false (and closed) when it cannot be opened or set.
    bool Open(const std::string& device, std::uint32_t sampleRate, std::uint16_t channels);
    bool IsOpen() const { return pcm_ != nullptr; }
    std::uint32_t SampleRate() const { return sampleRate_; }
    std::uint16_t Channels() const { return channels_; }
    // Queues the samples and gives the device what it takes now.
    void Write(std::span<const std::int16_t> samples);
    // Silences at once: drops what is queued and what the device still holds.
    void Stop();
    void Close();

private:
    void Flush();

    snd_pcm_t* pcm_ = nullptr;
    std::uint32_t sampleRate_ = 0;
    std::uint16_t channels_ = 0;
    std::vector<std::int16_t> queue_;
};

}  // namespace plotvane
