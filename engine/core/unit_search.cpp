/*
 * Finds the first of a few wanted units or bytes by comparing whole SSE2 blocks, then one at a
 * time for what is left. A block comparison gives a bit mask whose lowest set bit is the earliest
 * match, so the first non-zero mask settles the answer. Where SSE2 is not available, the
 * single-step loops do the whole search.
 */
#include "engine/core/unit_search.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quenvar {

std::size_t FindUnits(std::u16string_view text, std::size_t from, char16_t a, char16_t b,
                      char16_t c) {
    const std::size_t size = text.size();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wantB = _mm_set1_epi16(static_cast<short>(b));
    const __m128i wantC = _mm_set1_epi16(static_cast<short>(c));
    // FindUnit passes one unit three times; two of the three comparisons can then be skipped.
    const bool single = a == b && b == c;
    // Two mask bits per unit.
    const auto matches = [&](std::size_t at) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        __m128i hits = _mm_cmpeq_epi16(units, wantA);
        if (!single) {
            hits = _mm_or_si128(
                hits, _mm_or_si128(_mm_cmpeq_epi16(units, wantB), _mm_cmpeq_epi16(units, wantC)));
        }
        return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
    };
    // i < size comes first because size - i would wrap when `from` lies past the end.
    for (; i < size && size - i >= 16; i += 16) {
        // Two blocks share one test. A match at unit 3 of the second block sets bits 22 and 23,
        // and 22 / 2 = 11 = 8 + 3.
        const std::uint32_t mask = matches(i) | (matches(i + 8) << 16);
        if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
    }
    // At most 15 units remain; one more block leaves 7 or fewer for the loop.
    if (i < size && size - i >= 8) {
        if (const std::uint32_t mask = matches(i); mask != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
        }
        i += 8;
    }
#endif
    for (; i < size; ++i) {
        const char16_t unit = text[i];
        if (unit == a || unit == b || unit == c) return i;
    }
    return std::u16string_view::npos;
}

std::size_t FindBytes(std::string_view text, std::size_t from, char a, char b, char c, char d) {
    const std::size_t size = text.size();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi8(a);
    const __m128i wantB = _mm_set1_epi8(b);
    const __m128i wantC = _mm_set1_epi8(c);
    const __m128i wantD = _mm_set1_epi8(d);
    for (; i < size && size - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, wantA), _mm_cmpeq_epi8(bytes, wantB)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, wantC), _mm_cmpeq_epi8(bytes, wantD)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        // One mask bit per byte here, so the bit number is the offset itself.
        if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    for (; i < size; ++i) {
        const char byte = text[i];
        if (byte == a || byte == b || byte == c || byte == d) return i;
    }
    return std::string_view::npos;
}

}  // namespace quenvar
