// The engine's byte scrambler, undone in place.
#pragma once

#include <cstdint>
#include <span>

namespace quenvar {

// Unscrambles bytes in place. With the state's bytes s0 (lowest) to s3, each byte b becomes
// ((((b - s3) ^ s2) - s1) ^ s0) mod 256, then the state shifts left by one taking in the low bit
// of the scrambled b. The final state is written back so that a block can be done in pieces.
void DescrambleBytes(std::span<std::uint8_t> bytes, std::uint32_t& state);

}  // namespace quenvar
