/*
 * Reads numbers, colours and yes/no words by hand from 8-bit and UTF-16 text. Templates over the
 * unit type do the number reading and move the caller's cursor. The cursor functions expose them
 * directly, while the number parsers run them on a private cursor, check that a digit was read and
 * what follows it, and store a value only on success. The text must be terminated, since the
 * terminator is what stops a reader at the end.
 */
#include "engine/core/tokenizer.h"

#include <cmath>
#include <type_traits>

#include "engine/core/hex_digits.h"
#include "engine/core/strings.h"

namespace quenvar {
namespace {

// Largest exponent applied to a real; beyond it the exponent stays unread.
constexpr std::int32_t kMaxExponent = 308;
// Most hexadecimal digits read into a 32-bit value.
constexpr int kMaxHexDigits = 8;

constexpr double kPowersOfTen[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

template <typename Unit>
bool IsDigit(Unit c) {
    return c >= '0' && c <= '9';
}

template <typename Unit>
bool IsBlankOrEnd(Unit c) {
    // Plain char can be signed, and without the cast a byte from 0x80 up would then be negative
    // and pass as a blank.
    return static_cast<std::make_unsigned_t<Unit>>(c) <= 32;
}

// Up to 9 digits, a 10th only when the first digit is below `tenthBelow`, so the value fits
// 32 bits. Stores whether any digit was read.
template <typename Unit>
std::uint32_t ReadDigits(const Unit*& cursor, char tenthBelow, bool* anyDigit) {
    std::uint32_t value = 0;
    const Unit first = *cursor;
    int count = 0;
    // Leading zeros count as digits. With '2' as the bound, "1999999999" is read whole, while
    // "2147483647" gives 214748364 and leaves the cursor on the last 7, which makes the whole-text
    // parsers fail.
    while (IsDigit(*cursor) && (count < 9 || (count == 9 && first < tenthBelow))) {
        value = value * 10 + static_cast<std::uint32_t>(*cursor - '0');
        ++cursor;
        ++count;
    }
    *anyDigit = count > 0;
    return value;
}

template <typename Unit>
std::int32_t ReadInt(const Unit*& cursor, bool* anyDigit) {
    bool negative = false;
    // The sign stays consumed when no digit follows, so `anyDigit` is what tells that from a real
    // 0.
    if (*cursor == '-' || *cursor == '+') {
        negative = *cursor == '-';
        ++cursor;
    }
    const std::uint32_t magnitude = ReadDigits(cursor, '2', anyDigit);
    // At most 1999999999, so the negation cannot overflow.
    const auto value = static_cast<std::int32_t>(magnitude);
    return negative ? -value : value;
}

template <typename Unit>
std::uint32_t ReadUInt(const Unit*& cursor, bool* anyDigit) {
    if (*cursor == '+') ++cursor;
    // '4' caps the result at 3999999999, below the 32-bit limit of 4294967295.
    return ReadDigits(cursor, '4', anyDigit);
}

template <typename Unit>
double ReadDouble(const Unit*& cursor, bool* anyDigit) {
    bool negative = false;
    if (*cursor == '-' || *cursor == '+') {
        negative = *cursor == '-';
        ++cursor;
    }
    double value = 0.0;
    bool seenPoint = false;
    int fractionDigits = 0;
    *anyDigit = false;
    // All digits gather in one number, and the point only starts the count of fraction digits:
    // "1.25" becomes 125 with 2 of them, then 125 / 100. A second point ends the number, and a
    // lone point is passed with no digit read.
    for (;; ++cursor) {
        if (IsDigit(*cursor)) {
            value = value * 10.0 + static_cast<double>(*cursor - '0');
            *anyDigit = true;
            if (seenPoint) ++fractionDigits;
        } else if (*cursor == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // The table covers 0 to 9 fraction digits, with powers that are exact in a double.
    if (fractionDigits < 10) {
        value /= kPowersOfTen[fractionDigits];
    } else {
        value /= std::pow(10.0, fractionDigits);
    }
    if (negative) value = -value;
    // An 'e' belongs to the number only when an exponent can follow, so "2em" reads 2 and stops at
    // the 'e'.
    if ((*cursor == 'e' || *cursor == 'E') &&
        (IsDigit(cursor[1]) || cursor[1] == '+' || cursor[1] == '-' || cursor[1] == '.')) {
        // A separate cursor lets the exponent be given back: "1e400" yields 1 with the cursor
        // still on the 'e', which a whole-text parser then rejects. Exponent digits do not set
        // `anyDigit`, so "e5" is no number.
        const Unit* exponentCursor = cursor + 1;
        bool exponentDigit = false;
        const std::int32_t exponent = ReadInt(exponentCursor, &exponentDigit);
        if (exponent >= -kMaxExponent && exponent <= kMaxExponent) {
            value *= std::pow(10.0, exponent);
            cursor = exponentCursor;
        }
    }
    return value;
}

template <typename Unit>
int ReadHex(const Unit*& cursor, std::uint32_t* value) {
    // "0x" is a prefix only when a digit follows; otherwise the '0' is the number.
    if (cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X') &&
        HexDigitValue(static_cast<char32_t>(cursor[2])) < 16) {
        cursor += 2;
    }
    std::uint32_t result = 0;
    int count = 0;
    // The prefix is not counted, and a ninth digit is left at the cursor.
    for (; count < kMaxHexDigits; ++count, ++cursor) {
        const int digit = HexDigitValue(static_cast<char32_t>(*cursor));
        if (digit > 15) break;
        result = (result << 4) | static_cast<std::uint32_t>(digit);
    }
    *value = result;
    return count;
}

template <typename Unit>
int ReadColor(const Unit*& cursor, std::uint32_t* value) {
    if (*cursor == '#') ++cursor;
    // `value` is overwritten even when the result is 0: "#fff" stores 0xfff and returns 0.
    const int digits = ReadHex(cursor, value);
    if (digits < 6) return 0;
    return digits == 6 ? 1 : 2;
}

// Gives the float reading the signature ParseWhole expects.
template <typename Unit>
float ReadFloat(const Unit*& cursor, bool* anyDigit) {
    return static_cast<float>(ReadDouble(cursor, anyDigit));
}

// Runs `read` over the whole text: it must read a digit and stop at a byte / unit 0..32.
template <typename Unit, typename Value>
int ParseWhole(const Unit* text, Value* value, Value (*read)(const Unit*&, bool*)) {
    const Unit* cursor = text;
    bool anyDigit = false;
    const Value result = read(cursor, &anyDigit);
    // "-" fails the first test and "12px" the second; `value` is then untouched.
    if (!anyDigit || !IsBlankOrEnd(*cursor)) return 0;
    *value = result;
    return 1;
}

template <typename Unit>
int ParseHex(const Unit* text, std::uint32_t* value) {
    const Unit* cursor = text;
    std::uint32_t result = 0;
    if (ReadHex(cursor, &result) == 0 || !IsBlankOrEnd(*cursor)) return 0;
    *value = result;
    return 1;
}

template <typename Unit>
int ParseColor(const Unit* text, std::uint32_t* value) {
    const Unit* cursor = text;
    // What follows the digits is not checked, so "#112233 solid" is a colour too.
    return ReadColor(cursor, value);
}

}  // namespace

// The integer and real cursor forms drop the digit flag, so 0 can mean a zero or no number at all.
std::int32_t CursorReadIntA(const char*& cursor) {
    bool anyDigit = false;
    return ReadInt(cursor, &anyDigit);
}
std::int32_t CursorReadIntW(const char16_t*& cursor) {
    bool anyDigit = false;
    return ReadInt(cursor, &anyDigit);
}
std::uint32_t CursorReadUIntA(const char*& cursor) {
    bool anyDigit = false;
    return ReadUInt(cursor, &anyDigit);
}
std::uint32_t CursorReadUIntW(const char16_t*& cursor) {
    bool anyDigit = false;
    return ReadUInt(cursor, &anyDigit);
}
double CursorReadDoubleA(const char*& cursor) {
    bool anyDigit = false;
    return ReadDouble(cursor, &anyDigit);
}
double CursorReadDoubleW(const char16_t*& cursor) {
    bool anyDigit = false;
    return ReadDouble(cursor, &anyDigit);
}
float CursorReadFloatA(const char*& cursor) {
    return static_cast<float>(CursorReadDoubleA(cursor));
}
float CursorReadFloatW(const char16_t*& cursor) {
    return static_cast<float>(CursorReadDoubleW(cursor));
}
int CursorReadHexA(const char*& cursor, std::uint32_t* value) {
    return ReadHex(cursor, value);
}
int CursorReadHexW(const char16_t*& cursor, std::uint32_t* value) {
    return ReadHex(cursor, value);
}
int CursorReadColorA(const char*& cursor, std::uint32_t* value) {
    return ReadColor(cursor, value);
}
int CursorReadColorW(const char16_t*& cursor, std::uint32_t* value) {
    return ReadColor(cursor, value);
}

int ParseIntA(const char* text, std::int32_t* value) {
    return ParseWhole(text, value, &ReadInt<char>);
}
int ParseUIntA(const char* text, std::uint32_t* value) {
    return ParseWhole(text, value, &ReadUInt<char>);
}
int ParseFloatA(const char* text, float* value) {
    return ParseWhole(text, value, &ReadFloat<char>);
}
int ParseIntW(const char16_t* text, std::int32_t* value) {
    return ParseWhole(text, value, &ReadInt<char16_t>);
}
int ParseUIntW(const char16_t* text, std::uint32_t* value) {
    return ParseWhole(text, value, &ReadUInt<char16_t>);
}
int ParseFloatW(const char16_t* text, float* value) {
    return ParseWhole(text, value, &ReadFloat<char16_t>);
}
int ParseDoubleW(const char16_t* text, double* value) {
    return ParseWhole(text, value, &ReadDouble<char16_t>);
}
int ParseHexW(const char16_t* text, std::uint32_t* value) {
    return ParseHex(text, value);
}

int ParseDoubleExactW(const char16_t* text, double* value) {
    const char16_t* cursor = text;
    bool anyDigit = false;
    const double result = ReadDouble(cursor, &anyDigit);
    // Stricter than ParseDoubleW: a blank after the number fails too, so "12 " is no number here.
    if (!anyDigit || *cursor != 0) return 0;
    *value = result;
    return 1;
}

int IsNumberW(const char16_t* text) {
    double value = 0.0;
    return ParseDoubleExactW(text, &value);
}

int ParseColorA(const char* text, std::uint32_t* value) {
    return ParseColor(text, value);
}
int ParseColorW(const char16_t* text, std::uint32_t* value) {
    return ParseColor(text, value);
}

int ParseBoolW(const char16_t* text, int defaultValue) {
    // Only the first unit after the blanks counts: "none" gives 0 and "true" 1, while "on" and
    // "off" both give the default.
    switch (*SkipBlanksW(text)) {
        case u'0':
        case u'f':
        case u'F':
        case u'n':
        case u'N':
            return 0;
        case u'1':
        case u't':
        case u'T':
        case u'y':
        case u'Y':
            return 1;
        default:
            return defaultValue;
    }
}

}  // namespace quenvar
