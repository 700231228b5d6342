// Microphone capture through ALSA.
#include <alsa/asoundlib.h>

#include "app/audio/capture_device.h"

namespace plotvane {
namespace {

// What ALSA may buffer between two reads: the recorder reads about every 10 ms.
constexpr unsigned kLatencyMicroseconds = 500000;

// A null pcm_ is the closed state that each method checks or leaves behind, and the destructor
// closes whatever handle is still held.
class AlsaCaptureDevice final : public CaptureDevice {
public:
    ~AlsaCaptureDevice() override { Close(); }

    bool Open(const std::string& name) override {
        // The old handle is released first, since snd_pcm_open overwrites pcm_ and a device still
        // open would leak.
        Close();
        if (snd_pcm_open(&pcm_, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) == 0) {
            return true;
        }
        pcm_ = nullptr;
        return false;
    }
    bool SetFormat(std::uint32_t sampleRate, std::uint16_t channels) override {
        // The 1 lets ALSA resample in software, so hardware without the asked rate can still be
        // used.
        return pcm_ != nullptr &&
               snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                  channels, sampleRate, 1, kLatencyMicroseconds) == 0;
    }
    bool Start() override {
        if (pcm_ == nullptr || snd_pcm_prepare(pcm_) < 0) return false;
        const int result = snd_pcm_start(pcm_);
        // Some plug-ins start on their own after prepare.
        return result == 0 || snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING;
    }
    std::ptrdiff_t ReadAvailable(std::span<std::int16_t> frames) override {
        if (pcm_ == nullptr) return -1;
        if (frames.empty()) return 0;
        // The span's size is passed as a frame count, which fits one channel, where a frame is one
        // sample.
        snd_pcm_sframes_t got = snd_pcm_readi(pcm_, frames.data(), frames.size());
        // In non-blocking mode -EAGAIN only means that nothing has arrived yet, so it must not
        // count as a failure.
        if (got == -EAGAIN) return 0;
        if (got < 0) {
            // An overrun loses some input but the recording goes on.
            if (snd_pcm_recover(pcm_, static_cast<int>(got), 1) < 0 || snd_pcm_start(pcm_) < 0) {
                return -1;
            }
            return 0;
        }
        return got;
    }
    // snd_pcm_drop ends capture at once and discards unread input; the handle stays open until
    // Close.
    bool Stop() override { return pcm_ != nullptr && snd_pcm_drop(pcm_) == 0; }
    void Close() override {
        if (pcm_ != nullptr) snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }
    bool IsOpen() const override { return pcm_ != nullptr; }

private:
    snd_pcm_t* pcm_ = nullptr;
};

}  // namespace

std::unique_ptr<CaptureDevice> NewAlsaCaptureDevice() {
    return std::make_unique<AlsaCaptureDevice>();
}

}  // namespace plotvane
