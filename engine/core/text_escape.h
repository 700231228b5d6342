// XML escaping of UTF-16 text and decoding of character and entity references.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quenvar {

// Escapes '"', '&', '\'', '<', '>' by their entities and units 1 to 31 as "&#x%02x;"; other units
// are copied. Writes the result and a terminator; returns its length in units, or -1 when `out`
// is too small (at most 6 units a unit plus one are needed; `out` then holds an empty text).
std::ptrdiff_t XMLEscapeW(const char16_t* text, std::span<char16_t> out);
// A new MemAlloc text of XMLEscapeW (free with MemFree); null when memory runs out.
char16_t* XMLEscapeDupW(const char16_t* text);
// The same as 8-bit text: units 32 to 255 become the byte of the same value (ISO 8859-1) and
// units 256 and above "&#x%04x;". Needs at most 8 bytes a unit plus one.
std::ptrdiff_t XMLEscapeToA(const char16_t* text, std::span<char> out);
char* XMLEscapeDupA(const char16_t* text);
// XMLEscapeW into a string of its own.
std::u16string XmlEscaped(std::u16string_view text);
// The text as the body of a double-quoted script string: backslashes, quotes and line breaks
// escaped, so that no text can end the string early.
std::u16string ScriptStringEscaped(std::u16string_view text);

// Decode references in place, in one pass: "&#" with 1 to 5 decimal digits, "&#x" with 2 to 4
// hexadecimal digits, and the named entities of markup and Latin-1 letters (names with case).
// A reference that would produce the terminator stays as it is. Results above 255 keep their
// low 8 bits in 8-bit text; above 0xFFFF they become a surrogate pair in UTF-16.
void DecodeEntitiesA(char* text);
void DecodeEntitiesW(char16_t* text);
// Only the numeric references; named ones stay.
void DecodeCharRefsW(char16_t* text);

}  // namespace quenvar
