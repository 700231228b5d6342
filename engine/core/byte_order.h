// Reading numbers stored most significant byte first.
#pragma once

#include <cstdint>
#include <span>

namespace quenvar {

// The 32-bit value of four bytes, most significant first.
constexpr std::uint32_t ReadU32BE(std::span<const std::uint8_t, 4> bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

}  // namespace quenvar
