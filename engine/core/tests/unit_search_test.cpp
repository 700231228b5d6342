#include "engine/core/unit_search.h"

#include <gtest/gtest.h>

#include <string>

namespace quenvar {
namespace {

constexpr std::size_t kNone = std::u16string_view::npos;

// Hits in the first block of eight, in a later one and in the tail after the last whole block,
// each also searched for from just past it.
TEST(UnitSearch, FindsTheFirstOfUpToThreeUnitsAnywhere) {
    std::u16string text(29, u'a');
    text[3] = u'<';
    text[13] = u'{';
    text[27] = u'\\';
    EXPECT_EQ(FindUnit(text, u'<'), 3u);
    EXPECT_EQ(FindUnit(text, u'<', 3), 3u);
    EXPECT_EQ(FindUnit(text, u'<', 4), kNone);
    EXPECT_EQ(FindUnit(text, u'{', 4), 13u);
    EXPECT_EQ(FindUnit(text, u'\\', 14), 27u);
    EXPECT_EQ(FindUnits(text, 4, u'\\', u'{', u'<'), 13u);
    EXPECT_EQ(FindUnits(text, 14, u'\\', u'{', u'<'), 27u);
    EXPECT_EQ(FindUnits(text, 28, u'\\', u'{', u'<'), kNone);
    EXPECT_EQ(FindUnit(text, u'\\', 29), kNone);
    EXPECT_EQ(FindUnit(text, u'\\', 1000), kNone);
    EXPECT_EQ(FindUnit(std::u16string_view(), u'a'), kNone);

    // Units that differ from the wanted one only in their high or low byte are no match.
    const std::u16string wide = u"\u3c00\u013c\uff3c\u3cff----<";
    EXPECT_EQ(FindUnit(wide, u'<'), 8u);
    EXPECT_EQ(FindUnit(wide, u'\u013c'), 1u);
    EXPECT_EQ(FindUnit(std::u16string(u"ab\0c", 4), u'\0'), 2u);
}

TEST(UnitSearch, FindsTheFirstOfFourBytes) {
    std::string text(37, 'a');
    text[5] = '#';
    text[20] = '"';
    text[35] = '/';
    EXPECT_EQ(FindBytes(text, 0, '"', '\'', '/', '#'), 5u);
    EXPECT_EQ(FindBytes(text, 6, '"', '\'', '/', '#'), 20u);
    EXPECT_EQ(FindBytes(text, 21, '"', '\'', '/', '#'), 35u);
    EXPECT_EQ(FindBytes(text, 36, '"', '\'', '/', '#'), std::string_view::npos);
    EXPECT_EQ(FindBytes(text, 99, '"', '\'', '/', '#'), std::string_view::npos);
    EXPECT_EQ(FindBytes("\xA3\x80\x22", 0, '\x80', '\x80', '\x80', '\x80'),
              1u);  // bytes above 0x7F
}

}  // namespace
}  // namespace quenvar
