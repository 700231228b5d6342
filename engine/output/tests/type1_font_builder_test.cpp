/*
 * Checks number encoding and encryption against fixed bytes, then whole font programs through
 * outside tools. The program tests fill a builder, call Build and save the result with
 * WriteProgram, so that t1disasm can turn it back into text to search. The larger test also runs
 * the saved font in Ghostscript. Both t1disasm and gs must therefore be on the command path.
 */
#include "engine/output/type1_font_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/movie/font_bin.h"
#include "tests/support/swf_tools.h"

namespace quenvar {
namespace {

// Sixteen bytes leave ample room, since the longest encoding takes five; only the used part is
// copied out.
std::vector<std::uint8_t> Encoded(std::int32_t value) {
    ByteBuffer buffer(16);
    buffer.Allocate();
    Type1FontBuilder::WriteNumber(value, buffer);
    return {buffer.Data(), buffer.Data() + buffer.UsedSize()};
}

// The values sit on both sides of each change in length. For 1000 the offset 1000 - 108 = 892
// splits into 3 * 256 + 124, giving 247 + 3 = 250 and 124.
TEST(Type1FontBuilder, CharstringNumbers) {
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(Encoded(0), Bytes{139});
    EXPECT_EQ(Encoded(107), Bytes{246});
    EXPECT_EQ(Encoded(-107), Bytes{32});
    EXPECT_EQ(Encoded(108), (Bytes{247, 0}));
    EXPECT_EQ(Encoded(1000), (Bytes{250, 124}));
    EXPECT_EQ(Encoded(-108), (Bytes{251, 0}));
    EXPECT_EQ(Encoded(-1131), (Bytes{254, 255}));
    EXPECT_EQ(Encoded(1132), (Bytes{255, 0, 0, 4, 108}));
    EXPECT_EQ(Encoded(-1132), (Bytes{255, 255, 255, 251, 148}));
}

TEST(Type1FontBuilder, EncryptionMatchesTheFormatsExample) {
    // The eexec key over four zero bytes, as the format's documentation lists them.
    std::vector<std::uint8_t> bytes(4, 0);
    // Over zero bytes the cipher is the high byte of the running key, so this checks each key step
    // directly.
    EncryptType1(bytes, kT1EexecKey);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xD9, 0xD6, 0x6F, 0x63}));
}

// A font of glyphs drawn in code: a square, a triangle of quadratic curves, an empty space.
void FillTestFont(FontBin& font, std::uint32_t extraGlyphs) {
    font.SetFontInfo(u"Test", 0, 0, 800, 200, 30, u' ');
    ShapeBin square;
    square.SetKeepMoves(1);
    // An edge of 800 units becomes 781 after scaling by 1000/1024, the figure the listing is
    // searched for below.
    square.MoveTo(0, -800);
    square.LineTo(800, -800);
    square.LineTo(800, 0);
    square.LineTo(0, 0);
    square.LineTo(0, -800);
    font.AddGlyph(u'X', 1024, nullptr, &square, 0, square.EdgeCount());
    ShapeBin curve;
    curve.SetKeepMoves(1);
    curve.MoveTo(0, 0);
    // The odd coordinates give control points that are not whole numbers, so rounding has
    // something to get wrong. The second curve returns to the start.
    curve.CurveTo(301, -700, 603, 0);
    curve.CurveTo(301, 11, 0, 0);
    font.AddGlyph(u'Q', 700, nullptr, &curve, 0, curve.EdgeCount());
    // A null shape with no edges still has an advance, as a space needs.
    font.AddGlyph(u' ', 512, nullptr, nullptr, 0, 0);
    for (std::uint32_t k = 0; k < extraGlyphs; ++k) {
        font.AddGlyph(static_cast<std::uint16_t>(0x100 + k), 600, nullptr, &square, 0,
                      square.EdgeCount());
    }
}

// Binary mode keeps newline translation from altering the encrypted bytes. The stream closes on
// return, so the file is complete before a tool opens it.
std::filesystem::path WriteProgram(const Type1FontBuilder& builder, const std::string& name) {
    const auto path = swf_tools::ScratchFile("type1", name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(builder.Program().data()),
              static_cast<std::streamsize>(builder.Program().size()));
    return path;
}

TEST(Type1FontBuilder, ProgramDecodesAndRunsAsPostScript) {
    FontBin font;
    FillTestFont(font, 0);
    Type1FontBuilder builder;
    for (std::uint32_t k = 0; k < font.Glyphs().Count(); ++k) {
        // Codes are handed out in call order from 0, so here each equals the glyph's index.
        EXPECT_EQ(builder.AddGlyph(k, font), k);
    }
    ASSERT_TRUE(builder.Build("F12"));
    EXPECT_EQ(builder.Program().size(), builder.ClearLength() + builder.EncryptedLength());
    const auto path = WriteProgram(builder, "f12.t1");

    int status = 0;
    const std::string listing = swf_tools::RunCommand("t1disasm " + path.string(), &status);
    ASSERT_EQ(status, 0) << listing;
    // The family name puts an F before the name given to Build, hence the doubled letter.
    EXPECT_NE(listing.find("/FamilyName (FF12)"), std::string::npos);
    // Three glyphs and .notdef make four entries.
    EXPECT_NE(listing.find("2 index /CharStrings 4 dict"), std::string::npos);
    // The glyph table is sorted by code: space, Q, X. The square at 1000 per em.
    EXPECT_NE(listing.find("/glyph2 {\n\t0 1000 hsbw\n\t0 -781 rmoveto\n\t781 0 rlineto\n"
                           "\t0 781 rlineto\n\t-781 0 rlineto\n\t0 -781 rlineto\n\tclosepath"),
              std::string::npos)
        << listing;
    // Quadratic curves: rounded points, so the contour closes exactly where it started.
    const std::size_t q = listing.find("/glyph1 {");
    ASSERT_NE(q, std::string::npos);
    // Each pass steps back from an rrcurveto to the tab that starts its line and reads the six
    // operands there. The end of this glyph's entry bounds the loop, and a search that finds no
    // more curves returns npos, which ends it too.
    int sumX = 0, sumY = 0;
    for (std::size_t at = listing.find("rrcurveto", q), start = listing.rfind('\t', at);
         at < listing.find("} ND", q);
         at = listing.find("rrcurveto", at + 1), start = listing.rfind('\t', at)) {
        int v[6];
        ASSERT_EQ(std::sscanf(listing.c_str() + start, "%d %d %d %d %d %d", &v[0], &v[1], &v[2],
                              &v[3], &v[4], &v[5]),
                  6);
        // The operands alternate x and y, so the even places are horizontal steps.
        sumX += v[0] + v[2] + v[4];
        sumY += v[1] + v[3] + v[5];
    }
    EXPECT_EQ(sumX, 0);
    EXPECT_EQ(sumY, 0);
    EXPECT_NE(listing.find("/.notdef {\n\t0 0 hsbw\n\tendchar"), std::string::npos);

    // Run as PostScript: the font defines itself and draws.
    const auto script = swf_tools::ScratchFile("type1", "run.ps");
    // The temporary stream closes at the end of the statement, before gs reads the script. The
    // string <0102> shows codes 1 and 2, the curved glyph and the square.
    std::ofstream(script) << "(" << path.string()
                          << ") run\n/F12 findfont 50 scalefont setfont 10 60 moveto <0102> show\n"
                             "(drawn) print\n";
    const std::string ran = swf_tools::RunCommand(
        "gs -q -dNOPAUSE -dBATCH -dNOSAFER -sDEVICE=nullpage " + script.string() + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << ran;
    // Errors are merged into this output, so an exact match means the script reached its last line
    // without a message.
    EXPECT_EQ(ran, "drawn");
}

// With no glyph added the dictionary still has one entry, because Build supplies .notdef itself.
TEST(Type1FontBuilder, EmptyFontHoldsOnlyNotdef) {
    Type1FontBuilder builder;
    ASSERT_TRUE(builder.Build("F4"));
    const auto path = WriteProgram(builder, "empty.t1");
    int status = 0;
    const std::string listing = swf_tools::RunCommand("t1disasm " + path.string(), &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(listing.find("/CharStrings 1 dict"), std::string::npos);
    EXPECT_NE(listing.find("/.notdef {"), std::string::npos);
}

}  // namespace
}  // namespace quenvar
