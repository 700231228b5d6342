// Recording from the microphone into a WAV file: 16-bit mono at 11025 samples a second, one
// second per progress step, at most 300 steps. Every failure names the step that failed, and
// the device is closed on every path out.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/audio/capture_device.h"

namespace plotvane {

inline constexpr std::uint32_t kRecordSampleRate = 11025;
inline constexpr int kRecordMaxSteps = 300;

enum class RecordFailure {
    kNone,
    kOpen,      // the device cannot be opened
    kFormat,    // it refuses the recording format
    kStart,     // recording does not start
    kComplete,  // reading or stopping failed
    kSave,      // the file cannot be written
};

// The message box of a failure (untranslated), and its caption.
const char* RecordFailureText(RecordFailure failure);
inline constexpr const char* kRecordFailureCaption = "Error Recording Audio";

// The recording's file: beside a saved project as "<project>.wav", otherwise
// "<tmp folder>/<process id in hex>_audio.wav".
std::u16string RecordingFilePath(const std::u16string& projectPath, const std::u16string& tmpFolder,
                                 unsigned long processId);

class AudioRecorder {
public:
    explicit AudioRecorder(CaptureDevice& device) : device_(device) {}
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;
    ~AudioRecorder() { device_.Close(); }

    // Closes a device left open, prepares the microphone (mixer failures stay silent), opens
    // the device, sets the format and starts recording.
    RecordFailure Begin(const std::string& deviceName, const std::string& mixerName);
    // Reads one second of samples and lasts at least one second; false when the device failed.
    bool CaptureStep();
    // The progress loop: `update` (the dialog, pumped) is asked before each step and ends the
    // loop by answering false; at most `maxSteps` steps. False when the device failed.
    bool CaptureSteps(int maxSteps, const std::function<bool(int step)>& update);
    // Stops recording, writes the WAV file and closes the device.
    RecordFailure Finish(const std::u16string& path);

    std::span<const std::int16_t> Samples() const { return samples_; }
    // Why the save failed.
    const std::u16string& SaveReason() const { return saveReason_; }
    // How long one step lasts at least (tests shorten it).
    void SetStepDuration(std::chrono::milliseconds duration) { stepDuration_ = duration; }

private:
    CaptureDevice& device_;
    std::vector<std::int16_t> samples_;
    bool failed_ = false;
    std::u16string saveReason_;
    std::chrono::milliseconds stepDuration_{1000};
};

}  // namespace plotvane
