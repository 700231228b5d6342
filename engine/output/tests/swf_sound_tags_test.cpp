/*
 * Checks sound tags byte for byte: the packed format byte from SwfSoundFormatByte, and the tags
 * SwfSoundTags appends to a SwfTagStream. The fixture begins the stream before a test runs, and
 * Written() copies what has accumulated. The expected bytes form one sequence in call order, so
 * adding or moving a write shifts what follows it.
 */
#include "engine/output/swf_sound_tags.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/movie/audio_bin.h"

namespace quenvar {
namespace {

using ::testing::ElementsAreArray;
using Bytes = std::vector<std::uint8_t>;

class SwfSoundTagsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1); }
    Bytes Written() const { return Bytes(stream_.Data(), stream_.Data() + stream_.Position()); }

    SwfTagStream stream_;
};

TEST(SwfSoundFormatByteTest, FormatRateSizeAndType) {
    struct Case {
        std::uint32_t encoding, rate, bits, channels;
        std::uint8_t expected;
    };
    // From the top, the byte holds four bits of encoding, two of rate, one for 16-bit samples and
    // one for stereo: 0x2A is encoding 2, rate code 2, 16 bits, mono. Other rates still get a
    // code: 48000 takes that of 44100, 7000 that of 5512.
    for (const Case& c :
         {Case{kAudioEncodingMp3, 22050, 16, 1, 0x2A}, Case{kAudioEncodingRaw, 44100, 8, 2, 0x3D},
          Case{kAudioEncodingAdpcm, 5512, 16, 2, 0x13},
          Case{kAudioEncodingNellymoser, 11025, 16, 1, 0x66},
          Case{kAudioEncodingDevice, 5512, 8, 1, 0xF0}, Case{kAudioEncodingRaw, 48000, 16, 1, 0x3E},
          Case{kAudioEncodingRaw, 7000, 16, 1, 0x32}}) {
        EXPECT_EQ(SwfSoundFormatByte(c.encoding, c.rate, c.bits, c.channels), c.expected)
            << c.encoding << " " << c.rate;
    }
}

TEST_F(SwfSoundTagsTest, TagBodies) {
    SwfSoundTags tags(stream_);
    AudioInfo stop;
    stop.styleFlags = kAudioInfoStop;
    tags.WriteStartSound(7, stop);
    const Bytes data = {1, 2, 3};
    // MP3 data follows a two-byte seek value, here 0, so 3 bytes of data give a 12-byte body.
    tags.WriteDefineSound(9, kAudioEncodingMp3, 22050, 16, 1, 576, 0, data);
    tags.WriteSoundStreamHead(kAudioEncodingAdpcm, 44100, 16, 2, 1470, 0);
    tags.WriteSoundStreamHead(kAudioEncodingMp3, 44100, 16, 2, 1470, 0);
    // A short block keeps its long header.
    tags.WriteSoundStreamBlock(-1, -1, data);
    // 1152 and 318 precede the data as 0x480 and 0x13E, low byte first; with -1 for both the body
    // is the data alone.
    tags.WriteSoundStreamBlock(1152, 318, data);
    EXPECT_THAT(
        Written(),
        ElementsAreArray(Bytes{
            0xC3, 0x03, 7,    0,    0x20,  // StartSound, SyncStop
            0x8C, 0x03, 9,    0,    0x2A, 0x40, 2,    0,    0,    0,    0, 1, 2, 3,  // DefineSound
            0x44, 0x0B, 0x0F, 0x1F, 0xBE, 0x05,                 // SoundStreamHead2
            0x46, 0x0B, 0x0F, 0x2F, 0xBE, 0x05, 0,    0,        // ... MP3 latency seek
            0xFF, 0x04, 3,    0,    0,    0,    1,    2,    3,  // SoundStreamBlock
            0xFF, 0x04, 7,    0,    0,    0,    0x80, 0x04, 0x3E, 0x01, 1, 2, 3}));
}

}  // namespace
}  // namespace quenvar
