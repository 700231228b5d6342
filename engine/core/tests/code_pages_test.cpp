#include "engine/core/code_pages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory.h"

namespace quenvar {
namespace {

// An independent decoder: glibc's iconv; nullopt-like empty result when it rejects the input.
std::u16string IconvToUtf16(const char* fromCode, const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-16LE", fromCode);
    if (cd == reinterpret_cast<iconv_t>(-1)) return u"<no iconv>";
    std::string in = bytes;
    std::string out(bytes.size() * 4 + 8, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) return {};
    std::u16string result;
    for (std::size_t i = 0; i + 1 < out.size() - outLeft; i += 2) {
        result.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(out[i]) |
                                               (static_cast<std::uint8_t>(out[i + 1]) << 8)));
    }
    return result;
}

std::u16string FromUtf8(const std::string& bytes, std::size_t size = 256) {
    std::vector<char16_t> out(size / 2 + 1, u'#');
    const int written = UTF8ToWide(out.data(), bytes.c_str(), size);
    EXPECT_GE(written, 0);
    EXPECT_EQ(out[static_cast<std::size_t>(written) / 2], 0) << "not terminated";
    return std::u16string(out.data(), static_cast<std::size_t>(written) / 2);
}

std::string ToUtf8(const std::u16string& text, std::size_t size = 256) {
    std::vector<char> out(size + 1, '#');
    const int written = WideToUTF8(out.data(), text.c_str(), size);
    EXPECT_GE(written, 0);
    EXPECT_EQ(out[static_cast<std::size_t>(written)], 0) << "not terminated";
    return std::string(out.data(), static_cast<std::size_t>(written));
}

TEST(CodePagesCP1252, EveryByteRoundTrips) {
    const std::string unassigned = "\x81\x8D\x8F\x90\x9D";
    for (int byte = 1; byte < 256; ++byte) {
        const char b = static_cast<char>(byte);
        const char16_t c = CP1252ToUnicodeChar(b, u'?');
        if (unassigned.find(b) != std::string::npos) {
            EXPECT_EQ(c, u'?') << byte;
            continue;
        }
        EXPECT_EQ(IconvToUtf16("CP1252", std::string(1, b)), std::u16string(1, c)) << byte;
        EXPECT_EQ(UnicodeToCP1252Char(c, u'?'), b) << byte;
    }
    // Characters 0x80-0x9F pass through unchanged; what the code page lacks gives the default.
    EXPECT_EQ(UnicodeToCP1252Char(0x0085, u'?'), '\x85');
    EXPECT_EQ(UnicodeToCP1252Char(0x0100, u'?'), '?');
    EXPECT_EQ(UnicodeToCP1252Char(0x20AC, u'?'), '\x80');
    EXPECT_EQ(CP1252ToUnicodeChar('\x9F', u'?'), 0x0178);
}

TEST(CodePagesCP1252, StringsRespectTheSize) {
    char narrow[8];
    EXPECT_EQ(WideToCP1252(narrow, u"\u20ACab\u0100", sizeof narrow, u'?'), 4);
    EXPECT_STREQ(narrow,
                 "\x80"
                 "ab?");
    EXPECT_EQ(WideToCP1252(narrow, u"abcdef", 3, u'?'), 2);
    EXPECT_STREQ(narrow, "ab");
    EXPECT_EQ(WideToCP1252(narrow, u"abc", 0, u'?'), -1);

    char16_t wide[4];
    EXPECT_EQ(CP1252ToWide(wide, "\x80xyz", sizeof wide, u'?'), 6);  // 3 units of 2 bytes
    EXPECT_EQ(std::u16string(wide), u"\u20ACxy");
    EXPECT_EQ(CP1252ToWide(wide, "abc", 3, u'?'), 0);  // room for the terminator only
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(CP1252ToWide(wide, "abc", 1, u'?'), -1);

    std::unique_ptr<char, MemDeleter> dupA(WideToCP1252Dup(u"\u0100\u2122"));
    EXPECT_STREQ(dupA.get(), " \x99");
    std::unique_ptr<char16_t, MemDeleter> dupW(CP1252ToWideDup("\x81\x99"));
    EXPECT_EQ(std::u16string(dupW.get()), u" \u2122");
}

TEST(CodePagesUTF8, DecodesWellFormedAndMalformedInput) {
    struct Case {
        const char* bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"A\xC3\xA9", u"A\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},                // a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},                // the last character
        {"\x80x", u"\uFFFDx"},                              // stray continuation byte
        {"\xC3x", u"\uFFFDx"},                              // missing continuation
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong, one byte at a time
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"ab\xE2\x82", u"ab"},  // a sequence cut by the end stops the conversion
        {"\xF0\x9F\x98", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromUtf8(c.bytes), c.expected) << c.bytes;
        EXPECT_EQ(UTF8ToWideLength({reinterpret_cast<const std::uint8_t*>(c.bytes),
                                    std::char_traits<char>::length(c.bytes)}),
                  c.expected.size())
            << c.bytes;
        std::unique_ptr<char16_t, MemDeleter> dup(UTF8ToWideDup(c.bytes));
        EXPECT_EQ(std::u16string(dup.get()), c.expected) << c.bytes;
    }
}

TEST(CodePagesUTF8, SingleCharacters) {
    char32_t c = 0;
    EXPECT_EQ(UTF8ToUnicodeChar("\xF0\x9F\x98\x80", &c), 4);
    EXPECT_EQ(c, 0x1F600u);
    EXPECT_EQ(UTF8ToUnicodeChar("\xE2\x82", &c), 1);  // cut by the terminator
    EXPECT_EQ(c, U' ');
    EXPECT_EQ(UTF8ToUnicodeChar("\xBFx", &c), 1);
    EXPECT_EQ(c, 0xFFFDu);

    char out[4];
    EXPECT_EQ(UnicodeToUTF8Char(0x7F, out), 1);
    EXPECT_EQ(UnicodeToUTF8Char(0x7FF, out), 2);
    EXPECT_EQ(UnicodeToUTF8Char(0xFFFF, out), 3);
    EXPECT_EQ(UnicodeToUTF8Char(0x10000, out), 4);
    EXPECT_EQ(UnicodeToUTF8Char(0xD800, out), 3);
    EXPECT_EQ(std::string(out, 3), "\xEF\xBF\xBD");
    EXPECT_EQ(UTF8CharCount("a\xC3\xA9\xF0\x9F\x98\x80"), 3u);
}

TEST(CodePagesUTF8, EncodesPairsAndStopsWhereTheSizeEnds) {
    EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(ToUtf8(u"a\xD800z\xDC00"), "a\xEF\xBF\xBDz\xEF\xBF\xBD");  // lone surrogates
    EXPECT_EQ(ToUtf8(u"\u00E9", 3), "\xC3\xA9");
    EXPECT_EQ(ToUtf8(u"\u00E9", 2), "");
    EXPECT_EQ(ToUtf8(u"a\U0001F600", 4), "a");  // a pair is never split
    char out[1];
    EXPECT_EQ(WideToUTF8(out, u"a", 0), -1);

    // Decoding never splits a pair either, and a size below 2 has no room for a terminator.
    EXPECT_EQ(FromUtf8("a\xF0\x9F\x98\x80", 4), u"a");
    EXPECT_EQ(FromUtf8("a\xF0\x9F\x98\x80", 8), u"a\U0001F600");
    char16_t wide[1];
    EXPECT_EQ(UTF8ToWide(wide, "a", 1), -1);
}

TEST(CodePagesUTF8, EveryCharacterRoundTripsAndMatchesIconv) {
    std::u16string all;
    for (char32_t c = 1; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 97)) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (c <= 0xFFFF) {
            all.push_back(static_cast<char16_t>(c));
        } else {
            all.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    std::unique_ptr<char, MemDeleter> utf8(WideToUTF8Dup(all.c_str()));
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(IconvToUtf16("UTF-8", utf8.get()), all);
    std::unique_ptr<char16_t, MemDeleter> back(UTF8ToWideDup(utf8.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(std::u16string(back.get()) == all);
}

// The copy of a whole text and the encoder into a buffer agree wherever ASCII runs of any
// length meet other code points, pairs and lone surrogates, up to the terminator. Runs pass
// whole blocks of eight units; a unit whose low byte is ASCII is not ASCII.
TEST(CodePagesUTF8, WholeTextCopyAgreesWithTheBufferEncoder) {
    const std::u16string others[] = {u"\u00e9",          u"\u20ac",          u"\U0001F600",
                                     {char16_t{0xD800}}, {char16_t{0xDC00}}, u"\u0080",
                                     u"\u0141",          u"\uff41"};
    for (const std::u16string& other : others) {
        for (std::size_t before = 0; before <= 18; ++before) {
            for (std::size_t after = 0; after <= 5; ++after) {
                const std::u16string text =
                    std::u16string(before, u'a') + other + std::u16string(after, u'z') + other;
                std::unique_ptr<char, MemDeleter> whole(WideToUTF8Dup(text.c_str()));
                ASSERT_NE(whole, nullptr);
                std::string buffer(text.size() * 3 + 1, '\0');
                buffer.resize(static_cast<std::size_t>(
                    WideToUTF8(buffer.data(), text.c_str(), buffer.size())));
                EXPECT_EQ(std::string(whole.get()), buffer) << before << ' ' << after;
            }
        }
    }
}

// Codes whose decoding follows the Windows code page: 8140-9FFC, E040-EEFC, FA40-FC4B and its
// private-use area at F89F-F9FC.
bool FollowsCodePage(int lead, int trail) {
    const int code = (lead << 8) | trail;
    return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEE) ||
           (code >= 0xFA40 && code <= 0xFC4B) || (code >= 0xF89F && code <= 0xF9FC);
}

char16_t DecodeShiftJis(int lead, int trail, int* consumed) {
    const char bytes[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
    char16_t c = 0;
    *consumed = ShiftJISToUnicodeChar(bytes, &c, u'?');
    return c;
}

TEST(CodePagesShiftJIS, EveryDoubleByteCodeDecodesAsIconv) {
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (int trail = 0x40; trail <= 0xFF; ++trail) {
            int consumed = 0;
            const char16_t c = DecodeShiftJis(lead, trail, &consumed);
            ASSERT_EQ(consumed, 2) << std::hex << lead << trail;
            if (!FollowsCodePage(lead, trail)) continue;
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            std::u16string expected = IconvToUtf16("CP932", bytes);
            if (expected.empty()) expected = u"?";  // unassigned: the default
            ASSERT_EQ(std::u16string(1, c), expected) << std::hex << lead << " " << trail;
            ++checked;
        }
    }
    EXPECT_GT(checked, 9000);
}

TEST(CodePagesShiftJIS, SingleBytesAndRowsOutsideTheCodePage) {
    struct Case {
        const char* bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"\x82\xA0", u"\u3042"},
        {"A\xB1\xDF", u"A\uFF71\uFF9F"},     // half-width katakana
        {"\x80\xA0\xFD\xFE\xFF", u"?????"},  // bytes without a character
        {"\x81", u"?"},                      // a lead cut by the terminator
        {"\x81\x39", u"?9"},                 // a trail below 0x40 is not consumed
        {"\xF3\x40\xF3\x52\xF3\x53\xF3\xFC", u"\uE5CD\uE5DF\uEA80\uEB3B"},
        {"\xF4\x40\xF4\x93\xF4\x94", u"\uEB3C\uEB8E?"},
        {"\xF5\x40\xF6\x40\xF6\xFC", u"?\uE468\uE523"},
        {"\xF7\x40\xF7\xD2\xF7\xE5\xF7\xFC", u"\uE524\uEAFB\uE5B5\uE5CC"},
        {"\xF0\x40\xF8\x9E\xF8\x9F\xF3\x7F", u"??\uE63E?"},
    };
    for (const Case& c : cases) {
        char16_t out[16];
        const int written = ShiftJISToWide(out, c.bytes, sizeof out, u'?');
        EXPECT_EQ(std::u16string(out, static_cast<std::size_t>(written) / 2), c.expected)
            << c.bytes;
    }
    char16_t out[3];
    EXPECT_EQ(ShiftJISToWide(out, "abc", 5, u'?'), 2);  // 5 bytes: one unit
    EXPECT_EQ(std::u16string(out), u"a");
    EXPECT_EQ(ShiftJISToWide(out, "abc", 1, u'?'), -1);
}

TEST(CodePagesShiftJIS, EncodingInvertsDecodingWithTheHighestDuplicate) {
    EXPECT_EQ(UnicodeToShiftJISCode(0x2116, u'?'), 0xFA59);
    EXPECT_EQ(UnicodeToShiftJISCode(0xFFE2, u'?'), 0xFA54);
    EXPECT_EQ(UnicodeToShiftJISCode(0x0141, u'?'), u'?');
    EXPECT_EQ(UnicodeToShiftJISCode(0x00B1, u'?'), 0x817D);
    EXPECT_EQ(UnicodeToShiftJISCode(0x00A9, u'?'), u'?');
    EXPECT_EQ(UnicodeToShiftJISCode(0xFF61, u'?'), 0xA1);
    EXPECT_EQ(UnicodeToShiftJISCode(0xEB8E, u'?'), u'?');  // decodable, but outside the ranges
    EXPECT_EQ(UnicodeToShiftJISCode(0xE000, u'?'), u'?');

    // Every character that encodes decodes back; every code reached is the highest one.
    int encoded = 0;
    for (int c = 0x80; c <= 0xFFFF; ++c) {
        const std::uint16_t code = UnicodeToShiftJISCode(static_cast<char16_t>(c), 0);
        if (code == 0) continue;
        char bytes[3] = {};
        const int count = UnicodeToShiftJISChar(static_cast<char16_t>(c), bytes, 0);
        ASSERT_EQ(count, code < 256 ? 1 : 2);
        char16_t back = 0;
        ASSERT_EQ(ShiftJISToUnicodeChar(bytes, &back, 0), count);
        ASSERT_EQ(back, c) << std::hex << c;
        ++encoded;
    }
    EXPECT_GT(encoded, 7000);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            int consumed = 0;
            const char16_t c = DecodeShiftJis(lead, trail, &consumed);
            const std::uint16_t code = UnicodeToShiftJISCode(c, 0);
            if (c == u'?' || code == 0 || code < 256) continue;
            EXPECT_GE(code, (lead << 8) | trail) << std::hex << int{c};
        }
    }
}

TEST(CodePagesShiftJIS, StringsStopBeforeACharacterThatDoesNotFit) {
    char out[8];
    EXPECT_EQ(WideToShiftJIS(out, u"a\u3042\u0141", sizeof out, 0x8148), 5);
    EXPECT_EQ(std::string(out), "a\x82\xA0\x81\x48");
    EXPECT_EQ(WideToShiftJIS(out, u"a\u3042", 3, u'?'), 1);  // the 2 bytes need size 4
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(WideToShiftJIS(out, u"a", 0, u'?'), -1);
    EXPECT_EQ(UnicodeToShiftJISChar(0x0141, out, u'?'), 1);  // a default below 256: one byte
    EXPECT_EQ(out[0], '?');
}

// Every name the system gives comes back as the same bytes, and messages show the bytes that are
// not UTF-8 readably, never as one replacement character for several names.
TEST(CodePagesPaths, NamesRoundTripThroughUtf16Unchanged) {
    const struct {
        std::string bytes;
        std::u16string wide;
        std::string shown;
    } cases[] = {
        {"plain/a.pvp", u"plain/a.pvp", "plain/a.pvp"},
        {"bad\xff.pvp", u"bad\xdcff.pvp", "bad\\xFF.pvp"},
        {"dir\xe9/p", u"dir\xdce9/p", "dir\\xE9/p"},
        // A sequence cut by the end, and an encoded surrogate: each byte on its own.
        {"x\xc3", u"x\xdcc3", "x\\xC3"},
        {"\xed\xb2\x80", u"\xdced\xdcb2\xdc80", "\\xED\\xB2\\x80"},
        // Real characters stay characters, a replacement character and a pair among them.
        {"\xc3\xa9\xef\xbf\xbd\xf0\x90\x82\x80", u"\u00e9\ufffd\U00010080",
         "\xc3\xa9\xef\xbf\xbd\xf0\x90\x82\x80"},
        // An escaped byte right after a pair whose low half lies in the same range.
        {"\xf0\x90\x82\x80\x80", u"\U00010080\xdc80", "\xf0\x90\x82\x80\\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathFromBytes(c.bytes), c.wide) << c.shown;
        EXPECT_EQ(PathToBytes(c.wide), c.bytes) << c.shown;
        EXPECT_EQ(ShownBytes(c.bytes), c.shown);
        EXPECT_EQ(ShownText(c.wide), c.shown);
    }
    // Every byte value after every lead byte survives the trip.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int next = 1; next <= 0xFF; ++next) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(next), 'z'};
            ASSERT_EQ(PathToBytes(PathFromBytes(bytes)), bytes) << lead << " " << next;
        }
    }
}

}  // namespace
}  // namespace quenvar
