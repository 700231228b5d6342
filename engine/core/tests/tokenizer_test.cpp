/*
 * Checks the reading of numbers, hex values, colours and booleans from text, at two levels. The
 * CursorRead functions take the cursor by reference and move it past what they read, so the tests
 * compare both the value and the remaining text. The Parse functions for numbers and colours
 * return a status and write the result through a pointer. Tables of UTF-16 cases are narrowed
 * where the narrow form is to be run on the same input.
 */
#include "engine/core/tokenizer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace quenvar {
namespace {

// Keeps the low byte of each unit, which is right only for ASCII such as the case tables here.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

TEST(Tokenizer, IntegersStopBeforeOverflow) {
    struct Case {
        const char16_t* text;
        std::int64_t value;
        const char16_t* rest;
    };
    // The readers stop in front of a digit that could overflow and leave it in the rest. A sign is
    // consumed even when no digit follows, so "-x" leaves "x".
    const Case signedCases[] = {
        {u"1234567890123", 1234567890, u"123"},
        {u"2147483648", 214748364, u"8"},
        {u"-1999999999", -1999999999, u""},
        {u"-x", 0, u"x"},
        {u"+12a", 12, u"a"},
        {u"x", 0, u"x"},
    };
    for (const Case& c : signedCases) {
        SCOPED_TRACE(Narrow(c.text));
        const char16_t* cursor = c.text;
        EXPECT_EQ(CursorReadIntW(cursor), c.value);
        EXPECT_EQ(std::u16string(cursor), c.rest);
        const std::string narrow = Narrow(c.text);
        const char* cursorA = narrow.c_str();
        EXPECT_EQ(CursorReadIntA(cursorA), c.value);
        EXPECT_EQ(std::string(cursorA), Narrow(c.rest));
    }
    // The limit is coarser than the type's range: 4000000000 would fit in 32 bits, yet only nine
    // digits are taken. A minus is not consumed here, unlike in the signed reader.
    const Case unsignedCases[] = {
        {u"4000000000", 400000000, u"0"},
        {u"3999999999", 3999999999, u""},
        {u"-1", 0, u"-1"},
    };
    for (const Case& c : unsignedCases) {
        SCOPED_TRACE(Narrow(c.text));
        const char16_t* cursor = c.text;
        EXPECT_EQ(CursorReadUIntW(cursor), c.value);
        EXPECT_EQ(std::u16string(cursor), c.rest);
    }
}

TEST(Tokenizer, Reals) {
    struct Case {
        const char16_t* text;
        double value;
        const char16_t* rest;
    };
    // An exponent that cannot be used stays unread: "1e400" gives 1 and leaves "e400", and "1e"
    // leaves "e". A second point ends the number.
    const Case cases[] = {
        {u"1.5e3x", 1500.0, u"x"},
        {u"1e400", 1.0, u"e400"},
        {u".5", 0.5, u""},
        {u"1.2.3", 1.2, u".3"},
        {u"-2.5E-2", -0.025, u""},
        {u"1e", 1.0, u"e"},
        {u"7e+", 7.0, u""},  // a sign with no digit is an exponent of 0
        {u"0.000000000025", 2.5e-11, u""},
        {u"-", 0.0, u""},
        {u"abc", 0.0, u"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const char16_t* cursor = c.text;
        EXPECT_DOUBLE_EQ(CursorReadDoubleW(cursor), c.value);
        EXPECT_EQ(std::u16string(cursor), c.rest);
        const std::string narrow = Narrow(c.text);
        const char* cursorA = narrow.c_str();
        EXPECT_FLOAT_EQ(CursorReadFloatA(cursorA), static_cast<float>(c.value));
        EXPECT_EQ(std::string(cursorA), Narrow(c.rest));
    }
}

TEST(Tokenizer, HexAndColours) {
    struct Case {
        const char16_t* text;
        int digits;
        std::uint32_t value;
        const char16_t* rest;
    };
    const Case cases[] = {
        {u"0x1fz", 2, 0x1f, u"z"}, {u"123456789", 8, 0x12345678, u"9"}, {u"0XaB", 2, 0xab, u""},
        {u"0xz", 1, 0, u"xz"},  // "0x" with no digit after it is the number 0
        {u"g", 0, 0, u"g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const char16_t* cursor = c.text;
        // Preset to a value no case expects, so that "g" shows a 0 being stored even when no digit
        // was read.
        std::uint32_t value = 99;
        EXPECT_EQ(CursorReadHexW(cursor, &value), c.digits);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(std::u16string(cursor), c.rest);
    }

    struct ColorCase {
        const char16_t* text;
        int result;
        std::uint32_t value;
    };
    // The result follows the digit count: six give 1, seven or eight give 2, and three give 0
    // although the value read is still stored.
    const ColorCase colors[] = {
        {u"#ff0000", 1, 0xff0000},   {u"ff00ff00", 2, 0xff00ff00},   {u"#fff", 0, 0xfff},
        {u"#1234567", 2, 0x1234567}, {u"#0x00ff00 px", 1, 0x00ff00},
    };
    for (const ColorCase& c : colors) {
        SCOPED_TRACE(Narrow(c.text));
        std::uint32_t value = 0;
        EXPECT_EQ(ParseColorW(c.text, &value), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(ParseColorA(Narrow(c.text).c_str(), &value), c.result);
    }
}

TEST(Tokenizer, WholeTextParsers) {
    std::int32_t i = 0;
    // White space may follow the number, and other text after that; "12px" fails because the p
    // touches the digits.
    EXPECT_EQ(ParseIntW(u"12 px", &i), 1);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(ParseIntW(u"12px", &i), 0);
    EXPECT_EQ(ParseIntW(u"", &i), 0);
    EXPECT_EQ(ParseIntW(u"2147483648", &i), 0);  // never a wrapped value
    EXPECT_EQ(ParseIntA("-7\t", &i), 1);
    EXPECT_EQ(i, -7);
    // A sign alone is no number.
    EXPECT_EQ(ParseIntA("-", &i), 0);
    EXPECT_EQ(IsNumberW(u"-"), 0);
    EXPECT_EQ(IsNumberW(u"."), 0);

    std::uint32_t u = 0;
    EXPECT_EQ(ParseUIntW(u"4294967295", &u), 0);  // only 9 digits are taken from a leading '4'
    EXPECT_EQ(ParseUIntA("3999999999", &u), 1);
    EXPECT_EQ(u, 3999999999u);
    EXPECT_EQ(ParseHexW(u"ff\n", &u), 1);
    EXPECT_EQ(u, 255u);
    EXPECT_EQ(ParseHexW(u"fg", &u), 0);

    double d = 0.0;
    EXPECT_EQ(ParseDoubleW(u"1.5 ", &d), 1);
    EXPECT_EQ(ParseDoubleExactW(u"1.5 ", &d), 0);
    EXPECT_EQ(ParseDoubleExactW(u"-1e2", &d), 1);
    EXPECT_EQ(d, -100.0);
    EXPECT_EQ(IsNumberW(u"3."), 1);
    float f = 0.0f;
    EXPECT_EQ(ParseFloatA("3.25", &f), 1);
    EXPECT_EQ(f, 3.25f);
    EXPECT_EQ(ParseFloatW(u"3,25", &f), 0);

    struct BoolCase {
        const char16_t* text;
        int result;
    };
    const BoolCase bools[] = {{u"  Yes", 1}, {u"false", 0}, {u"maybe", 7}, {u"0", 0},
                              {u"T", 1},     {u"No", 0},    {u"", 7}};
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(Narrow(c.text));
        // 7 is the fallback, which comes back when the text is empty or not a known word.
        EXPECT_EQ(ParseBoolW(c.text, 7), c.result);
    }
}

TEST(Tokenizer, ReadingIgnoresTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    double d = 0.0;
    // German uses a decimal comma, so a reader that follows the locale would stop at the point and
    // yield 1.
    const int parsed = ParseDoubleW(u"1.5", &d);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(parsed, 1);
    EXPECT_EQ(d, 1.5);
}

}  // namespace
}  // namespace quenvar
