// The engine's own number reading for markup attributes, settings and expressions.
//
// Never uses the C library's parsers, so results do not depend on the locale, and fixes how
// many digits are taken and where reading stops. A cursor is moved past what was read.
#pragma once

#include <cstdint>

namespace quenvar {

// Optional '-' or '+', then up to 9 decimal digits (a 10th when the first digit is below '2'),
// so the value never overflows. A sign with no digit after it reads as 0.
std::int32_t CursorReadIntA(const char*& cursor);
std::int32_t CursorReadIntW(const char16_t*& cursor);
// Optional '+', then up to 9 digits (a 10th when the first digit is below '4').
std::uint32_t CursorReadUIntA(const char*& cursor);
std::uint32_t CursorReadUIntW(const char16_t*& cursor);
// Sign, digits with at most one '.', and an exponent of magnitude at most 308.
double CursorReadDoubleA(const char*& cursor);
double CursorReadDoubleW(const char16_t*& cursor);
float CursorReadFloatA(const char*& cursor);
float CursorReadFloatW(const char16_t*& cursor);
// Optional "0x"/"0X" and at most 8 hexadecimal digits; returns the number of digits read and
// stores the value (0 when none).
int CursorReadHexA(const char*& cursor, std::uint32_t* value);
int CursorReadHexW(const char16_t*& cursor, std::uint32_t* value);
// Optional '#' and a hexadecimal number: 0 for fewer than 6 digits, 1 for exactly 6 (RGB),
// 2 for 7 or 8 (read as written, 0xAARRGGBB for 8).
int CursorReadColorA(const char*& cursor, std::uint32_t* value);
int CursorReadColorW(const char16_t*& cursor, std::uint32_t* value);

// Whole-text parsers: 1 with the value stored, 0 on failure. The number must hold at least
// one digit and be followed by a byte / unit 0..32 ("12 px" reads 12, "12px" fails).
int ParseIntA(const char* text, std::int32_t* value);
int ParseUIntA(const char* text, std::uint32_t* value);
int ParseFloatA(const char* text, float* value);
int ParseIntW(const char16_t* text, std::int32_t* value);
int ParseUIntW(const char16_t* text, std::uint32_t* value);
int ParseFloatW(const char16_t* text, float* value);
int ParseDoubleW(const char16_t* text, double* value);
int ParseHexW(const char16_t* text, std::uint32_t* value);
// A real that uses the whole text.
int ParseDoubleExactW(const char16_t* text, double* value);
int IsNumberW(const char16_t* text);
// A colour at the start of the text as CursorReadColorA/W reads it; returns its 0, 1 or 2.
int ParseColorA(const char* text, std::uint32_t* value);
int ParseColorW(const char16_t* text, std::uint32_t* value);
// After blanks: '0', 'f', 'n' (any case) give 0, '1', 't', 'y' give 1, anything else
// `defaultValue`.
int ParseBoolW(const char16_t* text, int defaultValue);

}  // namespace quenvar
