// Sounds as SWF tags: DefineSound for a whole sound, StartSound to start or stop one, and
// SoundStreamHead2 with one SoundStreamBlock per frame for a streamed sound.
#pragma once

#include <cstdint>
#include <span>

#include "engine/movie/audio_info.h"
#include "engine/output/swf_tag_stream.h"

namespace quenvar {

// The format byte of DefineSound and the stream heads: the SWF format of the output encoding
// (high 4 bits), then the rate, sample size and type bits. Device sounds (encoding 5) get the
// format 15 that only DefineSound knows.
std::uint8_t SwfSoundFormatByte(std::uint32_t encoding, std::uint32_t rate, std::uint32_t bits,
                                std::uint32_t channels);

class SwfSoundTags {
public:
    explicit SwfSoundTags(SwfTagStream& stream) : stream_(stream) {}

    // DefineSound; the seek samples are written for MP3 only.
    void WriteDefineSound(std::uint32_t id, std::uint32_t encoding, std::uint32_t rate,
                          std::uint32_t bits, std::uint32_t channels, std::uint32_t samples,
                          std::uint32_t mp3SeekSamples, std::span<const std::uint8_t> data);
    void WriteStartSound(std::uint32_t id, const AudioInfo& info);
    // SoundStreamHead2; the latency seek is written for MP3 only.
    void WriteSoundStreamHead(std::uint32_t encoding, std::uint32_t rate, std::uint32_t bits,
                              std::uint32_t channels, std::uint32_t samplesPerFrame,
                              std::int32_t latencySeek);
    // SoundStreamBlock (always with the long header); sample count and seek samples are
    // written when not negative (MP3 blocks).
    void WriteSoundStreamBlock(std::int32_t samples, std::int32_t seekSamples,
                               std::span<const std::uint8_t> data);

private:
    SwfTagStream& stream_;
};

}  // namespace quenvar
