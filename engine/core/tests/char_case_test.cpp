/*
 * Checks the lower-casing of single characters, narrow ones as Windows-1252 and wide ones as
 * UTF-16 units. Hand-picked cases cover the exceptions, an outside Unicode database confirms whole
 * blocks, and a before-and-after comparison shows that the C locale has no influence.
 */
#include "engine/core/char_case.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace quenvar {
namespace {

TEST(CharCase, Windows1252Letters) {
    struct Case {
        unsigned char upper;
        unsigned char lower;
    };
    const Case cases[] = {
        {'A', 'a'},   {'Z', 'z'},   {'a', 'a'},
        {'@', '@'},   {'[', '['},   {0x8A, 0x9A},  // S with caron
        {0x8C, 0x9C},                              // OE
        {0x8E, 0x9E},                              // Z with caron
        {0x9F, 0xFF},                              // Y with diaeresis
        {0xC0, 0xE0}, {0xDE, 0xFE}, {0xD7, 0xD7},  // the multiplication sign is no letter
        {0xDF, 0xDF},                              // sharp s has no capital here
        {0x81, 0x81},                              // unassigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.upper));
        EXPECT_EQ(static_cast<unsigned char>(CharToLowerA(static_cast<char>(c.upper))), c.lower);
    }
}

TEST(CharCase, SimpleUnicodeMapping) {
    EXPECT_EQ(CharToLowerW(u'I'), u'i');  // never the Turkish dotless i
    EXPECT_EQ(CharToLowerW(u'\u0130'), u'i');
    EXPECT_EQ(CharToLowerW(u'\u1E9E'), u'\u00DF');
    EXPECT_EQ(CharToLowerW(u'\uFF21'), u'\uFF41');
    EXPECT_EQ(CharToLowerW(u'\u10A0'), u'\u2D00');  // Georgian
    // The micro sign is already lower case. Case folding would turn it into the Greek mu, but
    // plain lower-casing must not.
    EXPECT_EQ(CharToLowerW(u'\u00B5'), u'\u00B5');
    EXPECT_EQ(CharToLowerW(0xD801), 0xD801);  // surrogates stay
}

// Greek, Cyrillic and nearby blocks against Python's own Unicode database.
TEST(CharCase, MatchesPythonForGreekAndCyrillic) {
    // Prints one pair per code point. A character whose lower form is longer than one code point
    // is printed as itself, since a one-to-one mapping cannot express it.
    const char* command =
        "/usr/bin/python3 -c \"import sys\n"
        "for c in list(range(0x370, 0x530)) + list(range(0x1F00, 0x2000)):\n"
        "    l = chr(c).lower()\n"
        "    print(c, ord(l) if len(l) == 1 else c)\" 2>/dev/null";
    std::FILE* pipe = ::popen(command, "r");
    if (pipe == nullptr) GTEST_SKIP() << "no /usr/bin/python3";
    unsigned code = 0;
    unsigned lower = 0;
    int checked = 0;
    while (std::fscanf(pipe, "%u %u", &code, &lower) == 2) {
        ASSERT_EQ(CharToLowerW(static_cast<char16_t>(code)), lower) << "U+" << std::hex << code;
        ++checked;
    }
    const int status = ::pclose(pipe);
    // Skips only if nothing was read and the command failed. Output that breaks off midway still
    // fails the count below, which expects 448 + 256 = 704 pairs.
    if (checked == 0 && status != 0) GTEST_SKIP() << "python3 did not run";
    EXPECT_EQ(checked, (0x530 - 0x370) + (0x2000 - 0x1F00));
}

TEST(CharCase, MappingIgnoresTheLocale) {
    std::vector<char16_t> wide(0x10000);
    std::string narrow(256, '\0');
    for (unsigned c = 0; c < 0x10000; ++c) wide[c] = CharToLowerW(static_cast<char16_t>(c));
    for (unsigned c = 0; c < 256; ++c) narrow[c] = CharToLowerA(static_cast<char>(c));

    // Copied into a string because later setlocale calls may overwrite the text the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        GTEST_SKIP() << "no other locale installed";
    }
    int changed = 0;
    for (unsigned c = 0; c < 0x10000; ++c) {
        if (CharToLowerW(static_cast<char16_t>(c)) != wide[c]) ++changed;
    }
    for (unsigned c = 0; c < 256; ++c) {
        if (CharToLowerA(static_cast<char>(c)) != narrow[c]) ++changed;
    }
    // The locale belongs to the whole process, so it is restored before the result is checked and
    // before other tests run.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(changed, 0);
}

}  // namespace
}  // namespace quenvar
