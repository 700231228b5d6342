// Fixed case mapping of single characters.
//
// Lower-casing never depends on the process locale: 8-bit text maps through a Windows-1252
// table and UTF-16 units through the Unicode simple lower-case mapping of the basic plane.
#pragma once

namespace quenvar {

// The lower-case form of a Windows-1252 byte; bytes without one come back unchanged.
char CharToLowerA(char c);
// CharToLowerW for units beyond ASCII.
char16_t CharToLowerBeyondAsciiW(char16_t c);

// The simple lower-case form of a UTF-16 unit; units without one (and surrogates) come back
// unchanged. ASCII, by far the most common case in names and markup, is mapped inline.
inline char16_t CharToLowerW(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
    return CharToLowerBeyondAsciiW(c);
}

}  // namespace quenvar
