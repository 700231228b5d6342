// Conversions between the engine's UTF-16 text and the 8-bit code pages it reads and writes:
// Windows-1252, UTF-8 and Shift-JIS (as the Windows Shift-JIS code page maps it).
//
// Destination sizes are in bytes, also for UTF-16 destinations; converters write a terminator
// whenever the size allows one and return the bytes written without it (-1 when the size has no
// room for a terminator). Sizes above INT_MAX are treated as INT_MAX so that counts fit the
// result. The Dup forms return a new MemAlloc block (free with MemFree), null on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The copies of terminated texts belong with the conversions.
#include "engine/core/text_strings.h"

namespace quenvar {

// Windows-1252.

// 0-255 unchanged; the 27 characters Windows-1252 places in 0x80-0x9F to their bytes; any other
// character gives the low byte of `defaultChar`.
char UnicodeToCP1252Char(char16_t c, char16_t defaultChar);
// Bytes 0x80-0x9F by the Windows-1252 table (its five unassigned bytes give `defaultChar`);
// every other byte is the Latin-1 character of the same value.
char16_t CP1252ToUnicodeChar(char byte, char16_t defaultChar);
// At most size - 1 units, one byte each.
int WideToCP1252(char* destination, const char16_t* text, std::size_t size, char16_t defaultChar);
// At most size / 2 - 1 bytes, one unit each; returns 2 bytes a unit.
int CP1252ToWide(char16_t* destination, const char* text, std::size_t size, char16_t defaultChar);
// With a space as the default character.
char* WideToCP1252Dup(const char16_t* text);
char16_t* CP1252ToWideDup(const char* text);

// UTF-8. Surrogate pairs travel as one 4-byte sequence; lone surrogates and malformed bytes
// become U+FFFD, one byte at a time when decoding.

// Up to 4 bytes of the code point (U+FFFD for surrogates and values above U+10FFFF); returns
// the count.
int UnicodeToUTF8Char(char32_t c, char* out);
// Encodes unit by unit (a pair at once) and stops before a sequence that would not fit together
// with the terminator.
int WideToUTF8(char* destination, const char16_t* text, std::size_t size);
// Decodes one sequence: its code point and the bytes consumed. A malformed lead or
// continuation byte gives U+FFFD for 1 byte; a sequence cut by the terminator gives a space for
// 1 byte.
int UTF8ToUnicodeChar(const char* text, char32_t* out);
// Decodes while the units of a character (two for a surrogate pair) and the terminator fit; a
// sequence cut by the end of the text ends the conversion.
int UTF8ToWide(char16_t* destination, const char* text, std::size_t size);
// Characters of UTF-8 text: the bytes that are not continuation bytes (10xxxxxx).
std::size_t UTF8CharCount(const char* text);
char* WideToUTF8Dup(const char16_t* text);
char16_t* UTF8ToWideDup(const char* text);

// UTF-8 bytes that need not be terminated: decoding stops at a 0 byte, at the end, or before a
// sequence cut by either.
// The units the decoding gives.
std::size_t UTF8ToWideLength(std::span<const std::uint8_t> bytes);
// Whether all the bytes are UTF-8 of the shortest form with no 0 byte: no bad or cut sequence,
// no encoded surrogate, nothing above U+10FFFF.
bool IsWellFormedUTF8(std::span<const std::uint8_t> bytes);
// Decodes while a whole character fits into `out` (no terminator); returns the units written.
std::size_t UTF8DecodeUnits(std::span<const std::uint8_t> bytes, std::span<char16_t> out);

// UTF-8 bytes taken whole, as text that is UTF-8 but for some bytes: a byte that begins no
// well-formed sequence (a bad one, or one cut by the end or by a 0 byte) stands alone.
// The length of the well-formed sequence at the start of `bytes`, its code point in `value`; 0
// when there is none.
int WellFormedUTF8Length(std::span<const std::uint8_t> bytes, char32_t* value);
// Appends the text of all the bytes to `out`, each byte that begins no well-formed sequence as
// U+FFFD.
void AppendUTF8Replacing(std::span<const std::uint8_t> bytes, std::u16string& out);

// File names. A Linux name is bytes, not always UTF-8: a byte that does not decode travels in
// UTF-16 as U+DC80 + byte (a lone low surrogate, which no UTF-8 decodes to) and becomes that
// byte again, so every name the system gives opens. A 0 byte ends the name.
std::u16string PathFromBytes(std::string_view bytes);
std::string PathToBytes(std::u16string_view path);
// A name or text as messages show it: UTF-8, each byte that does not decode as "\xFF".
std::string ShownBytes(std::string_view bytes);
// The same for UTF-16 text that may hold names: their escaped bytes as "\xFF".
std::string ShownText(std::u16string_view text);

// Shift-JIS. Single-byte codes are below 256 in a 16-bit code, double-byte codes have their
// lead byte high.

// Decodes one character; returns the bytes consumed (1 or 2).
int ShiftJISToUnicodeChar(const char* text, char16_t* out, char16_t defaultChar);
// Decodes while a unit and the terminator fit; returns 2 bytes a unit.
int ShiftJISToWide(char16_t* destination, const char* text, std::size_t size, char16_t defaultChar);
// The code of a character; `defaultCode` for one Shift-JIS cannot represent. Where several
// codes decode to the character, the highest of them.
std::uint16_t UnicodeToShiftJISCode(char16_t c, std::uint16_t defaultCode);
// The same code as 1 or 2 bytes (lead byte first); returns the count.
int UnicodeToShiftJISChar(char16_t c, char* out, std::uint16_t defaultCode);
// Encodes unit by unit and stops before a character whose bytes would not fit with the
// terminator.
int WideToShiftJIS(char* destination, const char16_t* text, std::size_t size,
                   std::uint16_t defaultCode);

}  // namespace quenvar
