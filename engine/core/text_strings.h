// Copying, appending and duplicating terminated 8-bit (A) and UTF-16 (W) texts.
//
// Bounded forms take the size of the whole destination buffer in bytes, also for UTF-16, and
// always leave it terminated when the size has room for a terminator.
#pragma once

#include <cstddef>

namespace quenvar {

// Copy with the terminator, unbounded; returns the destination.
char* StrCopyA(char* destination, const char* source);
char16_t* StrCopyW(char16_t* destination, const char16_t* source);
// Copy at most size - 1 bytes (size / 2 - 1 units), then the terminator; returns the bytes or
// units copied. A size without room for a terminator writes nothing.
std::size_t StrCopyBoundedA(char* destination, const char* source, std::size_t size);
std::size_t StrCopyBoundedW(char16_t* destination, const char16_t* source, std::size_t size);
// Append, unbounded; returns the destination.
char* StrCatA(char* destination, const char* source);
char16_t* StrCatW(char16_t* destination, const char16_t* source);
// Append within a total buffer of `size` bytes: nothing when the text already fills it, else
// a bounded copy at its end with the rest of the size. Returns the bytes or units appended.
std::size_t StrCatBoundedA(char* destination, const char* source, std::size_t size);
std::size_t StrCatBoundedW(char16_t* destination, const char16_t* source, std::size_t size);
// A MemAlloc copy (free with MemFree); null on failure.
char* StrDupA(const char* text);
char16_t* StrDupW(const char16_t* text);

}  // namespace quenvar
