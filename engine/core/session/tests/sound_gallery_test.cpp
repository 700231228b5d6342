// Sounds compiled by mmlc as a user would, decoded again by ffmpeg and read back by an
// independent SWF parser. The sound files are made at test time with sox and ffmpeg.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/session/tests/gallery_support.h"
#include "engine/movie/audio_bin.h"

namespace quenvar {
namespace {

using namespace gallery;

bool ToolsAvailable() {
    return std::system("command -v sox >/dev/null && command -v ffmpeg >/dev/null") == 0;
}

void Run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The fixture folder, made once per test process.
const fs::path& Fixtures() {
    static const fs::path folder = [] {
        const fs::path dir =
            swf_tools::ScratchFile("sounds-" + std::to_string(getpid()), "x").parent_path();
        const std::string in = "cd " + dir.string() + " && ";
        const std::string ff = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i ";
        for (const std::string& command : std::vector<std::string>{
                 "sox -n -r 22050 -b 16 -c 1 tone22k.wav synth 1 sine 440 vol 0.5",
                 "sox -n -r 48000 -b 16 -c 2 tone48k.wav synth 2 sine 440 vol 0.5",
                 "sox -n -r 11025 -b 8 -c 1 click.wav synth 0.1 sine 880",
                 ff + "sine=f=440:d=1:r=44100 -c:a libmp3lame -b:a 128k tone.mp3",
                 ff + "sine=f=440:d=1:r=22050 -c:a nellymoser -f flv nelly.flv",
                 ff + "sine=f=440:d=1:r=22050 -c:a pcm_s16le -f flv pcm.flv",
                 ff + "sine=f=440:d=1:r=22050 -c:a libmp3lame -f flv mp3.flv",
                 ff + "testsrc=d=1:s=64x48:r=10 -f lavfi -i sine=f=440:d=1:r=22050 -c:v mjpeg "
                      "-c:a pcm_u8 pcm8.avi",
                 ff + "testsrc=d=1:s=64x48:r=10 -f lavfi -i sine=f=440:d=1:r=44100 -c:v mjpeg "
                      "-c:a libmp3lame mp3.avi",
                 ff + "testsrc=d=1:s=64x48:r=10 -f lavfi -i sine=f=440:d=1:r=48000 -c:v libx264 "
                      "-c:a aac -ac 2 movie.mp4",
                 ff + "testsrc=d=1:s=64x48:r=10 -itsoffset 0.5 -f lavfi -i "
                      "sine=f=440:d=0.5:r=44100 -c:v libx264 -c:a aac delayed.mp4",
                 ff + "sine=f=440:d=1:r=22050 -c:a adpcm_ima_wav ima.wav",
                 "ffmpeg -hide_banner -loglevel error -y -itsoffset 30 -f lavfi -i "
                 "sine=f=440:d=0.05:r=96000 -c:a pcm_s16le -f mov late96k.mov",
                 std::string("printf '#EXTM3U\\n#EXTINF:1,\\ntone22k.wav\\n#EXT-X-ENDLIST\\n' "
                             "> playlist.avi"),
             }) {
            Run(in + command);
        }
        return dir;
    }();
    return folder;
}

// Compiles `<mml><media .../>body</mml>` with mmlc; the movie's path.
fs::path CompileSound(const std::string& name, const std::string& body) {
    const fs::path markup = Fixtures() / (name + ".mml");
    std::ofstream(markup) << "<mml>\n<media size=\"100,100\" framerate=\"25\"/>\n"
                          << body << "\n</mml>\n";
    const fs::path movie = Fixtures() / (name + ".swf");
    Run(std::string(QV_BIN_DIR) + "/mmlc --base " + Fixtures().string() + " " + markup.string() +
        " -o " + movie.string());
    return movie;
}

// The movie's sound decoded by ffmpeg, as 16-bit samples of its own channels.
std::vector<std::int16_t> Decode(const fs::path& file) {
    const fs::path raw = fs::path(file).replace_extension(".raw");
    Run("ffmpeg -hide_banner -loglevel error -y -i " + file.string() + " -f s16le " + raw.string());
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    }
    return samples;
}

// The first channel's frequency: rising crossings (with hysteresis against coding noise) per
// second between the first and the last crossing.
double Pitch(const std::vector<std::int16_t>& samples, int channels, double rate) {
    constexpr int kHysteresis = 1000;
    bool low = false;
    int crossings = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); i += channels) {
        if (samples[i] < -kHysteresis) low = true;
        if (low && samples[i] > kHysteresis) {
            low = false;
            if (crossings++ == 0) first = i / channels;
            last = i / channels;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / static_cast<double>(last - first) : 0.0;
}

double SignalToNoise(const std::vector<std::int16_t>& reference,
                     const std::vector<std::int16_t>& decoded) {
    double signal = 0.0;
    double noise = 0.0;
    for (std::size_t i = 0; i < reference.size() && i < decoded.size(); ++i) {
        const double want = reference[i];
        const double error = want - decoded[i];
        signal += want * want;
        noise += error * error;
    }
    return 10.0 * std::log10(signal / std::max(noise, 1.0));
}

class SoundGallery : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ToolsAvailable()) GTEST_SKIP() << "sox or ffmpeg is not installed";
    }
};

TEST_F(SoundGallery, RawEventSoundKeepsTheWavSamples) {
    const std::vector<std::int16_t> wav = Decode(Fixtures() / "tone22k.wav");
    const std::vector<std::int16_t> swf =
        Decode(CompileSound("raw", "<sound src=\"tone22k.wav\" encoding=\"raw\"/>"));
    ASSERT_EQ(wav.size(), 22050u);
    EXPECT_EQ(swf, wav);
}

TEST_F(SoundGallery, AdpcmQualityFollowsTheCodeSize) {
    const std::vector<std::int16_t> wav = Decode(Fixtures() / "tone22k.wav");
    double previous = 0.0;
    for (const std::string level : {"adpcm(verylow)", "adpcm(low)", "adpcm(med)", "adpcm"}) {
        const std::vector<std::int16_t> swf = Decode(
            CompileSound("adpcm", "<sound src=\"tone22k.wav\" encoding=\"" + level + "\"/>"));
        // The last byte's padding bits may decode as a few more samples.
        ASSERT_GE(swf.size(), wav.size()) << level;
        ASSERT_LE(swf.size(), wav.size() + 4) << level;
        const double snr = SignalToNoise(wav, swf);
        EXPECT_GT(snr, previous) << level;
        previous = snr;
    }
    EXPECT_GE(previous, 25.0);
}

TEST_F(SoundGallery, ResampledStereoStreamKeepsLengthAndPitch) {
    const std::vector<std::int16_t> swf =
        Decode(CompileSound("resampled", "<sound src=\"tone48k.wav\" type=\"stream\"/>"));
    // Two seconds of 44100 Hz stereo, the last movie frame padded with silence.
    const double frames = swf.size() / 2.0;
    EXPECT_NEAR(frames, 88200.0, 88200.0 * 0.002 + 1764);
    std::vector<std::int16_t> sound(swf.begin(), swf.begin() + 88200 * 2);
    EXPECT_NEAR(Pitch(sound, 2, 44100.0), 440.0, 2.0);
}

TEST_F(SoundGallery, EncodedSoundsDecodeAtTheirPitch) {
    struct Case {
        const char* file;
        const char* type;
    };
    for (const Case& c :
         {Case{"tone.mp3", "stream"}, Case{"tone.mp3", "event"}, Case{"mp3.flv", "stream"},
          Case{"nelly.flv", "event"}, Case{"pcm.flv", "stream"}}) {
        const std::vector<std::int16_t> swf = Decode(CompileSound(
            "encoded", std::string("<sound src=\"") + c.file + "\" type=\"" + c.type + "\"/>"));
        const double rate = std::string(c.file) == "tone.mp3" ? 44100.0 : 22050.0;
        EXPECT_NEAR(swf.size() / rate, 1.0, 0.1) << c.file << " " << c.type;
        EXPECT_NEAR(Pitch(swf, 1, rate), 440.0, 2.0) << c.file << " " << c.type;
    }
}

TEST_F(SoundGallery, MovieSoundTracksDecodeAtTheirPitch) {
    for (const char* file : {"pcm8.avi", "mp3.avi", "movie.mp4", "ima.wav"}) {
        const std::vector<std::int16_t> swf = Decode(
            CompileSound("track", std::string("<sound src=\"") + file + "\" type=\"stream\"/>"));
        const int channels = std::string(file) == "movie.mp4" ? 2 : 1;
        const double rate =
            std::string(file) == "pcm8.avi" || std::string(file) == "ima.wav" ? 22050.0 : 44100.0;
        EXPECT_NEAR(swf.size() / rate / channels, 1.0, 0.1) << file;
        EXPECT_NEAR(Pitch(swf, channels, rate), 440.0, 2.0) << file;
    }
}

TEST_F(SoundGallery, DecoderPersonalities) {
    AudioBin sound;
    const std::string avi = (Fixtures() / "pcm8.avi").string();
    ASSERT_EQ(sound.LoadFile(std::u16string(avi.begin(), avi.end()).c_str()), kAudioLoadOk);
    EXPECT_EQ(sound.Bits(), 8u);
    EXPECT_EQ(sound.Rate(), 22050u);
    ASSERT_EQ(sound.LoadWithQuickTimeDecoder(std::u16string(avi.begin(), avi.end()).c_str()),
              kAudioLoadOk);
    EXPECT_EQ(sound.Bits(), 16u);
    // A track that starts half a second into the movie starts with half a second of silence.
    const std::string delayed = (Fixtures() / "delayed.mp4").string();
    ASSERT_EQ(sound.LoadFile(std::u16string(delayed.begin(), delayed.end()).c_str()), kAudioLoadOk);
    EXPECT_NEAR(sound.TotalDurationUs() / 1e6, 1.0, 0.1);
    // Thirty seconds of lead at 96 kHz, resampled as it comes.
    const std::string late = (Fixtures() / "late96k.mov").string();
    ASSERT_EQ(sound.LoadFile(std::u16string(late.begin(), late.end()).c_str()), kAudioLoadOk);
    EXPECT_NEAR(sound.TotalDurationUs() / 1e6, 30.05, 0.05);
    // The same track with its rate (a big-endian double in the sample description) at 2 GHz:
    // refused, not a minute of silence at that rate.
    std::ifstream in(late, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string rate96k("\x40\xF7\x70\0\0\0\0\0", 8);
    const std::size_t at = bytes.find(rate96k);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 8, std::string("\x41\xDD\xCD\x65\0\0\0\0", 8));
    const std::string broken = (Fixtures() / "rate2ghz.mov").string();
    std::ofstream(broken, std::ios::binary) << bytes;
    EXPECT_EQ(sound.LoadFile(std::u16string(broken.begin(), broken.end()).c_str()),
              kAudioUnsupported);
    // A playlist posing as a movie opens nothing.
    const std::string playlist = (Fixtures() / "playlist.avi").string();
    EXPECT_EQ(sound.LoadFile(std::u16string(playlist.begin(), playlist.end()).c_str()),
              kAudioUnsupported);
}

TEST_F(SoundGallery, ParsedBackByAnIndependentReader) {
    const fs::path movie = CompileGallery(
        "sound_tags",
        "[w] In " + kGallery +
            "sound_tags.mml - Create scripting command on frame 0: Streaming audio is not "
            "possible inside a button at line 9\n",
        "--var sounds=" + Fixtures().string());
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    const std::string tags = Dump(movie);
    // The click of the button, the ADPCM tone and the Nellymoser sound are defined; the
    // streamed MP3 is not.
    EXPECT_EQ(Count(tags, "{\"type\":23,"), 3u) << tags;
    EXPECT_EQ(Count(tags, "\"format\":1,\"sampleCount\":1103"), 1u) << tags;
    EXPECT_EQ(Count(tags, "\"format\":6,"), 1u) << tags;
    // Button sounds: press and release loop twice, over has none, out is empty; the second
    // sound for press is ignored.
    EXPECT_EQ(Count(tags, "\"loopCount\":2"), 2u) << tags;
    EXPECT_EQ(Count(tags,
                    "\"idleToOverUp\":{\"soundId\":2,\"soundInfo\":{\"syncStop\":false,"
                    "\"syncNoMultiple\":false}}"),
              1u)
        << tags;
    // The clip streams one second of MP3 at 10 frames a second: a head and 11 blocks.
    EXPECT_EQ(Count(tags, "\"frameCount\":11,\"tags\":[{\"type\":60,"), 1u) << tags;
    EXPECT_EQ(Count(tags, "\"streamFormat\":2,\"streamSampleCount\":4410"), 1u) << tags;
    EXPECT_EQ(Count(tags, "{\"type\":59,"), 11u) << tags;
    // An endless event sound, and its stop in the next frame.
    EXPECT_EQ(Count(tags, "\"loopCount\":65535"), 1u) << tags;
    EXPECT_EQ(Count(tags, "{\"type\":61,\"soundId\":6,\"soundInfo\":{\"syncStop\":true"), 1u)
        << tags;
}

}  // namespace
}  // namespace quenvar
