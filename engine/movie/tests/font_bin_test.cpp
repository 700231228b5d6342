#include "engine/movie/font_bin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/font_missing_letters.h"
#include "engine/movie/font_server.h"
#include "engine/movie/tests/font_test_support.h"
#include "engine/movie/tests/shape_test_util.h"

namespace quenvar {
namespace {

constexpr const char16_t* kVera = u"Bitstream Vera Sans";

class FontBinTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::UseTestFontConfig();
        server_ = std::make_unique<FontServer>(kFontServerDefaultFlags);
        server_->SetDefaultFamily(kFontSlotSans, nullptr);
    }

    std::unique_ptr<FontBin> Bound(const char16_t* name, std::uint32_t style = 0) {
        auto font = std::make_unique<FontBin>(server_.get());
        EXPECT_EQ(font->BindFont(name, style, kAnyCharset, 1), 1);
        return font;
    }

    std::int32_t ServerAdvance(const FontBin& font, char16_t code) {
        std::int32_t advance = 0;
        EXPECT_EQ(server_->GetAdvance(font.RecordIndex(), code, advance), 1);
        return advance;
    }

    std::unique_ptr<FontServer> server_;
};

TEST_F(FontBinTest, CollectsUsedGlyphsWithServerAdvancesAndKerning) {
    auto font = Bound(kVera);
    ASSERT_GE(font->RecordIndex(), 0);
    // The default glyph (space) is loaded by the binding but not used.
    ASSERT_EQ(font->Glyphs().Count(), 1u);
    EXPECT_EQ(font->UseGlyphs(u"AVAT", 0), 1);
    ASSERT_EQ(font->Glyphs().Count(), 4u);  // space, A, T, V in code order
    const std::vector<std::uint8_t> marks(font->UsedMarks().begin(), font->UsedMarks().end());
    EXPECT_EQ(marks, (std::vector<std::uint8_t>{0, 1, 1, 1}));

    for (const char16_t code : {u' ', u'A', u'T', u'V'}) {
        const GlyphRecord* glyph = font->GetGlyph(code, 0);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->advance, ServerAdvance(*font, code)) << static_cast<int>(code);
        // Each glyph's outline lies in the font's own glyph shape.
        EXPECT_LE(glyph->shapePos + glyph->shapeSize, font->GlyphShape().EdgeCount());
    }
    // fontTools reads Vera's 'A' as 700.5 units and the A-V pair as -65.5.
    EXPECT_NEAR(font->GetAdvance(u'A', 0), 700.5, 1.0);
    std::int32_t kerning = 0;
    ASSERT_EQ(font->GetKerning(u'A', u'V', kerning), 1);
    EXPECT_NEAR(kerning, -65.5, 1.0);
    std::int32_t served = 0;
    ASSERT_EQ(server_->GetKerning(font->RecordIndex(), u'A', u'V', served), 1);
    EXPECT_EQ(kerning, served);
    EXPECT_EQ(font->Kerning().Find(u'A', u'V'), 0);  // kept in the own table
    EXPECT_EQ(font->AddKerningPair(u'A', u'V', 5), 0);
    ASSERT_EQ(font->GetKerning(u'A', u'V', kerning), 1);
    EXPECT_EQ(kerning, served);

    // Only used glyphs are written; positions follow the code order.
    EXPECT_EQ(font->BuildCodeTable(1), 3);
    EXPECT_EQ(font->BuildCodeTable(1), 1);  // built once
    EXPECT_EQ(font->GlyphIndexOfCode(u'A', 0), 0);
    EXPECT_EQ(font->GlyphIndexOfCode(u'V', 0), 2);
    EXPECT_EQ(font->GlyphIndexOfCode(u' ', 0), -1);
    EXPECT_EQ(font->GlyphIndexOfCode(u'Z', 1), -1);  // its fallback (space) is unused
    ASSERT_EQ(font->KerningUseList().size(), 1u);
    // A glyph used after the build stays out.
    EXPECT_GE(font->UseGlyph(u'W', 0), 0);
    EXPECT_EQ(font->GlyphIndexOfCode(u'W', 0), -1);
}

TEST_F(FontBinTest, MissingFamilyWarnsAndFallsBack) {
    CompileState messages;
    FontBin font(server_.get());
    ASSERT_EQ(font.BindFont(u"NoSuchFamily", 0, kAnyCharset, 1, &messages), 1);
    EXPECT_GE(font.UseGlyph(u'A', 0), 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, kMessageWarning);
    EXPECT_EQ(messages.Messages()[0].code, kFontSubstituteWarningCode);
    EXPECT_EQ(messages.Messages()[0].text, u"Font 'NoSuchFamily' not found - using 'Arial'");
    EXPECT_EQ(std::u16string(font.Descriptor().requestedName), u"NoSuchFamily");

    // A font bound without a server makes its own, which also falls back.
    FontBin own;
    ASSERT_EQ(own.BindFont(u"NoSuchFamily", 0, kAnyCharset, 1), 1);
    EXPECT_GE(own.UseGlyph(u'A', 0), 0);

    // A server without fallback fails the binding, and it is reported.
    FontServer strict(kFontServerSystemFonts);
    FontBin none(&strict);
    EXPECT_EQ(none.BindFont(u"NoSuchFamily", 0, kAnyCharset, 1, &messages), 0);
    EXPECT_EQ(none.RecordIndex(), -1);
    EXPECT_LT(none.UseGlyph(u'A', 1), 0);
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[1].kind, kMessageError);
    EXPECT_EQ(messages.Messages()[1].text, u"Error creating font 'NoSuchFamily'");
}

TEST_F(FontBinTest, NonLatinText) {
    // Liberation Sans (serving "Arial") has Greek and Cyrillic; Vera has no Cyrillic.
    auto arial = Bound(u"Arial");
    for (const std::u16string text : {u"Ωμέγα", u"Привет"}) {
        ASSERT_EQ(arial->UseGlyphs(text, 0), 1);
        for (const char16_t code : text) {
            const GlyphRecord* glyph = arial->GetGlyph(code, 0);
            ASSERT_NE(glyph, nullptr);
            EXPECT_GT(glyph->shapeSize, 0u);
            EXPECT_EQ(glyph->advance, ServerAdvance(*arial, code));
        }
    }
    EXPECT_EQ(arial->UnicodeUsed(), 1);

    auto vera = Bound(kVera);
    EXPECT_EQ(vera->UseGlyph(u'Ж', 0), -1);
    // No fixture font has CJK: with fallback such characters take the default glyph.
    EXPECT_EQ(vera->UseGlyph(u'漢', 1), vera->FindGlyph(u' ', 0));
    EXPECT_EQ(vera->UseGlyphs(u"aЖ", 0), 0);
    EXPECT_EQ(vera->UnicodeUsed(), 0);
}

// Letters drawn as the default glyph are kept to be named: each once, a pair of halves whole,
// no control code or space, no more than the limit. The movie's report names them once per font
// face, the styles of one face together.
TEST_F(FontBinTest, MissingLettersAreNamedOncePerFont) {
    auto vera = Bound(kVera);
    ASSERT_EQ(vera->UseGlyphs(u"東京\r\n東 a", 1), 1);
    ASSERT_EQ(vera->UseGlyphs(u"\U0001F600大阪\U0001F600", 1), 1);
    EXPECT_EQ(vera->UseGlyph(u'Ж', 0), -1);  // without fallback nothing is drawn for it
    EXPECT_EQ(vera->MissingLetters(), u"東京\U0001F600大阪");
    auto bold = Bound(kVera, kFontStyleBold);
    ASSERT_EQ(bold->UseGlyphs(u"京都", 1), 1);
    // A pair that no longer fits is left out, a single letter after it still fits.
    auto italic = Bound(kVera, kFontStyleItalic);
    ASSERT_EQ(italic->UseGlyphs(u"一二三四五六七\U0001F389八九", 1), 1);
    EXPECT_EQ(italic->MissingLetters(), u"一二三四五六七八");
    auto whole = Bound(kVera, kFontStyleBold | kFontStyleItalic);
    ASSERT_EQ(whole->UseGlyphs(u"abc", 1), 1);
    EXPECT_TRUE(whole->MissingLetters().empty());

    MovieDictionary dictionary;
    for (auto* font : {&vera, &bold, &italic, &whole})
        ASSERT_EQ(dictionary.AddBin(*font, 0), kAddBinAdded);
    CompileState state;
    ReportMissingLetters(dictionary, state);
    ReportMissingLetters(dictionary, state);
    ASSERT_EQ(state.Messages().size(), 1u);
    EXPECT_EQ(state.Messages()[0].kind, kMessageWarning);
    EXPECT_EQ(state.Messages()[0].code, kFontMissingLettersWarningCode);
    EXPECT_EQ(state.Messages()[0].text,
              u"The font 'Bitstream Vera Sans' has no letters for '東京\U0001F600大阪都一'; pick "
              u"another font");
}

TEST_F(FontBinTest, ExplicitGlyphs) {
    FontBin font;
    font.SetFontInfo(u"Custom", kFontStyleBold, 0, 800, 200, 0, u' ');
    // Unbound without an advance: 600.
    ASSERT_EQ(font.AddGlyph(u'b', kNoAdvance, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(font.GetAdvance(u'b', 0), kDefaultGlyphAdvance);

    ShapeBin source;
    source.SetKeepMoves(1);
    source.MoveTo(0, 0);
    source.LineTo(100, -700);
    source.LineTo(200, 0);
    ASSERT_EQ(font.AddGlyph(u'a', 300, nullptr, &source, 1, 2), 0);
    const GlyphRecord a = *font.GetGlyph(u'a', 0);
    EXPECT_EQ(a.shapeSize, 2u);
    EXPECT_EQ(a.bounds.xmin, 100);  // computed over the copied edges only
    EXPECT_EQ(a.bounds.ymin, -700);
    EXPECT_EQ(a.bounds.xmax, 200);
    EXPECT_EQ(a.advance, 300);
    EXPECT_EQ(font.UseGlyph(u'a', 0), 0);

    // Replacing keeps the place, the mark and (without an advance) the old advance.
    const Rect given{1, 2, 3, 4};
    ASSERT_EQ(font.AddGlyph(u'a', kNoAdvance, &given, &source, 0, 3), 0);
    EXPECT_EQ(font.GetGlyph(u'a', 0)->advance, 300);
    EXPECT_EQ(font.GetGlyph(u'a', 0)->shapeSize, 3u);
    EXPECT_EQ(font.GetGlyph(u'a', 0)->bounds.xmax, 2);
    EXPECT_EQ(font.UsedMarks()[0], 1);
    // Edges outside the source fail without change.
    EXPECT_EQ(font.AddGlyph(u'c', 10, nullptr, &source, 2, 5), -1);
    EXPECT_EQ(font.Glyphs().Count(), 2u);
    // No server to ask, no default glyph to fall back on.
    EXPECT_EQ(font.UseGlyph(u'z', 1), -1);
}

TEST_F(FontBinTest, CodeTableInTargetEncodings) {
    FontBin font;
    font.SetFontInfo(u"Custom", 0, 0, 800, 200, 0, u' ');
    for (const char16_t code : {u'b', u'a', u'α', u'β', u'€', u'あ'}) {
        font.AddGlyph(code, 500, nullptr, nullptr, 0, 0);
    }
    font.UseAllGlyphs();
    // Windows-1252: characters it lacks all become the space and keep their order.
    font.targetEncoding = FontTargetEncoding::kWindows1252;
    ASSERT_EQ(font.BuildCodeTable(0), 6);
    std::vector<std::uint32_t> targets;
    for (const FontCodeEntry& entry : font.CodeTable()) targets.push_back(entry.targetCode);
    EXPECT_EQ(targets, (std::vector<std::uint32_t>{0x20, 0x20, 0x20, 0x61, 0x62, 0x80}));
    EXPECT_EQ(font.GlyphIndexOfCode(u'α', 0), 0);
    EXPECT_EQ(font.GlyphIndexOfCode(u'β', 0), 1);
    EXPECT_EQ(font.GlyphIndexOfCode(u'あ', 0), 2);
    EXPECT_EQ(font.GlyphIndexOfCode(u'a', 0), 3);
    EXPECT_EQ(font.GlyphIndexOfCode(u'€', 0), 5);
    EXPECT_EQ(font.WideCodesUsed(), 0);

    // Shift-JIS: two-byte codes set the wide flag; Unicode keeps codes as they are.
    struct Case {
        FontTargetEncoding encoding;
        std::uint32_t hiragana;
    };
    for (const Case c : {Case{FontTargetEncoding::kShiftJis, 0x82A0},
                         Case{FontTargetEncoding::kUnicode, 0x3042}}) {
        font.Clear();
        font.SetFontInfo(u"Custom", 0, 0, 800, 200, 0, u' ');
        font.AddGlyph(u'a', 500, nullptr, nullptr, 0, 0);
        font.AddGlyph(u'あ', 500, nullptr, nullptr, 0, 0);
        font.UseAllGlyphs();
        font.targetEncoding = c.encoding;
        ASSERT_EQ(font.BuildCodeTable(0), 2);
        EXPECT_EQ(font.CodeTable()[1].targetCode, c.hiragana);
        EXPECT_EQ(font.WideCodesUsed(), 1);
    }

    // A table built for one output is rebuilt when the next output wants another encoding.
    font.targetEncoding = FontTargetEncoding::kShiftJis;
    ASSERT_EQ(font.BuildCodeTable(0), 2);
    EXPECT_EQ(font.CodeTable()[1].targetCode, 0x82A0u);
}

TEST_F(FontBinTest, Measuring) {
    auto font = Bound(kVera);
    const std::u16string text = u"AVA";
    const std::uint32_t height = 400;
    const float scale = 400.0f / 1024.0f;
    std::int32_t expected = 0;
    std::vector<std::int32_t> steps;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::int32_t units = ServerAdvance(*font, text[i]);
        std::int32_t kerning = 0;
        if (i + 1 < text.size() &&
            server_->GetKerning(font->RecordIndex(), text[i], text[i + 1], kerning)) {
            units += kerning;
        }
        steps.push_back(static_cast<std::int32_t>(std::floor(units * scale)) + 10);
        expected += steps.back();
    }
    std::vector<std::int32_t> advances(text.size(), -1);
    std::int32_t width = -1;
    EXPECT_EQ(MeasureTextFit(*font, text, height, 0, 10, 100000, advances, width), 3);
    EXPECT_EQ(width, expected);
    EXPECT_EQ(advances, steps);
    // Two characters fit exactly; less than the first step fits none.
    EXPECT_EQ(MeasureTextFit(*font, text, height, 0, 10, steps[0] + steps[1], {}, width), 2);
    EXPECT_EQ(MeasureTextFit(*font, text, height, 0, 10, steps[0] - 1, {}, width), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(MeasureTextFit(*font, u"AЖ", height, 0, 0, 100000, {}, width), -1);

    Rect bounds;
    ASSERT_EQ(MeasureTextBounds(*font, u"", height, 0, bounds), 1);
    EXPECT_EQ(bounds.xmin | bounds.xmax | bounds.ymin | bounds.ymax, 0);
    Rect one;
    Rect two;
    ASSERT_EQ(MeasureTextBounds(*font, u"A", height, 0, one), 1);
    ASSERT_EQ(MeasureTextBounds(*font, u"A\r\nA", height, 0, two), 1);
    const FontDescriptor& d = font->Descriptor();
    const auto lineHeight =
        static_cast<std::int32_t>(std::floor((d.ascent + d.descent + d.leading) * scale));
    EXPECT_GT(lineHeight, 0);
    EXPECT_EQ(two.ymax - one.ymax, lineHeight);
    EXPECT_EQ(two.ymin, one.ymin);
    EXPECT_EQ(two.xmax, one.xmax);
    EXPECT_EQ(MeasureTextBounds(*font, u"Ж", height, 0, bounds), 0);
}

TEST_F(FontBinTest, SharingKeyIgnoresCaseOfTheName) {
    MovieDictionary dictionary;
    auto first = Bound(u"Arial");
    auto second = Bound(u"ARIAL");
    auto bold = Bound(u"Arial", kFontStyleBold);
    ASSERT_EQ(dictionary.ComputeShareKey(*first), 1);
    ASSERT_EQ(dictionary.AddBin(first, 1), kAddBinAdded);
    dictionary.ComputeShareKey(*second);
    EXPECT_EQ(dictionary.AddBin(second, 1), kAddBinShared);
    dictionary.ComputeShareKey(*bold);
    EXPECT_EQ(dictionary.AddBin(bold, 1), kAddBinAdded);

    BinKey key;
    ComputeFontKey(key, u"arial", 0, kAnyCharset);
    EXPECT_NE(dictionary.FindBinByKey(key), nullptr);
}

TEST_F(FontBinTest, ParseFontStyle) {
    struct Case {
        const char16_t* text;
        std::uint32_t style;
    };
    for (const Case c : {Case{u"Bold", 1}, Case{u"ITALIC", 2}, Case{u"semiboldItalic", 3},
                         Case{u"regular", 0}, Case{u"", 0}, Case{nullptr, 0}}) {
        EXPECT_EQ(ParseFontStyle(c.text), c.style);
    }
}

TEST_F(FontBinTest, Dump) {
    FontBin font;
    font.SetFontInfo(u"Custom", 3, 0, 800, 200, 0, u' ');
    font.AddGlyph(u'a', 500, nullptr, nullptr, 0, 0);
    font.AddGlyph(u'b', 510, nullptr, nullptr, 0, 0);
    font.UseGlyph(u'b', 0);
    font.flags = kFontFlagShiftJIS | kFontFlagPixelAlign;
    EXPECT_EQ(testing::DumpText(font, 1),
              "  Font handle=4294967295 name=\"Custom\" Bold-Italic compactCodePage=0   "
              "Shift-JIS CodePage alias=(NULL) ==================\n"
              "  numGlyphs=2\n"
              "  GenericFlags=Shift_JIS,PixelAlign\n"
              "0 code=97/&#x61; (a) shapePos=0 shapeSize=0 advance=500 bounds=(0 0 0 0)\n"
              "1. code=98/&#x62; (b) shapePos=0 shapeSize=0 advance=510 bounds=(0 0 0 0)\n");
}

}  // namespace
}  // namespace quenvar
