/*
 * Reads one command-line text as a number from 0 to the largest 32-bit value.
 */
#include "app/snapshot/snapshot_arguments.h"

#include <limits>

namespace plotvane {

std::int32_t ReadNumberArgument(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '-' || *text == '+') ++text;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Tested after each digit, so value stays below 2^35 and cannot overflow.
        if (value > kMax) return static_cast<std::int32_t>(kMax);
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace plotvane
