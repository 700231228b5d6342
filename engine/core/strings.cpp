/*
 * Text routines that work on the caller's 0-terminated buffers and allocate nothing themselves.
 * The templates hold most of the loops, and the A and W functions mainly pick a width and a case
 * rule. Comparing and searching without case go one unit at a time, so a match has as many units
 * as its pattern. In-place edits shorten a text or keep its length, so the caller's buffer
 * suffices; integers go into a span whose size is checked before the digits are written.
 */
#include "engine/core/strings.h"

#include <algorithm>
#include <type_traits>

#include "engine/core/char_case.h"

namespace quenvar {
namespace {

// One implementation per operation for both widths; Unit is char or char16_t.
template <typename Unit>
Unit Lower(Unit c) {
    if constexpr (sizeof(Unit) == 1) {
        return CharToLowerA(c);
    } else {
        return CharToLowerW(c);
    }
}

template <typename Unit>
bool IsBlank(Unit c) {
    // 0 is not blank, so SkipBlanks stops at the terminator. As unsigned values, bytes from 0x80
    // up read as 128 to 255 and fall outside the range.
    const auto value = static_cast<std::make_unsigned_t<Unit>>(c);
    return value >= 1 && value <= 32;
}

template <typename Unit>
std::size_t Length(const Unit* text) {
    const Unit* end = text;
    while (*end != 0) ++end;
    return static_cast<std::size_t>(end - text);
}

template <typename Unit>
std::size_t Trim(Unit* text) {
    // Trailing blanks go first, so the scan from the front is bounded by the shortened length; a
    // text of blanks alone ends up empty.
    std::size_t length = Length(text);
    while (length > 0 && IsBlank(text[length - 1])) --length;
    text[length] = 0;
    std::size_t start = 0;
    while (start < length && IsBlank(text[start])) ++start;
    // Moves the text left together with its new terminator. For two blanks, "a b" and one more
    // blank, length is 5 and start is 2, so four units are copied and 3 is returned.
    std::copy(text + start, text + length + 1, text);
    return length - start;
}

template <typename Unit>
const Unit* SkipBlanks(const Unit* text) {
    while (IsBlank(*text)) ++text;
    return text;
}

// Whether `pattern` (non-empty) matches at `text`; `text` may end early.
template <typename Unit, bool kNoCase>
bool MatchesAt(const Unit* text, const Unit* pattern) {
    for (; *pattern != 0; ++text, ++pattern) {
        if (*text == 0) return false;
        if (kNoCase ? Lower(*text) != Lower(*pattern) : *text != *pattern) return false;
    }
    return true;
}

template <typename Unit, bool kNoCase>
const Unit* Find(const Unit* text, const Unit* pattern) {
    if (*pattern == 0) return kNoCase ? nullptr : text;
    for (; *text != 0; ++text) {
        if (MatchesAt<Unit, kNoCase>(text, pattern)) return text;
    }
    return nullptr;
}

template <typename Unit>
const Unit* FindLastNoCase(const Unit* text, const Unit* pattern) {
    const std::size_t textLength = Length(text);
    const std::size_t patternLength = Length(pattern);
    // The length check also keeps the subtraction below from wrapping around.
    if (textLength == 0 || patternLength == 0 || patternLength > textLength) return nullptr;
    // Starts at the last place the pattern fits: a pattern of 3 units in a text of 7 is first
    // tried at index 4.
    for (const Unit* at = text + (textLength - patternLength);; --at) {
        if (MatchesAt<Unit, true>(at, pattern)) return at;
        // Tested before stepping back, so the pointer never goes below the start of the text.
        if (at == text) return nullptr;
    }
}

template <typename Unit>
const Unit* FindChar(const Unit* text, Unit c) {
    if (c == 0) return nullptr;
    for (; *text != 0; ++text) {
        if (*text == c) return text;
    }
    return nullptr;
}

template <typename Unit>
void ReplaceChar(Unit* text, Unit from, Unit to) {
    if (from == 0) return;
    for (; *text != 0; ++text) {
        // With a `to` of 0 the loop still goes on, as it steps past this unit before testing
        // again: "a,b,c" becomes three texts in a row.
        if (*text == from) *text = to;
    }
}

template <typename Unit, bool kNoCase>
int Equal(const Unit* a, const Unit* b) {
    for (;; ++a, ++b) {
        if (kNoCase ? Lower(*a) != Lower(*b) : *a != *b) return 0;
        // The two units matched, so a terminator here ends both texts. "ab" against "abc" has
        // already failed at the third unit.
        if (*a == 0) return 1;
    }
}

template <typename Unit, bool kNoCase>
int StartsWith(const Unit* text, const Unit* prefix) {
    return MatchesAt<Unit, kNoCase>(text, prefix) ? 1 : 0;
}

template <typename Unit>
int FormatInteger(bool negative, std::uint32_t magnitude, std::span<Unit> out, int radix) {
    // Written first, so that the failure returns below leave an empty text.
    if (!out.empty()) out[0] = 0;
    if (radix < 2 || radix > 36) return 0;
    Unit digits[kIntTextSize];
    std::size_t count = 0;
    // Runs at least once, so that 0 yields a digit. Digits come out lowest first: 42 in radix 10
    // fills `digits` with 2, then 4, and they are copied out in reverse.
    do {
        const auto digit = static_cast<int>(magnitude % static_cast<std::uint32_t>(radix));
        digits[count++] = static_cast<Unit>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= static_cast<std::uint32_t>(radix);
    } while (magnitude != 0);
    const std::size_t length = count + (negative ? 1 : 0);
    // The terminator needs a place too: -42 has length 3 and takes 4 units.
    if (out.size() < length + 1) return 0;
    std::size_t at = 0;
    if (negative) out[at++] = '-';
    while (count > 0) out[at++] = digits[--count];
    out[at] = 0;
    return static_cast<int>(length);
}

// The magnitude of a signed value; the most negative value has no positive counterpart in 32
// bits but does in the unsigned result.
std::uint32_t Magnitude(std::int32_t value) {
    // Subtracting as unsigned avoids signed overflow: -5 is 0xFFFFFFFB, and 0 minus that wraps to
    // 5.
    return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

}  // namespace

std::size_t StrLenA(const char* text) {
    return Length(text);
}
std::size_t StrLenW(const char16_t* text) {
    return Length(text);
}

std::size_t StrTrimA(char* text) {
    return Trim(text);
}
std::size_t StrTrimW(char16_t* text) {
    return Trim(text);
}

// A 0 for either character leaves that end alone. With '(' and ')', "((a)" is first cut to "((a",
// then moved left by 2 to give "a".
void StrStripCharsW(char16_t* text, char16_t leading, char16_t trailing) {
    std::size_t length = Length(text);
    if (trailing != 0) {
        while (length > 0 && text[length - 1] == trailing) --length;
        text[length] = 0;
    }
    if (leading == 0) return;
    std::size_t start = 0;
    while (start < length && text[start] == leading) ++start;
    std::copy(text + start, text + length + 1, text);
}

void StrLowerW(char16_t* text) {
    for (; *text != 0; ++text) *text = CharToLowerW(*text);
}

const char* SkipBlanksA(const char* text) {
    return SkipBlanks(text);
}
const char16_t* SkipBlanksW(const char16_t* text) {
    return SkipBlanks(text);
}
void CursorSkipBlanksA(const char*& cursor) {
    cursor = SkipBlanks(cursor);
}
void CursorSkipBlanksW(const char16_t*& cursor) {
    cursor = SkipBlanks(cursor);
}

const char* StrFindA(const char* text, const char* pattern) {
    return Find<char, false>(text, pattern);
}
const char16_t* StrFindW(const char16_t* text, const char16_t* pattern) {
    return Find<char16_t, false>(text, pattern);
}
const char* StrFindNoCaseA(const char* text, const char* pattern) {
    return Find<char, true>(text, pattern);
}
const char16_t* StrFindNoCaseW(const char16_t* text, const char16_t* pattern) {
    return Find<char16_t, true>(text, pattern);
}
const char* StrFindLastNoCaseA(const char* text, const char* pattern) {
    return FindLastNoCase(text, pattern);
}
const char16_t* StrFindLastNoCaseW(const char16_t* text, const char16_t* pattern) {
    return FindLastNoCase(text, pattern);
}
const char* StrFindCharA(const char* text, char c) {
    return FindChar(text, c);
}
const char16_t* StrFindCharW(const char16_t* text, char16_t c) {
    return FindChar(text, c);
}

const char16_t* StrFindLastCharW(const char16_t* text, char16_t c) {
    if (c == 0) return nullptr;
    const char16_t* last = nullptr;
    for (; *text != 0; ++text) {
        if (*text == c) last = text;
    }
    return last;
}

const char16_t* StrFindUnescapedCharW(const char16_t* text, char16_t c) {
    if (c == 0) return nullptr;
    for (const char16_t* at = text; *at != 0; ++at) {
        // Only the unit directly before counts, and the first unit has none, so nothing ahead of
        // the text is read. In a\,b,c a search for the comma stops at index 4.
        if (*at == c && (at == text || at[-1] != u'\\')) return at;
    }
    return nullptr;
}

void StrReplaceCharA(char* text, char from, char to) {
    ReplaceChar(text, from, to);
}
void StrReplaceCharW(char16_t* text, char16_t from, char16_t to) {
    ReplaceChar(text, from, to);
}

int StrEqualA(const char* a, const char* b) {
    return Equal<char, false>(a, b);
}
int StrEqualW(const char16_t* a, const char16_t* b) {
    return Equal<char16_t, false>(a, b);
}
int StrStartsWithA(const char* text, const char* prefix) {
    return StartsWith<char, false>(text, prefix);
}
int StrStartsWithW(const char16_t* text, const char16_t* prefix) {
    return StartsWith<char16_t, false>(text, prefix);
}
// StringHashTable compares keys with this, so Lower must use the same mapping as ELFHashNoCase, or
// equal keys could land in different buckets.
int StrEqualNoCaseA(const char* a, const char* b) {
    return Equal<char, true>(a, b);
}
int StrEqualNoCaseW(const char16_t* a, const char16_t* b) {
    return Equal<char16_t, true>(a, b);
}

int StrEqualNoCaseWA(const char16_t* a, const char* b) {
    for (;; ++a, ++b) {
        const char16_t unit = CharToLowerW(*a);
        // A unit beyond one byte would otherwise compare by its low byte alone.
        if (unit > 0xFF) return 0;
        if (static_cast<char>(unit) != CharToLowerA(*b)) return 0;
        if (unit == 0) return 1;
    }
}

int StrStartsWithNoCaseA(const char* text, const char* prefix) {
    return StartsWith<char, true>(text, prefix);
}
int StrStartsWithNoCaseW(const char16_t* text, const char16_t* prefix) {
    return StartsWith<char16_t, true>(text, prefix);
}

int IntToStrA(std::int32_t value, std::span<char> out, int radix) {
    return FormatInteger(value < 0, Magnitude(value), out, radix);
}
int IntToStrW(std::int32_t value, std::span<char16_t> out, int radix) {
    return FormatInteger(value < 0, Magnitude(value), out, radix);
}
// No sign is involved, so the whole unsigned range can be written: 4294967295 in radix 16 gives
// ffffffff.
int UIntToStrA(std::uint32_t value, std::span<char> out, int radix) {
    return FormatInteger(false, value, out, radix);
}

}  // namespace quenvar
