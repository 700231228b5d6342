// Digit values of hexadecimal (and base-36) characters.
#pragma once

#include <cstdint>

namespace quenvar {

// '0'-'9' give 0-9 and the letters 'a'-'z' in either case 10-35; anything else 16. Callers treat
// values above 15 as no hexadecimal digit.
constexpr int HexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
    if (c >= U'a' && c <= U'z') return static_cast<int>(c - U'a') + 10;
    return 16;
}

// The byte of two hexadecimal characters, the first one the high digit.
constexpr std::uint8_t HexPairValue(char32_t high, char32_t low) {
    return static_cast<std::uint8_t>(HexDigitValue(high) * 16 + HexDigitValue(low));
}

}  // namespace quenvar
