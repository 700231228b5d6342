/*
 * Pins down the return codes, the sort order and the text formats of the font lookup tables, and
 * the results of the kern table reader. The table tests insert entries out of order and read them
 * back by index, since Insert, Find and At share one numbering of the sorted entries. The key
 * tests format names and paths as text and parse such text again. The reader test feeds hand-built
 * big-endian bytes, first whole and then cut short. The tests share no state.
 */
#include "engine/movie/font_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/movie/sfnt_kern_reader.h"

namespace quenvar {
namespace {

void Fill(GlyphTable& table, std::initializer_list<std::uint16_t> codes) {
    for (const std::uint16_t code : codes) {
        GlyphRecord record;
        record.code = code;
        table.Insert(record);
    }
}

TEST(FontTablesTest, GlyphFindResults) {
    const GlyphTable empty;
    // An empty table has a miss value of its own, -1, apart from the -2 for a code above the last
    // entry.
    EXPECT_EQ(empty.Find(5), -1);
    GlyphTable table;
    Fill(table, {30, 10, 20});
    // A miss below some entry carries the insert position. Code 15 belongs before entry 1, so Find
    // gives -(1 + 3) = -4, and a caller gets the position back as -result - 3.
    struct Case {
        std::uint16_t code;
        std::int32_t result;
    };
    // -(i+3) before entry i; -(i+4) after entry i; -2 above the last.
    for (const Case c : {Case{10, 0}, Case{20, 1}, Case{30, 2}, Case{5, -3}, Case{15, -4},
                         Case{25, -5}, Case{31, -2}}) {
        EXPECT_EQ(table.Find(c.code), c.result) << c.code;
    }
}

TEST(FontTablesTest, GlyphInsertKeepsOrderAndFirstRecord) {
    GlyphTable table;
    std::vector<std::uint16_t> codes;
    for (std::uint16_t i = 0; i < 300; ++i) {
        GlyphRecord record;
        // 7919 shares no factor with 1000, so the 300 values of i give 300 different codes in
        // scattered order: 0, 919, 838 and so on.
        record.code = static_cast<std::uint16_t>((i * 7919) % 1000);
        record.advance = i;
        const std::int32_t index = table.Insert(record);
        ASSERT_GE(index, 0);
        EXPECT_EQ(table.At(static_cast<std::uint32_t>(index))->code, record.code);
    }
    for (std::uint32_t i = 1; i < table.Count(); ++i) {
        EXPECT_LT(table.At(i - 1)->code, table.At(i)->code);
    }
    // Code 0 came in first with advance 0. The second insert returns its index and leaves the
    // stored record alone; an overwrite would show as 999.
    GlyphRecord again;
    again.code = 0;
    again.advance = 999;
    EXPECT_EQ(table.Insert(again), 0);
    EXPECT_EQ(table.At(0)->advance, 0);
}

TEST(FontTablesTest, KerningInsertFindAndMerge) {
    KerningTable table;
    EXPECT_EQ(table.FindFirst(65), -1);
    // The fields are adjustment, first and second. The pairs arrive unsorted and must end up
    // sorted by first, then by second.
    for (const KerningPair pair :
         {KerningPair{-1, 66, 70}, KerningPair{-2, 65, 90}, KerningPair{-3, 65, 80},
          KerningPair{-4, 66, 60}, KerningPair{-5, 65, 85}}) {
        ASSERT_GE(table.Insert(pair), 0);
    }
    const std::uint16_t order[][2] = {{65, 80}, {65, 85}, {65, 90}, {66, 60}, {66, 70}};
    ASSERT_EQ(table.Count(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(table.At(i)->first, order[i][0]);
        EXPECT_EQ(table.At(i)->second, order[i][1]);
    }
    // FindFirst gives the lowest index with that first code and uses the miss codes of the glyph
    // table. Find for a full pair gives a plain -1 even between entries, as for (65, 86).
    EXPECT_EQ(table.FindFirst(66), 3);
    EXPECT_EQ(table.FindFirst(64), -3);
    EXPECT_EQ(table.FindFirst(67), -2);
    EXPECT_EQ(table.Find(65, 85), 1);
    EXPECT_EQ(table.Find(65, 86), -1);
    EXPECT_EQ(table.Insert({-9, 65, 85}), 1);
    EXPECT_EQ(table.At(1)->adjustment, -5);

    KerningTable bulk;
    for (const KerningPair pair : {KerningPair{1, 90, 1}, KerningPair{2, 65, 2},
                                   KerningPair{3, 90, 1}, KerningPair{4, 65, 1}}) {
        bulk.Append(pair);
    }
    // Runs once after the appends and before the lookups. The four pairs become (65, 1), (65, 2)
    // and (90, 1), and equal pairs have to keep their order of arrival for adjustment 1 to win
    // over 3.
    bulk.SortAndMerge();
    ASSERT_EQ(bulk.Count(), 3u);
    EXPECT_EQ(bulk.Find(65, 1), 0);
    EXPECT_EQ(bulk.At(2)->adjustment, 1);  // the first of two equal pairs stays
}

TEST(FontTablesTest, KeyTexts) {
    // The charset is written in hex without padding, so 128 becomes 80. An empty style still
    // leaves both slashes.
    EXPECT_EQ(FormatFontKey(u"Arial", kFontStyleBold, kAnyCharset), u"Arial/B/ffffffff");
    EXPECT_EQ(FormatFontKey(u"Arial", kFontStyleBold | kFontStyleItalic, 128), u"Arial/BI/80");
    EXPECT_EQ(FormatFontKey(u"Arial", 0, 0), u"Arial//0");
    EXPECT_EQ(ParseFontKey(u"Times New Roman/I/1"), u"Times New Roman");
    EXPECT_EQ(ParseFontKey(u"Plain"), u"Plain");

    const std::u16string fileKey = FormatFontFileKey(u"/fonts/a*b.ttc", 26);
    EXPECT_EQ(fileKey, u"/fonts/a*b.ttc*1a");
    std::u16string path;
    std::uint32_t index = 99;
    // The path ends at the first '*'.
    ParseFontFileKey(fileKey, path, index);
    EXPECT_EQ(path, u"/fonts/a");
    ParseFontFileKey(u"/fonts/x.ttf*1A", path, index);
    EXPECT_EQ(path, u"/fonts/x.ttf");
    EXPECT_EQ(index, 26u);
    // The index still holds 26 from the call before, so the 0 shows that a key without a '*'
    // resets it.
    ParseFontFileKey(u"/fonts/y.ttf", path, index);
    EXPECT_EQ(index, 0u);

    FontDescriptor descriptor;
    SetFontName(descriptor.requestedName, std::u16string(100, u'x'));
    EXPECT_EQ(std::u16string(descriptor.requestedName).size(), kFontNameMaxUnits);
}

TEST(FontTablesTest, KernTableReader) {
    // Version 0, two subtables: a minimum-value one (skipped) and a format-0 kerning one.
    const std::vector<std::uint8_t> table = {
        0, 0, 0, 2,                                             // version, subtables
        0, 0, 0, 8,  0,    3,    0xaa, 0xbb,                    // minimum values, length 8
        0, 0, 0, 26, 0,    1,    0,    2,    0, 0, 0, 0, 0, 0,  // kerning, 2 pairs
        0, 5, 0, 3,  0xff, 0xf0, 0,    1,    0, 2, 0, 10};
    std::vector<KernGlyphPair> pairs;
    // The second subtable has 6 header bytes, 8 bytes of format-0 fields and 2 pairs of 6 bytes,
    // 26 in all. The pairs keep their file order, with left 5 ahead of left 1.
    EXPECT_EQ(ReadKernGlyphPairs(table, pairs), 1);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].left, 5);
    EXPECT_EQ(pairs[0].right, 3);
    EXPECT_EQ(pairs[1].left, 1);

    // Cut inside the second pair: the first is kept, the result reports the damage.
    pairs.clear();
    // Of the 38 bytes 35 remain, so the second pair has 3 of its 6 bytes.
    EXPECT_EQ(ReadKernGlyphPairs(std::span(table).first(table.size() - 3), pairs), 0);
    EXPECT_EQ(pairs.size(), 1u);
    // Another version gives no pairs; a header cut short fails.
    const std::uint8_t apple[] = {0, 1, 0, 0, 0, 0, 0, 0};
    pairs.clear();
    EXPECT_EQ(ReadKernGlyphPairs(apple, pairs), 1);
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(ReadKernGlyphPairs(std::span(apple).first(3), pairs), 0);
}

}  // namespace
}  // namespace quenvar
