/*
 * Checks how TextBin turns pen, colour, font, height and text calls into a list of records, and
 * what is later derived from that list: bounds, glyph indices, sharing keys and dumps. The fixture
 * binds a real font through a font server, and expected advances are read from that font instead
 * of being written down as numbers. Most tests set a font and a height, add text and compare the
 * records as one string. Glyph indices appear after Prepare, and the font has to be set before
 * text with characters can be added. The last test covers the scale that fits a rectangle into a
 * number range.
 */
#include "engine/movie/text_bin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/movie_dictionary.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/font_server.h"
#include "engine/movie/tests/font_test_support.h"
#include "engine/movie/tests/shape_test_util.h"

namespace quenvar {
namespace {

// Records as "M x,y", "C color", "F id", "H h", "T codes|advances".
std::string RecordText(const TextBin& text) {
    std::string out;
    for (const TextRecord& r : text.Records()) {
        if (!out.empty()) out += ' ';
        switch (r.type) {
            case TextRecordType::kMove:
                out += "M" + std::to_string(r.x) + "," + std::to_string(r.y);
                break;
            case TextRecordType::kColor:
                out += "C" + std::to_string(r.color);
                break;
            case TextRecordType::kFont:
                out += "F" + std::to_string(r.fontId);
                break;
            case TextRecordType::kHeight:
                out += "H" + std::to_string(r.height);
                break;
            case TextRecordType::kText:
                out += "T";
                // Codes are narrowed to char, so this text is meant for runs of ASCII characters.
                for (const char16_t c : r.codes) out += static_cast<char>(c);
                for (const std::int32_t a : r.advances) out += "|" + std::to_string(a);
                break;
        }
    }
    return out;
}

class TextBinTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::UseTestFontConfig();
        // The font configuration is chosen before the server is created, and the font is bound
        // last because it looks its family up through that server.
        server_ = std::make_unique<FontServer>(kFontServerDefaultFlags);
        server_->SetDefaultFamily(kFontSlotSans, nullptr);
        font_ = std::make_unique<FontBin>(server_.get());
        ASSERT_EQ(font_->BindFont(u"Bitstream Vera Sans", 0, kAnyCharset, 1), 1);
    }

    // Glyph advance plus kerning (when `next` is given), at 1024 twips per em.
    std::int32_t Units(char16_t code, char16_t next = 0) {
        std::int32_t units = font_->GetAdvance(code, 0);
        std::int32_t kerning = 0;
        // A next code of 0 means the end of the run, where there is no pair to kern.
        if (next != 0 && font_->GetKerning(code, next, kerning)) units += kerning;
        return units;
    }

    // Members are destroyed in reverse order, so the server outlives the font that was given a
    // plain pointer to it.
    std::unique_ptr<FontServer> server_;
    std::unique_ptr<FontBin> font_;
};

TEST_F(TextBinTest, CommandsSkipRepeats) {
    TextBin text;
    // Equal to the cleared pen and colour: nothing recorded.
    text.MoveTo(0, 0);
    // The colour equals the current one, so no record is made, yet the alpha flag is still taken
    // over.
    text.SetColor(0, 1);
    EXPECT_TRUE(text.Records().empty());
    EXPECT_EQ(text.ColorHasAlpha(), 1);

    // Height is the exception to skipping: the same value set twice gives two H records.
    text.SetHeight(200);
    text.SetHeight(200);
    text.SetColor(0x00112233, 0);
    // With an alpha flag of 0 the colour is made opaque, so 0x00112233 and 0xff112233 are the same
    // colour, 4279312947 in decimal, and the second call adds nothing.
    text.SetColor(0xff112233, 0);
    text.SetFont(3, font_.get());
    text.SetFont(3, font_.get());
    // Each of these changes one coordinate but records the whole pen position, so the Y of 0 and
    // then the X of 40 are carried along.
    text.SetX(40);
    text.SetY(-5);
    EXPECT_EQ(RecordText(text), "H200 H200 C4279312947 F3 M40,0 M40,-5");
    EXPECT_EQ(text.CurrentColor(), 0xff112233u);

    IdList ids;
    EXPECT_EQ(text.CollectReferencedIds(ids), 1);
    EXPECT_EQ(ids, IdList{3});
}

TEST_F(TextBinTest, RunAdvancesBoundsAndPen) {
    TextBin text;
    text.SetFont(1, font_.get());
    text.SetHeight(1024);  // font units are twips
    // This moves the pen without a record, which is why the expected text below has no M entry.
    text.SetPenPosition(100, 500);
    ASSERT_EQ(text.AddTextRun(u"AV", 1), 1);
    // The kerning of a pair belongs to the advance of its first glyph; V ends the run and keeps
    // its plain advance.
    const std::int32_t a = Units(u'A', u'V');
    const std::int32_t v = Units(u'V');
    EXPECT_LT(a, font_->GetAdvance(u'A', 0));  // kerned
    EXPECT_EQ(RecordText(text), "F1 H1024 TAV|" + std::to_string(a) + "|" + std::to_string(v));
    EXPECT_EQ(text.PenX(), 100 + a + v);
    const Rect& bounds = text.GetBounds();
    EXPECT_EQ(bounds.xmin, 100 + font_->GetGlyph(u'A', 0)->bounds.xmin);
    EXPECT_EQ(bounds.ymin, 500 + font_->GetGlyph(u'A', 0)->bounds.ymin);

    // Given advances are kept even where kerning applies; kAutoAdvance is the glyph's alone.
    TextBin given;
    given.SetFont(1, font_.get());
    given.SetHeight(512);
    // At height 512 the font's units are halved and rounded to the nearest twip, so an advance of
    // 701 would become 351. The 77 is already in twips and is not scaled.
    const std::int32_t advances[] = {kAutoAdvance, 77};
    ASSERT_EQ(given.AddText(u"AV", advances, 1), 1);
    EXPECT_EQ(given.Records().back().advances,
              (std::vector<std::int32_t>{
                  static_cast<std::int32_t>(font_->GetAdvance(u'A', 0) * 0.5f + 0.5f), 77}));
}

TEST_F(TextBinTest, Failures) {
    TextBin text;
    // An empty run succeeds even before a font is set, as there is nothing to look up.
    EXPECT_EQ(text.AddTextRun(u"", 1), 1);
    EXPECT_EQ(text.AddTextRun(u"A", 1), 0);  // no font
    text.SetFont(1, font_.get());
    EXPECT_EQ(text.AddTextRun(u"Ж", 0), 0);  // no glyph, no fallback
    // Advances and positions need one entry for each character; a shorter list is refused.
    const std::int32_t tooFew[] = {1};
    EXPECT_EQ(text.AddText(u"AB", tooFew, 1), 0);
    const TextPosition onePosition[] = {{0, 0}};
    EXPECT_EQ(text.AddPositionedText(u"AB", onePosition, 1), 0);
    ASSERT_EQ(text.AddTextRun(u"Ж", 1), 1);  // the default glyph stands in
    ASSERT_EQ(text.Prepare(), 1);
    EXPECT_EQ(text.Records().back().glyphs, std::vector<std::uint32_t>{0});

    // A FONT record without its font stops the output.
    TextBin broken;
    // The id is recorded even though the font is null, so the dump can still name it while adding
    // text and Prepare both fail.
    broken.SetFont(2, nullptr);
    EXPECT_EQ(broken.AddTextRun(u"A", 1), 0);
    EXPECT_EQ(broken.Prepare(), -1);
    EXPECT_NE(testing::DumpText(broken, 0).find("FONT id=2 font=\"(NULL font)\""),
              std::string::npos);
}

TEST_F(TextBinTest, PositionedTextOnTwoBaselines) {
    TextBin text;
    text.SetFont(1, font_.get());
    text.SetHeight(1024);
    const TextPosition positions[] = {
        {10, 20}, {kFollowPosition, kFollowPosition}, {300, 20}, {50, 400}, {200, 400}};
    ASSERT_EQ(text.AddPositionedText(u"ABCDE", positions, 1), 1);
    const std::int32_t followX = 10 + font_->GetAdvance(u'A', 0);
    // An advance is the distance to the next glyph's x, so B gets 300 - followX and C gets 50 -
    // 300 = -250, although D starts a new baseline. D gets 200 - 50 = 150, and E, being last, gets
    // its own advance.
    const std::string expected = "F1 H1024 M10,20 TABC|" + std::to_string(followX - 10) + "|" +
                                 std::to_string(300 - followX) + "|" + std::to_string(50 - 300) +
                                 " M50,400 TDE|150|" + std::to_string(font_->GetAdvance(u'E', 0));
    EXPECT_EQ(RecordText(text), expected);
    EXPECT_EQ(text.PenX(), 200 + font_->GetAdvance(u'E', 0));
    EXPECT_EQ(text.PenY(), 400);
}

TEST_F(TextBinTest, SharingKeyIncludesMatrixAndBounds) {
    const auto make = [this](const Matrix& matrix) {
        auto text = std::make_unique<TextBin>();
        text->SetFont(1, font_.get());
        text->SetHeight(240);
        text->AddTextRun(u"Chart", 1);
        text->SetTextMatrix(matrix);
        return text;
    };
    // A quarter turn, so the matrix differs while the records stay the same.
    Matrix rotated;
    rotated.a = 0;
    rotated.b = kFixedOne;
    rotated.c = -kFixedOne;
    rotated.d = 0;
    auto first = make(Matrix{});
    auto same = make(Matrix{});
    auto turned = make(rotated);
    EXPECT_TRUE(first->ContentEquals(*same));
    EXPECT_FALSE(first->ContentEquals(*turned));
    first->ComputeKey();
    same->ComputeKey();
    turned->ComputeKey();
    EXPECT_EQ(first->Key(), same->Key());
    EXPECT_NE(first->Key(), turned->Key());

    auto moved = make(Matrix{});
    // The extra point changes the bounds but no record, and that alone makes the contents unequal.
    moved->ExtendBoundsByPoint(-9999, -9999);
    EXPECT_FALSE(first->ContentEquals(*moved));

    MovieDictionary dictionary;
    // Share keys are computed before adding, since AddBin is expected to recognise the second text
    // as equal to the first.
    for (auto* text : {&first, &same, &turned}) dictionary.ComputeShareKey(**text);
    EXPECT_EQ(dictionary.AddBin(first, 1), kAddBinAdded);
    EXPECT_EQ(dictionary.AddBin(same, 1), kAddBinShared);
    EXPECT_EQ(dictionary.AddBin(turned, 1), kAddBinAdded);
}

TEST_F(TextBinTest, ResolveAndDump) {
    TextBin text;
    text.SetFont(1, font_.get());
    text.SetHeight(1024);
    text.SetColor(0x102030, 0);
    const std::int32_t advances[] = {500, -600, 700};
    ASSERT_EQ(text.AddText(u"b\u0416a", advances, 1), 1);
    const std::string before = testing::DumpText(text, 0);
    EXPECT_NE(before.find("    b&#x416;a\n    text.glyph is NULL\n    500,-600,700,\n"),
              std::string::npos)
        << before;
    // 'Ж' falls back to the space: code table space, a, b.
    ASSERT_EQ(text.Prepare(), 1);
    EXPECT_EQ(text.Records().back().glyphs, (std::vector<std::uint32_t>{2, 0, 1}));
    EXPECT_EQ(text.MaxGlyphIndex(), 2u);
    EXPECT_EQ(text.MaxAdvance(), 700u);
    const std::string after = testing::DumpText(text, 0);
    // The first line is compared apart because its bounds depend on the font; the four commands
    // are font, height, colour and text.
    EXPECT_EQ(after.substr(0, after.find('\n') + 1),
              "Text numCommand=4 bounds=(" + std::to_string(text.GetBounds().xmin) + "," +
                  std::to_string(text.GetBounds().ymin) + " - " +
                  std::to_string(text.GetBounds().xmax) + "," +
                  std::to_string(text.GetBounds().ymax) + ")\n");
    EXPECT_NE(after.find("  0 FONT id=1 font=\"Bitstream Vera Sans\"\n  1 HEIGHT 1024\n"
                         "  2 COLOR ff102030\n  3 TEXT len=3\n    b&#x416;a\n    2,0,1,\n"),
              std::string::npos)
        << after;
}

TEST(TextFitScaleTest, Table) {
    struct Case {
        Rect rect;
        std::int32_t low;
        std::int32_t high;
        double scale;
    };
    // Rectangles are given as xmin, xmax, ymin, ymax. In the second case 3276800 * 0.01 = 32768
    // sets the scale. In the third the lower limit wins over fitting: 2^30 * 0.001 is still about
    // 1073742.
    const Case cases[] = {
        {{-65536, 65535, -65536, 65535}, -32768, 32767, 0.5},
        {{0, 3276800, 0, 10}, -32768, 32767, 0.01},
        {{0, 1 << 30, 0, 0}, -32768, 32767, 0.001},  // at least 0.001
        {{0, 0, 0, 0}, -32768, 32767, 1.0},          // nothing to scale
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ComputeFitScale(c.rect, c.low, c.high), c.scale) << c.rect.xmax;
    }
}

}  // namespace
}  // namespace quenvar
