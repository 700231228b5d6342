#include "engine/core/fixed_number.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quenvar {
namespace {

constexpr std::array<double, 10> kScale = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
// Whole parts below this convert to an integer exactly (2^63).
constexpr double kIntegerLimit = 9223372036854775808.0;

}  // namespace

std::size_t FixedToChars(char* out, double value, int decimals) {
    char* p = out;
    if (value < 0) *p++ = '-';
    if (std::isnan(value)) {
        std::memcpy(p, "nan", 3);
        return static_cast<std::size_t>(p + 3 - out);
    }
    const double magnitude = std::fabs(value);
    if (std::isinf(magnitude)) {
        std::memcpy(p, "inf", 3);
        return static_cast<std::size_t>(p + 3 - out);
    }
    const int precision = std::clamp(decimals, 0, 9);
    const double scale = kScale[static_cast<std::size_t>(precision)];
    char* const end = out + kFixedCharsRoom;
    // The same steps as the formatter: the fraction, exact once the whole part is taken off,
    // is scaled and rounded half up in double arithmetic; the digits come from integers.
    std::uint64_t fraction = 0;
    if (magnitude < kIntegerLimit) {
        // Truncating conversions of non-negative values are trunc and floor.
        std::uint64_t whole = static_cast<std::uint64_t>(magnitude);
        fraction =
            static_cast<std::uint64_t>((magnitude - static_cast<double>(whole)) * scale + 0.5);
        const auto scaled = static_cast<std::uint64_t>(scale);
        if (fraction >= scaled) {
            whole += 1;
            fraction -= scaled;
        }
        p = std::to_chars(p, end, whole).ptr;
    } else {
        // Beyond 2^63 a double has no fraction: its integer digits in full.
        p = std::to_chars(p, end, magnitude, std::chars_format::fixed, 0).ptr;
    }
    if (precision > 0) {
        *p++ = '.';
        for (int k = precision - 1; k >= 0; --k) {
            p[k] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        p += precision;
    }
    return static_cast<std::size_t>(p - out);
}

}  // namespace quenvar
