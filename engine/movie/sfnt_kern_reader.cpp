/*
 * Walks the subtables of a big-endian kern table and collects the pairs of those that pass the
 * coverage test. One running offset leads from subtable to subtable and stays within the table, so
 * the unsigned subtractions in the size checks cannot wrap. ReadU16 checks nothing itself and
 * depends on those tests.
 */
#include "engine/movie/sfnt_kern_reader.h"

#include <cstddef>

namespace quenvar {

namespace {

constexpr std::size_t kTableHeaderSize = 4;
constexpr std::size_t kSubtableHeaderSize = 6;
constexpr std::size_t kFormat0HeaderSize = 8;
constexpr std::size_t kPairSize = 6;

constexpr std::uint16_t kCoverageHorizontal = 0x0001;
constexpr std::uint16_t kCoverageMinimum = 0x0002;
constexpr std::uint16_t kCoverageCrossStream = 0x0004;

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

}  // namespace

int ReadKernGlyphPairs(std::span<const std::uint8_t> table, std::vector<KernGlyphPair>& pairs) {
    if (table.size() < kTableHeaderSize) return 0;
    if (ReadU16(table, 0) != 0) return 1;
    const std::uint16_t subtableCount = ReadU16(table, 2);
    std::size_t offset = kTableHeaderSize;
    for (std::uint16_t i = 0; i < subtableCount; ++i) {
        if (table.size() - offset < kSubtableHeaderSize) return 0;
        const std::uint16_t length = ReadU16(table, offset + 2);
        const std::uint16_t coverage = ReadU16(table, offset + 4);
        const std::size_t body = offset + kSubtableHeaderSize;
        // The high byte is the format, the low bits are flags: 0x0001 is accepted, 0x0003 (minimum
        // values) and 0x0101 (format 1) are skipped.
        const bool kerningAmounts = (coverage >> 8) == 0 && (coverage & kCoverageHorizontal) != 0 &&
                                    (coverage & (kCoverageMinimum | kCoverageCrossStream)) == 0;
        if (kerningAmounts) {
            if (table.size() - body < kFormat0HeaderSize) return 0;
            // The 16-bit length overflows in large subtables: the pair count decides.
            const std::size_t pairCount = ReadU16(table, body);
            const std::size_t first = body + kFormat0HeaderSize;
            const std::size_t available = (table.size() - first) / kPairSize;
            const std::size_t n = pairCount < available ? pairCount : available;
            for (std::size_t p = 0; p < n; ++p) {
                const std::size_t at = first + p * kPairSize;
                pairs.push_back({ReadU16(table, at), ReadU16(table, at + 2)});
            }
            if (n < pairCount) return 0;
            // With 11000 pairs the subtable takes 14 + 66000 = 66014 bytes, which a 16-bit length
            // would hold as 478.
            offset = first + pairCount * kPairSize;
        } else {
            // A length below 6 would put the next offset inside this header, or at 0 on the same
            // subtable again.
            if (length < kSubtableHeaderSize || table.size() - offset < length) return 0;
            offset += length;
        }
    }
    return 1;
}

}  // namespace quenvar
