/*
 * Lower-cases single characters by table, indexing directly for 8-bit text and by binary search
 * for UTF-16 units.
 */
#include "engine/core/char_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quenvar {
namespace {

struct CasePair {
    char16_t unit;
    char16_t lower;
};

#include "engine/core/char_case_table.inc"

}  // namespace

char CharToLowerA(char c) {
    // Through unsigned char, bytes from 0x80 up cannot become negative indexes.
    return static_cast<char>(kLowerWindows1252[static_cast<unsigned char>(c)]);
}

char16_t CharToLowerBeyondAsciiW(char16_t c) {
    const auto* found =
        std::lower_bound(std::begin(kLowerUtf16), std::end(kLowerUtf16), c,
                         [](const CasePair& pair, char16_t unit) { return pair.unit < unit; });
    // A miss yields the next larger entry or the end, hence both tests.
    return (found != std::end(kLowerUtf16) && found->unit == c) ? found->lower : c;
}

}  // namespace quenvar
