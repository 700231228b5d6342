/*
 * Undoes a byte scrambling whose state depends on the bytes already read, so pieces must come in
 * order with the same state.
 */
#include "engine/core/descramble.h"

namespace quenvar {

void DescrambleBytes(std::span<std::uint8_t> bytes, std::uint32_t& state) {
    std::uint32_t s = state;
    for (std::uint8_t& byte : bytes) {
        const std::uint8_t scrambled = byte;
        unsigned value = scrambled - (s >> 24);
        value = (value ^ (s >> 16)) - (s >> 8);
        value ^= s;
        byte = static_cast<std::uint8_t>(value);
        s = (s << 1) | (scrambled & 1u);
    }
    state = s;
}

}  // namespace quenvar
