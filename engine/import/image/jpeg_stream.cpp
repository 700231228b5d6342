/*
 * Walks JPEG data marker by marker without decoding pixels. JpegScanHeader collects the frame's
 * size and coding type and estimates the quality by comparing quantisation tables with the
 * standard ones. SplitJpegTables sorts the segments of one file into a tables stream and an image
 * stream, each complete with its own start and end markers, which the JPEG source of BitmapPixels
 * later feeds to libjpeg one after the other. Neither keeps state between calls, and both clip
 * segment lengths to the data.
 */
#include "engine/import/image/jpeg_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/byte_buffer.h"

namespace quenvar {

namespace {

constexpr std::uint8_t kMarkerTem = 0x01;
constexpr std::uint8_t kMarkerSof0 = 0xC0;
constexpr std::uint8_t kMarkerSof2 = 0xC2;
constexpr std::uint8_t kMarkerDht = 0xC4;
constexpr std::uint8_t kMarkerJpg = 0xC8;
constexpr std::uint8_t kMarkerDac = 0xCC;
constexpr std::uint8_t kMarkerSof15 = 0xCF;
constexpr std::uint8_t kMarkerRst0 = 0xD0;
constexpr std::uint8_t kMarkerRst7 = 0xD7;
constexpr std::uint8_t kMarkerSoi = 0xD8;
constexpr std::uint8_t kMarkerEoi = 0xD9;
constexpr std::uint8_t kMarkerDqt = 0xDB;
constexpr std::uint8_t kMarkerDhp = 0xDE;

// The quantisation tables of the JPEG standard's annex K, in natural (row by row) order.
constexpr std::array<std::uint8_t, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<std::uint8_t, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Natural position of each value in the zigzag order in which DQT segments store them.
constexpr std::array<std::uint8_t, 64> kNaturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Big-endian, as JPEG stores its numbers: 01 E0 gives 480. The caller must have checked that two
// bytes remain.
std::uint32_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 8 | bytes[at + 1];
}

// DHP is included because its segment is laid out like a frame header.
bool IsSofWithFrame(std::uint8_t marker) {
    return marker == kMarkerSof0 || marker == kMarkerSof0 + 1 || marker == kMarkerSof2 ||
           marker == kMarkerDhp;
}

// The other start-of-frame markers, whose type is counted but whose frame is not read.
bool IsOtherSof(std::uint8_t marker) {
    return marker > kMarkerSof2 && marker <= kMarkerSof15 && marker != kMarkerDht &&
           marker != kMarkerJpg && marker != kMarkerDac;
}

// Judges the DQT tables in bytes [at, end): the estimate of the table whose scaling varies least
// from the standard one wins.
void JudgeQuantTables(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t end,
                      double& bestVariance, int& quality) {
    // One segment may hold several tables, each led by a byte with the precision in its high half
    // and the table id in its low half. Only ids 0 and 1 have a reference to compare with; a table
    // cut short ends the loop.
    while (at < end) {
        const int id = bytes[at] & 0x0F;
        const std::size_t valueBytes = (bytes[at] >> 4) != 0 ? 2 : 1;
        ++at;
        if (end - at < 64 * valueBytes) return;
        if (id > 1) {
            at += 64 * valueBytes;
            continue;
        }
        const std::array<std::uint8_t, 64>& reference = id == 0 ? kLuminance : kChrominance;
        double sum = 0.0, sumSquares = 0.0;
        bool allOnes = true;
        for (std::size_t k = 0; k < 64; ++k, at += valueBytes) {
            const std::uint32_t value = valueBytes == 2 ? ReadU16(bytes, at) : bytes[at];
            allOnes = allOnes && value == 1;
            // The stored value as a percentage of the standard one: 8 where the standard has 16
            // gives 50. Evenly scaled tables give nearly the same figure at all 64 places, hence a
            // small variance.
            const double scaled = value * 100.0 / reference[kNaturalOrder[k]];
            sum += scaled;
            sumSquares += scaled * scaled;
        }
        const double mean = sum / 64.0;
        const double variance = sumSquares / 64.0 - mean * mean;
        // Inverts libjpeg's quality scaling: a mean of 50 gives (200 - 50) / 2 = 75, a mean of 200
        // gives 5000 / 200 = 25. All ones is the lower limit of the values, where the ratios no
        // longer show the scale, so it counts as 100.
        const double tableQuality = allOnes        ? 100.0
                                    : mean > 100.0 ? 5000.0 / mean
                                                   : (200.0 - mean) / 2.0;
        if (variance < bestVariance) {
            bestVariance = variance;
            quality = static_cast<int>(tableQuality + 0.5);
        }
    }
}

bool AppendBytes(ByteBuffer* buffer, const std::uint8_t* bytes, std::size_t n) {
    if (!buffer || n == 0) return true;
    // Moves to the end first, so the write appends wherever the buffer's position was.
    buffer->Seek(buffer->UsedSize());
    return buffer->WriteBytes(bytes, n) == n;
}

}  // namespace

int JpegScanHeader(std::span<const std::uint8_t> bytes, bool wantSize, bool wantQuality,
                   JpegHeaderInfo& info) {
    info = JpegHeaderInfo{};
    double bestVariance = 999999999999.0;
    const std::size_t n = bytes.size();
    std::size_t at = 0;
    while (at < n) {
        // Entropy-coded data is walked byte by byte as well; an FF inside it is followed by 00 or
        // a restart marker, which the test below passes over.
        if (bytes[at++] != 0xFF) continue;
        while (at < n && bytes[at] == 0xFF) ++at;
        if (at >= n) break;
        const std::uint8_t marker = bytes[at++];
        // These markers carry no length field. The range includes SOI and EOI, so the scan goes on
        // past an end of image.
        if (marker == 0x00 || marker == kMarkerTem ||
            (marker >= kMarkerRst0 && marker <= kMarkerEoi)) {
            continue;
        }
        if (n - at < 2) break;
        const std::size_t length = ReadU16(bytes, at);
        const std::size_t segmentEnd = std::min(n, at + length);
        if (IsSofWithFrame(marker)) {
            // The highest type seen wins. DHP is left out because DE - C0 would count as type 30
            // and make the file look undecodable.
            if (marker != kMarkerDhp) info.sofType = std::max(info.sofType, marker - kMarkerSof0);
            // Eight bytes cover the length (2), precision (1), height (2), width (2) and component
            // count (1).
            if (wantSize && n - at >= 8) {
                info.precision = bytes[at + 2];
                info.height = ReadU16(bytes, at + 3);
                info.width = ReadU16(bytes, at + 5);
                info.components = bytes[at + 7];
            }
        } else if (IsOtherSof(marker)) {
            info.sofType = std::max(info.sofType, marker - kMarkerSof0);
        } else if (marker == kMarkerDqt && wantQuality && segmentEnd > at + 2) {
            JudgeQuantTables(bytes, at + 2, segmentEnd, bestVariance, info.quality);
        }
        // A length below 2 still steps over the length field, so the walk always advances.
        at = std::max(segmentEnd, std::min(n, at + 2));
    }
    // Adding 100 marks tables that are not an even scaling of the standard ones: an estimate of 75
    // is reported as 175.
    if (info.quality >= 0 && bestVariance > 2.0) info.quality += 100;
    if (wantQuality && info.quality < 0) return 0;
    if (wantSize &&
        (info.width == 0 || info.height == 0 || info.components == 0 || info.precision == 0)) {
        return 0;
    }
    return 1;
}

// Quantisation and Huffman tables go to `tables`, everything else to `image`: SOI DQT SOF DHT SOS
// data EOI becomes SOI DQT DHT EOI and SOI SOF SOS data EOI. Either output may be null to drop
// that half. Returns 0 only when a write fails; malformed input is copied as far as it goes.
int SplitJpegTables(std::span<const std::uint8_t> bytes, ByteBuffer* tables, ByteBuffer* image) {
    static constexpr std::uint8_t kSoi[2] = {0xFF, kMarkerSoi};
    static constexpr std::uint8_t kEoi[2] = {0xFF, kMarkerEoi};
    if (!AppendBytes(tables, kSoi, 2) || !AppendBytes(image, kSoi, 2)) return 0;
    const std::size_t n = bytes.size();
    std::size_t at = 0;
    while (at < n) {
        // Entropy-coded data and other bytes up to the next FF go out in one piece.
        const void* found = std::memchr(bytes.data() + at, 0xFF, n - at);
        const std::size_t next =
            found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data())
                  : n;
        if (!AppendBytes(image, bytes.data() + at, next - at)) return 0;
        at = next;
        if (at >= n) break;
        if (at + 1 >= n || bytes[at + 1] == 0xFF) {
            // A fill byte, or a lone FF at the end.
            if (!AppendBytes(image, bytes.data() + at, 1)) return 0;
            ++at;
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        // Stuffed zeros and restart markers belong to the entropy-coded data and must stay in
        // place there.
        if (marker == 0x00 || marker == kMarkerTem ||
            (marker >= kMarkerRst0 && marker <= kMarkerRst7)) {
            if (!AppendBytes(image, bytes.data() + at, 2)) return 0;
            at += 2;
            continue;
        }
        // Dropped because both outputs get their own pair. Markers inside a segment, such as those
        // of an embedded thumbnail, are not met here, since segments are copied whole.
        if (marker == kMarkerSoi || marker == kMarkerEoi) {
            at += 2;
            continue;
        }
        std::size_t end = std::min(n, at + 4);
        // The length counts its own two bytes but not the marker: a length of 67 copies 69 bytes.
        // Raising it to at least 2 keeps marker and length field together.
        if (n - at >= 4)
            end = std::min(n, at + 2 + std::max<std::size_t>(2, ReadU16(bytes, at + 2)));
        ByteBuffer* target = (marker == kMarkerDqt || marker == kMarkerDht) ? tables : image;
        if (!AppendBytes(target, bytes.data() + at, end - at)) return 0;
        at = end;
    }
    if (!AppendBytes(tables, kEoi, 2) || !AppendBytes(image, kEoi, 2)) return 0;
    return 1;
}

}  // namespace quenvar
