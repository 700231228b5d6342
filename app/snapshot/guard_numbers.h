// The guard numbers the chart builder hands to its snapshot programs: a random non-zero multiple
// of a divisor that the caller and the child share, so that a child started by hand or by
// another program writes nothing. rendshot and pptwrap have divisors of their own.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace plotvane {

inline constexpr std::int32_t kRendshotGuardDivisor = 7919;
inline constexpr std::int32_t kPptwrapGuardDivisor = 104729;

// Accepted when the number is not 0 and divides by the divisor without remainder.
constexpr bool GuardAccepted(std::int32_t guard, std::int32_t divisor) {
    return guard != 0 && guard % divisor == 0;
}

// The divisor times a factor from 1 to 256 taken from the C library's pseudo-random numbers.
inline std::int32_t DrawGuardNumber(std::int32_t divisor) {
    return ((std::rand() & 0xff) + 1) * divisor;
}

}  // namespace plotvane
