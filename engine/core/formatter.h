// Formatted text into callers' buffers, 8-bit and UTF-16.
//
// Two families share one formatting core:
// - SPrintfA/SPrintfW follow the C library's printf conversions (so "%.16g" is a true general
//   conversion and "%08x", "%e", "%a" behave as in C), but never depend on the process locale.
// - SNPrintfA/SNPrintfW are the engine's own bounded formatter: every real conversion (e, E, f,
//   g, G) prints fixed-point text with at most 9 decimals, rounded half up, never an exponent.
//
// Common to both families:
// - An 8-bit format produces 8-bit output; a UTF-16 format produces UTF-16 output.
// - Text: in 8-bit output "%s" and "%hs" take 8-bit text and "%ls" UTF-16 text (each unit cut to
//   its low byte); in UTF-16 output "%s" and "%ls" take UTF-16 text and "%hs" 8-bit text (each
//   byte widened as an unsigned value).
// - "%n" consumes its pointer argument and stores nothing.
// - "%p" takes a pointer and prints its value in lower-case hexadecimal, without a prefix.
// - An unknown conversion character prints nothing.
// - Non-finite reals print "inf", "-inf" or "nan" (upper-case for the upper-case C conversions).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <span>

namespace quenvar {

// C library conversions into `buffer`, always terminated when the buffer holds at least one
// unit. Returns the units written without the terminator, or -1 when the text (and its
// terminator) does not fit; the buffer then holds as much of it as fits. Integers follow this
// platform's C types ("%ld" is a long, "%lld" a long long); "%w" is a length like 'l'. A null
// text prints "(null)".
int SPrintfA(std::span<char> buffer, const char* format, ...);
int VSPrintfA(std::span<char> buffer, const char* format, std::va_list args);
int SPrintfW(std::span<char16_t> buffer, const char16_t* format, ...);
int VSPrintfW(std::span<char16_t> buffer, const char16_t* format, std::va_list args);

// The engine formatter into `buffer` of `size` bytes: at most size - 1 bytes and a terminator
// (nothing at all when size is 0). A null buffer only counts. Returns the bytes written,
// without the terminator.
//
// Grammar: '%', flags ('-', '+', ' ', '#' without effect, '0'), width (digits or '*'),
// precision ('.' digits or '.*'), length ('h' 16-bit integers or 8-bit text in UTF-16 output,
// 'l' UTF-16 text in 8-bit output, 'L' without effect), conversion. Integers are 32-bit ints.
// "%w" prints nothing and skips the format character that follows it. A null text prints
// "<NULL>".
int SNPrintfA(char* buffer, std::size_t size, const char* format, ...);
int VSNPrintfA(char* buffer, std::size_t size, const char* format, std::va_list args);
// As SNPrintfA for UTF-16 with `size` in units: at most size - 2 units and a terminator.
// Returns the units written.
int SNPrintfW(char16_t* buffer, std::size_t size, const char16_t* format, ...);
int VSNPrintfW(char16_t* buffer, std::size_t size, const char16_t* format, std::va_list args);

}  // namespace quenvar
