// The video tags of an FLV file, read one at a time from an open file. Every size from the file
// is checked against the file's length before anything is allocated or read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace quenvar {

// FLV codec ids that SWF video tags carry.
inline constexpr std::uint8_t kFlvCodecH263 = 2;
inline constexpr std::uint8_t kFlvCodecScreen = 3;
inline constexpr std::uint8_t kFlvCodecVp6 = 4;
inline constexpr std::uint8_t kFlvCodecVp6Alpha = 5;

struct FlvVideoTag {
    std::uint32_t timestampMs = 0;
    std::uint8_t codec = 0;
    // The FLV data after its first byte (frame type and codec).
    std::vector<std::uint8_t> data;
};

class FlvVideoReader {
public:
    explicit FlvVideoReader(std::FILE* file) : file_(file) {}

    // 1 when the header flags a video track, 0 when they do not, -1 when the header cannot be
    // read. Positions the reader at the first tag.
    int ReadHeader();
    // The next video tag with data: 1, 0 at the end of the file, -1 when a tag's data lies
    // beyond the end or a seek fails.
    int NextVideoTag(FlvVideoTag& tag);

private:
    std::FILE* file_;
    std::int64_t fileSize_ = 0;
};

// Whether the codec's frames go into SWF video tags.
bool IsSwfVideoCodec(std::uint8_t codec);

// The SWF VideoFrame payload of an FLV frame: the data itself, except that VP6 frames lose the
// FLV size-adjustment byte in front.
std::span<const std::uint8_t> SwfVideoPayload(std::uint8_t codec,
                                              std::span<const std::uint8_t> data);

// The picture size a frame's data states (a Sorenson H.263 picture header, a screen-video
// header, a VP6 key frame less the FLV adjustment); false when it states none or is too short.
bool ReadFlvPictureSize(std::uint8_t codec, std::span<const std::uint8_t> data,
                        std::uint32_t& width, std::uint32_t& height);

}  // namespace quenvar
