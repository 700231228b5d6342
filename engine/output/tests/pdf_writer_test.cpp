/*
 * Drives the PDF writer on small movies built in memory and checks the result by searching the
 * document's text. The fixture holds the dictionary, the root clip and the compile state; a test
 * adds bins, places them on the root by depth and then has the document written in one go. The
 * checks look for exact operators and dictionary entries, so they also pin number formatting and
 * output order. A helper follows the cross-reference table back to the objects. The subfont test
 * calls the font writer directly, with its own text buffer and object counter.
 */
#include "engine/output/pdf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/variable_store.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/text_field_bin.h"
#include "engine/output/pdf_font_writer.h"

namespace quenvar {
namespace {

// gtest builds a new fixture for each test, so bins, placements and variables do not carry over
// from one test to the next.
class PdfWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateRootClip(dictionary_), 1);
        root_ = RootClip(dictionary_);
        // Page contents must stay uncompressed, because the tests search for operators such as
        // "rg" and "cm" as plain text.
        state_.Variables().SetText(u"media.compress", u"0");
    }

    template <typename T>
    std::int32_t Add(std::unique_ptr<T> bin) {
        std::int32_t id = -1;
        // EXPECT and not ASSERT: gtest's fatal checks use a bare return, which compiles only in
        // void functions.
        EXPECT_EQ(dictionary_.AddBin(bin, 0, &id), kAddBinAdded);
        return id;
    }

    void Place(std::int32_t id, std::uint32_t depth, const ColorTransform* tint = nullptr) {
        // The flag word announces the tint, so the colour transform bit is set exactly when a tint
        // pointer is passed.
        root_->AddPlace(kPlaceHasCharacter | (tint != nullptr ? kPlaceHasColorTransform : 0), depth,
                        static_cast<std::uint32_t>(id), dictionary_.FindBin(id), nullptr, tint,
                        nullptr, 0, 0, nullptr);
    }

    // `stamp` empty: the time of making is unknown.
    std::string Write(int expectedFrames = 1, const std::string& stamp = "20261214120000") {
        // Sources, dictionary, root and settings go in before WriteAll, and the bytes are taken
        // after Finish. The fixed identifier and stamp keep the clock and chance out of the
        // document.
        PdfWriter writer;
        writer.SetIdentifierSource([] { return PdfIdentifier{}; });
        writer.SetTimeSource([stamp] { return stamp; });
        writer.SetDictionary(&dictionary_);
        EXPECT_EQ(writer.AttachRoot(dictionary_.RootEntry()), 1);
        EXPECT_EQ(writer.Configure(state_), 1);
        EXPECT_EQ(writer.WriteAll(), 1);
        EXPECT_EQ(writer.Finish(), 1);
        std::uint32_t length = 0;
        OutputBytes bytes = writer.TakeOutput(&length);
        EXPECT_NE(bytes, nullptr);
        // Built with an explicit length, as a zero byte in the document would otherwise end the
        // string early.
        const std::string document(reinterpret_cast<const char*>(bytes.get()), length);
        // The space after "/Page" keeps the page tree's "/Type /Pages" out of the count.
        std::size_t pages = 0;
        for (std::size_t at = document.find("/Type /Page "); at != std::string::npos;
             at = document.find("/Type /Page ", at + 1)) {
            ++pages;
        }
        EXPECT_EQ(pages, static_cast<std::size_t>(expectedFrames));
        return document;
    }

    MovieDictionary dictionary_;
    // Borrowed from dictionary_ in SetUp and not freed here.
    MovieClipBin* root_ = nullptr;
    CompileState state_;
};

// Every cross-reference entry points at its object's "n 0 obj" line.
void ExpectTableMatches(const std::string& document) {
    // Searching from the end finds the table and not the closing "startxref", whose line break is
    // followed by an offset and not by "0 ".
    const std::size_t table = document.rfind("xref\n0 ");
    ASSERT_NE(table, std::string::npos);
    // The text searched for is 7 characters long, so the count follows it. The count includes
    // entry 0: "0 7" stands for objects 1 to 6.
    const int count = std::atoi(document.c_str() + table + 7);
    // An entry takes 20 bytes and begins with a 10-digit offset. One step past the line break is
    // entry 0, and 20 more bytes reach entry 1.
    std::size_t at = document.find('\n', table + 5) + 1 + 20;  // past the free entry 0
    for (int n = 1; n < count; ++n, at += 20) {
        const long offset = std::atol(document.substr(at, 10).c_str());
        // The 7 extra characters are " 0 obj" and its line break. The comparison starts exactly at
        // the offset, so an entry that is off by one byte fails.
        EXPECT_EQ(document.compare(static_cast<std::size_t>(offset), std::to_string(n).size() + 7,
                                   std::to_string(n) + " 0 obj\n"),
                  0)
            << "object " << n;
    }
    const std::size_t start = document.rfind("startxref\n");
    EXPECT_EQ(std::atol(document.c_str() + start + 10), static_cast<long>(table));
}

// Under a German locale, printf-style output would give "599,95", which is not a PDF number. Sizes
// are in twips, 20 to a point: 11999 / 20 = 599.95 and 9001 / 20 = 450.05, so both values need
// their decimals.
TEST_F(PdfWriterTest, EmptyMovieUnderACommaDecimalLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied, because the next setlocale call may overwrite the string behind the pointer.
    const std::string saved = old != nullptr ? old : "C";
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    state_.Variables().SetText(u"media.width", u"11999");
    state_.Variables().SetText(u"media.height", u"9001");
    const std::string document = Write();
    // The locale belongs to the whole process, so it is put back before anything else runs.
    std::setlocale(LC_ALL, saved.c_str());
    if (!switched) GTEST_LOG_(WARNING) << "no de_DE.UTF-8 locale here";
    EXPECT_EQ(document.rfind("%PDF-1.2\n", 0), 0u);
    EXPECT_NE(document.find("/MediaBox [0 0 599.95 450.05]"), std::string::npos);
    EXPECT_NE(document.find("xref\n0 7\n"), std::string::npos);
    // The date is a hex string: 443A is "D:", and the digits after it spell the default stamp,
    // 3230 being "20".
    EXPECT_NE(document.find("/CreationDate <443A3230323631323134313230303030>"), std::string::npos);
    EXPECT_EQ(document.find("/AcroForm"), std::string::npos);
    EXPECT_EQ(document.find("/Encrypt"), std::string::npos);
    EXPECT_EQ(state_.Variables().GetText(u"media.pdf.version"), std::u16string_view(u"2"));
    ExpectTableMatches(document);
}

// A document whose time of making is unknown says none, rather than an empty date.
TEST_F(PdfWriterTest, AnUnknownTimeWritesNoCreationDate) {
    const std::string document = Write(1, "");
    EXPECT_EQ(document.find("/CreationDate"), std::string::npos);
    // Finding the producer shows that the document information is still written, and that just the
    // date is left out.
    EXPECT_NE(document.find("/Producer "), std::string::npos);
    ExpectTableMatches(document);
}

// Multipliers count in 256ths, so 512 doubles: 200 * 512 / 256 = 400, which must clamp to 255 and
// not wrap to 144. The added term gives 200 - 250 = -50, which must clamp to 0.
TEST_F(PdfWriterTest, ColourTransformsSaturate) {
    auto shape = std::make_unique<ShapeBin>();
    shape->SetSolidFill(0xFFC80000u, kFillSideLeft, 0);  // red 200
    shape->Rectangle(0, 0, 200, 200, 1);
    const std::int32_t id = Add(std::move(shape));
    ColorTransform doubled;
    doubled.flags = kColorTransformMultiply;
    doubled.terms[kRedChannel].multiply = 512;
    ColorTransform darkened;
    darkened.flags = kColorTransformAdd;
    darkened.terms[kRedChannel].add = -250;
    Place(id, 1, &doubled);
    Place(id, 2, &darkened);
    const std::string document = Write();
    // The search starts behind the background rectangle, so that its colour is not taken for the
    // first shape's. The 14 characters before " rg" are three numbers of the form 0.00 with two
    // spaces.
    const std::size_t first = document.find(" rg\nf*\n", document.find("re\nf\nQ\n"));
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(document.substr(first - 14, 14), "1.00 0.00 0.00");  // 255, not 144
    const std::size_t second = document.find(" rg\nf*\n", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(document.substr(second - 14, 14), "0.00 0.00 0.00");
    EXPECT_EQ(document.find("ExtGState"), std::string::npos);  // opaque: no graphics state
}

// See-through fills and lines take the page's graphics states, one per (fill, line) alpha
// pair, set before their paths and only where the opacity changes inside an item; a fading
// colour transform counts. Opaque items are written as before.
TEST_F(PdfWriterTest, SeeThroughColoursUseGraphicsStates) {
    // Alpha is the top byte of a colour: the line's 0x60 is 96 / 255 = 0.376, and the fill's 0x30
    // is 48 / 255 = 0.188.
    auto shade = std::make_unique<ShapeBin>();
    shade->SetLineStyle(0x60000000u, 20, 1);
    shade->SetSolidFill(0x30000000u, kFillSideLeft, 1);
    shade->Rectangle(0, 0, 200, 200, 1);
    const std::int32_t shadeId = Add(std::move(shade));
    auto plain = std::make_unique<ShapeBin>();
    plain->SetSolidFill(0xFF336699u, kFillSideLeft, 0);
    plain->Rectangle(0, 0, 100, 100, 1);
    const std::int32_t plainId = Add(std::move(plain));
    ColorTransform faded;
    faded.flags = kColorTransformMultiply | kColorTransformAlpha;
    // Halves the alpha of an opaque fill: 255 * 128 / 256 gives 127, and 127 / 255 = 0.498.
    faded.terms[kAlphaChannel].multiply = 128;
    Place(plainId, 1);
    Place(shadeId, 2);
    // The same shape again: its alpha pairs must reuse GS1 and GS2 and add no further states.
    Place(shadeId, 3);
    Place(plainId, 4, &faded);
    const std::string document = Write();
    EXPECT_NE(document.find("/ExtGState <</GS1 << /Type /ExtGState /ca 0.188 /CA 1.000 >> "
                            "/GS2 << /Type /ExtGState /ca 0.188 /CA 0.376 >> "
                            "/GS3 << /Type /ExtGState /ca 0.498 /CA 1.000 >> >>"),
              std::string::npos)
        << document;
    // Each item in its own q ... Q: the opaque one sets nothing, the shades set the fill's
    // state before the path and the line's before its width, the faded one its own.
    std::vector<std::string> items;
    // The Q that closes one item also stands before the next item's q, so the search moves on by
    // one character and not past the match. The first Q found closes the background.
    for (std::size_t at = document.find("Q\nq\n"); at != std::string::npos;
         at = document.find("Q\nq\n", at + 1)) {
        const std::size_t end = document.find("Q\n", at + 4);
        items.push_back(document.substr(at + 4, end - at - 4));
    }
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].find(" gs"), std::string::npos);
    // Both shades must set GS1 themselves, because Q drops the state that the item before had set.
    for (const std::size_t k : {1u, 2u}) {
        EXPECT_NE(items[k].find("cm\n/GS1 gs\n0.00 0.00 m\n"), std::string::npos) << items[k];
        EXPECT_NE(items[k].find("/GS2 gs\n1.00 w\n"), std::string::npos) << items[k];
    }
    EXPECT_NE(items[3].find("cm\n/GS3 gs\n"), std::string::npos) << items[3];
}

// A scaled or turned item keeps its far side where the movie draws it: a line 2,000 points long
// (as a right-aligned label's text runs from far left to its end) scaled by 0.5636 or turned
// by 30 degrees ends within a twentieth of a point of its place. Exact terms keep two decimals.
TEST_F(PdfWriterTest, ScaledItemsKeepTheirFarSide) {
    auto line = std::make_unique<ShapeBin>();
    line->SetLineStyle(0xFF000000u, 20, 1);
    line->Rectangle(0, 0, 40000, 20, 1);
    const std::int32_t id = Add(std::move(line));
    struct Case {
        double a, b;
    };
    // The line is 40000 / 20 = 2000 points long, so a term rounded to 0.56 in place of 0.5636
    // would move its end by 7.2 points.
    const Case cases[] = {{0.5636, 0.0}, {0.8660254, 0.5}, {1.0, 0.0}};
    std::uint32_t depth = 1;
    for (const Case& c : cases) {
        Matrix m;
        // 16.16 fixed point: rounding loses at most 1 / 131072 in a term, about 0.015 points over
        // the whole line, which fits the tolerance of 0.05.
        m.a = m.d = static_cast<std::int32_t>(std::lround(c.a * 65536.0));
        m.b = static_cast<std::int32_t>(std::lround(c.b * 65536.0));
        m.c = -m.b;
        root_->AddPlace(kPlaceHasCharacter | kPlaceHasMatrix, depth++,
                        static_cast<std::uint32_t>(id), dictionary_.FindBin(id), &m, nullptr,
                        nullptr, 0, 0, nullptr);
    }
    const std::string document = Write();
    const std::regex cm(R"(q\n(\S+) (\S+) (\S+) (\S+) (\S+) (\S+) cm\n)");
    std::size_t k = 0;
    for (auto it = std::sregex_iterator(document.begin(), document.end(), cm);
         it != std::sregex_iterator() && k < std::size(cases); ++it, ++k) {
        const double a = std::stod((*it)[1]), b = std::stod((*it)[2]);
        // The far end, 2,000 points along the item's x, on the page.
        EXPECT_NEAR(a * 2000.0, cases[k].a * 2000.0, 0.05) << (*it)[0];
        // The sign turns because y grows downwards in the movie and upwards on the page.
        EXPECT_NEAR(-b * 2000.0, cases[k].b * 2000.0, 0.05) << (*it)[0];
    }
    // With too few matches the loop would end early and pass, so the number of items compared is
    // checked too.
    EXPECT_EQ(k, std::size(cases));
    EXPECT_NE(document.find("q\n1.00 0.00 0.00 1.00 "), std::string::npos);
}

TEST_F(PdfWriterTest, MissingBitmapLeavesThePathUnpainted) {
    auto shape = std::make_unique<ShapeBin>();
    // No bitmap with id 4321 was added, so the fill cannot be resolved. The path must then end in
    // "n", which neither fills nor strokes.
    shape->SetFillStyle(FillType::kBitmapTiled, 4321, nullptr, kFillSideLeft);
    shape->Rectangle(0, 0, 200, 200, 1);
    Place(Add(std::move(shape)), 1);
    const std::string document = Write();
    EXPECT_NE(document.find("l\nn\n"), std::string::npos);
    EXPECT_EQ(document.find("/Pattern"), std::string::npos);
}

TEST_F(PdfWriterTest, SubfontsOfAFont) {
    // g glyphs give max(1, ceil(g / 255)) subfonts; an empty one holds .notdef at code 0.
    for (const std::uint32_t glyphs : {0u, 255u, 256u}) {
        FontBin font;
        font.SetFontInfo(u"Boxes", 0, 0, 800, 200, 0, u' ');
        for (std::uint32_t k = 0; k < glyphs; ++k) {
            font.AddGlyph(static_cast<std::uint16_t>(0x100 + k), 1024, nullptr, nullptr, 0, 0);
        }
        PdfFontWriter fonts;
        PdfText out;
        std::uint32_t next = 4;
        fonts.AddFont(7, font, out, next, 0, nullptr);
        // Adding the same font id again must leave the object counter alone: a subfont takes 5
        // numbers, so 256 glyphs move it from 4 to 14 and not to 24.
        fonts.AddFont(7, font, out, next, 0, nullptr);  // once only
        const std::uint32_t expected = glyphs == 256 ? 2 : 1;
        EXPECT_EQ(fonts.SubfontCount(7), static_cast<std::int32_t>(expected));
        EXPECT_EQ(next, 4 + expected * 5);
        const std::string text(out.View());
        // A last code worked out as the glyph count minus one would be -1 for the font without
        // glyphs.
        EXPECT_EQ(text.find("/LastChar -1"), std::string::npos);
        if (glyphs == 0) {
            EXPECT_NE(text.find("/Differences [0 /.notdef ]"), std::string::npos);
            EXPECT_NE(text.find("/Widths [0 ]"), std::string::npos);
        }
        if (glyphs == 256) {
            EXPECT_NE(text.find("/LastChar 254\n"), std::string::npos);
            EXPECT_NE(text.find("/LastChar 0\n"), std::string::npos);
            PdfGlyphSlot slot;
            // Code 0x1FF is the 256th glyph, index 255. The first subfont holds indexes 0 to 254,
            // so this one gets code 0 in the second.
            ASSERT_TRUE(fonts.SlotOfCode(7, 0x1FF, slot));
            EXPECT_EQ(slot.subfont, 5u);
            EXPECT_EQ(slot.code, 0);
        }
        EXPECT_EQ(text.find("/Filter"), std::string::npos);
    }
}

TEST_F(PdfWriterTest, TwoTextFieldsListTheFormFontOnce) {
    for (const std::uint32_t flags : {kEditBorder, kEditReadOnly}) {
        auto field = std::make_unique<TextFieldBin>();
        field->flags = flags;
        field->SetText(u"two words");
        field->SetBounds(Rect{0, 2000, 0, 400});
        // The flag value doubles as the depth, which gives the two fields different depths.
        Place(Add(std::move(field)), flags);
    }
    const std::string document = Write();
    EXPECT_NE(document.find("/Resources << /Font <</Times-Roman 3 0 R >>"), std::string::npos);
    EXPECT_NE(document.find("/MK << /BC [0 0 0] /BG [1 1 1] >>"), std::string::npos);
    EXPECT_NE(document.find("/Subtype /FreeText"), std::string::npos);
    EXPECT_NE(document.find("/Ff 4096\n"), std::string::npos);
    // Hex for "two": 74 is t, 77 is w and 6F is o.
    EXPECT_NE(document.find("<74776F> Tj"), std::string::npos);  // the first word only
    ExpectTableMatches(document);
}

}  // namespace
}  // namespace quenvar
