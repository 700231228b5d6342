// Both font backends read the fixture fonts as fontTools does (reference.txt, written by
// make_font_reference.py): outlines, advances, metrics and kerning within one font unit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/movie/font_server.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/system_font_backend.h"
#include "engine/movie/tests/font_test_support.h"

namespace quenvar {
namespace {

using testing::FontFixtureDir;
using testing::FontFixturePath;

// One drawing step in a form both sides can be turned into: M moves, L draws a line, Q a quadratic
// and C a cubic curve. The last pair of points is where the pen ends; pairs before it are control
// points.
struct Segment {
    char op = 'M';
    std::vector<double> points;  // x, y pairs
};

// A glyph without segments is a blank one, and ExpectGlyphsMatch then wants an empty outline and
// zero bounds.
struct RefGlyph {
    double advance = 0;
    std::vector<Segment> segments;
};

struct RefKern {
    int first = 0;
    int second = 0;
    double amount = 0;
};

// Kerning stays in the order of the reference file, because the system font test compares it with
// the loaded table position by position.
struct RefFont {
    double ascent = 0;
    double descent = 0;
    std::map<int, RefGlyph> glyphs;
    std::vector<RefKern> kerning;
};

// Reads the file line by line, with the first word choosing the meaning. A "font" line picks the
// font that later metrics, glyph and kern lines fill, and a "glyph" line the glyph that later
// segments extend, so a font line must come before the lines that belong to it. If the file cannot
// be opened the map stays empty, and the tests' lookups with at() throw.
std::map<std::string, RefFont> LoadReference() {
    std::map<std::string, RefFont> fonts;
    std::ifstream in(FontFixtureDir() + "reference.txt");
    std::string line;
    RefFont* font = nullptr;
    RefGlyph* glyph = nullptr;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // The classic locale keeps the point as decimal sign, whatever global locale the test
        // process runs under.
        fields.imbue(std::locale::classic());
        std::string word;
        fields >> word;
        if (word == "font") {
            fields >> word;
            // The pointer stays good while more fonts are added, since a std::map does not move
            // its elements. The glyph pointer below relies on the same.
            font = &fonts[word];
        } else if (word == "metrics") {
            fields >> font->ascent >> font->descent;
        } else if (word == "glyph") {
            int code = 0;
            fields >> code;
            glyph = &font->glyphs[code];
            fields >> glyph->advance;
        } else if (word == "kern") {
            RefKern kern;
            fields >> kern.first >> kern.second >> kern.amount;
            font->kerning.push_back(kern);
        } else if (word.size() == 1 && glyph != nullptr) {
            // A one-letter word is the segment's op and the numbers up to the end of the line are
            // its points: "Q 1 2 3 4" gives op Q with control point (1, 2) and end point (3, 4).
            Segment segment{word[0], {}};
            double value = 0;
            while (fields >> value) segment.points.push_back(value);
            glyph->segments.push_back(segment);
        }
    }
    return fonts;
}

// Parsed on first use and then shared by the tests of this process.
const std::map<std::string, RefFont>& Reference() {
    static const auto fonts = LoadReference();
    return fonts;
}

// Lines that move the pen by at most a unit are left out on both sides: rounding decides whether
// a contour's closing line has any length.
std::vector<Segment> WithoutTinyLines(const std::vector<Segment>& segments) {
    std::vector<Segment> kept;
    double penX = 0;
    double penY = 0;
    for (const Segment& segment : segments) {
        // The end point is the last pair, whatever the op: of a cubic's six values it is the fifth
        // and sixth. A segment therefore needs at least one pair.
        const double x = segment.points[segment.points.size() - 2];
        const double y = segment.points.back();
        const bool tiny = segment.op == 'L' && std::abs(x - penX) <= 1 && std::abs(y - penY) <= 1;
        if (!tiny) kept.push_back(segment);
        // The pen moves on even when the line was left out, so each line is measured from its own
        // start. After a dropped line from (100, 0) to (100, 1), one to (100, 2) is dropped as
        // well, though together they span two units.
        penX = x;
        penY = y;
    }
    return kept;
}

// The shape holds the edges of several glyphs in one run; the record's position and size cut out
// those of this glyph.
std::vector<Segment> EngineSegments(const ShapeBin& shape, const GlyphRecord& glyph) {
    std::vector<Segment> segments;
    for (const EdgeRecord& edge : shape.Edges().subspan(glyph.shapePos, glyph.shapeSize)) {
        Segment segment;
        switch (edge.type) {
            case EdgeType::kMove:
                segment.op = 'M';
                break;
            case EdgeType::kLine:
                segment.op = 'L';
                break;
            case EdgeType::kCurve2:
                segment.op = 'Q';
                break;
            case EdgeType::kCurve3:
                segment.op = 'C';
                break;
            default:
                ADD_FAILURE() << "style record in a glyph";
                // Goes on with the next edge of the loop, so a style record fails the test without
                // adding a segment that has no points.
                continue;
        }
        const int n = EdgeValueCount(edge.type);
        for (int i = 0; i < n; ++i) segment.points.push_back(edge.values[i]);
        segments.push_back(segment);
    }
    return segments;
}

void ExpectSameOutline(const std::vector<Segment>& engine, const std::vector<Segment>& reference,
                       const std::string& where) {
    const auto a = WithoutTinyLines(engine);
    const auto b = WithoutTinyLines(reference);
    // The sizes must agree before the loop indexes both lists with one counter. A failed ASSERT
    // leaves only this helper, and the caller goes on with its next glyph.
    ASSERT_EQ(a.size(), b.size()) << where;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].op, b[i].op) << where << " segment " << i;
        ASSERT_EQ(a[i].points.size(), b[i].points.size()) << where;
        for (std::size_t k = 0; k < a[i].points.size(); ++k) {
            EXPECT_NEAR(a[i].points[k], b[i].points[k], 1.0) << where << " segment " << i;
        }
    }
}

// Loads every reference glyph through `load` and compares outline and advance.
template <typename Load, typename Advance>
void ExpectGlyphsMatch(const RefFont& reference, Load load, Advance advance,
                       const std::string& label) {
    // One shape collects the outlines of all glyphs in turn, so this also checks that each record
    // points at its own edges. Moves are compared like other segments, which is why the shape is
    // told to keep them before the first load.
    ShapeBin shape;
    shape.SetKeepMoves(1);
    // With no glyphs the loop below would check nothing and still pass.
    ASSERT_FALSE(reference.glyphs.empty());
    for (const auto& [code, refGlyph] : reference.glyphs) {
        const std::string where = label + " code " + std::to_string(code);
        GlyphRecord glyph;
        ASSERT_EQ(load(static_cast<std::uint16_t>(code), glyph, shape), 1) << where;
        EXPECT_EQ(glyph.code, code);
        EXPECT_NEAR(glyph.advance, refGlyph.advance, 1.0) << where;
        std::int32_t queried = 0;
        ASSERT_EQ(advance(static_cast<std::uint16_t>(code), queried), 1) << where;
        // The reference may differ by a unit through rounding, but the two ways of asking the
        // engine must agree exactly, or text would measure differently once a glyph is loaded.
        EXPECT_EQ(queried, glyph.advance) << where;
        ExpectSameOutline(EngineSegments(shape, glyph), refGlyph.segments, where);
        if (refGlyph.segments.empty()) {
            EXPECT_EQ(glyph.shapeSize, 0u) << where;
            EXPECT_EQ(glyph.bounds.xmin, 0);
            EXPECT_EQ(glyph.bounds.xmax, 0);
        }
    }
}

class FontBackendTest : public ::testing::Test {
protected:
    // Runs before each test, as the families found and the choices made for aliases and generic
    // names depend on the font configuration in use.
    void SetUp() override { testing::UseTestFontConfig(); }
};

// The file is the key into the reference data, and the family is the name the system backend is
// asked for.
struct FixtureFont {
    const char* file;
    const char16_t* family;
};

constexpr FixtureFont kSystemFonts[] = {
    {"system/Vera.ttf", u"Bitstream Vera Sans"},
    {"system/LiberationSans-Regular.ttf", u"Liberation Sans"},
};

TEST_F(FontBackendTest, SystemFontsMatchIndependentReading) {
    for (const FixtureFont& fixture : kSystemFonts) {
        const RefFont& reference = Reference().at(fixture.file);
        FontDescriptor descriptor;
        FontBackendHandle handle;
        // The last argument asks for an exact match. Without it a family that is not found would
        // be replaced by the best match, and the comparison would run against the wrong font.
        ASSERT_EQ(GdiOpenFont(fixture.family, 0, kAnyCharset, descriptor, handle, true), 1)
            << fixture.file;
        EXPECT_EQ(std::u16string(descriptor.resolvedName), fixture.family);
        EXPECT_EQ(descriptor.charset, kAnyCharset);
        EXPECT_NEAR(descriptor.ascent, reference.ascent, 1.0) << fixture.file;
        EXPECT_NEAR(descriptor.descent, reference.descent, 1.0) << fixture.file;
        // Metrics are in units of 1024 per em, and the leading is what ascent and descent take
        // beyond one em: 950 and 250 would give 950 + 250 - 1024 = 176.
        EXPECT_EQ(descriptor.leading, descriptor.ascent + descriptor.descent - 1024);

        ExpectGlyphsMatch(
            reference,
            [&](std::uint16_t code, GlyphRecord& glyph, ShapeBin& shape) {
                return GdiLoadGlyph(code, glyph, shape, handle);
            },
            [&](std::uint16_t code, std::int32_t& advance) {
                return GdiGetAdvance(code, advance, handle);
            },
            fixture.file);

        // Every pair of the kern table, in code order.
        KerningTable table;
        ASSERT_EQ(GdiLoadKerningPairs(handle, table), 1);
        ASSERT_EQ(table.Count(), reference.kerning.size()) << fixture.file;
        for (std::uint32_t i = 0; i < table.Count(); ++i) {
            const KerningPair& pair = *table.At(i);
            const RefKern& kern = reference.kerning[i];
            ASSERT_EQ(pair.first, kern.first) << fixture.file << " pair " << i;
            ASSERT_EQ(pair.second, kern.second) << fixture.file << " pair " << i;
            EXPECT_NEAR(pair.adjustment, kern.amount, 1.0) << fixture.file << " pair " << i;
        }
        GdiCloseFont(handle);
        // Closing also resets the handle, so a closed one can be told by its null face.
        EXPECT_EQ(handle.face, nullptr);
    }
}

TEST_F(FontBackendTest, FolderFontsMatchIndependentReading) {
    // Vera is read through the system backend as well, so both backends are held to the same
    // numbers. The cubic font can be compared only here, since the system backend refuses its
    // outlines.
    for (const char* file : {"system/Vera.ttf", "folder/QvCubic.otf", "folder/QvKern.ttf"}) {
        const RefFont& reference = Reference().at(file);
        FontDescriptor descriptor;
        FontBackendHandle handle;
        ASSERT_EQ(FontServer::FtOpenFace(FontFixturePath(file).c_str(), 0, 0, kAnyCharset,
                                         descriptor, handle),
                  1)
            << file;
        EXPECT_EQ(handle.synthetic, kSyntheticNone);
        ExpectGlyphsMatch(
            reference,
            [&](std::uint16_t code, GlyphRecord& glyph, ShapeBin& shape) {
                return FontServer::FtLoadGlyph(code, glyph, shape, handle);
            },
            [&](std::uint16_t code, std::int32_t& advance) {
                return FontServer::FtGetAdvance(code, advance, handle);
            },
            file);
        for (const RefKern& kern : reference.kerning) {
            std::int32_t adjustment = 0;
            // This backend is asked for one pair at a time by character code, so the order of the
            // reference pairs does not matter here.
            ASSERT_EQ(FontServer::FtGetKerning(handle, static_cast<std::uint16_t>(kern.first),
                                               static_cast<std::uint16_t>(kern.second), adjustment),
                      1);
            EXPECT_NEAR(adjustment, kern.amount, 1.0);
        }
        FontServer::FtCloseFace(handle);
    }
}

TEST_F(FontBackendTest, KerningPairsOrderedByCodeNotGlyph) {
    // The fixture's kern table lists B-A, V-A, A-V (glyph order).
    FontDescriptor descriptor;
    FontBackendHandle handle;
    ASSERT_EQ(FontServer::FtOpenFace(FontFixturePath("folder/QvKern.ttf").c_str(), 0, 0,
                                     kAnyCharset, descriptor, handle),
              1);
    KerningTable table;
    table.Append({7, 1, 1});  // replaced
    // The handle was opened by the folder backend, yet the system backend's function reads it: the
    // two share one handle type. The count of 3 below shows that the pair appended above is gone
    // and not merged.
    ASSERT_EQ(GdiLoadKerningPairs(handle, table), 1);
    ASSERT_EQ(table.Count(), 3u);
    // By first code the order is A (0x41), B (0x42), V (0x56), which differs from the B, V, A of
    // the file's table.
    EXPECT_EQ(table.At(0)->first, u'A');
    EXPECT_EQ(table.At(1)->first, u'B');
    EXPECT_EQ(table.At(2)->first, u'V');
    // Find returns a position, so 0 means the first pair and not a failure.
    EXPECT_EQ(table.Find(u'A', u'V'), 0);
    // The scaling is -120 * 1024 / 1000 = -122.88, rounded to the nearest unit.
    EXPECT_EQ(table.At(0)->adjustment, -123);  // -120 at 1000 per em
    FontServer::FtCloseFace(handle);
}

TEST_F(FontBackendTest, CubicOutlinesOnlyThroughFolderBackend) {
    FontDescriptor descriptor;
    FontBackendHandle handle;
    ASSERT_EQ(FontServer::FtOpenFace(FontFixturePath("folder/QvCubic.otf").c_str(), 0, 0,
                                     kAnyCharset, descriptor, handle),
              1);
    ShapeBin shape;
    shape.SetKeepMoves(1);
    GlyphRecord glyph;
    // Both calls use the same handle, code and shape, so the differing results come from the
    // backend alone: the system one refuses cubic curves, the folder one takes them.
    EXPECT_EQ(GdiLoadGlyph(u'O', glyph, shape, handle), 0);
    EXPECT_EQ(FontServer::FtLoadGlyph(u'O', glyph, shape, handle), 1);
    // No glyph for the code.
    EXPECT_EQ(FontServer::FtLoadGlyph(u'Z', glyph, shape, handle), 0);
    std::int32_t advance = 0;
    EXPECT_EQ(FontServer::FtGetAdvance(u'Z', advance, handle), 0);
    FontServer::FtCloseFace(handle);
}

TEST_F(FontBackendTest, SymbolFontMapsLatinCodesIntoPrivateArea) {
    FontDescriptor descriptor;
    FontBackendHandle handle;
    ASSERT_EQ(FontServer::FtOpenFace(FontFixturePath("folder/QvSymbol.ttf").c_str(), 0, 0,
                                     kAnyCharset, descriptor, handle),
              1);
    ShapeBin shape;
    shape.SetKeepMoves(1);
    GlyphRecord glyph;
    EXPECT_EQ(FontServer::FtLoadGlyph(0x41, glyph, shape, handle), 1);
    // The record keeps the code that was asked for, not the one the glyph was found under, so
    // later lookups by the text's own codes still match.
    EXPECT_EQ(glyph.code, 0x41);
    EXPECT_GT(glyph.shapeSize, 0u);
    // Kerning maps codes without the symbol fallback.
    std::int32_t adjustment = 0;
    EXPECT_EQ(FontServer::FtGetKerning(handle, 0x41, 0x41, adjustment), 0);
    FontServer::FtCloseFace(handle);
}

TEST_F(FontBackendTest, SyntheticStylesOfRegularFace) {
    const std::u16string path = FontFixturePath("folder/QvKern.ttf");
    struct Case {
        std::uint32_t style;
        std::int32_t synthetic;
    };
    // The unstyled glyph is the yardstick for the styled ones. Its record and shape live outside
    // the block below because they are still read after that face is closed.
    GlyphRecord regular;
    ShapeBin regularShape;
    regularShape.SetKeepMoves(1);
    {
        FontDescriptor descriptor;
        FontBackendHandle handle;
        ASSERT_EQ(FontServer::FtOpenFace(path.c_str(), 0, 0, kAnyCharset, descriptor, handle), 1);
        ASSERT_EQ(FontServer::FtLoadGlyph(u'B', regular, regularShape, handle), 1);
        FontServer::FtCloseFace(handle);
    }
    for (const Case c :
         {Case{kFontStyleBold, kSyntheticBold}, Case{kFontStyleItalic, kSyntheticItalic},
          Case{kFontStyleBold | kFontStyleItalic, kSyntheticBoldItalic}}) {
        FontDescriptor descriptor;
        FontBackendHandle handle;
        ASSERT_EQ(FontServer::FtOpenFace(path.c_str(), 0, c.style, kAnyCharset, descriptor, handle),
                  1);
        // The file holds a regular face, so each requested style has to be made by the backend,
        // while the descriptor still reports the style that was asked for.
        EXPECT_EQ(handle.synthetic, c.synthetic);
        EXPECT_EQ(descriptor.style, c.style);
        ShapeBin shape;
        shape.SetKeepMoves(1);
        GlyphRecord glyph;
        ASSERT_EQ(FontServer::FtLoadGlyph(u'B', glyph, shape, handle), 1);
        std::int32_t advance = 0;
        ASSERT_EQ(FontServer::FtGetAdvance(u'B', advance, handle), 1);
        // A cached glyph and a queried advance agree.
        EXPECT_EQ(advance, glyph.advance);
        const bool bold = (c.style & kFontStyleBold) != 0;
        // Bold widens the advance by 1.3 and rounds to the nearest unit: 601 gives 781.3 and so
        // 781. The slant alone leaves the advance as it was.
        EXPECT_EQ(glyph.advance,
                  bold ? static_cast<std::int32_t>(std::floor(regular.advance * 1.3f + 0.5f))
                       : regular.advance);
        // The bounds cover every transformed point (the slant moves the top-left corner, which
        // a transform of two corners misses).
        Rect edges;
        // Measures the edges actually stored for the glyph, after the style was applied, as an
        // independent check of the bounds in the record.
        ASSERT_EQ(shape.ComputeEdgeBounds(glyph.shapePos, glyph.shapeSize, edges), 1);
        // The bounds may be wider than the edges but not narrower, and by no more than one unit:
        // for edges ending at 512 both 512 and 513 pass, 511 does not.
        EXPECT_LE(glyph.bounds.xmin, edges.xmin);
        EXPECT_GE(glyph.bounds.xmax, edges.xmax);
        EXPECT_LE(glyph.bounds.ymin, edges.ymin);
        EXPECT_GE(glyph.bounds.ymax, edges.ymax);
        EXPECT_NEAR(glyph.bounds.xmin, edges.xmin, 1);
        EXPECT_NEAR(glyph.bounds.xmax, edges.xmax, 1);
        if (c.style == kFontStyleBold) {
            // The bold outline grows by 1.5 to the right, more than the 1.3 of the advance: a
            // right edge at 400 moves to about 600.
            EXPECT_NEAR(glyph.bounds.xmax, regular.bounds.xmax * 1.5, 1);
        }
        FontServer::FtCloseFace(handle);
    }
}

TEST_F(FontBackendTest, SystemFamilyMatching) {
    struct Case {
        // The resolved name depends on how the family was found. A real family matched without
        // regard to case comes back in its own spelling, while an alias or a generic name comes
        // back as it was asked for.
        const char16_t* name;
        std::uint32_t style;
        int exists;
        const char16_t* resolved;  // with exact set; null when opening fails
    };
    const Case cases[] = {
        {u"Bitstream Vera Sans", 0, 1, u"Bitstream Vera Sans"},
        {u"bitstream vera sans", kFontStyleBold, 1, u"Bitstream Vera Sans"},
        // A configured alias opens its stand-in under the requested name.
        {u"Arial", 0, 1, u"Arial"},
        {u"No Such Family", 0, 0, nullptr},
        {u"", 0, 0, nullptr},
        // Generic families open what fontconfig chooses for them, under their own name.
        {u"Serif", 0, 1, u"Serif"},
        {u"Sans", kFontStyleBold, 1, u"Sans"},
        {u"monospace", 0, 1, u"monospace"},
    };
    for (const Case& c : cases) {
        const std::string where(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        EXPECT_EQ(GdiFamilyExists(c.name, c.style, kAnyCharset), c.exists) << where;
        FontDescriptor descriptor;
        FontBackendHandle handle;
        // Asked with exact set, opening must agree with the existence check above: the names that
        // do not exist are also those that fail to open.
        const int opened = GdiOpenFont(c.name, c.style, kAnyCharset, descriptor, handle, true);
        EXPECT_EQ(opened, c.resolved != nullptr ? 1 : 0) << where;
        if (opened) {
            EXPECT_EQ(std::u16string(descriptor.resolvedName), c.resolved) << where;
        } else {
            EXPECT_EQ(handle.face, nullptr) << where;
        }
        // Also reached after a failed open, so closing has to accept a handle whose face is null.
        GdiCloseFont(handle);
    }
    // Without exact, a missing family opens the best match.
    FontDescriptor descriptor;
    FontBackendHandle handle;
    EXPECT_EQ(GdiOpenFont(u"No Such Family", 0, kAnyCharset, descriptor, handle, false), 1);
    GdiCloseFont(handle);
}

TEST_F(FontBackendTest, AliasServesWithStandInMetrics) {
    // Arial is served by Liberation Sans: same outlines as the Liberation fixture.
    FontDescriptor descriptor;
    FontBackendHandle handle;
    ASSERT_EQ(GdiOpenFont(u"Arial", 0, kAnyCharset, descriptor, handle, true), 1);
    std::int32_t advance = 0;
    ASSERT_EQ(GdiGetAdvance(u'A', advance, handle), 1);
    // Nothing names the file that was opened, so the advance of 'A' is compared with the
    // Liberation fixture to show which font serves the alias.
    EXPECT_NEAR(advance, Reference().at("system/LiberationSans-Regular.ttf").glyphs.at('A').advance,
                1.0);
    GdiCloseFont(handle);
}

TEST_F(FontBackendTest, GenericFamiliesOpenTheFontFontconfigChooses) {
    const struct {
        const char16_t* name;
        const char* file;
    } cases[] = {
        {u"Serif", "system/LiberationSans-Regular.ttf"},
        {u"Sans", "system/Vera.ttf"},
        {u"sans-serif", "system/Vera.ttf"},
    };
    for (const auto& c : cases) {
        // The assertions below carry no message of their own; the trace adds the expected file to
        // their failures.
        SCOPED_TRACE(c.file);
        FontDescriptor descriptor;
        FontBackendHandle handle;
        ASSERT_EQ(GdiOpenFont(c.name, 0, kAnyCharset, descriptor, handle, true), 1);
        std::int32_t advance = 0;
        ASSERT_EQ(GdiGetAdvance(u'W', advance, handle), 1);
        // The advance of 'W' stands for the font that was chosen. This tells the two fixtures
        // apart only while their 'W' advances differ by more than the tolerance.
        EXPECT_NEAR(advance, Reference().at(c.file).glyphs.at('W').advance, 1.0);
        GdiCloseFont(handle);
    }
}

TEST_F(FontBackendTest, BoldSystemFaceUsedAsIs) {
    FontDescriptor descriptor;
    FontBackendHandle handle;
    ASSERT_EQ(
        GdiOpenFont(u"Bitstream Vera Sans", kFontStyleBold, kAnyCharset, descriptor, handle, true),
        1);
    // The fixtures include a real bold face of this family, so nothing is added on top;
    // emboldening it again would widen it twice.
    EXPECT_EQ(handle.synthetic, kSyntheticNone);
    // The handle is used again for the next font, so the first face has to be released before
    // that.
    GdiCloseFont(handle);
    // Liberation Sans has only a regular face among the fixtures.
    ASSERT_EQ(
        GdiOpenFont(u"Liberation Sans", kFontStyleItalic, kAnyCharset, descriptor, handle, true),
        1);
    EXPECT_EQ(handle.synthetic, kSyntheticItalic);
    GdiCloseFont(handle);
}

}  // namespace
}  // namespace quenvar
