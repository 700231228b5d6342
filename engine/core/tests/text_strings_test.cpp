/*
 * Checks string helpers that copy, append and duplicate text in a narrow and a UTF-16 form. The
 * bounded forms are judged by the returned count, the terminated text and the bytes beyond the
 * size, which hold '#' beforehand so that a stray write shows. The sizes passed are those of the
 * whole destination, terminator included, and are in bytes even for UTF-16. Duplicates are owned
 * by the caller and released through MemDeleter.
 */
#include "engine/core/text_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/core/memory.h"

namespace quenvar {
namespace {

TEST(TextStrings, BoundedCopiesTerminateWithinTheSize) {
    struct Case {
        std::size_t size;
        const char* expected;
        std::size_t copied;
    };
    // Size 1 has room for the terminator alone, and size 9 is more than the text needs. Sizes must
    // stay below 10, the length of the buffers, because element c.size is read as the guard.
    const Case cases[] = {{1, "", 0}, {3, "ab", 2}, {6, "abcde", 5}, {9, "abcde", 5}};
    for (const Case& c : cases) {
        char narrow[10];
        std::memset(narrow, '#', sizeof narrow);
        EXPECT_EQ(StrCopyBoundedA(narrow, "abcde", c.size), c.copied) << c.size;
        EXPECT_STREQ(narrow, c.expected);
        EXPECT_EQ(narrow[c.size], '#') << "wrote past the size " << c.size;

        // The UTF-16 form takes the same size in bytes: twice as many for the same units.
        char16_t wide[10];
        std::fill(std::begin(wide), std::end(wide), u'#');
        EXPECT_EQ(StrCopyBoundedW(wide, u"abcde", c.size * 2), c.copied) << c.size;
        EXPECT_EQ(std::u16string(wide), std::u16string(c.expected, c.expected + c.copied));
        EXPECT_EQ(wide[c.size], u'#') << c.size;
    }
    char untouched = '#';
    EXPECT_EQ(StrCopyBoundedA(&untouched, "x", 0), 0u);
    EXPECT_EQ(untouched, '#');
    char16_t odd[2] = {u'#', u'#'};
    EXPECT_EQ(StrCopyBoundedW(odd, u"xy", 3), 0u);  // 3 bytes hold the terminator only
    EXPECT_EQ(odd[0], 0);
    EXPECT_EQ(odd[1], u'#');
}

TEST(TextStrings, BoundedAppendsKeepTheTotalSize) {
    char narrow[8] = "abc";
    // The size is the total, not the free room: 6 bytes less the 3 in use and the terminator leave
    // 2, so "de" goes in and "fgh" is dropped.
    EXPECT_EQ(StrCatBoundedA(narrow, "defgh", 6), 2u);
    EXPECT_STREQ(narrow, "abcde");
    EXPECT_EQ(StrCatBoundedA(narrow, "x", 6), 0u);  // already full
    EXPECT_STREQ(narrow, "abcde");
    // A destination not terminated within the size is left alone, never read past it.
    char full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(StrCatBoundedA(full, "x", sizeof full), 0u);
    EXPECT_EQ(std::string(full, 4), "abcd");

    char16_t wide[8] = u"ab";
    EXPECT_EQ(StrCatBoundedW(wide, u"cdef", 10), 2u);  // 5 units in all
    EXPECT_EQ(std::u16string(wide), u"abcd");

    char unbounded[16] = "ab";
    EXPECT_STREQ(StrCatA(StrCopyA(unbounded, "xy"), "z"), "xyz");
    char16_t unboundedW[16] = u"ab";
    EXPECT_EQ(std::u16string(StrCatW(StrCopyW(unboundedW, u"xy"), u"z")), u"xyz");
}

TEST(TextStrings, DuplicatesAreSeparateCopies) {
    std::unique_ptr<char, MemDeleter> a(StrDupA("text"));
    std::unique_ptr<char16_t, MemDeleter> w(StrDupW(u"\u20ACx"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(a.get(), "text");
    EXPECT_EQ(std::u16string(w.get()), u"\u20ACx");
    std::unique_ptr<char, MemDeleter> empty(StrDupA(""));
    EXPECT_STREQ(empty.get(), "");
}

}  // namespace
}  // namespace quenvar
