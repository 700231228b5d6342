/*
 * Runs a microphone recording from device setup to the saved WAV file. Begin must succeed first;
 * CaptureSteps or CaptureStep then appends to samples_, and Finish stops the device and writes
 * what was gathered. A read failure sets failed_, which blocks further steps and makes Finish
 * report an incomplete recording until the next Begin clears it. The samples stay in memory after
 * Finish.
 */
#include "app/audio/audio_recorder.h"

#include <algorithm>
#include <thread>

#include "app/audio/alsa_mixer.h"
#include "app/audio/wav_file.h"

namespace plotvane {
namespace {

// A device that delivers less than a second in this long past the step still ends the step
// with what it gave: the recording never hangs on a stalled input.
constexpr std::chrono::milliseconds kStepGrace{2000};
// The device is read without blocking, so this pause keeps the waiting loop from spinning.
constexpr std::chrono::milliseconds kPollInterval{10};
// Frames asked of the device at once: well within any capture buffer.
constexpr std::size_t kReadChunk = 1024;

}  // namespace

const char* RecordFailureText(RecordFailure failure) {
    switch (failure) {
        case RecordFailure::kOpen:
            return "Could not open the Microphone audio device. Please check that the "
                   "Microphone is not currently in use by another application.";
        case RecordFailure::kFormat:
            return "Could not set the audio recording format. Please check that the Microphone "
                   "is not currently in use by another application.";
        case RecordFailure::kStart:
            return "Could not start recording from the Microphone. Please check that the "
                   "Microphone is not currently in use by another application.";
        case RecordFailure::kComplete:
            return "Could not complete recording from the Microphone. Please check that the "
                   "Microphone is not currently in use by another application.";
        case RecordFailure::kSave:
            return "Could not save recorded Microphone audio. Please check that you have enough "
                   "disk space available.";
        case RecordFailure::kNone:
            break;
    }
    return "";
}

std::u16string RecordingFilePath(const std::u16string& projectPath, const std::u16string& tmpFolder,
                                 unsigned long processId) {
    if (!projectPath.empty()) return projectPath + u".wav";
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string hex;
    // Digits come out lowest first and are put in front: 6699 yields b, 2, a, 1 and so "1a2b". The
    // test comes last so that 0 still gives "0".
    do {
        hex.insert(hex.begin(), kDigits[processId & 0xF]);
        processId >>= 4;
    } while (processId != 0);
    std::u16string path = tmpFolder;
    // The slash is added only when missing; an empty folder gives a bare file name.
    if (!path.empty() && path.back() != u'/') path += u'/';
    return path + hex + u"_audio.wav";
}

RecordFailure AudioRecorder::Begin(const std::string& deviceName, const std::string& mixerName) {
    device_.Close();
    samples_.clear();
    failed_ = false;
    // The mixer is set before the device opens, so the first samples already come from the chosen
    // input.
    SelectMicrophoneInput(mixerName);
    UnmuteMicrophone(mixerName);
    RaiseMicrophoneVolume(mixerName, 50);
    RecordFailure failure = RecordFailure::kNone;
    if (!device_.Open(deviceName)) {
        failure = RecordFailure::kOpen;
    } else if (!device_.SetFormat(kRecordSampleRate, 1)) {
        failure = RecordFailure::kFormat;
    } else if (!device_.Start()) {
        failure = RecordFailure::kStart;
    }
    // Closing here also makes a later CaptureStep return false and a later Finish report
    // kComplete.
    if (failure != RecordFailure::kNone) device_.Close();
    return failure;
}

bool AudioRecorder::CaptureStep() {
    if (failed_ || !device_.IsOpen()) return false;
    const auto start = std::chrono::steady_clock::now();
    // The target counts from what is held now: a step that starts with 22050 samples aims for
    // 33075.
    const std::size_t wanted = samples_.size() + kRecordSampleRate;
    for (;;) {
        while (samples_.size() < wanted) {
            const std::size_t had = samples_.size();
            // With full reads a step takes ten chunks of 1024 and a last one of 785, never passing
            // the target.
            const std::size_t chunk = std::min(wanted - had, kReadChunk);
            // The vector grows first so that the device can write straight into it, then shrinks
            // to what was delivered. The shrink precedes the failure check, so a failed read
            // leaves no zero samples behind.
            samples_.resize(had + chunk);
            const std::ptrdiff_t got = device_.ReadAvailable(std::span(samples_).subspan(had));
            samples_.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
            if (got < 0) {
                failed_ = true;
                return false;
            }
            if (got == 0) break;
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // With the default duration, a full step ends after 1000 ms at the earliest, and a short
        // one after 3000 ms with whatever arrived.
        if (elapsed >= stepDuration_ &&
            (samples_.size() >= wanted || elapsed >= stepDuration_ + kStepGrace)) {
            return true;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool AudioRecorder::CaptureSteps(int maxSteps, const std::function<bool(int step)>& update) {
    for (int step = 0; step < maxSteps; ++step) {
        // Ending by the callback and reaching the limit both return true, so only a device failure
        // gives false.
        if (!update(step)) break;
        if (!CaptureStep()) return false;
    }
    return true;
}

RecordFailure AudioRecorder::Finish(const std::u16string& path) {
    RecordFailure failure = RecordFailure::kNone;
    // The checks run in order: Stop is tried only on an open device that has not failed, and the
    // file is written only after a successful stop.
    if (failed_ || !device_.IsOpen() || !device_.Stop()) {
        failure = RecordFailure::kComplete;
    } else if (!WriteWavFile(path, samples_, kRecordSampleRate, 1, saveReason_)) {
        failure = RecordFailure::kSave;
    }
    device_.Close();
    return failure;
}

}  // namespace plotvane
