// The preview's sound: chart movies with an attached MP3 compiled by pvpc, played into a file
// device frame by frame.
#include "app/audio/preview_sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/audio/stream_sound.h"
#include "app/audio/tests/alsa_test_devices.h"
#include "app/render/playable_movie.h"

namespace plotvane {
namespace {

// Gives each test an MP3 of an 880 Hz tone, a way to compile it into a chart movie and a way to
// play that movie into the sink file.
class PreviewSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = AlsaTestHome();
        // The tests of one process share this file, so what an earlier test played must go first.
        std::filesystem::remove(home_ / "sink.raw");
        // A skip during SetUp also keeps the test's body from running.
        if (std::system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "no ffmpeg";
        // A folder named after the test keeps its tone, project and movie apart from those of the
        // others.
        dir_ = home_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir_);
        const std::string mp3 = (dir_ / "tone.mp3").string();
        ASSERT_EQ(
            std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=880:duration=4 "
                         "-ar 22050 -ac 1 -b:a 64k '" +
                         mp3 + "'")
                            .c_str()),
            0);
    }

    // The shipped sample chart with the tone attached, compiled as the preview is.
    std::unique_ptr<PlayableMovie> ChartMovie(bool autostart) {
        std::ifstream in(std::string(QV_BIN_DIR) + "/Sample.np", std::ios::binary);
        std::string project(std::istreambuf_iterator<char>(in), {});
        const std::size_t vars = project.find("<vars>\n");
        EXPECT_NE(vars, std::string::npos);
        // 7 is the length of "<vars>" and its newline, so the new variables become the first
        // entries of the block.
        project.insert(vars + 7, "<singleVar name=\"audio.src\" value=\"" +
                                     (dir_ / "tone.mp3").string() +
                                     "\"/>\n<singleVar name=\"audio.autostart\" value=\"" +
                                     (autostart ? "yes" : "no") + "\"/>\n");
        // The unnamed stream is closed at the end of this statement, so the project is completely
        // written before pvpc reads it.
        std::ofstream(dir_ / "tone.pvp", std::ios::binary) << project;
        const std::string swf = (dir_ / "tone.swf").string();
        const std::string command = std::string(QV_BIN_DIR) + "/pvpc -o '" + swf + "' '" +
                                    (dir_ / "tone.pvp").string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::string error;
        auto movie = LoadPlayableMovieFile(swf, error);
        // An ASSERT cannot be used in a function that returns a value; callers check the pointer
        // themselves.
        EXPECT_TRUE(movie) << error;
        return movie;
    }

    // Plays `seconds` of frames through the preview sound and returns what the device got.
    std::vector<std::int16_t> Play(PlayableMovie& movie, double seconds) {
        PreviewSound sound("pvtest_sink");
        sound.Load(&movie);
        // A header without a usable rate falls back to 12 frames a second, at which 3 seconds are
        // 36 turns of the loop.
        const double rate = movie.movie.header.frameRate > 0 ? movie.movie.header.frameRate : 12;
        for (int i = 0; i < seconds * rate; ++i) {
            // The frame is noted on both sides of the advance, so the sound can tell a timeline
            // that moved from one that was held, where the two numbers are equal.
            const std::int32_t before = movie.player.CurrentFrame();
            movie.AdvanceFrame();
            sound.FrameAdvanced(before, movie.player.CurrentFrame());
        }
        // The movie is unloaded before the file is read, as the sound's destructor would run only
        // after the samples had been collected.
        sound.Load(nullptr);
        return ReadSamples(home_ / "sink.raw");
    }

    std::filesystem::path home_, dir_;
};

TEST(StreamSoundDecoder, DecodesAdpcmAndMp3BlocksFrameByFrame) {
    struct Case {
        const char* movie;
        double frequency;
    };
    // The two movies carry different tones, so a decoder giving the wrong sound shows in the
    // frequency.
    for (const Case c : {Case{"stream_adpcm.swf", 440}, Case{"stream_mp3.swf", 880}}) {
        SCOPED_TRACE(c.movie);
        std::string error;
        const auto movie = LoadPlayableMovieFile(
            std::string(QV_SOURCE_DIR) + "/app/audio/fuzz/corpus/stream_sound/" + c.movie, error);
        ASSERT_TRUE(movie) << error;
        StreamSoundDecoder decoder(*movie);
        ASSERT_TRUE(decoder.HasSound());
        std::vector<std::int16_t> samples;
        for (std::uint32_t frame = 0; frame < 6; ++frame) {
            // The decoder returns a view, not a copy, so each block is copied out before the next
            // frame is decoded.
            const auto block = decoder.DecodeFrame(frame);
            samples.insert(samples.end(), block.begin(), block.end());
        }
        EXPECT_EQ(decoder.SampleRate(), 11025u);
        EXPECT_EQ(decoder.Channels(), 1);
        // Six frames at 12 a second are half a second of sound.
        EXPECT_NEAR(samples.size(), 11025 / 2, 1200);
        EXPECT_NEAR(DominantFrequency(samples, decoder.SampleRate()), c.frequency, 10);
        // Past the blocks there is nothing, and going back restarts the decoder.
        EXPECT_TRUE(decoder.DecodeFrame(1000).empty());
        EXPECT_FALSE(decoder.DecodeFrame(2).empty());
    }
}

TEST_F(PreviewSoundTest, AutostartingSoundPlaysAlongTheFrames) {
    auto movie = ChartMovie(true);
    ASSERT_TRUE(movie);
    // Checks the compiled movie itself first, so that silence later on points to the playing and
    // not to a missing stream.
    ASSERT_TRUE(StreamSoundDecoder(*movie).HasSound());
    const std::vector<std::int16_t> heard = Play(*movie, 3);
    // Three seconds of frames give about three seconds of sound.
    EXPECT_GT(heard.size(), 2 * kSinkRate);
    // At 44100 samples a second, 3 seconds are 132300 samples; the bounds of 88200 and 176400
    // leave a second either way.
    EXPECT_LT(heard.size(), 4 * kSinkRate);
    EXPECT_NEAR(DominantFrequency(heard, kSinkRate), 880, 10);
}

TEST_F(PreviewSoundTest, SoundThatDoesNotStartAutomaticallyStaysSilent) {
    auto movie = ChartMovie(false);
    ASSERT_TRUE(movie);
    // The movie's own script holds it on its first frame.
    movie->AdvanceFrame();
    movie->AdvanceFrame();
    EXPECT_EQ(movie->player.CurrentFrame(), 0);
    // Compiled and loaded afresh, so that Play begins with a movie that has not been advanced.
    movie = ChartMovie(false);
    ASSERT_TRUE(movie);
    // The frequency is 0 with fewer than two loud zero crossings, so this holds for a file of
    // silence and equally for one that was never written.
    EXPECT_EQ(DominantFrequency(Play(*movie, 3), kSinkRate), 0);
}

TEST_F(PreviewSoundTest, TheSoundStopsWithTheTimelineAndWithoutADeviceNothingPlays) {
    auto movie = ChartMovie(true);
    ASSERT_TRUE(movie);
    PreviewSound sound("pvtest_sink");
    sound.Load(movie.get());
    // A timeline held on its first frame never sounds.
    sound.FrameAdvanced(-1, 0);
    for (int i = 0; i < 10; ++i) sound.FrameAdvanced(0, 0);
    EXPECT_FALSE(sound.Playing());
    // The first real step of the timeline is what starts the sound.
    sound.FrameAdvanced(0, 1);
    EXPECT_TRUE(sound.Playing());
    sound.Stop();
    sound.Load(nullptr);

    // The same movie and the same step from 0 to 1 that started the sound above, now with a device
    // that cannot open: the calls must return quietly and nothing may count as playing.
    PreviewSound silent("pvtest_none");
    silent.Load(movie.get());
    silent.FrameAdvanced(-1, 0);
    silent.FrameAdvanced(0, 1);
    silent.FrameAdvanced(1, 2);
    EXPECT_FALSE(silent.Playing());
}

}  // namespace
}  // namespace plotvane
