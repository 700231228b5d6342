/*
 * Computes table-driven CRC-32 values and a separate bucket hash for names. The checksum functions
 * feed bytes through CRC32Byte into a running register and complement it once, after the last
 * byte. Text variants lower-case each character first, so names differing only in case give equal
 * results.
 */
#include "engine/core/checksum.h"

#include <array>

#include "engine/core/char_case.h"

namespace quenvar {
namespace {

constexpr std::array<std::uint32_t, 256> MakeCRC32Table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Runs the eight single-bit steps for one byte value ahead of time, so CRC32Byte needs one
        // lookup.
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCRC32Table = MakeCRC32Table();

// One byte into a running (not yet complemented) register.
constexpr std::uint32_t CRC32Byte(std::uint32_t crc, std::uint8_t byte) {
    return kCRC32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

std::uint32_t CRC32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) crc = CRC32Byte(crc, byte);
    return ~crc;
}

std::uint32_t CRC32MixU32(std::uint32_t previous, std::uint32_t value) {
    const std::array<std::uint8_t, 4> bytes = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    // The previous result goes in already complemented, so chaining differs from one CRC-32 over
    // the joined bytes, and order matters.
    return CRC32Update(previous, bytes);
}

std::uint32_t CRC32NoCaseA(std::string_view text) {
    std::uint32_t crc = kCRC32Start;
    for (char c : text) crc = CRC32Byte(crc, static_cast<std::uint8_t>(CharToLowerA(c)));
    return ~crc;
}

std::uint32_t CRC32NoCaseW(std::u16string_view text) {
    std::uint32_t crc = kCRC32Start;
    for (char16_t unit : text) {
        const char16_t lower = CharToLowerW(unit);
        crc = CRC32Byte(crc, static_cast<std::uint8_t>(lower & 0xFF));
        crc = CRC32Byte(crc, static_cast<std::uint8_t>(lower >> 8));
    }
    return ~crc;
}

std::uint32_t NameHash(std::u16string_view name, std::uint32_t bucketCount) {
    if (bucketCount == 0) return 0;
    std::uint32_t h = static_cast<std::uint32_t>(name.size()) * 11u;
    // The two shifts rotate h left by 5. For "A" and 10 buckets, h goes from 11 to 352 ^ 97 = 257,
    // giving bucket 7.
    for (char16_t unit : name) h = (h << 5) ^ (h >> 27) ^ CharToLowerW(unit);
    return h % bucketCount;
}

}  // namespace quenvar
