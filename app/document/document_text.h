// Small text helpers of the chart document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plotvane {

// The text cut to at most `units` units; null gives an empty text.
std::u16string CutText(const char16_t* text, std::size_t units);
std::u16string CutText(std::u16string_view text, std::size_t units);
// The text as a message names it: cut to at most `units` units (a pair of surrogates kept
// whole) with "\u2026" after it when it is longer.
std::u16string ShownPart(std::u16string_view text, std::size_t units);
// Whole-text comparison without case.
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
// Whether `word` occurs anywhere in `text`, without case.
bool ContainsNoCase(std::u16string_view text, std::u16string_view word);
// A signed decimal number as UTF-16 text.
std::u16string Decimal(std::int64_t value);
// "#RRGGBB" of a 0x00RRGGBB colour.
std::u16string ColorText(std::uint32_t color);

}  // namespace plotvane
