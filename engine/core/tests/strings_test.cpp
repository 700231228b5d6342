/*
 * Exercises the string helpers on 8-bit and UTF-16 text: searching, trimming, comparing and
 * writing integers as text. Search results go through OffsetOf, so that the tables can state a
 * position and a failure prints a number instead of an address. Helpers that edit work in place
 * and get local arrays, because string literals must not be written to. The tests share no state
 * and can run in any order.
 */
#include "engine/core/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace quenvar {
namespace {

// Offset of a search result in its text, -1 for null.
template <typename Unit>
long OffsetOf(const Unit* found, const Unit* text) {
    // Null is handled first because subtracting unrelated pointers is undefined. A real match is
    // at offset 0 or more, so -1 cannot be mistaken for one.
    return found == nullptr ? -1 : static_cast<long>(found - text);
}

TEST(Strings, SearchesWithAndWithoutCase) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        long first;
        long firstNoCase;
        long lastNoCase;
    };
    // In "abcABCabc" the pattern "bc" matches at 1, 4 and 7 when case is ignored, so the first
    // search gives 1 and the last gives 7.
    const Case cases[] = {
        {u"Hello World", u"WORLD", -1, 6, 6},
        {u"abcABCabc", u"bc", 1, 1, 7},
        {u"ABC", u"abc", -1, 0, 0},
        {u"ab", u"abc", -1, -1, -1},
        {u"abc", u"", 0, -1, -1},  // an empty pattern only matches case-sensitively
        {u"", u"", 0, -1, -1},
        {u"", u"a", -1, -1, -1},
        {u"ΑΒΓ ΑΒΓ", u"βγ", -1, 1, 5},  // Greek capitals lower-case too
    };
    for (const Case& c : cases) {
        const std::u16string row = std::u16string(c.text) + u" / " + c.pattern;
        // Each unit is cut to one byte here, so Greek rows look garbled in a failure message; the
        // checks below use the uncut text.
        SCOPED_TRACE(std::string(row.begin(), row.end()));
        EXPECT_EQ(OffsetOf(StrFindW(c.text, c.pattern), c.text), c.first);
        EXPECT_EQ(OffsetOf(StrFindNoCaseW(c.text, c.pattern), c.text), c.firstNoCase);
        EXPECT_EQ(OffsetOf(StrFindLastNoCaseW(c.text, c.pattern), c.text), c.lastNoCase);
    }

    const char text[] = "Path/TO/file.TXT";
    EXPECT_EQ(OffsetOf(StrFindNoCaseA(text, "to/"), text), 5);
    EXPECT_EQ(OffsetOf(StrFindLastNoCaseA(text, "t"), text), 15);
    // 0xC9 and 0xE9 are the capital and small form of one Windows-1252 letter, so 8-bit matching
    // has to fold case beyond ASCII.
    const char latin[] = "\xC0\xC9";
    EXPECT_EQ(OffsetOf(StrFindNoCaseA(latin, "\xE9"), latin), 1);
}

TEST(Strings, CharacterSearches) {
    const char16_t* text = u"a.b.c";
    EXPECT_EQ(OffsetOf(StrFindCharW(text, u'.'), text), 1);
    EXPECT_EQ(OffsetOf(StrFindLastCharW(text, u'.'), text), 3);
    // Unlike strchr, a search for the terminator finds nothing.
    EXPECT_EQ(StrFindCharW(text, u'\0'), nullptr);
    EXPECT_EQ(StrFindCharA("abc", '\0'), nullptr);
    EXPECT_EQ(StrFindLastCharW(u"", u'a'), nullptr);

    // The brace at index 2 follows a backslash and is passed over; the one at index 4 is the
    // match.
    const char16_t* escaped = u"a\\{b{c";
    EXPECT_EQ(OffsetOf(StrFindUnescapedCharW(escaped, u'{'), escaped), 4);
    const char16_t* atStart = u"{a";
    EXPECT_EQ(OffsetOf(StrFindUnescapedCharW(atStart, u'{'), atStart), 0);
    EXPECT_EQ(StrFindUnescapedCharW(u"\\{", u'{'), nullptr);
}

TEST(Strings, TrimStripAndSkip) {
    char16_t text[] = u" \t a b \r\n";
    EXPECT_EQ(StrTrimW(text), 3u);
    EXPECT_EQ(std::u16string(text), u"a b");

    // The control character 0x01 counts as a blank too, so nothing is left and the returned length
    // is 0.
    char blanks[] = " \x01\x20 ";
    EXPECT_EQ(StrTrimA(blanks), 0u);
    EXPECT_STREQ(blanks, "");

    // Bytes from 0x80 up are text, not blanks.
    char latin[] = "\xA0x\xA0";
    EXPECT_EQ(StrTrimA(latin), 3u);
    // Where char is signed, 0x80 is negative, so a plain comparison with the space character would
    // wrongly skip it.
    const char skipped[] = "\x01 \x80x";
    EXPECT_EQ(SkipBlanksA(skipped), skipped + 2);

    char16_t path[] = u"//a/b//";
    StrStripCharsW(path, u'/', u'/');
    EXPECT_EQ(std::u16string(path), u"a/b");
    // With nothing but strippable characters, stripping from both ends must stop at an empty text.
    char16_t quoted[] = u"\"\"";
    StrStripCharsW(quoted, u'"', u'"');
    EXPECT_EQ(std::u16string(quoted), u"");

    // The call moves the caller's own pointer, which is why cursor itself is read afterwards.
    const char16_t* cursor = u"  \tx";
    CursorSkipBlanksW(cursor);
    EXPECT_EQ(*cursor, u'x');

    char16_t mixed[] = u"ÀBΣЖ1";
    StrLowerW(mixed);
    EXPECT_EQ(std::u16string(mixed), u"àbσж1");

    char16_t replaced[] = u"a\\b\\c";
    StrReplaceCharW(replaced, u'\\', u'/');
    EXPECT_EQ(std::u16string(replaced), u"a/b/c");
}

TEST(Strings, Comparisons) {
    EXPECT_EQ(StrEqualW(u"abc", u"abc"), 1);
    EXPECT_EQ(StrEqualW(u"abc", u"ab"), 0);
    EXPECT_EQ(StrEqualA("", ""), 1);
    EXPECT_EQ(StrEqualNoCaseW(u"ΣΑΣ Name", u"σασ nAME"), 1);
    EXPECT_EQ(StrEqualNoCaseW(u"abc", u"abcd"), 0);
    // The literals are split because B and b are hex digits and would otherwise be read as part of
    // the escape before them.
    EXPECT_EQ(StrEqualNoCaseA("\xC0"
                              "B\x8A",
                              "\xE0"
                              "b\x9A"),
              1);  // Windows-1252 letters
    EXPECT_EQ(StrStartsWithW(u"abc", u"ab"), 1);
    EXPECT_EQ(StrStartsWithW(u"abc", u"AB"), 0);
    EXPECT_EQ(StrStartsWithNoCaseW(u"abc", u"AB"), 1);
    EXPECT_EQ(StrStartsWithNoCaseA("ab", "abc"), 0);
    // An empty prefix matches, unlike an empty pattern in the searches that ignore case.
    EXPECT_EQ(StrStartsWithNoCaseA("ab", ""), 1);

    EXPECT_EQ(StrEqualNoCaseWA(u"Media.Width", "media.WIDTH"), 1);
    EXPECT_EQ(StrEqualNoCaseWA(u"\u00C0", "\xE0"), 1);
    EXPECT_EQ(StrEqualNoCaseWA(u"ab", "abc"), 0);
    // U+0141 lowers to U+0142, whose low byte is 'B': no match with "b".
    EXPECT_EQ(StrEqualNoCaseWA(u"\u0141", "b"), 0);
}

TEST(Strings, IntegerFormatting) {
    struct Case {
        std::int32_t value;
        int radix;
        const char* text;
    };
    // The magnitude of INT_MIN does not fit in an int, so simply negating it would overflow. In
    // binary it takes a sign, a 1 and 31 zeros, so the buffer needs 34 elements with the
    // terminator.
    const Case cases[] = {
        {-255, 16, "-ff"},
        {0, 10, "0"},
        {35, 36, "z"},
        {INT_MAX, 10, "2147483647"},
        {INT_MIN, 10, "-2147483648"},
        {INT_MIN, 2, "-10000000000000000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[kIntTextSize];
        EXPECT_EQ(IntToStrA(c.value, out, c.radix), static_cast<int>(std::string(c.text).size()));
        EXPECT_STREQ(out, c.text);
        char16_t wide[kIntTextSize];
        IntToStrW(c.value, wide, c.radix);
        EXPECT_EQ(std::u16string(wide),
                  std::u16string(c.text, c.text + std::string(c.text).size()));
    }
    char out[kIntTextSize];
    EXPECT_EQ(UIntToStrA(0xFFFFFFFFu, out, 16), 8);
    EXPECT_STREQ(out, "ffffffff");

    // A radix without digits or an output too small is refused, leaving an empty text.
    EXPECT_EQ(IntToStrA(5, out, 1), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(IntToStrA(5, out, 37), 0);
    // "-100" needs five characters with its terminator and is refused; "-1" needs exactly three
    // and fits.
    char small[3];
    EXPECT_EQ(IntToStrA(-100, small, 10), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(IntToStrA(-1, small, 10), 2);
}

}  // namespace
}  // namespace quenvar
