// Copies of a few bytes without a call: the script compiler copies names, literals and small
// code fragments by the thousand, most of them shorter than 17 bytes.
#pragma once

#include <cstddef>
#include <cstring>

namespace quenvar {

inline void CopyShortBytes(void* to, const void* from, std::size_t count) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (count > 16) {
        std::memcpy(out, in, count);
    } else if (count >= 8) {
        // Two moves that overlap in the middle.
        std::memcpy(out, in, 8);
        std::memcpy(out + count - 8, in + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + count - 4, in + count - 4, 4);
    } else {
        for (std::size_t i = 0; i < count; ++i) out[i] = in[i];
    }
}

}  // namespace quenvar
