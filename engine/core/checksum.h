// CRC-32 checksums and the name hash that key the engine's tables.
//
// Bins, depth names and audio sources are keyed by CRC-32 values chained over names and numbers;
// the variable store and the markup compiler bucket names by NameHash. Both ignore case the way
// the engine compares names: Windows-1252 lower-casing for 8-bit text, Unicode simple
// lower-casing for UTF-16 units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quenvar {

// The register value that starts a standard CRC-32.
inline constexpr std::uint32_t kCRC32Start = 0xFFFFFFFFu;

// Runs the reflected CRC-32 (polynomial 0xEDB88320) over the bytes from the given register value,
// which is not complemented on entry, and returns the complemented register. Starting from
// kCRC32Start gives the standard CRC-32 of the bytes.
std::uint32_t CRC32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// CRC32Update of the value's four bytes, low byte first, starting from a previous result; chains
// numbers onto a checksum to key an object by a name and numbers.
std::uint32_t CRC32MixU32(std::uint32_t previous, std::uint32_t value);

// Standard CRC-32 of 8-bit text with every byte lower-cased.
std::uint32_t CRC32NoCaseA(std::string_view text);

// Standard CRC-32 of the little-endian bytes of UTF-16 text with every unit lower-cased.
std::uint32_t CRC32NoCaseW(std::u16string_view text);

// Case-free bucket index of a name: h = length * 11, then per unit
// h = (h << 5) ^ (h >> 27) ^ lower-cased unit, on 32 bits; h mod bucketCount. A bucket count of
// 0 gives 0.
std::uint32_t NameHash(std::u16string_view name, std::uint32_t bucketCount);

}  // namespace quenvar
