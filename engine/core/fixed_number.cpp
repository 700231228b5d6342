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

constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t k = 0; k < 100; ++k) {
        pairs[2 * k] = static_cast<char>('0' + k / 10);
        pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return pairs;
}();

// `count` digits of `value` (below 10^count) with leading zeros, two at a time from the right.
char* PutDecimals(char* p, std::uint64_t value, int count) {
    char* const end = p + count;
    char* q = end;
    for (; q - p >= 2; q -= 2, value /= 100) std::memcpy(q - 2, &kDigitPairs[2 * (value % 100)], 2);
    if (q > p) *--q = static_cast<char>('0' + value);
    return end;
}

// NaN, the infinities and magnitudes from 2^63 on, which have no fraction.
char* PutOutsideIntegers(char* p, char* end, double magnitude, int precision) {
    if (std::isnan(magnitude) || std::isinf(magnitude)) {
        std::memcpy(p, std::isnan(magnitude) ? "nan" : "inf", 3);
        return p + 3;
    }
    p = std::to_chars(p, end, magnitude, std::chars_format::fixed, 0).ptr;
    if (precision > 0) {
        *p++ = '.';
        p = PutDecimals(p, 0, precision);
    }
    return p;
}

}  // namespace

std::size_t FixedToChars(char* out, double value, int decimals) {
    char* p = out;
    if (value < 0) *p++ = '-';
    const double magnitude = std::fabs(value);
    const int precision = std::clamp(decimals, 0, 9);
    char* const end = out + kFixedCharsRoom;
    if (!(magnitude < kIntegerLimit)) {
        return static_cast<std::size_t>(PutOutsideIntegers(p, end, magnitude, precision) - out);
    }
    // The same steps as the formatter: the fraction, exact once the whole part is taken off,
    // is scaled and rounded half up in double arithmetic; the digits come from integers.
    // Truncating conversions of these non-negative values are trunc and floor.
    const double scale = kScale[static_cast<std::size_t>(precision)];
    // Signed conversions: a single instruction, and exact below 2^63.
    const auto truncated = static_cast<std::int64_t>(magnitude);
    auto whole = static_cast<std::uint64_t>(truncated);
    auto fraction = static_cast<std::uint64_t>(
        static_cast<std::int64_t>((magnitude - static_cast<double>(truncated)) * scale + 0.5));
    const auto scaled = static_cast<std::uint64_t>(scale);
    if (fraction >= scaled) {
        whole += 1;
        fraction -= scaled;
    }
    // At most 2^63: 19 digits.
    int digits = 1;
    for (std::uint64_t bound = 10; digits < 19 && whole >= bound; bound *= 10) ++digits;
    p = PutDecimals(p, whole, digits);
    if (precision > 0) {
        *p++ = '.';
        p = PutDecimals(p, fraction, precision);
    }
    return static_cast<std::size_t>(p - out);
}

}  // namespace quenvar
