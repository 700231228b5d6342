// Recording from the microphone: a real ALSA device reading a sine, and devices that fail at
// each step.
#include "app/audio/audio_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/audio/tests/alsa_test_devices.h"

namespace plotvane {
namespace {

// Each byte becomes one UTF-16 unit, with no decoding, so the result is exact only for ASCII text.
std::u16string U16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Gives back what the command prints on standard output, closing newline included, which is why
// the expectations compare with "11025\n". A pipe that cannot be opened gives an empty string, and
// the exit status is dropped.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

TEST(AudioRecorder, RecordsTheDeviceUntilDoneIntoAWavFile) {
    // Comes before any use of ALSA: it points HOME at the folder whose .asoundrc defines the test
    // devices.
    const auto home = AlsaTestHome();
    auto device = NewAlsaCaptureDevice();
    AudioRecorder recorder(*device);
    ASSERT_EQ(recorder.Begin("pvtest_sine", "pvtest_none"), RecordFailure::kNone);
    std::vector<int> steps;
    const auto start = std::chrono::steady_clock::now();
    // "Done" is pressed when the fourth step is about to begin, after about 3 s.
    ASSERT_TRUE(recorder.CaptureSteps(kRecordMaxSteps, [&](int step) {
        // The callback sees 0, 1, 2 and 3, and its false at 3 ends the capture before that step is
        // recorded. Three steps of one second remain, which the checks on time and sample count
        // rely on.
        steps.push_back(step);
        return step < 3;
    }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3}));
    const std::filesystem::path wav = home / "take.wav";
    ASSERT_EQ(recorder.Finish(U16(wav.string())), RecordFailure::kNone);
    EXPECT_FALSE(device->IsOpen());

    // The samples begin after the 44 bytes of header; read from the start, the header would count
    // as sound.
    const std::vector<std::int16_t> samples = ReadSamples(wav, 44);
    // Three steps at 11025 samples a second make exactly 33075.
    EXPECT_EQ(samples.size(), 3u * kRecordSampleRate);
    EXPECT_NEAR(DominantFrequency(samples, kRecordSampleRate), 440, 10);
    // The skip returns from the test here, so without soxi the checks above have still run and
    // only the second opinion on the header is lost.
    if (Shell("command -v soxi").empty()) GTEST_SKIP() << "soxi is not installed";
    const std::string quoted = "'" + wav.string() + "'";
    EXPECT_EQ(Shell("soxi -r " + quoted), "11025\n");
    EXPECT_EQ(Shell("soxi -c " + quoted), "1\n");
    EXPECT_EQ(Shell("soxi -b " + quoted), "16\n");
    const double seconds = std::stod(Shell("soxi -D " + quoted));
    EXPECT_GE(seconds, 2);
    EXPECT_LE(seconds, 5);
}

// Fails at one chosen step and records what was asked of it.
class FailingDevice final : public CaptureDevice {
public:
    // Steps are numbered in the order a recording takes them: 0 open, 1 format, 2 start, 3 read, 4
    // stop. A number outside these, such as -1 or 5, gives a device that never fails.
    explicit FailingDevice(int failAt) : failAt_(failAt) {}
    // The assignment runs only when the step passes, so a failed open leaves the device closed.
    bool Open(const std::string&) override { return Step(0) && (open_ = true); }
    bool SetFormat(std::uint32_t rate, std::uint16_t channels) override {
        EXPECT_EQ(rate, 11025u);
        EXPECT_EQ(channels, 1);
        return Step(1);
    }
    bool Start() override { return Step(2); }
    // Fills the whole request at once, so a capture never has to wait for samples; -1 stands for a
    // failed read.
    std::ptrdiff_t ReadAvailable(std::span<std::int16_t> frames) override {
        if (!Step(3)) return -1;
        std::fill(frames.begin(), frames.end(), std::int16_t{7});
        return static_cast<std::ptrdiff_t>(frames.size());
    }
    bool Stop() override { return Step(4); }
    // Counts only the closing of an open device, so a repeated Close does not disturb the count.
    void Close() override {
        if (open_) ++closes;
        open_ = false;
    }
    bool IsOpen() const override { return open_; }
    int closes = 0;

private:
    bool Step(int step) const { return step != failAt_; }
    int failAt_;
    bool open_ = false;
};

TEST(AudioRecorder, EachFailingStepGivesItsMessageAndClosesTheDevice) {
    const auto home = AlsaTestHome();
    struct Case {
        int failAt;  // 5: the file cannot be written
        RecordFailure failure;
        const char* text;
    };
    const Case cases[] = {
        {0, RecordFailure::kOpen, "Could not open the Microphone audio device."},
        {1, RecordFailure::kFormat, "Could not set the audio recording format."},
        {2, RecordFailure::kStart, "Could not start recording from the Microphone."},
        {3, RecordFailure::kComplete, "Could not complete recording from the Microphone."},
        {4, RecordFailure::kComplete, "Could not complete recording from the Microphone."},
        {5, RecordFailure::kSave, "Could not save recorded Microphone audio."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        FailingDevice device(c.failAt);
        AudioRecorder recorder(device);
        recorder.SetStepDuration(std::chrono::milliseconds(0));
        // Nothing here creates the folder "missing", so in case 5 the device works throughout and
        // only the saving fails.
        const std::filesystem::path wav =
            c.failAt == 5 ? home / "missing" / "take.wav" : home / "failed.wav";
        // A file left by an earlier run would make the last check of the case fail.
        std::filesystem::remove(wav);
        RecordFailure failure = recorder.Begin("any", "pvtest_none");
        if (failure == RecordFailure::kNone) {
            // The result of the capture is not looked at, so a failure during it must still show
            // in what Finish returns.
            recorder.CaptureSteps(2, [](int) { return true; });
            failure = recorder.Finish(U16(wav.string()));
        }
        EXPECT_EQ(failure, c.failure);
        // Finding the text at position 0 means the message starts with it; more may follow.
        EXPECT_EQ(std::string(RecordFailureText(failure)).rfind(c.text, 0), 0u);
        EXPECT_FALSE(device.IsOpen());
        // A device that never opened has nothing to close; in the other cases it must be closed
        // exactly once, whichever call does it.
        EXPECT_EQ(device.closes, c.failAt == 0 ? 0 : 1);
        EXPECT_FALSE(std::filesystem::exists(wav));
    }
}

TEST(AudioRecorder, BeginClosesADeviceLeftOpenAndAMissingDeviceFailsToOpen) {
    AlsaTestHome();
    FailingDevice left(-1);
    left.Open("x");
    AudioRecorder again(left);
    again.SetStepDuration(std::chrono::milliseconds(0));
    EXPECT_EQ(again.Begin("x", "pvtest_none"), RecordFailure::kNone);
    // The one close is that of the device opened by hand above; the recorder's own opening is
    // still in use.
    EXPECT_EQ(left.closes, 1);

    auto device = NewAlsaCaptureDevice();
    AudioRecorder recorder(*device);
    // The private .asoundrc has no entry of this name, so ALSA has nothing to open.
    EXPECT_EQ(recorder.Begin("pvtest_none", "pvtest_none"), RecordFailure::kOpen);
    EXPECT_FALSE(device->IsOpen());
}

TEST(AudioRecorder, RecordingFileBesideTheProjectOrInTheTmpFolder) {
    // The extension is added to the project's full name, not put in place of its own. Without a
    // project the number is written in hexadecimal, 0x1f2a as "1f2a", and a closing slash on the
    // folder is not doubled.
    EXPECT_EQ(RecordingFilePath(u"/p/chart.pvp", u"/run/pv", 0x1f2a), u"/p/chart.pvp.wav");
    EXPECT_EQ(RecordingFilePath(u"", u"/run/pv/", 0x1f2a), u"/run/pv/1f2a_audio.wav");
    EXPECT_EQ(RecordingFilePath(u"", u"/run/pv", 0), u"/run/pv/0_audio.wav");
}

}  // namespace
}  // namespace plotvane
