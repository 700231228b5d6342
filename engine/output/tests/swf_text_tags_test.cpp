/*
 * Builds small movies out of fonts, static texts and edit fields, writes them as SWF and checks
 * the bytes of the tags that come out. ReadFont2, ReadText and ReadEditText each parse one tag
 * body, field by field, into a plain struct whose consumed flag tells whether the parse ended
 * exactly at the end of the body. Tests built on Movie add their bins, place or reference them,
 * and call Produce last. One test drives SwfTextEncoder directly, and the final two hand the movie
 * to swfdump and swfplay, so that the result is not judged by the readers here alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/movie/font_bin.h"
#include "engine/movie/font_server.h"
#include "engine/movie/tests/font_test_support.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"
#include "engine/output/swf_text_encoder.h"
#include "engine/output/tests/swf_check.h"
#include "engine/output/tests/swf_text_movie.h"

namespace quenvar {
namespace {

using swf_check::Bytes;
using namespace swf_text_check;

// What the DefineFont2 body says.
struct Font2 {
    unsigned id = 0;
    unsigned flags = 0;
    unsigned language = 0;
    std::string name;
    // Measured from the start of the offset table itself, with one entry more than there are
    // glyphs.
    std::vector<std::uint32_t> offsets;  // the glyphs', then the code table's
    std::vector<unsigned> codes;
    // The byte each glyph offset points at. A wrong offset shows up here even when the table looks
    // plausible.
    std::vector<unsigned> firstShapeBytes;
    std::vector<int> metrics;  // ascent, descent, leading (layout only)
    std::vector<int> advances;
    std::vector<Bytes> bounds;
    unsigned kerningCount = 0;
    std::vector<int> kerning;  // first code, second code, adjustment per pair
    // True when the reader stopped exactly at the end of the body, so that surplus or missing
    // bytes fail a test.
    bool consumed = false;
};

// Two cursors share the work: the first runs over the header and the offset table, the second
// starts at the code table and goes on to the end. The glyph shapes between them are not parsed,
// only their first bytes are sampled. A font without glyphs still has one table entry, so
// offsets.back() can be used for it too.
Font2 ReadFont2(const Bytes& body) {
    Font2 font;
    Reader in(body);
    font.id = in.U16();
    font.flags = in.U8();
    font.language = in.U8();
    font.name = in.Text(in.U8());
    const unsigned count = in.U16();
    // Taken after the glyph count and before the first offset, because the offsets count from this
    // position.
    const std::size_t tableStart = in.At();
    const bool wideOffsets = (font.flags & 0x08) != 0;
    // Runs once more than there are glyphs, since the extra entry leads to the code table. Two
    // glyphs with 16-bit offsets make a table of 3 * 2 = 6 bytes.
    for (unsigned i = 0; i <= count; ++i) font.offsets.push_back(wideOffsets ? in.U32() : in.U16());
    for (unsigned i = 0; i < count; ++i) {
        // at() throws for an offset beyond the body, so a broken table ends the test rather than
        // reading stray memory.
        font.firstShapeBytes.push_back(body.at(tableStart + font.offsets[i]));
    }
    Reader codes(body, tableStart + font.offsets.back());
    for (unsigned i = 0; i < count; ++i) {
        font.codes.push_back((font.flags & 0x04) != 0 ? codes.U16() : codes.U8());
    }
    // The layout part follows the codes without a gap: three metrics, then all advances, then all
    // bounds, then the kerning pairs. It has no glyph count of its own and relies on the one from
    // the header.
    if ((font.flags & 0x80) != 0) {
        for (int i = 0; i < 3; ++i) font.metrics.push_back(codes.S16());
        for (unsigned i = 0; i < count; ++i) font.advances.push_back(codes.S16());
        for (unsigned i = 0; i < count; ++i) {
            // The packed bytes are kept, not just the decoded numbers, because the tests also
            // check how tightly a rectangle is stored. ReadRect serves here only to move the
            // cursor to its end.
            const std::size_t start = codes.At();
            codes.ReadRect();
            font.bounds.emplace_back(body.begin() + static_cast<std::ptrdiff_t>(start),
                                     body.begin() + static_cast<std::ptrdiff_t>(codes.At()));
        }
        font.kerningCount = codes.U16();
        // Each pair adds three numbers, so pair i starts at kerning[3 * i]. The two codes have the
        // same width as in the code table, while the adjustment is a signed 16-bit value.
        for (unsigned i = 0; i < font.kerningCount; ++i) {
            for (int j = 0; j < 2; ++j) {
                font.kerning.push_back(
                    static_cast<int>((font.flags & 0x04) != 0 ? codes.U16() : codes.U8()));
            }
            font.kerning.push_back(codes.S16());
        }
    }
    font.consumed = codes.AtEnd();
    return font;
}

// ---- DefineFont2 ----

TEST(SwfFontTag, CodesNamesAndFlagsFollowTheVersion) {
    struct Case {
        const char16_t* version;
        const char16_t* codepage;
        std::u16string codes;
        unsigned flags;
        std::string name;
        std::vector<unsigned> targetCodes;
        std::uint32_t fontFlags = 0;  // FontBinFlags before the writer
        bool shiftJis = false;        // the Shift_JIS flag afterwards
    };
    // Flag 0x04 is added as soon as a target code needs more than one byte. The euro sign is 0x80
    // in windows-1252 and leaves it clear, but as 0x20AC it turns 0x20 into 0x24. In the same way
    // 0x8341 turns 0x40 into 0x44.
    const std::vector<Case> cases = {
        // Windows-1252: the euro sign is byte 0x80. Pixel alignment shows only from version 6;
        // a stale Shift_JIS flag is cleared.
        {u"5",
         u"windows-1252",
         u"A\u20ac",
         0x10,
         "Caf\xe9",
         {0x41, 0x80},
         kFontFlagPixelAlign | kFontFlagShiftJIS,
         false},
        // Unicode: codes above 255 need the wide code table.
        {u"6", u"windows-1252", u"A\u20ac", 0x24, "Caf\xc3\xa9", {0x41, 0x20AC}},
        {u"6", u"", u"AB", 0x20, "Caf\xc3\xa9", {0x41, 0x42}},
        // Shift-JIS: katakana A is 0x8341; the name's e with acute has no code and becomes
        // the default glyph's.
        {u"5", u"Shift_JIS", u"A\u30a2", 0x44, "Caf ", {0x41, 0x8341}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie movie;
        movie.Set(u"media.flash.version", c.version);
        movie.Set(u"media.flash.codepage", c.codepage);
        std::int32_t fontId = -1;
        FontBin* font = movie.AddBoxFont(u"Caf\u00e9", c.codes, &fontId);
        font->languageCode = 2;
        font->flags = c.fontFlags;
        // Only glyphs marked as used reach the tag. Without this call the code table would come
        // out empty.
        ASSERT_EQ(font->UseGlyphs(c.codes, 0), 1);
        movie.Reference(fontId);

        const auto tags = MovieTags(movie.Produce());
        const Tag* tag = FindTag(tags, kSwfTagDefineFont2);
        ASSERT_NE(tag, nullptr);
        const Font2 read = ReadFont2(tag->body);
        EXPECT_EQ(read.id, static_cast<unsigned>(fontId));
        EXPECT_EQ(read.flags, c.flags);
        EXPECT_EQ(read.language, 2u);
        EXPECT_EQ(read.name, c.name);
        EXPECT_EQ(read.codes, c.targetCodes);
        // Looks at the model, not at the tag: writing updates the font's own flags, so this check
        // has to come after Produce. The first row starts with the flag set and must end with it
        // cleared.
        EXPECT_EQ((font->flags & kFontFlagShiftJIS) != 0, c.shiftJis);
        EXPECT_TRUE(read.consumed);
        // 16-bit offsets: the first shape right after the table, every shape opening with
        // NumFillBits 1, NumLineBits 0.
        EXPECT_EQ(read.offsets.front(), 2u * (c.codes.size() + 1));
        // 0x10 holds both counts in one byte, the 1 in the upper four bits and the 0 in the lower
        // four.
        for (const unsigned first : read.firstShapeBytes) EXPECT_EQ(first, 0x10u);
    }
}

// Through the normal movie path a font with layout gets placeholder rectangles and an empty
// kerning table, even though the model holds real boxes and a kerning pair. Metrics and advances
// are still the real ones.
TEST(SwfFontTag, LayoutHasFixedBoundsAndNoKerning) {
    Movie movie;
    movie.Set(u"media.flash.version", u"6");
    std::int32_t fontId = -1;
    FontBin* font = movie.AddBoxFont(u"Boxes", u"abc", &fontId);
    font->flags |= kFontFlagNeedsLayout;
    ASSERT_EQ(font->AddKerningPair(u'a', u'b', -40), 1);
    ASSERT_EQ(font->UseGlyphs(u"abc", 0), 1);
    // A font that no text used: no glyphs and so no layout either.
    std::int32_t unusedId = -1;
    movie.AddBoxFont(u"Unused", u"abc", &unusedId)->flags |= kFontFlagNeedsLayout;
    movie.Reference(fontId);
    movie.Reference(unusedId);

    std::vector<Font2> fonts;
    for (const Tag& tag : MovieTags(movie.Produce())) {
        if (tag.code == kSwfTagDefineFont2) fonts.push_back(ReadFont2(tag.body));
    }
    // The indexes below rely on the tags coming in the order of the Reference calls.
    ASSERT_EQ(fonts.size(), 2u);
    const Font2& read = fonts[0];
    // 0x80 for the layout part and 0x20 as in the other version 6 fonts; all codes fit in a byte,
    // so 0x04 stays clear.
    EXPECT_EQ(read.flags, 0xA0u);
    EXPECT_EQ(read.codes, (std::vector<unsigned>{'a', 'b', 'c'}));
    EXPECT_EQ(read.metrics, (std::vector<int>{800, 200, 30}));
    EXPECT_EQ(read.advances, (std::vector<int>{600, 600, 600}));
    // The smallest rectangle there is: a field width of 1 in five bits and four one-bit zeros.
    // These 9 bits are padded to two bytes, 00001000 00000000.
    for (const Bytes& bounds : read.bounds) EXPECT_EQ(bounds, (Bytes{0x08, 0x00}));
    EXPECT_EQ(read.kerningCount, 0u);
    EXPECT_TRUE(read.consumed);

    const Font2& unused = fonts[1];
    // The layout bit is missing although the font asked for layout, because there are no glyphs to
    // describe.
    EXPECT_EQ(unused.flags, 0x20u);
    EXPECT_TRUE(unused.codes.empty());
    // The single entry is the code table's offset. It is 2, just past the entry's own two bytes.
    EXPECT_EQ(unused.offsets, (std::vector<std::uint32_t>{2}));
    EXPECT_TRUE(unused.consumed);
}

// Asked for them, the tag carries the glyphs' own bounds and the kerning pairs between used
// glyphs.
TEST(SwfFontTag, LayoutWithBoundsAndKerningWhenAsked) {
    FontBin font;
    font.SetFontInfo(u"Boxes", 0, 0, 800, 200, 30, u' ');
    for (const char16_t code : std::u16string_view(u"abz")) AddBoxGlyph(font, code, 500, 600);
    font.flags |= kFontFlagNeedsLayout;
    // No movie and no settings are involved here, so the encoding that Configure would otherwise
    // settle is set by hand.
    font.targetEncoding = FontTargetEncoding::kWindows1252;
    ASSERT_EQ(font.AddKerningPair(u'a', u'b', -40), 1);
    ASSERT_EQ(font.AddKerningPair(u'a', u'z', 25), 1);  // z is not used
    ASSERT_EQ(font.UseGlyphs(u"ab", 0), 1);
    SwfTagStream stream;
    ASSERT_EQ(stream.Begin(0, 0, 0), 1);
    // The movie path tested above gives fixed bounds and no kerning. Calling the encoder with
    // these arguments is what brings out the real ones.
    ASSERT_EQ(SwfTextEncoder(stream).WriteDefineFont2(7, font, false, false), 1);
    const Tag tag = MovieTags(swf_tools::WrapMovie(swf_check::StreamBytes(stream), 5)).at(0);
    ASSERT_EQ(tag.code, kSwfTagDefineFont2);
    const Font2 read = ReadFont2(tag.body);
    EXPECT_EQ(read.flags, 0x90u);
    EXPECT_EQ(read.codes, (std::vector<unsigned>{'a', 'b'}));
    ASSERT_EQ(read.bounds.size(), 2u);
    // The values come as xmin, xmax, ymin, ymax. The box stands on the baseline at y 0 and reaches
    // up to -700, because y grows downwards.
    EXPECT_EQ(Reader(read.bounds[0]).ReadRect(), (std::vector<std::int32_t>{0, 500, -700, 0}));
    // -700 needs 11 bits with its sign, since ten bits end at -512. Five bits for the width and 4
    // * 11 for the fields make 49 bits, which round up to 7 bytes.
    EXPECT_EQ(read.bounds[0].size(), 7u);  // 11-bit fields
    // The pair with z is left out although the font holds it, because a pair is written only when
    // both of its glyphs are used.
    EXPECT_EQ(read.kerning, (std::vector<int>{'a', 'b', -40}));
    EXPECT_TRUE(read.consumed);
}

TEST(SwfFontTag, LargeGlyphShapesGetWideOffsets) {
    // 120 glyphs of 300 zigzag edges each: far more than 16-bit offsets can reach.
    Movie movie;
    movie.Set(u"media.flash.version", u"6");
    auto font = std::make_unique<FontBin>();
    font->SetFontInfo(u"Zigzag", kFontStyleBold | kFontStyleItalic, 0, 800, 200, 0, u' ');
    ShapeBin source;
    source.SetKeepMoves(1);
    source.MoveTo(0, 0);
    // The x value alternates between 700 and 0 while y climbs by 3 units a step, to -900 at the
    // end. No edge continues the direction of the one before it.
    for (int i = 1; i <= 300; ++i) source.LineTo((i % 2) * 700, -(i * 3));
    std::u16string codes;
    // The codes run from 0x100 to 0x177, all above 255, so the wide code table is needed as well
    // as the wide offsets.
    for (char16_t code = 0x100; code < 0x100 + 120; ++code) {
        ASSERT_GE(font->AddGlyph(code, 700, nullptr, &source, 0, source.EdgeCount()), 0);
        codes.push_back(code);
    }
    ASSERT_EQ(font->UseGlyphs(codes, 0), 1);
    std::int32_t fontId = -1;
    movie.Add(std::move(font), &fontId);
    movie.Reference(fontId);

    const auto tags = MovieTags(movie.Produce());
    const Tag* tag = FindTag(tags, kSwfTagDefineFont2);
    ASSERT_NE(tag, nullptr);
    const Font2 read = ReadFont2(tag->body);
    // 0x08 stands for the 32-bit offsets, 0x04 for the two-byte codes, and the two lowest bits for
    // the bold and italic styles given to SetFontInfo.
    EXPECT_EQ(read.flags, 0x20u | 0x08u | 0x04u | 0x02u | 0x01u);
    ASSERT_EQ(read.offsets.size(), 121u);
    EXPECT_EQ(read.offsets.front(), 4u * 121u);
    // The last offset passes 65535 once the glyphs average 547 bytes, which is less than two bytes
    // for each of their 300 edges.
    EXPECT_GT(read.offsets.back(), 0xFFFFu);
    // All glyphs have the same outline, so the same size.
    const std::uint32_t step = read.offsets[1] - read.offsets[0];
    // The loop includes the final entry, so it also proves that the code table starts directly
    // behind the last glyph.
    for (std::size_t i = 1; i < read.offsets.size(); ++i) {
        EXPECT_EQ(read.offsets[i] - read.offsets[i - 1], step) << "glyph " << i;
    }
    EXPECT_EQ(read.codes.front(), 0x100u);
    EXPECT_EQ(read.codes.back(), 0x100u + 119u);
    EXPECT_TRUE(read.consumed);
}

// ---- DefineText ----

// A style record as the text tags carry it.
struct StyleRecord {
    // Tells which of the fields below were present. Fields that were absent keep their zero or
    // empty defaults, so check the flag before trusting a zero.
    unsigned flags = 0;
    unsigned fontId = 0;
    std::vector<unsigned> colour;
    int x = 0;
    int y = 0;
    unsigned height = 0;
};

struct TextRecords {
    unsigned code = 0;
    unsigned glyphBits = 0;
    unsigned advanceBits = 0;
    std::vector<std::int32_t> matrix;
    std::vector<std::int32_t> bounds;
    std::vector<StyleRecord> styles;     // one before each glyph record
    std::vector<unsigned> glyphCounts;   // per glyph record
    // Advances and glyphs run on across the records. Use glyphCounts to find where one record ends
    // and the next begins.
    std::vector<std::int32_t> advances;  // all of them
    std::vector<std::uint32_t> glyphs;   // all of them
    bool consumed = false;
};

// Reads style and glyph records in turn until a zero flags byte ends the list. DefineText2 differs
// from DefineText only in carrying a fourth colour byte, for alpha.
TextRecords ReadText(const Tag& tag) {
    const bool alpha = tag.code == kSwfTagDefineText2;
    TextRecords text;
    text.code = tag.code;
    Reader in(tag.body);
    in.U16();
    text.bounds = in.ReadRect();
    text.matrix = in.ReadMatrix();
    text.glyphBits = in.U8();
    text.advanceBits = in.U8();
    // No real byte equals 0xFFFFFFFF. The test for it ends the loop when the input runs out before
    // the closing zero, and consumed can then be checked by the caller.
    for (unsigned flags = in.U8(); flags != 0 && flags != 0xFFFFFFFFu; flags = in.U8()) {
        StyleRecord style;
        style.flags = flags;
        if ((flags & 0x08) != 0) style.fontId = in.U16();
        if ((flags & 0x04) != 0) {
            for (int i = 0; i < (alpha ? 4 : 3); ++i) style.colour.push_back(in.U8());
        }
        if ((flags & 0x01) != 0) style.x = in.S16();
        if ((flags & 0x02) != 0) style.y = in.S16();
        // The height depends on the same flag as the font id but is stored after the offsets, so
        // the two cannot be read together.
        if ((flags & 0x08) != 0) style.height = in.U16();
        text.styles.push_back(style);
        const unsigned count = in.U8();
        text.glyphCounts.push_back(count);
        // Glyph index and advance alternate as bit fields with the widths from the tag's header.
        // The next record starts on a whole byte, hence the Align after the loop.
        for (unsigned i = 0; i < count; ++i) {
            text.glyphs.push_back(in.Bits(static_cast<int>(text.glyphBits)));
            text.advances.push_back(in.SignedBits(static_cast<int>(text.advanceBits)));
        }
        in.Align();
    }
    text.consumed = in.AtEnd();
    return text;
}

class SwfStaticTextTest : public ::testing::Test {
protected:
    // The movie owns the font, and font_ only points into it. All texts of a test share this one
    // font.
    void SetUp() override { font_ = movie_.AddBoxFont(u"Boxes", u"ABC", &fontId_); }

    // A text starting with FONT and HEIGHT (advances of 600 units give 234 twips at 400).
    std::unique_ptr<TextBin> NewText(std::uint32_t height = 400) {
        auto text = std::make_unique<TextBin>();
        text->SetFont(static_cast<std::uint32_t>(fontId_), font_);
        text->SetHeight(height);
        return text;
    }

    // Places the text and reads its tag back (code 0 when none was written).
    TextRecords WriteAndRead(std::unique_ptr<TextBin> text) {
        std::int32_t id = -1;
        movie_.Add(std::move(text), &id);
        movie_.Place(id, 1);
        const auto tags = MovieTags(movie_.Produce());
        const Tag* tag = FindTag(tags, kSwfTagDefineText);
        if (tag == nullptr) tag = FindTag(tags, kSwfTagDefineText2);
        return tag != nullptr ? ReadText(*tag) : TextRecords{};
    }

    // Declared ahead of the raw pointer to the font it holds.
    Movie movie_;
    FontBin* font_ = nullptr;
    std::int32_t fontId_ = -1;
};

// Font, height, colour and position are set by separate calls but must end up in a single record:
// 0x80 | 0x08 | 0x04 | 0x02 | 0x01 = 0x8F.
TEST_F(SwfStaticTextTest, StyleRecordsAreMergedAndGlyphsFollow) {
    auto text = NewText();
    text->SetColor(0x00FF8000, 0);
    text->MoveTo(100, 500);
    ASSERT_EQ(text->AddTextRun(u"AB", 0), 1);
    const TextRecords read = WriteAndRead(std::move(text));
    EXPECT_EQ(read.code, kSwfTagDefineText);
    ASSERT_EQ(read.styles.size(), 1u);
    const StyleRecord& style = read.styles[0];
    EXPECT_EQ(style.flags, 0x8Fu);
    EXPECT_EQ(style.fontId, static_cast<unsigned>(fontId_));
    EXPECT_EQ(style.colour, (std::vector<unsigned>{0xFF, 0x80, 0x00}));
    EXPECT_EQ(style.x, 100);
    EXPECT_EQ(style.y, 500);
    EXPECT_EQ(style.height, 400u);
    EXPECT_EQ(read.glyphCounts, (std::vector<unsigned>{2}));
    // These are positions in the tag's glyph list, not character codes. With only 0 and 1 in use,
    // one bit per index is enough.
    EXPECT_EQ(read.glyphs, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(read.advances, (std::vector<std::int32_t>{234, 234}));
    EXPECT_EQ(read.glyphBits, 1u);
    EXPECT_EQ(read.advanceBits, 9u);  // 234 takes 8 bits, plus the sign
    EXPECT_TRUE(read.consumed);
    // The boxes: x from 100 to 334 + 195, y from 500 - 273 to 500; one twip more each side.
    EXPECT_EQ(read.bounds, (std::vector<std::int32_t>{99, 530, 226, 501}));
}

TEST_F(SwfStaticTextTest, AlphaColourMakesDefineText2) {
    auto text = NewText();
    text->SetColor(0x80102030, 1);
    ASSERT_EQ(text->AddTextRun(u"A", 0), 1);
    const TextRecords read = WriteAndRead(std::move(text));
    EXPECT_EQ(read.code, kSwfTagDefineText2);
    ASSERT_EQ(read.styles.size(), 1u);
    // There was no MoveTo, so neither offset bit is set: 0x80 | 0x08 | 0x04 = 0x8C.
    EXPECT_EQ(read.styles[0].flags, 0x8Cu);
    // The model keeps alpha in the top byte, 0x80 of 0x80102030, while the tag stores it last.
    EXPECT_EQ(read.styles[0].colour, (std::vector<unsigned>{0x10, 0x20, 0x30, 0x80}));
    EXPECT_TRUE(read.consumed);
}

TEST_F(SwfStaticTextTest, LongRunsAreCutAndRunsJoinAtThePen) {
    auto text = NewText(40);  // advances of 23 twips
    ASSERT_EQ(text->AddTextRun(std::u16string(300, u'A'), 0), 1);
    ASSERT_EQ(text->AddTextRun(u"B", 0), 1);  // a second TEXT record right after
    // A move to where the pen already is, as the player sees it: no offset.
    text->SetPenPosition(0, 0);
    text->MoveTo(301 * 23, 0);
    ASSERT_EQ(text->AddTextRun(u"C", 0), 1);
    // A style run at the end, with no text after it.
    text->SetColor(0x00FF0000, 0);
    const TextRecords read = WriteAndRead(std::move(text));
    // The 300 letters are cut after 127 and again after 254, which leaves 46. The B and the C keep
    // records of their own, and the colour set at the end adds none.
    EXPECT_EQ(read.glyphCounts, (std::vector<unsigned>{127, 127, 46, 1, 1}));
    ASSERT_EQ(read.styles.size(), 5u);
    EXPECT_EQ(read.styles[0].flags, 0x88u);
    EXPECT_EQ(read.styles[0].height, 40u);
    // Where a long run is merely cut, the next record repeats nothing: font, height and pen
    // position carry over from the record before it.
    EXPECT_EQ(read.styles[1].flags, 0x80u);
    EXPECT_EQ(read.styles[2].flags, 0x80u);
    EXPECT_EQ(read.styles[3].flags, 0x81u);
    // A new text record states its x even when it starts where the last one ended: 300 advances of
    // 23 twips, or 6900.
    EXPECT_EQ(read.styles[3].x, 300 * 23);
    EXPECT_EQ(read.styles[4].flags, 0x80u);
    EXPECT_EQ(read.advances.size(), 302u);
    EXPECT_TRUE(read.consumed);
}

TEST_F(SwfStaticTextTest, FarTextIsScaledIntoSixteenBits) {
    auto text = NewText();
    text->MoveTo(40000, 1000);
    ASSERT_EQ(text->AddTextRun(u"A", 0), 1);
    // Has to be read before WriteAndRead takes the text over.
    const Rect bounds = text->GetBounds();
    const double scale = ComputeFitScale(bounds, -32768, 32767);
    ASSERT_LT(scale, 1.0);
    // Rounds halves upwards. The expected numbers must be rounded the same way as the written
    // ones, or they would differ by one at some scales.
    const auto scaled = [scale](int value) {
        return static_cast<int>(std::floor(value * scale + 0.5));
    };
    // Offsets are signed 16-bit fields and 40000 does not fit. The records are therefore shrunk
    // and the matrix enlarges them again, which brings 40000 * scale back to 40000 apart from
    // rounding.
    const TextRecords read = WriteAndRead(std::move(text));
    ASSERT_EQ(read.styles.size(), 1u);
    EXPECT_EQ(read.styles[0].flags, 0x8Bu);
    EXPECT_EQ(read.styles[0].x, scaled(40000));
    EXPECT_EQ(read.styles[0].y, scaled(1000));
    EXPECT_EQ(read.styles[0].height, static_cast<unsigned>(scaled(400)));
    EXPECT_EQ(read.advances, (std::vector<std::int32_t>{scaled(234)}));
    // The matrix enlarges by 1 / scale; the bounds stay as they are.
    EXPECT_NEAR(read.matrix[0] / 65536.0, 1.0 / scale, 1e-4);
    EXPECT_NEAR(read.matrix[1] / 65536.0, 1.0 / scale, 1e-4);
    // One twip of margin is added to the unscaled right edge.
    EXPECT_EQ(read.bounds[1], bounds.xmax + 1);
    EXPECT_TRUE(read.consumed);
}

// A text without any runs has nothing to define, yet its placement still goes out. Either version
// of the place tag is accepted.
TEST_F(SwfStaticTextTest, EmptyTextIsNotDefinedButStillPlaced) {
    std::int32_t id = -1;
    movie_.Add(std::make_unique<TextBin>(), &id);
    movie_.Place(id, 1);
    const auto tags = MovieTags(movie_.Produce());
    EXPECT_EQ(FindTag(tags, kSwfTagDefineText), nullptr);
    EXPECT_EQ(FindTag(tags, kSwfTagDefineText2), nullptr);
    EXPECT_TRUE(FindTag(tags, kSwfTagPlaceObject2) != nullptr ||
                FindTag(tags, kSwfTagPlaceObject) != nullptr);
}

// ---- DefineEditText ----

struct EditText {
    std::vector<std::int32_t> bounds;
    unsigned flags = 0;
    unsigned fontId = 0;
    unsigned fontHeight = 0;
    std::vector<unsigned> colour;
    unsigned maxLength = 0;
    std::vector<unsigned> layout;
    std::string variable;
    std::string text;
    bool consumed = false;
};

// Reads the optional fields in their fixed order, which is not the order of their flag bits: font,
// colour, maximum length, layout. The variable name has no flag and is present even when empty, as
// a lone terminator.
EditText ReadEditText(const Bytes& body) {
    EditText edit;
    Reader in(body);
    in.U16();
    edit.bounds = in.ReadRect();
    edit.flags = in.U16();
    if ((edit.flags & 0x01) != 0) {
        edit.fontId = in.U16();
        edit.fontHeight = in.U16();
    }
    if ((edit.flags & 0x04) != 0) {
        for (int i = 0; i < 4; ++i) edit.colour.push_back(in.U8());
    }
    if ((edit.flags & 0x02) != 0) edit.maxLength = in.U16();
    if ((edit.flags & 0x2000) != 0) {
        edit.layout.push_back(in.U8());
        for (int i = 0; i < 4; ++i) edit.layout.push_back(in.U16());
    }
    edit.variable = in.TextZ();
    if ((edit.flags & 0x80) != 0) edit.text = in.TextZ();
    edit.consumed = in.AtEnd();
    return edit;
}

TEST(SwfEditTextTag, FieldsAndInitialTextEncoding) {
    struct Case {
        const char16_t* version;
        const char16_t* codepage;
        bool withFont;
        std::u16string initial;
        std::string written;
    };
    // The field's text follows the font's encoding only when there is a font and the version is
    // below 6. The third row has the version and codepage of the first, but without a font its
    // text comes out as UTF-8.
    const std::vector<Case> cases = {
        {u"5", u"windows-1252", true, u"Caf\u00e9 \u20ac", "Caf\xe9 \x80"},
        // Shift-JIS has no e with acute: the font's default glyph code stands in.
        {u"5", u"Shift_JIS", true, u"Caf\u00e9 \u30a2", "Caf? \x83\x41"},
        // Without a font, and from version 6: UTF-8.
        {u"5", u"windows-1252", false, u"Caf\u00e9 \u30a2", "Caf\xc3\xa9 \xe3\x82\xa2"},
        {u"6", u"windows-1252", true, u"Caf\u00e9 \u20ac", "Caf\xc3\xa9 \xe2\x82\xac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Movie movie;
        movie.Set(u"media.flash.version", c.version);
        movie.Set(u"media.flash.codepage", c.codepage);
        std::int32_t fontId = -1;
        auto field = std::make_unique<TextFieldBin>();
        if (c.withFont) {
            // The last argument makes the question mark the font's default glyph, which is what
            // the Shift_JIS row expects in place of the accented letter.
            movie.AddBoxFont(u"Boxes", u"?", &fontId, u'?');
            field->SetFont(static_cast<std::uint32_t>(fontId), 240);
        }
        field->SetBounds(Rect{-40, 2000, 0, 600});
        field->SetColor(0x11223344, 1);
        field->SetMaxLength(12);
        field->SetLayout(kAlignCenter, 20, 30, 40, 50);
        field->SetVariableName("_root.answer");
        field->SetText(c.initial.c_str());
        field->flags |= kEditBorder | 0x0400 | 0x8000;  // the last two are never written
        std::int32_t fieldId = -1;
        movie.Add(std::move(field), &fieldId);
        movie.Place(fieldId, 1);

        const auto tags = MovieTags(movie.Produce());
        const Tag* tag = FindTag(tags, kSwfTagDefineEditText);
        ASSERT_NE(tag, nullptr);
        const EditText read = ReadEditText(tag->body);
        // Unlike the bounds of a static text, these are written exactly as given, without a twip
        // of margin.
        EXPECT_EQ(read.bounds, (std::vector<std::int32_t>{-40, 2000, 0, 600}));
        const unsigned fontFlag = c.withFont ? 0x01 : 0x00;
        // One bit for each thing set above: maximum length, colour, initial text, border and
        // layout, plus the font bit in rows that have one.
        EXPECT_EQ(read.flags, fontFlag | 0x02u | 0x04u | 0x80u | 0x0800u | 0x2000u);
        if (c.withFont) {
            EXPECT_EQ(read.fontId, static_cast<unsigned>(fontId));
            EXPECT_EQ(read.fontHeight, 240u);
        }
        // 0x11223344 is alpha first in the model and alpha last in the tag.
        EXPECT_EQ(read.colour, (std::vector<unsigned>{0x22, 0x33, 0x44, 0x11}));
        EXPECT_EQ(read.maxLength, 12u);
        EXPECT_EQ(read.layout, (std::vector<unsigned>{2, 20, 30, 40, 50}));
        EXPECT_EQ(read.variable, "_root.answer");
        EXPECT_EQ(read.text, c.written);
        EXPECT_TRUE(read.consumed);
    }
}

TEST(SwfEditTextTag, OnlyTheFlaggedFieldsAreWritten) {
    Movie movie;
    auto field = std::make_unique<TextFieldBin>();
    field->SetBounds(Rect{0, 100, 0, 100});
    // A font flag without a font to name is dropped.
    field->flags |= kEditReadOnly | kEditHasFont;
    std::int32_t id = -1;
    movie.Add(std::move(field), &id);
    movie.Place(id, 1);
    const auto tags = MovieTags(movie.Produce());
    const Tag* tag = FindTag(tags, kSwfTagDefineEditText);
    ASSERT_NE(tag, nullptr);
    const EditText read = ReadEditText(tag->body);
    // Just the read-only bit is left. Had the font bit stayed, a reader would expect a font id and
    // a height that are not in the body.
    EXPECT_EQ(read.flags, 0x08u);
    EXPECT_EQ(read.variable, "");
    EXPECT_TRUE(read.consumed);
}

// ---- Read back by the independent tools ----

class SwfTextToolsTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on font_
    // and fontId_.
    void SetUp() override {
        testing::UseTestFontConfig();
        server_ = std::make_unique<FontServer>(kFontServerDefaultFlags);
        server_->SetDefaultFamily(kFontSlotSans, nullptr);
        auto font = std::make_unique<FontBin>(server_.get());
        ASSERT_EQ(font->BindFont(u"Bitstream Vera Sans", 0, kAnyCharset, 1), 1);
        font_ = movie_.Add(std::move(font), &fontId_);
    }

    // A static text of the colour, 800 twips high, with its baseline starting at (x, y).
    std::int32_t AddText(std::u16string_view content, std::uint32_t colour, std::int32_t x,
                         std::int32_t y) {
        auto text = std::make_unique<TextBin>();
        text->SetFont(static_cast<std::uint32_t>(fontId_), font_);
        text->SetHeight(800);
        text->SetColor(colour, 0);
        text->MoveTo(x, y);
        // ASSERT needs a function that returns void, so this check reports a failure and carries
        // on.
        EXPECT_EQ(text->AddTextRun(content, 0), 1);
        // Taken while the text is still ours. It describes the last text added, not the sum of
        // them.
        textBounds_ = text->GetBounds();
        std::int32_t id = -1;
        movie_.Add(std::move(text), &id);
        return id;
    }

    // Declared before the movie and so destroyed after it, because the movie's font was built with
    // a pointer to this server.
    std::unique_ptr<FontServer> server_;
    Movie movie_;
    FontBin* font_ = nullptr;
    std::int32_t fontId_ = -1;
    Rect textBounds_;
};

// Writes the movie to the scratch folder; its path.
std::string ScratchMovie(const Bytes& movie, const std::string& name) {
    const auto path = swf_tools::ScratchFile("text_tags", name);
    swf_tools::WriteFile(path, movie);
    return path.string();
}

// The line of the tag of that type in swfdump's output ("type":N), or empty.
std::string DumpLine(const std::string& dump, int type) {
    // The closing comma keeps type 1 from matching type 12.
    const std::string key = "{\"type\":" + std::to_string(type) + ",";
    const std::size_t at = dump.find(key);
    return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
}

TEST_F(SwfTextToolsTest, SwfdumpReadsTheTextTags) {
    QV_REQUIRE_SWFDUMP();
    movie_.Set(u"media.flash.version", u"6");
    movie_.Place(AddText(u"HIH", 0x00FF0000, 200, 1000), 1);
    auto field = std::make_unique<TextFieldBin>();
    field->SetFont(static_cast<std::uint32_t>(fontId_), 240);
    field->SetBounds(Rect{0, 2000, 0, 400});
    field->SetVariableName("score");
    field->SetText(u"H\u00e9");
    std::int32_t fieldId = -1;
    movie_.Add(std::move(field), &fieldId);
    movie_.Place(fieldId, 2);

    int status = 0;
    const std::string dump = swf_tools::RunCommand(
        swf_tools::DumpCommand() + " " + ScratchMovie(movie_.Produce(), "dump.swf"), &status);
    ASSERT_EQ(status, 0) << dump;
    // The parser's tag types: 12 DefineFont (all versions), 25 DefineText, 11 DefineEditText.
    const std::string font = DumpLine(dump, 12);
    EXPECT_NE(font.find("\"fontName\":\"Bitstream Vera Sans\""), std::string::npos) << font;
    // Just H and I, 72 and 73. The accented letter occurs only in the edit field, and a field's
    // initial text adds no glyphs to the font.
    EXPECT_NE(font.find("\"codeUnits\":[72,73]"), std::string::npos) << font;
    EXPECT_NE(font.find("\"emSquareSize\":1024"), std::string::npos) << font;
    const std::string text = DumpLine(dump, 25);
    EXPECT_NE(text.find("\"records\":[{\"fontId\":" + std::to_string(fontId_) +
                        ",\"color\":{\"r\":255,\"g\":0,\"b\":0,\"a\":255},\"offsetX\":200,"
                        "\"offsetY\":1000,\"fontSize\":800,\"entries\":[{\"index\":0,"),
              std::string::npos)
        << text;
    const std::string edit = DumpLine(dump, 11);
    EXPECT_NE(edit.find("\"variableName\":\"score\""), std::string::npos) << edit;
    EXPECT_NE(edit.find("\"text\":\"H\xc3\xa9\""), std::string::npos) << edit;
}

// The real player draws the text in its colour inside its bounds and nowhere else.
TEST_F(SwfTextToolsTest, PlayerDrawsTheTextInsideItsBounds) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay not installed";
    movie_.Set(u"media.width", u"4000");  // 200 x 100 pixels
    movie_.Set(u"media.height", u"2000");
    // A white stage lets the loop below count every pixel of another colour as drawn.
    movie_.Set(u"media.color", u"#ffffff");
    movie_.Place(AddText(u"HIH", 0x00FF0000, 400, 1400), 1);
    const std::string swf = ScratchMovie(movie_.Produce(), "player.swf");
    const std::string png = swf_tools::ScratchFile("text_tags", "player.png").string();
    int status = 0;
    swf_tools::RunPlayer(swf + " " + png + " --width 200 --height 100", &status);
    ASSERT_EQ(status, 0);
    const std::string rgb =
        swf_tools::RunCommand("/usr/bin/convert " + png + " -depth 8 rgb:-", &status);
    ASSERT_EQ(status, 0);
    // Three bytes per pixel and no header, so any other length would make the index arithmetic
    // below wrong.
    ASSERT_EQ(rgb.size(), 200u * 100u * 3u);

    // The bounds in pixels, widened by a pixel for anti-aliasing.
    const int left = textBounds_.xmin / 20 - 1;
    const int right = textBounds_.xmax / 20 + 1;
    const int top = textBounds_.ymin / 20 - 1;
    const int bottom = textBounds_.ymax / 20 + 1;
    int redInside = 0;
    int markedOutside = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * 200 + x) * 3;
            // Goes through an unsigned type because char may be signed, and 255 would then read as
            // -1.
            const auto r = static_cast<std::uint8_t>(rgb[at]);
            const auto g = static_cast<std::uint8_t>(rgb[at + 1]);
            const auto b = static_cast<std::uint8_t>(rgb[at + 2]);
            const bool inside = x >= left && x <= right && y >= top && y <= bottom;
            if (inside && r == 255 && g == 0 && b == 0) ++redInside;
            if (!inside && (r != 255 || g != 255 || b != 255)) ++markedOutside;
        }
    }
    // The stems of H, I and H are several pixels wide and the text 28 pixels tall.
    EXPECT_GT(redInside, 150);
    EXPECT_EQ(markedOutside, 0);
}

}  // namespace
}  // namespace quenvar
