/*
 * Builds small WAV, MP3, FLV and MIDI files byte by byte, loads them through AudioBin and checks
 * the format, sample counts and frames that result, or the error code for a bad file. The fixture
 * tests go through a file on disk, by LoadFile or by one reader alone. The others fill an AudioBin
 * directly: SetFormat comes first, then AppendData and SetOutputEncoding, and a cursor from
 * InitStreamCursor is passed to NextStreamBlock until it returns 0. The last test checks the size
 * of the ADPCM encoder's output. Expected values are worked out from the same numbers that build
 * the input.
 */
#include "engine/movie/audio_bin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quenvar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as RIFF fields are stored. At most 4 bytes: a larger count would shift a 32-bit
// value by its full width.
void Le(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// High byte first, as FLV fields are stored; the 3-byte sizes there take the low 24 bits of the
// value.
void Be(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// Reads exactly four characters and writes no terminator, so the text must have at least four.
void Text(Bytes& out, const char* text) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(text[i]));
}

// A format chunk whose stated size and real length agree for any `size`, so a short one is wrong
// only in being short. For 2 channels of 16 bits at 22050 Hz the derived fields are 88200 bytes a
// second and 4 bytes a frame.
Bytes FmtChunk(std::uint32_t tag, std::uint32_t channels, std::uint32_t rate, std::uint32_t bits,
               std::uint32_t size = 16) {
    Bytes chunk;
    Text(chunk, "fmt ");
    Le(chunk, size, 4);
    Le(chunk, tag, 2);
    Le(chunk, channels, 2);
    Le(chunk, rate, 4);
    Le(chunk, rate * channels * bits / 8, 4);
    Le(chunk, channels * bits / 8, 2);
    Le(chunk, bits, 2);
    // 8 bytes of chunk header plus the body. 16 leaves the chunk as built; 10 cuts the body in the
    // middle of the byte rate, so the bits field is gone.
    chunk.resize(8 + size);
    return chunk;
}

// `size` is only what the header claims and is not checked against the samples, which lets a test
// claim more than the file holds. No pad byte is added, so samples should have an even length when
// another chunk follows.
Bytes DataChunk(const Bytes& samples, std::uint32_t size) {
    Bytes chunk;
    Text(chunk, "data");
    Le(chunk, size, 4);
    chunk.insert(chunk.end(), samples.begin(), samples.end());
    return chunk;
}

// A `riffSize` of 0 means the true size: the chunks plus the 4 bytes of "WAVE". Any other value is
// written as it is.
Bytes Riff(const std::vector<Bytes>& chunks, std::uint32_t riffSize = 0) {
    Bytes body;
    for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes file;
    Text(file, "RIFF");
    Le(file, riffSize != 0 ? riffSize : static_cast<std::uint32_t>(body.size() + 4), 4);
    Text(file, "WAVE");
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// 16-bit samples of a ramp, `frames` frames of `channels` channels.
Bytes Ramp16(std::uint32_t frames, std::uint32_t channels) {
    Bytes samples;
    // Steps of 37 make neighbouring samples differ, so a shifted, dropped or swapped sample shows
    // in a comparison. The values repeat only after 65536 samples, as 37 is odd.
    for (std::uint32_t i = 0; i < frames * channels; ++i) Le(samples, (i * 37) & 0xFFFF, 2);
    return samples;
}

// Each test gets a fresh sound_, but the loads within one test share it, so a later load also
// shows that earlier contents are replaced.
class AudioFileTest : public ::testing::Test {
protected:
    // Returns the path of the written file. The stream is a temporary that closes at the end of
    // its statement, so the bytes are on disk before a reader opens them. A second write under the
    // same name replaces the first.
    std::u16string Write(const Bytes& bytes, const char* name) {
        const std::filesystem::path folder = std::filesystem::path(QV_TEST_TMP) / "audio";
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // Widens byte by byte, which gives a correct path only while the test folder's name is
        // ASCII; Read narrows it back the same way.
        const std::string text = path.string();
        return std::u16string(text.begin(), text.end());
    }

    int Load(const Bytes& bytes, const char* name) {
        return sound_.LoadFile(Write(bytes, name).c_str());
    }

    // One reader alone, without the movie decoders that LoadFile falls back to.
    int Read(const Bytes& bytes, const char* name, int (AudioBin::*reader)(std::FILE*)) {
        const std::u16string path = Write(bytes, name);
        std::FILE* file = std::fopen(std::string(path.begin(), path.end()).c_str(), "rb");
        if (file == nullptr) return kAudioCannotOpen;
        // The reader is called directly here, so what an earlier case loaded has to be dropped
        // first.
        sound_.Clear();
        const int result = (sound_.*reader)(file);
        std::fclose(file);
        return result;
    }

    AudioBin sound_;
};

// The result is 0 when the rate is taken as given, the new rate when it was changed, and -1 when
// the format is refused. 8000 goes up to 11025 and 1000 to 5512, while rates above 44100 come down
// to it. Rates from 1000 to 768000 are accepted.
TEST(AudioBinTest, SetFormatSnapsRatesUpAndRefusesOtherSizes) {
    AudioBin sound;
    EXPECT_EQ(sound.SetFormat(kAudioEncodingRaw, 48000, 16, 2), 44100);
    EXPECT_EQ(sound.Rate(), 44100u);
    EXPECT_EQ(sound.SetFormat(kAudioEncodingRaw, 8000, 16, 2), 11025);
    EXPECT_EQ(sound.SetFormat(kAudioEncodingRaw, 44100, 8, 1), 0);
    EXPECT_EQ(sound.SetFormat(kAudioEncodingRaw, 22050, 24, 1), -1);
    // A refused call leaves the previous format in place: still 8 bits from the call before, not
    // 24.
    EXPECT_EQ(sound.Bits(), 8u);
    EXPECT_EQ(sound.SetFormat(kAudioEncodingRaw, 22050, 16, 3), -1);
    EXPECT_EQ(sound.SetFormat(kAudioEncodingRaw, 999, 16, 1), -1);
    EXPECT_EQ(sound.SetFormat(kAudioEncodingRaw, 1000, 16, 1), 5512);
    EXPECT_EQ(sound.SetFormat(kAudioEncodingRaw, 768000, 16, 1), 44100);
    EXPECT_EQ(sound.SetFormat(kAudioEncodingRaw, 768001, 16, 1), -1);
    EXPECT_EQ(sound.Rate(), 44100u);
}

TEST_F(AudioFileTest, WavSamplesAreKeptAsTheyAre) {
    const Bytes samples = Ramp16(1000, 2);
    ASSERT_EQ(Load(Riff({FmtChunk(1, 2, 22050, 16), DataChunk(samples, 4000)}), "plain.wav"),
              kAudioLoadOk);
    EXPECT_EQ(sound_.Encoding(), kAudioEncodingRaw);
    EXPECT_EQ(sound_.Rate(), 22050u);
    EXPECT_EQ(sound_.TotalSamples(), 1000u);
    EXPECT_EQ(Bytes(sound_.Data().begin(), sound_.Data().end()), samples);
    // Whole microseconds, rounded down: 1000000000 / 22050 gives 45351. The product still fits in
    // 32 bits.
    EXPECT_EQ(sound_.TotalDurationUs(), 1000u * 1000000u / 22050u);
}

TEST_F(AudioFileTest, ResamplingKeepsTheSoundsLength) {
    // Loaded in pieces of 8192 bytes: the position is carried across them, so 48000 frames
    // become exactly 44100 and not 1.6% fewer, and output frame j is input frame
    // floor(j * 48000 / 44100) also where a piece starts.
    const Bytes ramp = Ramp16(48000, 2);
    ASSERT_EQ(Load(Riff({FmtChunk(1, 2, 48000, 16), DataChunk(ramp, 192000)}), "48k.wav"),
              kAudioLoadOk);
    EXPECT_EQ(sound_.Rate(), 44100u);
    ASSERT_EQ(sound_.TotalSamples(), 44100u);
    // Mismatches are counted and checked once, so a failure prints one number and not thousands of
    // lines.
    std::size_t wrong = 0;
    for (std::size_t j = 0; j < 44100; ++j) {
        // Output frame 11 takes input 11 (11.97 rounded down) and output 12 takes input 13
        // (13.06), so input 12 is skipped. A frame is 4 bytes: two channels of 16 bits.
        const std::size_t i = j * 48000 / 44100;
        wrong += !std::equal(ramp.begin() + i * 4, ramp.begin() + i * 4 + 4,
                             sound_.Data().begin() + j * 4);
    }
    EXPECT_EQ(wrong, 0u);
    // The other direction: one second of 8-bit silence (128 is the middle value) at 8000 Hz
    // becomes 11025 frames, still one second.
    ASSERT_EQ(Load(Riff({FmtChunk(1, 1, 8000, 8), DataChunk(Bytes(8000, 128), 8000)}), "8k.wav"),
              kAudioLoadOk);
    EXPECT_EQ(sound_.TotalSamples(), 11025u);
}

TEST_F(AudioFileTest, MalformedAndUnsupportedWavFiles) {
    const Bytes samples = Ramp16(100, 1);
    struct Case {
        const char* name;
        Bytes file;
        int result;
    };
    // Each file has one thing wrong. A broken chunk order or length is malformed; a well-formed
    // chunk with a format that cannot be taken is unsupported. One sample a second lies below the
    // 1000 Hz that SetFormat accepts.
    const std::vector<Case> cases = {
        {"data before its format", Riff({DataChunk(samples, 200), FmtChunk(1, 1, 22050, 16)}),
         kAudioMalformed},
        {"short format chunk", Riff({FmtChunk(1, 1, 22050, 16, 10), DataChunk(samples, 200)}),
         kAudioMalformed},
        {"not PCM", Riff({FmtChunk(2, 1, 22050, 16), DataChunk(samples, 200)}), kAudioUnsupported},
        {"24 bits", Riff({FmtChunk(1, 1, 22050, 24), DataChunk(samples, 200)}), kAudioUnsupported},
        {"zero rate", Riff({FmtChunk(1, 1, 0, 16), DataChunk(samples, 200)}), kAudioUnsupported},
        {"one sample a second", Riff({FmtChunk(1, 1, 1, 16), DataChunk(samples, 200)}),
         kAudioUnsupported},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.file, "bad.wav", &AudioBin::LoadWav), c.result) << c.name;
        EXPECT_EQ(sound_.TotalSamples(), 0u) << c.name;
    }
    // Samples already cut under one frame size cannot be read under another: the file is
    // refused whole, and no block is cut from what was read before.
    const Bytes twoFormats = Riff({FmtChunk(1, 1, 22050, 8), DataChunk(Bytes(240, 128), 240),
                                   FmtChunk(1, 2, 22050, 16), DataChunk(samples, 200)});
    EXPECT_EQ(Load(twoFormats, "two-formats.wav"), kAudioMalformed);
    EXPECT_EQ(sound_.TotalSamples(), 0u);
}

TEST_F(AudioFileTest, SizesBeyondTheFileMeanUpToItsEnd) {
    // Streaming writers leave both sizes at their largest value; a truncated file also claims
    // more than it has.
    const Bytes samples = Ramp16(500, 1);
    // The 500 samples are 1000 bytes, so the sound must end where the file does, whatever the
    // sizes say.
    ASSERT_EQ(Load(Riff({FmtChunk(1, 1, 11025, 16), DataChunk(samples, 0xFFFFFFFF)}, 0xFFFFFFFF),
                   "streamed.wav"),
              kAudioLoadOk);
    EXPECT_EQ(sound_.TotalSamples(), 500u);
    // Only the data size is too large here, 4000 for 1000 bytes; the RIFF size matches the file.
    ASSERT_EQ(Load(Riff({FmtChunk(1, 1, 11025, 16), DataChunk(samples, 4000)}), "truncated.wav"),
              kAudioLoadOk);
    EXPECT_EQ(sound_.TotalSamples(), 500u);
}

// An MPEG-1 Layer III frame of 128 kbit/s at 44100 Hz (417 bytes), or MPEG-2 at 22050 Hz.
Bytes Mp3Frame(bool mpeg1, std::uint8_t rateIndex = 0, std::uint8_t mode = 0) {
    // Four header bytes: the sync with version and layer, then the bit rate with the sample rate
    // index, then the channel mode in the top two bits (0 stereo, 3 mono). The shift binds before
    // the `|`, so the index lands in bits 2 and 3.
    Bytes frame = {0xFF, static_cast<std::uint8_t>(mpeg1 ? 0xFB : 0xF3),
                   static_cast<std::uint8_t>(mpeg1 ? 0x90 | rateIndex << 2 : 0x80 | rateIndex << 2),
                   static_cast<std::uint8_t>(mode << 6)};
    const std::uint32_t rate = (mpeg1 ? 44100 : 22050) * (rateIndex == 1 ? 48000.0 / 44100 : 1.0);
    // Rounded down, as the frame has no padding byte: 18432000 / 44100 gives 417 and 4608000 /
    // 22050 gives 208. The 0x55 filler cannot be taken for a sync byte.
    const std::uint32_t size = (mpeg1 ? 144 * 128000 : 72 * 64000) / rate;
    frame.resize(size, 0x55);
    return frame;
}

TEST_F(AudioFileTest, Mp3FramesAreKeptWholeAfterAnId3Tag) {
    // The tag size has 7 bits in each byte, so 0, 0, 1, 0 is 128 and not 256. Reading it as a
    // plain number would skip into the first frame.
    Bytes file = {'I', 'D', '3', 3, 0, 0, 0, 0, 1, 0};  // 128 bytes of tag data
    file.resize(10 + 128, 0xFF);                        // sync-like bytes inside the tag
    for (int i = 0; i < 3; ++i) {
        const Bytes frame = Mp3Frame(true, 0, 3);
        file.insert(file.end(), frame.begin(), frame.end());
    }
    ASSERT_EQ(Load(file, "tagged.mp3"), kAudioLoadOk);
    EXPECT_EQ(sound_.Encoding(), kAudioEncodingMp3);
    EXPECT_EQ(sound_.Channels(), 1u);
    ASSERT_EQ(sound_.Frames().size(), 3u);
    EXPECT_EQ(sound_.Frames()[2].size, 417u);
    EXPECT_EQ(sound_.Frames()[2].samples, 1152u);
    EXPECT_EQ(sound_.TotalSamples(), 3456u);

    // An MPEG-2 Layer III frame holds 576 samples, half of an MPEG-1 frame.
    Bytes mpeg2;
    for (int i = 0; i < 4; ++i) {
        const Bytes frame = Mp3Frame(false);
        mpeg2.insert(mpeg2.end(), frame.begin(), frame.end());
    }
    ASSERT_EQ(Load(mpeg2, "mpeg2.mp3"), kAudioLoadOk);
    EXPECT_EQ(sound_.Rate(), 22050u);
    EXPECT_EQ(sound_.TotalSamples(), 4u * 576u);

    Bytes rate48;
    for (int i = 0; i < 2; ++i) {
        const Bytes frame = Mp3Frame(true, 1);
        rate48.insert(rate48.end(), frame.begin(), frame.end());
    }
    // The MP3 reader refuses 48000 Hz, whereas the WAV loader resamples it. It is called alone
    // because LoadFile could still pass the file to the movie decoders.
    EXPECT_EQ(Read(rate48, "48k.mp3", &AudioBin::LoadMp3), kAudioUnsupported);
}

// A 9-byte header and a zero previous-tag size, then the audio tags (type 8). In `flags`, 4
// announces audio and 1 video. After the type, each tag has a 3-byte body size, 4 bytes of
// timestamp and a 3-byte stream number. The size repeated after the body counts the 11 header
// bytes too.
Bytes FlvFile(std::uint8_t flags, const std::vector<Bytes>& audioTags) {
    Bytes file = {'F', 'L', 'V', 1, flags, 0, 0, 0, 9, 0, 0, 0, 0};
    for (const Bytes& body : audioTags) {
        file.push_back(8);
        Be(file, static_cast<std::uint32_t>(body.size()), 3);
        Be(file, 0, 4);
        Be(file, 0, 3);
        file.insert(file.end(), body.begin(), body.end());
        Be(file, static_cast<std::uint32_t>(body.size() + 11), 4);
    }
    return file;
}

TEST_F(AudioFileTest, FlvAudioTagsAndTheirFaults) {
    // PCM little-endian, 22050 Hz, 16 bits, mono.
    Bytes tag = {0x3A};
    const Bytes samples = Ramp16(300, 1);
    tag.insert(tag.end(), samples.begin(), samples.end());
    // 0x3A is format 3, rate index 2, 16 bits and mono from the top bits down. The byte is not
    // sound data, so two tags of 601 bytes give 600 samples.
    ASSERT_EQ(Load(FlvFile(5, {tag, tag}), "pcm.flv"), kAudioLoadOk);
    EXPECT_EQ(sound_.Rate(), 22050u);
    EXPECT_EQ(sound_.TotalSamples(), 600u);

    // Both the missing audio flag and a set flag with no audio tag after it give the same result.
    EXPECT_EQ(Load(FlvFile(1, {}), "video-only.flv"), kAudioFlvWithoutAudio);
    EXPECT_EQ(Load(FlvFile(4, {}), "no-audio-tags.flv"), kAudioFlvWithoutAudio);
    Bytes truncated = FlvFile(4, {tag});
    // Takes off the 4-byte trailing size and the last 96 bytes of the body. Unlike a WAV file, a
    // cut FLV tag is refused.
    truncated.resize(truncated.size() - 100);
    EXPECT_EQ(Load(truncated, "truncated.flv"), kAudioMalformed);
    // The top four bits of 0xA2 are 10, which is AAC.
    EXPECT_EQ(Read(FlvFile(4, {Bytes{0xA2, 0, 1, 2}}), "aac.flv", &AudioBin::LoadFlvAudio),
              kAudioUnsupported);
}

TEST_F(AudioFileTest, DeviceSoundsAreOneFrameAndUnknownFilesAreRefused) {
    const Bytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    ASSERT_EQ(Load(midi, "tune.mid"), kAudioLoadOk);
    EXPECT_EQ(sound_.Encoding(), kAudioEncodingDevice);
    ASSERT_EQ(sound_.Frames().size(), 1u);
    // The file is kept whole, header included, as the single frame.
    EXPECT_EQ(sound_.Frames()[0].size, midi.size());
    EXPECT_EQ(Load(Bytes(40, 'x'), "noise.bin"), kAudioUnsupported);
    // This file exists but has only three bytes, and gives the same result as a missing one.
    EXPECT_EQ(Load(Bytes(3, 'x'), "tiny.wav"), kAudioCannotOpen);
    EXPECT_EQ(sound_.LoadFile(u"/nonexistent/sound.wav"), kAudioCannotOpen);
}

TEST(AudioBinTest, RawBlocksPerMovieFrameWithAndWithoutPadding) {
    AudioBin sound;
    sound.SetFormat(kAudioEncodingRaw, 44100, 16, 1);
    const Bytes samples = Ramp16(1000, 1);
    ASSERT_GE(sound.AppendData(samples), 0);
    ASSERT_EQ(sound.SetOutputEncoding(kAudioEncodingOwn), 1);
    for (const bool pad : {true, false}) {
        AudioStreamCursor cursor;
        // The frame time is in milliseconds: 300 / 44.1 ms at 44100 Hz is 300 samples. The 1000
        // samples make three full blocks and 100 left over, which padding fills up to 300. Each
        // pass has its own cursor, so the second starts at the beginning of the sound again.
        sound.InitStreamCursor(cursor, 300.0 / 44.1, pad);
        ASSERT_EQ(cursor.samplesPerFrame, 300);
        std::vector<std::uint32_t> counts;
        AudioBlock block;
        while (sound.NextStreamBlock(cursor, block) == 1) {
            counts.push_back(block.samples);
            EXPECT_EQ(block.bytes.size(), block.samples * 2u);
        }
        EXPECT_EQ(counts, (std::vector<std::uint32_t>{300, 300, 300, pad ? 300u : 100u}));
        // The call that returns 0 also empties the block, so the last block's bytes are not left
        // in it.
        EXPECT_TRUE(block.bytes.empty());
    }
}

TEST(AudioBinTest, SamplesPerFrameDoNotLoseTheLastSample) {
    AudioBin sound;
    sound.SetFormat(kAudioEncodingRaw, 44100, 16, 2);
    AudioStreamCursor cursor;
    // As a float, 1000 / 30 is slightly below 33.33333, which gives about 1469.9999 samples. Plain
    // truncation would make that 1469 and lose a sample in every frame.
    sound.InitStreamCursor(cursor, static_cast<float>(1000.0 / 30.0), true);
    EXPECT_EQ(cursor.samplesPerFrame, 1470);
    // A negative frame time gives -1 samples per frame and turns padding off although it was asked
    // for.
    sound.InitStreamCursor(cursor, -1.0, true);
    EXPECT_EQ(cursor.samplesPerFrame, -1);
    EXPECT_FALSE(cursor.pad);
}

// 5512 Hz at 30 frames a second is 183.7 samples a frame: the blocks take 183 or 184, so that
// one second of frames holds one second of sound and the stream keeps pace with the frames.
TEST(AudioBinTest, BlocksKeepPaceWithFramesOfNoWholeSampleCount) {
    AudioBin sound;
    sound.SetFormat(kAudioEncodingRaw, 5512, 16, 1);
    ASSERT_GE(sound.AppendData(Ramp16(5512, 1)), 0);
    ASSERT_EQ(sound.SetOutputEncoding(kAudioEncodingOwn), 1);
    AudioStreamCursor cursor;
    sound.InitStreamCursor(cursor, 1000.0 / 30.0, true);
    // The cursor shows only the whole part. Thirty blocks of 183 would hold 5490 samples and fall
    // 22 behind, so 22 of the blocks take 184.
    EXPECT_EQ(cursor.samplesPerFrame, 183);
    std::uint32_t total = 0;
    AudioBlock block;
    for (int frame = 0; frame < 30; ++frame) {
        ASSERT_EQ(sound.NextStreamBlock(cursor, block), 1);
        EXPECT_GE(block.samples, 183u);
        EXPECT_LE(block.samples, 184u);
        total += block.samples;
    }
    EXPECT_EQ(total, 5512u);
    // The blocks end exactly with the sound, so no padded block follows.
    EXPECT_EQ(sound.NextStreamBlock(cursor, block), 0);
}

TEST(AudioBinTest, OutputEncodingsAllowedPerSource) {
    AudioBin sound;
    sound.SetFormat(kAudioEncodingRaw, 22050, 16, 1);
    EXPECT_EQ(sound.SetOutputEncoding(kAudioEncodingMp3), 0);
    EXPECT_EQ(sound.SetOutputEncoding(kAudioEncodingAdpcm), 1);
    // The sound's own encoding is stored as such, never as the word 4.
    EXPECT_EQ(sound.SetOutputEncoding(kAudioEncodingOwn), 1);
    EXPECT_EQ(sound.OutputEncoding(), kAudioEncodingRaw);
    // The allowed encodings follow the source: raw sound may go out as ADPCM but not as MP3, and
    // MP3 sound the other way round.
    sound.SetFormat(kAudioEncodingMp3, 22050, 16, 1);
    EXPECT_EQ(sound.SetOutputEncoding(kAudioEncodingAdpcm), 0);
    EXPECT_EQ(sound.SetOutputEncoding(kAudioEncodingMp3), 1);
}

TEST(AudioBinTest, Mp3BlocksCarryWholeFramesAndTheirSeek) {
    AudioBin sound;
    sound.SetFormat(kAudioEncodingMp3, 44100, 16, 2);
    Bytes frames;
    for (int i = 0; i < 5; ++i) {
        const Bytes frame = Mp3Frame(true);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    // AppendData finds the frame borders itself: the five frames arrive as one run of bytes.
    ASSERT_GE(sound.AppendData(frames), 0);
    ASSERT_EQ(sound.Frames().size(), 5u);
    AudioStreamCursor cursor;
    sound.InitStreamCursor(cursor, 1000.0 / 30.0, true);  // 1470 samples a frame
    std::vector<std::pair<std::uint32_t, std::int32_t>> blocks;
    std::size_t bytes = 0;
    AudioBlock block;
    while (sound.NextStreamBlock(cursor, block) == 1) {
        // A block takes whole frames until the running total reaches its target, so the first
        // needs two (2304 for 1470). The seek is how far the blocks before it went past their
        // target: 2304 - 1470 = 834, 3456 - 2940 = 516, 4608 - 4410 = 198. The last block stops
        // short of 5880 because the frames run out.
        blocks.emplace_back(block.samples, block.seekSamples);
        bytes += block.bytes.size();
    }
    // 1152 x 5 = 5760 samples: targets 1470, 2940, 4410, 5880.
    EXPECT_EQ(blocks, (std::vector<std::pair<std::uint32_t, std::int32_t>>{
                          {2304, 0}, {1152, 834}, {1152, 516}, {1152, 198}}));
    // Five frames of 417 bytes, 2085 in all: none is split, repeated or padded.
    EXPECT_EQ(bytes, frames.size());
}

TEST(SwfAdpcmTest, PacketsOf4096FramesEachStartWithARawSample) {
    for (std::uint32_t codeBits = 2; codeBits <= 5; ++codeBits) {
        ByteBuffer output(1024);
        const Bytes samples = Ramp16(4097, 1);
        ASSERT_EQ(EncodeSwfAdpcm(samples, 4097, 0, 16, 1, codeBits, output), 1);
        // 2 bits for the code size, then a packet of 22 bits of raw sample and step index with
        // 4095 codes. The 4097th frame opens a second packet and needs only its 22 bits. With
        // 4-bit codes that is 16426 bits, rounded up to 2054 bytes.
        const std::uint32_t bits = 2 + 22 + 4095 * codeBits + 22;
        EXPECT_EQ(output.UsedSize(), (bits + 7) / 8) << codeBits;
        // The code size is stored less 2 in the top two bits of the first byte, so 2 to 5 become 0
        // to 3.
        EXPECT_EQ(output.Data()[0] >> 6, codeBits - 2);
    }
    ByteBuffer output(64);
    // No frames is a success that writes nothing, not even the code size.
    EXPECT_EQ(EncodeSwfAdpcm({}, 0, 0, 16, 1, 4, output), 1);
    EXPECT_EQ(output.UsedSize(), 0u);
    EXPECT_EQ(EncodeSwfAdpcm({}, 1, 0, 16, 1, 4, output), 0);  // fewer bytes than frames
}

}  // namespace
}  // namespace quenvar
