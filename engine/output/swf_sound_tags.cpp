/*
 * Builds the sound tags on a borrowed tag stream, each method opening one tag, writing its fields
 * in order and closing it so that the stream settles the length. Whole sounds and stream heads
 * share one packing of encoding, rate, sample size and channels into a byte. Write failures are
 * not reported here, since the methods return nothing and the stream keeps the error state.
 */
#include "engine/output/swf_sound_tags.h"

#include <algorithm>

#include "engine/movie/audio_bin.h"
#include "engine/output/swf_sound_info.h"

namespace quenvar {
namespace {

constexpr std::uint8_t kSwfSoundUncompressedLe = 3;
constexpr std::uint8_t kSwfSoundAdpcm = 1;
constexpr std::uint8_t kSwfSoundMp3 = 2;
constexpr std::uint8_t kSwfSoundNellymoser = 6;
constexpr std::uint8_t kSwfSoundDevice = 15;

// The field has two bits, so neighbouring rates share a code: 44100 and 48000 both give 3. A rate
// that is not listed gives 0 without any error.
std::uint8_t RateBits(std::uint32_t rate) {
    switch (rate) {
        case 8000:
        case 11025:
        case 12000:
            return 1;
        case 16000:
        case 22050:
        case 24000:
            return 2;
        case 32000:
        case 44100:
        case 48000:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

// Packs the fields as 4, 2, 1 and 1 bits. MP3 at 44100 with 16 bits and two channels gives 2 << 4
// | 3 << 2 | 2 | 1, which is 0x2F. An unlisted encoding is written as uncompressed, any size but 8
// as 16-bit, and any channel count but 1 as stereo.
std::uint8_t SwfSoundFormatByte(std::uint32_t encoding, std::uint32_t rate, std::uint32_t bits,
                                std::uint32_t channels) {
    std::uint8_t format = kSwfSoundUncompressedLe;
    switch (encoding) {
        case kAudioEncodingAdpcm:
            format = kSwfSoundAdpcm;
            break;
        case kAudioEncodingMp3:
            format = kSwfSoundMp3;
            break;
        case kAudioEncodingNellymoser:
            format = kSwfSoundNellymoser;
            break;
        case kAudioEncodingDevice:
            format = kSwfSoundDevice;
            break;
        default:
            break;
    }
    return static_cast<std::uint8_t>(format << 4 | RateBits(rate) << 2 | (bits != 8 ? 2 : 0) |
                                     (channels != 1 ? 1 : 0));
}

void SwfSoundTags::WriteDefineSound(std::uint32_t id, std::uint32_t encoding, std::uint32_t rate,
                                    std::uint32_t bits, std::uint32_t channels,
                                    std::uint32_t samples, std::uint32_t mp3SeekSamples,
                                    std::span<const std::uint8_t> data) {
    stream_.OpenTag(kSwfTagDefineSound);
    stream_.WriteU16(id);
    stream_.WriteByte(SwfSoundFormatByte(encoding, rate, bits, channels));
    stream_.WriteU32(samples);
    if (encoding == kAudioEncodingMp3) stream_.WriteU16(mp3SeekSamples);
    stream_.WriteBytes(data);
    stream_.CloseTag();
}

void SwfSoundTags::WriteStartSound(std::uint32_t id, const AudioInfo& info) {
    stream_.OpenTag(kSwfTagStartSound);
    stream_.WriteU16(id);
    WriteSwfSoundInfo(stream_, info);
    stream_.CloseTag();
}

void SwfSoundTags::WriteSoundStreamHead(std::uint32_t encoding, std::uint32_t rate,
                                        std::uint32_t bits, std::uint32_t channels,
                                        std::uint32_t samplesPerFrame, std::int32_t latencySeek) {
    const std::uint8_t format = SwfSoundFormatByte(encoding, rate, bits, channels);
    stream_.OpenTag(kSwfTagSoundStreamHead2);
    // The playback byte has no encoding field, so the high four bits are cleared: 0x2F becomes
    // 0x0F. The full byte after it describes the stream data.
    stream_.WriteByte(format & 0x0F);
    stream_.WriteByte(format);
    stream_.WriteU16(std::min<std::uint32_t>(samplesPerFrame, 0xFFFF));
    if (encoding == kAudioEncodingMp3) stream_.WriteU16(static_cast<std::uint32_t>(latencySeek));
    stream_.CloseTag();
}

void SwfSoundTags::WriteSoundStreamBlock(std::int32_t samples, std::int32_t seekSamples,
                                         std::span<const std::uint8_t> data) {
    stream_.OpenTag(kSwfTagSoundStreamBlock);
    // Each count is tested by itself, and 0 is still written; the sample count has to come before
    // the seek samples.
    if (samples >= 0) stream_.WriteU16(static_cast<std::uint32_t>(samples));
    if (seekSamples >= 0) stream_.WriteU16(static_cast<std::uint32_t>(seekSamples));
    stream_.WriteBytes(data);
    stream_.CloseTag();
}

}  // namespace quenvar
