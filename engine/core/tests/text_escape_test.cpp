/*
 * Exercises escaping UTF-16 text for XML, with wide or 8-bit output, and decoding references back
 * into characters. The duplicating functions hand over a buffer that the caller must free, the
 * bounded ones return the length written or -1, and decoding rewrites the text in place. The small
 * wrappers turn each of these into a plain string, so that the tables can compare values.
 */
#include "engine/core/text_escape.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory.h"

namespace quenvar {
namespace {

std::u16string EscapeW(const std::u16string& text) {
    std::unique_ptr<char16_t, MemDeleter> dup(XMLEscapeDupW(text.c_str()));
    EXPECT_NE(dup, nullptr);
    // The returned string is copied from the buffer before dup frees it.
    return dup.get();
}

std::string EscapeA(const std::u16string& text) {
    std::unique_ptr<char, MemDeleter> dup(XMLEscapeDupA(text.c_str()));
    EXPECT_NE(dup, nullptr);
    return dup.get();
}

std::u16string DecodeW(std::u16string text) {
    DecodeEntitiesW(text.data());
    // Decoding shortens the text but not the string's stored size, so the result is rebuilt up to
    // the new terminator.
    return text.c_str();
}

TEST(TextEscape, EscapesMarkupAndControlCharacters) {
    EXPECT_EQ(EscapeW(u"a<b & \"c\""), u"a&lt;b &amp; &quot;c&quot;");
    EXPECT_EQ(EscapeW(u"\t'>\x1F\u20AC"), u"&#x09;&apos;&gt;&#x1f;\u20AC");
    // U+00E9 fits in one byte and is written as such, while U+20AC does not and becomes a
    // reference.
    EXPECT_EQ(EscapeA(u"\u20AC\u00E9<\n"), "&#x20ac;\xE9&lt;&#x0a;");
    EXPECT_EQ(EscapeA(u""), "");
    // A character beyond the basic plane is one reference, which decodes back to the pair.
    EXPECT_EQ(EscapeA(u"a\U0001F600b\U0010FFFF"), "a&#x1f600;b&#x10ffff;");
    EXPECT_EQ(DecodeW(u"&#x1f600;"), u"\U0001F600");
    EXPECT_EQ(EscapeA(u"\xD800x"), "&#xd800;x");  // a lone half stays as it was
}

TEST(TextEscape, BoundedBuffersRefuseWhatDoesNotFit) {
    // The documented worst cases fit: 6 units or 8 bytes a unit, plus the terminator.
    const std::u16string worst = u"\"\"\"";
    std::vector<char16_t> wide(worst.size() * 6 + 1);
    // Three quotes at six units each give 18; the terminator takes the last element and is not
    // counted.
    EXPECT_EQ(XMLEscapeW(worst.c_str(), wide), 18);
    EXPECT_EQ(std::u16string(wide.data()), u"&quot;&quot;&quot;");
    std::vector<char> narrow(3 * 8 + 1);
    EXPECT_EQ(XMLEscapeToA(u"\uFFFF\uFFFF\uFFFF", narrow), 24);

    // The filler shows that a refused call still writes a terminator at the start.
    std::vector<char16_t> small(4, u'#');
    EXPECT_EQ(XMLEscapeW(u"<", small), -1);  // "&lt;" needs 5 units with the terminator
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(XMLEscapeW(u"<", {}), -1);
}

TEST(TextEscape, DecodesReferencesInOnePass) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // In "&amp;lt;" the decoded ampersand is not read again, so "&lt;" remains. 99999 is 0x1869F
    // and becomes the pair D821 DE9F; 1114112 is 0x110000, one past the last code point, and stays
    // as written.
    const Case cases[] = {
        {u"&#65;&#x42;&#x0043;&eacute;&Amp;&#xA;", u"ABC\u00E9&Amp;&#xA;"},
        {u"&amp;lt;", u"&lt;"},
        {u"&lt;&gt;&quot;&apos;&nbsp;&deg;&yuml;&THORN;", u"<>\"'\u00A0\u00B0\u00FF\u00DE"},
        {u"&times;&divide;&eacute", u"&times;&divide;&eacute"},  // unknown or unterminated
        {u"&#99999;", u"\U0001869F"},                            // above 0xFFFF: a pair
        {u"&#65536;x", u"\U00010000x"},
        {u"&#123456;&#x12345;", u"\U0001E240\U00012345"},
        {u"&#1114112;&#x110000;&#;&#x;&#1a;", u"&#1114112;&#x110000;&#;&#x;&#1a;"},
        {u"&#0;&#x00;&#00000;", u"&#0;&#x00;&#00000;"},  // never a terminator
        {u"&&#38;&", u"&&&"},
        {u"&#XfF;", u"\u00FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeW(c.in), c.out) << std::string(c.in.begin(), c.in.end());

    // This function decodes numeric references only, so the named one stays.
    std::u16string refs = u"&lt;&#60;";
    DecodeCharRefsW(refs.data());
    EXPECT_EQ(std::u16string(refs.c_str()), u"&lt;<");
}

TEST(TextEscape, EightBitDecodingKeepsTheLowByte) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"&#321;", "A"},  // 321 mod 256
        {"&eacute;&amp;", "\xE9&"},
        {"&#256;&#x100;x", "&#256;&#x100;x"},  // would end the text: left as written
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        DecodeEntitiesA(text.data());
        EXPECT_EQ(std::string(text.c_str()), c.out) << c.in;
    }
    // The reference that gives "A" in 8-bit text keeps its full value here.
    EXPECT_EQ(DecodeW(u"&#321;"), u"\u0141");
}

}  // namespace
}  // namespace quenvar
