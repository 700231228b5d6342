// Fixed case mapping of single characters.
//
// Lower-casing never depends on the process locale: 8-bit text maps through a Windows-1252
// table and UTF-16 units through the Unicode simple lower-case mapping of the basic plane.
#pragma once

namespace quenvar {

// The lower-case form of a Windows-1252 byte; bytes without one come back unchanged.
char CharToLowerA(char c);
// The simple lower-case form of a UTF-16 unit; units without one (and surrogates) come back
// unchanged.
char16_t CharToLowerW(char16_t c);

}  // namespace quenvar
