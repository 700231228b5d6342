#include "engine/output/swf_packed_ranges.h"

#include <optional>

#include "engine/output/swf_tag_stream.h"

namespace quenvar {
namespace {

constexpr std::size_t kRectFieldBitsWidth = 5;
constexpr std::size_t kRateAndCountBytes = 4;
constexpr std::uint32_t kShortLengthMask = 0x3F;

constexpr std::uint8_t kMarkerStart = 0xFF;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::size_t kTagIdBytes = 2;
// The id, then the JPEG data's length, before a DefineBitsJPEG3's JPEG data.
constexpr std::size_t kJpeg3HeaderBytes = 6;

bool IsMarkerWithoutLength(std::uint8_t marker) {
    // Start and end of image, restart markers and the temporary marker.
    return marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;
}

// Where the entropy-coded data of JPEG data starts: after the header of its first scan. Its
// tables, shared by many pictures, stay with the data that compresses. Null for data it cannot
// walk.
std::optional<std::size_t> ScanDataStart(std::span<const std::uint8_t> jpeg) {
    std::size_t at = 0;
    while (at + 2 <= jpeg.size() && jpeg[at] == kMarkerStart) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == kMarkerStart) {  // fill byte
            ++at;
            continue;
        }
        if (IsMarkerWithoutLength(marker)) {
            at += 2;
            continue;
        }
        if (at + 4 > jpeg.size()) break;
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        at += 2 + length;
        if (marker == kStartOfScan) return at <= jpeg.size() ? std::optional(at) : std::nullopt;
    }
    return std::nullopt;
}

// The compressed data of a bitmap tag's body, relative to the body; nothing for other tags.
std::optional<PackedRange> CompressedPart(std::uint32_t code, std::span<const std::uint8_t> tag) {
    switch (code) {
        case kSwfTagDefineBitsLossless:
        case kSwfTagDefineBitsLossless2:
            return PackedRange{0, tag.size()};
        case kSwfTagDefineBits:
        case kSwfTagDefineBitsJpeg2:
        case kSwfTagDefineBitsJpeg3: {
            // A DefineBitsJPEG3's alpha plane (zlib) follows its JPEG data to the tag's end.
            const std::size_t start =
                code == kSwfTagDefineBitsJpeg3 ? kJpeg3HeaderBytes : kTagIdBytes;
            if (tag.size() < start) return std::nullopt;
            const auto scan = ScanDataStart(tag.subspan(start));
            if (!scan) return std::nullopt;
            return PackedRange{start + *scan, tag.size() - start - *scan};
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::vector<PackedRange> PackedBitmapRanges(std::span<const std::uint8_t> body) {
    std::vector<PackedRange> ranges;
    if (body.empty()) return ranges;
    // The frame rectangle: a 5-bit field width, then four fields of that width.
    const std::size_t rectBits = kRectFieldBitsWidth + 4 * (std::size_t{body[0]} >> 3);
    std::size_t at = (rectBits + 7) / 8 + kRateAndCountBytes;
    while (at + 2 <= body.size()) {
        const std::uint32_t word = body[at] | std::uint32_t{body[at + 1]} << 8;
        const std::uint32_t code = word >> 6;
        std::size_t length = word & kShortLengthMask;
        at += 2;
        if (length == kShortLengthMask) {
            if (at + 4 > body.size()) break;
            length = body[at] | std::size_t{body[at + 1]} << 8 | std::size_t{body[at + 2]} << 16 |
                     std::size_t{body[at + 3]} << 24;
            at += 4;
        }
        if (code == kSwfTagEnd || length > body.size() - at) break;
        if (const auto part = CompressedPart(code, body.subspan(at, length));
            part && part->length != 0) {
            ranges.push_back({at + part->offset, part->length});
        }
        at += length;
    }
    return ranges;
}

}  // namespace quenvar
