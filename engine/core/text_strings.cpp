/*
 * Copies, appends and duplicates terminated texts, counting in units and converting to or from
 * bytes at the edges. The unbounded forms measure the source and move it with its terminator in
 * one block, so the destination must already be large enough. The bounded forms share two
 * templates that stop at a unit limit: the append measures the present text, then hands the
 * remaining room to the copy.
 */
#include "engine/core/text_strings.h"

#include "engine/core/memory.h"
#include "engine/core/strings.h"

namespace quenvar {
namespace {

// Copies at most `capacity` characters and terminates; returns the characters copied.
template <typename Char>
std::size_t CopyBounded(Char* destination, const Char* source, std::size_t capacity) {
    std::size_t copied = 0;
    for (; copied < capacity && source[copied] != 0; ++copied) destination[copied] = source[copied];
    // `capacity` excludes this terminator, so the destination needs room for capacity + 1
    // characters.
    destination[copied] = 0;
    return copied;
}

// Appends within `units` characters of buffer, terminator included.
template <typename Char>
std::size_t CatBounded(Char* destination, const Char* source, std::size_t units) {
    // Without this, units - 1 below would wrap round to a huge limit.
    if (units == 0) return 0;
    // The present text is measured within the buffer only.
    std::size_t length = 0;
    while (length < units && destination[length] != 0) ++length;
    // A full buffer and one with no terminator both end here, untouched. With units 8 and "hello"
    // present, 8 - 1 - 5 = 2 characters still fit.
    if (length >= units - 1) return 0;
    return CopyBounded(destination + length, source, units - 1 - length);
}

}  // namespace

char* StrCopyA(char* destination, const char* source) {
    MemCopy(destination, source, StrLenA(source) + 1);
    return destination;
}

char16_t* StrCopyW(char16_t* destination, const char16_t* source) {
    MemCopy(destination, source, (StrLenW(source) + 1) * sizeof(char16_t));
    return destination;
}

std::size_t StrCopyBoundedA(char* destination, const char* source, std::size_t size) {
    if (size == 0) return 0;
    return CopyBounded(destination, source, size - 1);
}

std::size_t StrCopyBoundedW(char16_t* destination, const char16_t* source, std::size_t size) {
    if (size < 2) return 0;
    // An odd last byte is lost to the division: size 7 gives 7 / 2 - 1 = 2 units and the
    // terminator.
    return CopyBounded(destination, source, size / 2 - 1);
}

char* StrCatA(char* destination, const char* source) {
    StrCopyA(destination + StrLenA(destination), source);
    return destination;
}

char16_t* StrCatW(char16_t* destination, const char16_t* source) {
    StrCopyW(destination + StrLenW(destination), source);
    return destination;
}

std::size_t StrCatBoundedA(char* destination, const char* source, std::size_t size) {
    return CatBounded(destination, source, size);
}

std::size_t StrCatBoundedW(char16_t* destination, const char16_t* source, std::size_t size) {
    return CatBounded(destination, source, size / 2);
}

char* StrDupA(const char* text) {
    return static_cast<char*>(MemDuplicate(text, StrLenA(text) + 1));
}

char16_t* StrDupW(const char16_t* text) {
    return static_cast<char16_t*>(MemDuplicate(text, (StrLenW(text) + 1) * sizeof(char16_t)));
}

}  // namespace quenvar
