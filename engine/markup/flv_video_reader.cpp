/*
 * Walks the tags of an FLV file and hands out the video ones, with helpers that interpret their
 * data for SWF. ReadHeader must come first: it measures the file, which the later bounds check
 * relies on, and seeks to the first tag. Each NextVideoTag call then skips other and empty tags,
 * fills the caller's tag and leaves the file at the next one. The free functions work only on
 * bytes already in memory: they check the codec, trim the payload and find the picture size, with
 * one parser per bitstream layout.
 */
#include "engine/markup/flv_video_reader.h"

#include <array>

#include "engine/core/files.h"

namespace quenvar {
namespace {

constexpr std::uint8_t kFlvVideoTagType = 9;
constexpr std::uint8_t kFlvHasVideo = 0x01;
// Type (1 byte), data size (3), timestamp (3), timestamp extension (1) and stream id (3).
constexpr std::size_t kTagHeaderBytes = 11;
// FLV repeats the size of the preceding tag in 4 bytes after it, and has such a field after the
// file header too.
constexpr std::int64_t kPreviousSizeBytes = 4;

// Big-endian, unlike the SWF side: 00 01 2C gives 300.
std::uint32_t LoadU24BE(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 16) | (std::uint32_t{bytes[1]} << 8) | bytes[2];
}

// Bits from the start of a byte span, most significant first; 0 bits past the end.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool Has(std::size_t bits) const { return position_ + bits <= bytes_.size() * 8; }
    // Does not check the length itself: callers first ask Has for the bits they are about to read.
    // Reading 3 bits of 0xA0 gives binary 101, which is 5.
    std::uint32_t Read(std::size_t bits) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bits; ++i, ++position_) {
            const std::uint8_t byte = bytes_[position_ / 8];
            value = (value << 1) | ((byte >> (7 - position_ % 8)) & 1u);
        }
        return value;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

bool ReadH263Size(std::span<const std::uint8_t> data, std::uint32_t& width, std::uint32_t& height) {
    BitReader bits(data);
    // Start code, version and temporal reference come before the size code.
    if (!bits.Has(17 + 5 + 8 + 3)) return false;
    bits.Read(17 + 5 + 8);
    static constexpr std::array<std::array<std::uint16_t, 2>, 5> kFixed = {
        {{352, 288}, {176, 144}, {128, 96}, {320, 240}, {160, 120}}};
    const std::uint32_t code = bits.Read(3);
    // Codes 0 and 1 are followed by an explicit width and height, of 8 or 16 bits apiece. Codes 2
    // to 6 pick from the table, so code 3 is entry 1, 176 by 144. Code 7 has no size.
    if (code == 0 || code == 1) {
        const std::size_t size = code == 0 ? 8 : 16;
        if (!bits.Has(2 * size)) return false;
        width = bits.Read(size);
        height = bits.Read(size);
        return true;
    }
    if (code == 7) return false;
    width = kFixed[code - 2][0];
    height = kFixed[code - 2][1];
    return true;
}

bool ReadScreenSize(std::span<const std::uint8_t> data, std::uint32_t& width,
                    std::uint32_t& height) {
    BitReader bits(data);
    if (!bits.Has(32)) return false;
    // The 4 bits ahead of each dimension are the block size and are skipped. Bytes 12 80 10 F0
    // give 0x280 by 0x0F0, which is 640 by 240.
    bits.Read(4);
    width = bits.Read(12);
    bits.Read(4);
    height = bits.Read(12);
    return true;
}

// A VP6 key frame states its size in macroblocks; the FLV adjustment byte before it crops.
bool ReadVp6Size(std::span<const std::uint8_t> frame, std::uint8_t adjustment, std::uint32_t& width,
                 std::uint32_t& height) {
    // A set top bit marks a frame that is not a key frame, and such a frame states no size.
    if (frame.size() < 2 || (frame[0] & 0x80) != 0) return false;
    std::size_t at = 2;
    // Frames with separated coefficients (or without filter information) carry a partition
    // offset first.
    if ((frame[0] & 1) != 0 || (frame[1] & 0x06) == 0) at += 2;
    if (frame.size() < at + 4) return false;
    // The third and fourth of the four size bytes are used, rows before columns.
    const std::uint32_t rows = frame[at + 2];
    const std::uint32_t cols = frame[at + 3];
    // The high four bits crop the width, the low four the height. 120 columns and 68 rows with an
    // adjustment of 0x08 give 1920 by 1088, cropped to 1920 by 1080.
    const std::uint32_t cropX = adjustment >> 4;
    const std::uint32_t cropY = adjustment & 0x0F;
    // Also rejects a count of 0. Without this the unsigned subtractions below could wrap to huge
    // sizes.
    if (cols * 16 <= cropX || rows * 16 <= cropY) return false;
    width = cols * 16 - cropX;
    height = rows * 16 - cropY;
    return true;
}

}  // namespace

int FlvVideoReader::ReadHeader() {
    // The end position becomes fileSize_, against which NextVideoTag checks video tags.
    if (!FileSeek(file_, 0, 2)) return -1;
    fileSize_ = FileTell(file_);
    std::array<std::uint8_t, 9> header{};
    if (fileSize_ < 0 || !FileSeek(file_, 0, 0) ||
        FileRead(file_, header.data(), header.size()) !=
            static_cast<std::ptrdiff_t>(header.size())) {
        return -1;
    }
    if ((header[4] & kFlvHasVideo) == 0) return 0;
    // The header states its own length, big-endian. The usual 9, plus the 4-byte size field after
    // it, puts the first tag at offset 13.
    const std::int64_t firstTag = (std::int64_t{header[5]} << 24) |
                                  (std::int64_t{header[6]} << 16) | (std::int64_t{header[7]} << 8) |
                                  header[8];
    return FileSeek(file_, firstTag + kPreviousSizeBytes, 0) ? 1 : -1;
}

int FlvVideoReader::NextVideoTag(FlvVideoTag& tag) {
    for (;;) {
        std::array<std::uint8_t, kTagHeaderBytes> header{};
        const std::ptrdiff_t got = FileRead(file_, header.data(), header.size());
        // What follows the last whole tag is not a tag.
        if (got != static_cast<std::ptrdiff_t>(header.size())) return got < 0 ? -1 : 0;
        const std::uint32_t size = LoadU24BE(&header[1]);
        const std::int64_t dataStart = FileTell(file_);
        if (dataStart < 0) return -1;
        // An empty tag has only the trailing size field left to skip. Handling it here also keeps
        // size - 1 below from wrapping.
        if (size == 0) {
            if (!FileSeek(file_, kPreviousSizeBytes, 1)) return -1;
            continue;
        }
        if (header[0] != kFlvVideoTagType) {
            if (!FileSeek(file_, std::int64_t{size} + kPreviousSizeBytes, 1)) return -1;
            continue;
        }
        // Must precede the resize: the 24-bit size can claim up to 16777215 bytes, whatever the
        // file really holds.
        if (dataStart + size > fileSize_) return -1;
        // The extension byte holds the top 8 bits although it comes last: bytes 00 00 28 01 give
        // 0x01000028, or 16777256 ms.
        tag.timestampMs = LoadU24BE(&header[4]) | (std::uint32_t{header[7]} << 24);
        std::uint8_t first = 0;
        if (FileReadByte(file_, &first) != 1) return -1;
        // The high four bits are the frame type and are dropped: 0x12 gives codec 2.
        tag.codec = first & 0x0F;
        // One byte of the data has just been read. A tag of size 1 therefore leaves this empty,
        // which the functions below allow for.
        tag.data.resize(size - 1);
        if (FileRead(file_, tag.data.data(), tag.data.size()) !=
                static_cast<std::ptrdiff_t>(tag.data.size()) ||
            !FileSeek(file_, kPreviousSizeBytes, 1)) {
            return -1;
        }
        return 1;
    }
}

bool IsSwfVideoCodec(std::uint8_t codec) {
    // The range test relies on the four codec ids being consecutive, 2 to 5.
    return codec >= kFlvCodecH263 && codec <= kFlvCodecVp6Alpha;
}

// Returns a view into the caller's bytes, valid only while they stay in place. For VP6 with alpha
// just the adjustment byte goes; the 24-bit alpha offset stays in the payload.
std::span<const std::uint8_t> SwfVideoPayload(std::uint8_t codec,
                                              std::span<const std::uint8_t> data) {
    if ((codec == kFlvCodecVp6 || codec == kFlvCodecVp6Alpha) && !data.empty()) {
        return data.subspan(1);
    }
    return data;
}

bool ReadFlvPictureSize(std::uint8_t codec, std::span<const std::uint8_t> data,
                        std::uint32_t& width, std::uint32_t& height) {
    switch (codec) {
        case kFlvCodecH263:
            return ReadH263Size(data, width, height);
        case kFlvCodecScreen:
            return ReadScreenSize(data, width, height);
        case kFlvCodecVp6:
            // The first byte is the adjustment and the VP6 frame starts right after it.
            return !data.empty() && ReadVp6Size(data.subspan(1), data[0], width, height);
        case kFlvCodecVp6Alpha:
            // The adjustment byte, then the 24-bit offset of the alpha data.
            return data.size() > 4 && ReadVp6Size(data.subspan(4), data[0], width, height);
        default:
            return false;
    }
}

}  // namespace quenvar
