// The stream sound of a movie's root timeline (SoundStreamHead and one SoundStreamBlock per
// frame, kept by the SWF reader as raw tags), decoded frame by frame for playing along with
// the frames: SWF ADPCM, MP3 and uncompressed PCM through libavcodec.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace plotvane {

struct PlayableMovie;

class StreamSoundDecoder {
public:
    // Reads the root timeline's stream head and blocks. The blocks stay in the movie's
    // dictionary: the movie must outlive the decoder.
    explicit StreamSoundDecoder(const PlayableMovie& movie);
    ~StreamSoundDecoder();
    StreamSoundDecoder(const StreamSoundDecoder&) = delete;
    StreamSoundDecoder& operator=(const StreamSoundDecoder&) = delete;

    // Whether the movie has a stream that can be decoded.
    bool HasSound() const;
    std::uint32_t SampleRate() const { return sampleRate_; }
    std::uint16_t Channels() const { return channels_; }

    // The samples (16-bit, interleaved) of the root frame's block; empty for a frame without
    // one or a block that does not decode. Frames decoded out of order restart the decoder.
    std::span<const std::int16_t> DecodeFrame(std::uint32_t frame);

private:
    struct Codec;
    void Restart();

    std::uint32_t sampleRate_ = 0;
    std::uint16_t channels_ = 0;
    int codecId_ = 0;   // AVCodecID; 0 when there is no stream we can decode
    bool mp3_ = false;  // blocks start with a sample count and a seek
    std::vector<std::span<const std::uint8_t>> blocks_;  // per root frame, empty for none
    std::int64_t lastFrame_ = -2;
    std::unique_ptr<Codec> codec_;
    std::vector<std::uint8_t> padded_;  // the block being decoded, with the codec's padding
    std::vector<std::int16_t> output_;
};

}  // namespace plotvane
