// Helpers for 0-terminated 8-bit (A) and UTF-16 (W) texts: lengths, trimming, searching,
// comparing with and without case, and integer formatting.
//
// "Without case" means both sides are lower-cased one character at a time with CharToLowerA /
// CharToLowerW. Blanks are the bytes or units 1 to 32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quenvar {

std::size_t StrLenA(const char* text);
std::size_t StrLenW(const char16_t* text);

// Removes bytes / units 0..32 at both ends in place; returns the new length.
std::size_t StrTrimA(char* text);
std::size_t StrTrimW(char16_t* text);
// Removes every trailing copy of `trailing`, then every leading copy of `leading`, in place.
void StrStripCharsW(char16_t* text, char16_t leading, char16_t trailing);
// Lower-cases every unit in place.
void StrLowerW(char16_t* text);

// The first position that is not a blank (1..32).
const char* SkipBlanksA(const char* text);
const char16_t* SkipBlanksW(const char16_t* text);
void CursorSkipBlanksA(const char*& cursor);
void CursorSkipBlanksW(const char16_t*& cursor);

// Searches; each returns the match or null.
// First occurrence of `pattern`; an empty pattern matches at the start.
const char* StrFindA(const char* text, const char* pattern);
const char16_t* StrFindW(const char16_t* text, const char16_t* pattern);
// First occurrence without case; null for an empty pattern or text.
const char* StrFindNoCaseA(const char* text, const char* pattern);
const char16_t* StrFindNoCaseW(const char16_t* text, const char16_t* pattern);
// Last occurrence without case; null for an empty pattern or text.
const char* StrFindLastNoCaseA(const char* text, const char* pattern);
const char16_t* StrFindLastNoCaseW(const char16_t* text, const char16_t* pattern);
// First / last occurrence of a byte or unit; the terminator is never found.
const char* StrFindCharA(const char* text, char c);
const char16_t* StrFindCharW(const char16_t* text, char16_t c);
const char16_t* StrFindLastCharW(const char16_t* text, char16_t c);
// First occurrence of `c` that does not follow a backslash.
const char16_t* StrFindUnescapedCharW(const char16_t* text, char16_t c);

// Non-const forms for callers that edit the text they searched.
inline char* StrFindA(char* text, const char* pattern) {
    return const_cast<char*>(StrFindA(static_cast<const char*>(text), pattern));
}
inline char16_t* StrFindW(char16_t* text, const char16_t* pattern) {
    return const_cast<char16_t*>(StrFindW(static_cast<const char16_t*>(text), pattern));
}
inline char* StrFindNoCaseA(char* text, const char* pattern) {
    return const_cast<char*>(StrFindNoCaseA(static_cast<const char*>(text), pattern));
}
inline char16_t* StrFindNoCaseW(char16_t* text, const char16_t* pattern) {
    return const_cast<char16_t*>(StrFindNoCaseW(static_cast<const char16_t*>(text), pattern));
}
inline char* StrFindCharA(char* text, char c) {
    return const_cast<char*>(StrFindCharA(static_cast<const char*>(text), c));
}
inline char16_t* StrFindCharW(char16_t* text, char16_t c) {
    return const_cast<char16_t*>(StrFindCharW(static_cast<const char16_t*>(text), c));
}
inline char16_t* StrFindLastCharW(char16_t* text, char16_t c) {
    return const_cast<char16_t*>(StrFindLastCharW(static_cast<const char16_t*>(text), c));
}

// Replaces every `from` with `to` in place (a `from` of 0 changes nothing).
void StrReplaceCharA(char* text, char from, char to);
void StrReplaceCharW(char16_t* text, char16_t from, char16_t to);

// Comparisons: 1 true, 0 false.
int StrEqualA(const char* a, const char* b);
int StrEqualW(const char16_t* a, const char16_t* b);
int StrStartsWithA(const char* text, const char* prefix);
int StrStartsWithW(const char16_t* text, const char16_t* prefix);
int StrEqualNoCaseA(const char* a, const char* b);
int StrEqualNoCaseW(const char16_t* a, const char16_t* b);
// A UTF-16 text equal to an 8-bit text without case; units above 0xFF (after lower-casing)
// never match a byte.
int StrEqualNoCaseWA(const char16_t* a, const char* b);
// An empty prefix is always true.
int StrStartsWithNoCaseA(const char* text, const char* prefix);
int StrStartsWithNoCaseW(const char16_t* text, const char16_t* prefix);

// Room for any 32-bit integer in any radix: sign, 32 digits and the terminator.
inline constexpr std::size_t kIntTextSize = 34;

// Writes '-' for negative values, the digits of the magnitude (0-9, then a-z) and a
// terminator; returns the length without the terminator. Returns 0 (and writes an empty text
// when there is room) for a radix outside 2..36 or an output too small for the result.
int IntToStrA(std::int32_t value, std::span<char> out, int radix);
int IntToStrW(std::int32_t value, std::span<char16_t> out, int radix);
int UIntToStrA(std::uint32_t value, std::span<char> out, int radix);

}  // namespace quenvar
