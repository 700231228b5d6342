/*
 * Compiles markup holding font, text, text field, measuring and variable tags and checks the
 * fonts, text records, edit fields, placements and message codes that result. The fixture sets up
 * a font server on a test font configuration before anything is compiled, and the compile state
 * uses it to resolve font names. Compiles within one test share the fixture's dictionary and
 * state, so fonts, texts and messages add up; tests that need a clean count for each input make
 * their own pair and borrow only the server. Lengths in markup units are stored in twentieths,
 * which is why so many expected values are 20 times the attribute.
 */
#include "engine/markup/text_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/media_compile.h"
#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/font_server.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/tests/font_test_support.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace quenvar {
namespace {

// Tests use this name both as the configured system font and as a face the font server really has.
constexpr char16_t kVera[] = u"Bitstream Vera Sans";

// Copies byte by byte without decoding, so it is meant for ASCII such as paths, names and numbers.
std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The reverse of Widen: each code unit is cut to a char, which is good enough for ASCII words and
// for failure output.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// Declared as the first base so the font server outlives the compile state and the fonts that
// use it.
struct FontServerHolder {
    std::unique_ptr<FontServer> server_;
};

class TextTags : public FontServerHolder, public MarkupCompileTest {
protected:
    // The order matters: the test font configuration must be in place before the server is
    // created, and the server must exist before the state is given a plain pointer to it. The
    // state does not own the server.
    void SetUp() override {
        testing::UseTestFontConfig();
        server_ = std::make_unique<FontServer>(kFontServerDefaultFlags);
        server_->SetDefaultFamily(kFontSlotSans, nullptr);
        state_.SetFontServer(server_.get());
        state_.Variables().SetText(u"system.fontname", kVera);
        MarkupCompileTest::SetUp();
    }

    // Compiles a whole markup text as it is (no variable references replaced).
    int Compile(const std::u16string& markup) { return MarkupCompileTest::Compile(markup, 0); }

    // Gives an empty string for an index past the end, so a check on a message that never came
    // fails instead of reading out of range.
    std::u16string MessageText(std::size_t index) const {
        return index < state_.Messages().size() ? state_.Messages()[index].text : u"";
    }

    // Writes the bytes unchanged in binary mode, which the encoding tests depend on. The stream is
    // a temporary and closes at the end of its statement, so the file is complete when the path is
    // returned. A file of the same name is overwritten.
    static std::string TempFile(const std::string& name, const std::string& content) {
        std::filesystem::create_directories(QV_TEST_TMP);
        const std::string path = std::string(QV_TEST_TMP) + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

// --- <Font> ------------------------------------------------------------------------------------

TEST_F(TextTags, FontGlyphsAndKerning) {
    // The spaces around the font name are trimmed, or the text tag asking for "Mine" would not
    // find it. The kerning tag without a second code and the unknown tag inside the font are
    // passed over without a message.
    ASSERT_EQ(Compile(u"<mml><font font=' Mine ' style='Bold Italic' ascent='800' descent='200'"
                      u" leading='10' charset='2'>"
                      u"<glyph unicode='65' advance='500'><rect pos='0,-700' size='400,700'/>"
                      u"</glyph><glyph char='BC'/><glyph unicode='66' advance='300'/>"
                      u"<kerning unicode1='65' unicode2='66' delta='-40'/>"
                      u"<kerning unicode1='65' unicode2='66' delta='99'/>"
                      u"<kerning unicode1='65' delta='7'/><other/></font>"
                      u"<text font='Mine' style='bold italic' charset='2'>AB</text></mml>"),
              1);
    EXPECT_TRUE(Codes().empty()) << Narrow(MessageText(0));
    const auto fonts = Bins<FontBin>(BinKind::kFont);
    ASSERT_EQ(fonts.size(), 1u);  // the text found the defined font by its key
    const FontBin& font = *fonts[0];
    const FontDescriptor& info = font.Descriptor();
    EXPECT_EQ(std::u16string(info.requestedName), u"Mine");
    EXPECT_EQ(info.style, kFontStyleBold | kFontStyleItalic);
    EXPECT_EQ(info.charset, 2);
    EXPECT_EQ(info.ascent, 800);
    EXPECT_EQ(info.descent, 200);
    EXPECT_EQ(info.leading, 10);
    // The default glyph is the space even though this font defines no glyph for it.
    EXPECT_EQ(info.defaultGlyphCode, u' ');

    ASSERT_EQ(font.Glyphs().Count(), 2u);
    const GlyphRecord& a = *font.Glyphs().At(0);
    EXPECT_EQ(a.code, u'A');
    EXPECT_EQ(a.advance, 500);
    // Glyph shapes stay in the font's own units: a rectangle at 0,-700 of size 400,700 gives x
    // from 0 to 400 and y from -700 to 0, with no factor of 20.
    EXPECT_EQ(a.bounds.xmin, 0);
    EXPECT_EQ(a.bounds.xmax, 400);
    EXPECT_EQ(a.bounds.ymin, -700);
    EXPECT_EQ(a.bounds.ymax, 0);
    EXPECT_GT(a.shapeSize, 0u);
    // The second glyph of code 66 replaced the first ("BC" gives B, advance 0).
    const GlyphRecord& b = *font.Glyphs().At(1);
    EXPECT_EQ(b.code, u'B');
    EXPECT_EQ(b.advance, 300);
    // A glyph without a shape is allowed; it has an advance and no outline data.
    EXPECT_EQ(b.shapeSize, 0u);
    // For a repeated kerning pair the first value holds (-40, not 99), the opposite of repeated
    // glyphs, where the later one wins.
    ASSERT_EQ(font.Kerning().Count(), 1u);
    EXPECT_EQ(font.Kerning().At(0)->adjustment, -40);
}

TEST_F(TextTags, FontErrorsDropTheFont) {
    struct Case {
        const char16_t* markup;
        std::int32_t code;
    };
    // Code 46 answers a font without a name, 47 a glyph whose character is missing or does not fit
    // 16 bits (70000 is above 65535).
    const Case cases[] = {
        {u"<font style='bold'><glyph unicode='65'/></font>", 46},
        {u"<font font='F'><glyph advance='5'/><glyph unicode='66'/></font>", 47},
        {u"<font font='F'><glyph unicode='70000'/></font>", 47},
    };
    for (const Case& c : cases) {
        // Messages and fonts would pile up in a shared state and dictionary, so each case gets its
        // own; the server can be shared.
        MovieDictionary dictionary;
        CompileState state;
        state.SetFontServer(server_.get());
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        const std::u16string markup = std::u16string(u"<mml>") + c.markup + u"<Frame/></mml>";
        // The compile still returns 1: a bad font definition is reported and dropped, and the
        // document goes on.
        EXPECT_EQ(ParseMMLMedia(0, markup.c_str(), u"*/t", nullptr, kHostIncludeFlags, nullptr,
                                20.0, 0, nullptr, dictionary, state),
                  1);
        std::vector<std::int32_t> codes;
        for (const auto& message : state.Messages()) codes.push_back(message.code);
        // Only the one error: the rest of a broken definition is not read as movie tags.
        EXPECT_EQ(codes, std::vector<std::int32_t>{c.code}) << Narrow(c.markup);
        // No font may be left behind, not even one holding the valid glyph of the second case.
        for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
            EXPECT_NE(dictionary.EntryAt(i)->bin->Kind(), BinKind::kFont);
        }
    }
}

TEST_F(TextTags, FontOfTheSameKeyKeepsTheFirst) {
    // The text tag brings in the server's font first, so the definition of the same key that
    // follows is ignored. The two tags for "Other" likewise leave a single font, which makes two
    // in all.
    ASSERT_EQ(Compile(u"<mml><text font='Bitstream Vera Sans'>A</text>"
                      u"<font font='Bitstream Vera Sans'><glyph unicode='65' advance='1'/></font>"
                      u"<font font='Other'/><font font='Other'/></mml>"),
              1);
    const auto fonts = Bins<FontBin>(BinKind::kFont);
    ASSERT_EQ(fonts.size(), 2u);
    // The server's font stays: its A has the real advance.
    EXPECT_GT(fonts[0]->GetAdvance(u'A', 0), 1);
    EXPECT_EQ(std::u16string(fonts[1]->Descriptor().requestedName), u"Other");
}

TEST_F(TextTags, FontFromFile) {
    // Read as every text file: Windows-1252 unless the bytes are UTF-8.
    const std::string good = TempFile(
        "qv_font.xml",
        "<font font='FromFile'><glyph char='\xE9' advance='300'/><glyph char='\x80'/></font>");
    // The bytes C3 BC form a valid UTF-8 sequence for U+00FC. Read as Windows-1252 they would be
    // two characters, and the glyph would take the wrong code.
    const std::string utf8 =
        TempFile("qv_font8.xml", "<font font='Utf8File'><glyph char='\xC3\xBC'/></font>");
    ASSERT_EQ(Compile(u"<mml><font src='" + Widen(good) + u"'/><font src='" + Widen(utf8) +
                      u"'/><font src='/nonexistent/dir/f.xml'/></mml>"),
              1);
    const auto fonts = Bins<FontBin>(BinKind::kFont);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(std::u16string(fonts[0]->Descriptor().requestedName), u"FromFile");
    ASSERT_EQ(fonts[0]->Glyphs().Count(), 2u);
    EXPECT_EQ(fonts[0]->Glyphs().At(0)->code, 0xE9);
    // Byte 0x80 is the euro sign in Windows-1252, U+20AC; copying the byte as it stands would give
    // 0x80.
    EXPECT_EQ(fonts[0]->Glyphs().At(1)->code, 0x20AC);
    ASSERT_EQ(fonts[1]->Glyphs().Count(), 1u);
    EXPECT_EQ(fonts[1]->Glyphs().At(0)->code, 0xFC);
    // The file that cannot be opened gives one message and no font, and the compile still
    // succeeds.
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{20});
    EXPECT_EQ(MessageText(0).substr(0, 15), u"Error opening '");
}

// --- font resolution -----------------------------------------------------------------------

TEST_F(TextTags, TextFontsAreSharedByKeyAndSubstitutesWarned) {
    // A text tag takes the first name of its list that can be found, so the first two texts share
    // one font. The unknown face still gets a font, under the name asked for, with a warning about
    // the substitute.
    ASSERT_EQ(Compile(u"<mml><text font='Bitstream Vera Sans, Nothing'>A</text>"
                      u"<text font='Bitstream Vera Sans'>B</text>"
                      u"<text font='No Such Face'>C</text><text font='_sans'>D</text>"
                      u"<textfield font='Bitstream Vera Sans, Nothing'>E</textfield></mml>"),
              1);
    const auto fonts = Bins<FontBin>(BinKind::kFont);
    ASSERT_EQ(fonts.size(), 4u);
    EXPECT_EQ(std::u16string(fonts[0]->Descriptor().requestedName), kVera);
    EXPECT_EQ(std::u16string(fonts[1]->Descriptor().requestedName), u"No Such Face");
    EXPECT_EQ(std::u16string(fonts[2]->Descriptor().requestedName), u"_sans");
    // A text field asks for the whole list as one name.
    EXPECT_EQ(std::u16string(fonts[3]->Descriptor().requestedName),
              u"Bitstream Vera Sans, Nothing");
    // The font of a text field is marked as needing layout data because the player lays the field
    // out at run time. Static text is laid out during the compile, so its font does without.
    EXPECT_EQ(fonts[3]->flags & kFontFlagNeedsLayout, kFontFlagNeedsLayout);
    EXPECT_EQ(fonts[0]->flags & kFontFlagNeedsLayout, 0u);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{11, 11}));
    EXPECT_EQ(MessageText(0).substr(0, 37), u"Font 'No Such Face' not found - using");
}

// --- <DefaultText> and <Text> ----------------------------------------------------------------

const TextRecord* FindRecord(const TextBin& text, TextRecordType type) {
    // Returns the first record of the type, or null when there is none. The pointer refers into
    // the text's own records and is good only as long as they are.
    for (const TextRecord& record : text.Records()) {
        if (record.type == type) return &record;
    }
    return nullptr;
}

TEST_F(TextTags, DefaultTextChangesLaterText) {
    // Defaults apply from their tag onwards and leave earlier text alone: the first text keeps the
    // initial height of 16 units (320), the second gets 12 (240).
    ASSERT_EQ(Compile(u"<mml><text>A</text><defaulttext size='12' color='#102030' "
                      u"font='Liberation Sans'/><text>B</text>"
                      u"<defaulttext color='80405060'/><text>C</text></mml>"),
              1);
    const auto texts = Bins<TextBin>(BinKind::kText);
    ASSERT_EQ(texts.size(), 3u);
    const TextRecord* height = FindRecord(*texts[0], TextRecordType::kHeight);
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(height->height, 320u);
    height = FindRecord(*texts[1], TextRecordType::kHeight);
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(height->height, 240u);
    // Six digits give an opaque colour. Eight digits, as in the next default, begin with the
    // alpha, and the text is then marked as having one.
    EXPECT_EQ(FindRecord(*texts[1], TextRecordType::kColor)->color, 0xFF102030u);
    EXPECT_EQ(std::u16string(
                  FindRecord(*texts[1], TextRecordType::kFont)->font->Descriptor().requestedName),
              u"Liberation Sans");
    EXPECT_EQ(FindRecord(*texts[2], TextRecordType::kColor)->color, 0x80405060u);
    EXPECT_EQ(texts[2]->ColorHasAlpha(), 1);
}

TEST_F(TextTags, IdenticalTextsShareFieldsNever) {
    // Equal static texts become one character placed twice. Fields are kept apart even when equal,
    // since each can be edited on its own. Five tags thus give two texts, two fields and five
    // placements.
    ASSERT_EQ(Compile(u"<mml><text>Same</text><text>Same</text><text>Other</text>"
                      u"<textfield>F</textfield><textfield>F</textfield></mml>"),
              1);
    EXPECT_EQ(Bins<TextBin>(BinKind::kText).size(), 2u);
    EXPECT_EQ(Bins<TextFieldBin>(BinKind::kTextField).size(), 2u);
    const auto places = Places();
    ASSERT_EQ(places.size(), 5u);
    EXPECT_EQ(places[0]->characterId, places[1]->characterId);
    EXPECT_NE(places[1]->characterId, places[2]->characterId);
    EXPECT_NE(places[3]->characterId, places[4]->characterId);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(TextTags, PositionedCharacters) {
    // Two positions for three characters, with spaces around the numbers to be skipped. The second
    // text has a position but no characters, so no text character is made for it.
    ASSERT_EQ(Compile(u"<mml><text charpos='1,2; 10 , 20' size='10'>abc</text>"
                      u"<text charpos='0,0'></text></mml>"),
              1);
    const auto texts = Bins<TextBin>(BinKind::kText);
    ASSERT_EQ(texts.size(), 1u);
    std::vector<std::pair<std::int32_t, std::int32_t>> moves;
    std::u16string characters;
    for (const TextRecord& record : texts[0]->Records()) {
        if (record.type == TextRecordType::kMove) moves.emplace_back(record.x, record.y);
        if (record.type == TextRecordType::kText)
            characters.append(record.codes.begin(), record.codes.end());
        if (record.type == TextRecordType::kHeight) {
            EXPECT_EQ(record.height, 200u);
        }
    }
    EXPECT_EQ(characters, u"abc");
    // "c" follows "b" on its baseline.
    ASSERT_GE(moves.size(), 2u);
    // The position 1,2 becomes 20,40 and 10,20 becomes 200,400. There is no third move because "c"
    // has no position of its own.
    EXPECT_EQ(moves[0], std::make_pair(20, 40));
    EXPECT_EQ(moves[1], std::make_pair(200, 400));
    EXPECT_EQ(moves.size(), 2u);
}

TEST_F(TextTags, TextFromSourceFile) {
    // A UTF-8 byte order mark, then "Héllo". The mark must not show up as a character and C3 A9
    // must come out as the one character U+00E9.
    const std::string file = TempFile("qv_text.txt", "\xEF\xBB\xBFH\xC3\xA9llo");
    ASSERT_EQ(Compile(u"<mml><text src='" + Widen(file) +
                      u"'/><text src='/nonexistent/t.txt'>X</text><text>Y</text></mml>"),
              1);
    const auto texts = Bins<TextBin>(BinKind::kText);
    // The text whose file is missing is left out altogether; its body "X" does not stand in for
    // the file.
    ASSERT_EQ(texts.size(), 2u);
    std::u16string characters;
    for (const TextRecord& record : texts[0]->Records()) {
        if (record.type == TextRecordType::kText)
            characters.append(record.codes.begin(), record.codes.end());
    }
    EXPECT_EQ(characters, u"H\u00e9llo");
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{20});
    // Reported straight to the compile state: no line.
    EXPECT_EQ(MessageText(0), u"Could not open '/nonexistent/t.txt'");
}

TEST_F(TextTags, LaidOutTextUsesTheTagsAttributes) {
    // With the html flag the size is a step on the HTML scale and not a number of units. The
    // second text has an area of no width and must still produce a text.
    ASSERT_EQ(Compile(u"<mml><text size='4' flags='html' width='50' color='#00ff00'>"
                      u"one two three four five six seven</text>"
                      u"<text bounds='0,0,0,10'>empty area</text></mml>"),
              1);
    const auto texts = Bins<TextBin>(BinKind::kText);
    ASSERT_EQ(texts.size(), 2u);
    // HTML size 4: 19 points.
    EXPECT_EQ(FindRecord(*texts[0], TextRecordType::kHeight)->height, 380u);
    EXPECT_EQ(FindRecord(*texts[0], TextRecordType::kColor)->color, 0xFF00FF00u);
    std::vector<std::int32_t> baselines;
    // Each move carries a baseline, so the number of moves tells that the text was wrapped.
    for (const TextRecord& record : texts[0]->Records()) {
        if (record.type == TextRecordType::kMove) baselines.push_back(record.y);
    }
    ASSERT_GE(baselines.size(), 3u);  // wrapped into several lines inside 50 units
    // The column of 50 units is 1000 twentieths; one font height (380) is allowed beyond it.
    EXPECT_LE(texts[0]->GetBounds().xmax, 1000 + 380);
}

// --- <MeasureText> and <Let> ---------------------------------------------------------------

// The words of a text, one per text record, and its baselines.
struct LaidOut {
    // Used to compare what a text tag shows with what the measuring tag reported.
    std::vector<std::string> words;
    std::vector<std::int32_t> baselines;
    std::uint32_t height = 0;
};
LaidOut Lay(const TextBin& text) {
    LaidOut out;
    for (const TextRecord& record : text.Records()) {
        if (record.type == TextRecordType::kText)
            out.words.push_back(Narrow({record.codes.data(), record.codes.size()}));
        // Several moves on the same line count once, so the number of baselines is the number of
        // lines. Only neighbours are compared, which is enough because lines follow one another
        // downwards.
        if (record.type == TextRecordType::kMove &&
            (out.baselines.empty() || out.baselines.back() != record.y))
            out.baselines.push_back(record.y);
        if (record.type == TextRecordType::kHeight) out.height = record.height;
    }
    return out;
}

// MeasureText fits the text to at most so many lines and so much height without cutting a
// word, only as small as that needs; the text tag set at the measured size shows those lines.
TEST_F(TextTags, MeasureTextFitsTheTextToItsRoom) {
    const std::u16string words = u"alpha beta gamma delta epsilon zeta eta theta iota kappa";
    // Without shrinking, `maxLines` is the exact number of lines expected at size 20; with
    // shrinking it is the upper limit. The value 5 marks the case where the smallest size is
    // reached first and the limit of one line cannot be kept.
    struct Case {
        const char* what;
        std::u16string attributes;
        std::u16string text;
        bool shrinks;
        std::int32_t maxLines;
    };
    const std::vector<Case> cases = {
        {"fits on one line", u"maxlines='3'", u"alpha beta", false, 1},
        {"wraps within its lines", u"maxlines='3'", u"alpha beta gamma delta epsilon", false, 3},
        {"too many lines", u"maxlines='1'", words, true, 1},
        {"a word wider than the column", u"maxlines='3'",
         u"Oberdonaudampfschifffahrtsgesellschaftskapitaen", true, 1},
        {"too high", u"maxlines='3' maxheight='30'", words, true, 3},
        {"floor", u"maxlines='1' minsize='16'", words, true, 5},
    };
    // One compile: each case its own names and colour, so that no two texts are shared.
    std::u16string markup = u"<mml>";
    // Every case adds three tags: the measuring tag, a text set at the measured size, and a text
    // printing size, lines and height. For case 0 the names begin with "t0." and the colour is
    // #000010.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::u16string name = u"t" + Widen(std::to_string(i));
        const std::u16string color = u" color='#0000" + Widen(std::to_string(10 + i)) + u"'";
        markup += u"<MeasureText name='" + name + u"' size='20' width='150' " +
                  cases[i].attributes + u">" + cases[i].text + u"</MeasureText><text size='{" +
                  name + u".size}' width='150'" + color + u">" + cases[i].text + u"</text><text" +
                  color + u">{" + name + u".size} {" + name + u".lines} {" + name +
                  u".height}</text>";
    }
    ASSERT_EQ(Compile(markup + u"</mml>"), 1);
    EXPECT_TRUE(Codes().empty());
    const auto texts = Bins<TextBin>(BinKind::kText);
    // The measuring tags leave no text character, so case i owns the texts 2i and 2i + 1.
    ASSERT_EQ(texts.size(), 2 * cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const LaidOut title = Lay(*texts[2 * i]);
        const LaidOut numbers = Lay(*texts[2 * i + 1]);
        // The second text consists of three numbers separated by spaces, which come back as one
        // word each: size, lines, height.
        ASSERT_EQ(numbers.words.size(), 3u);
        const double size = std::stod(numbers.words[0]);
        const int lines = std::stoi(numbers.words[1]);
        // Heights are whole twentieths, so the size is scaled and rounded to the nearest: 20 gives
        // 400 and 15.5 gives 310.
        EXPECT_EQ(title.height, static_cast<std::uint32_t>(size * 20.0 + 0.5));
        EXPECT_EQ(static_cast<int>(title.baselines.size()), lines);
        // Whole words only.
        std::u16string joined;
        // A word cut in two would arrive as two records and gain a space in the middle, so the
        // joined string would no longer match.
        for (const std::string& word : title.words) joined += Widen(word) + u" ";
        EXPECT_EQ(joined, c.text + u" ");
        if (c.shrinks) {
            EXPECT_LT(size, 20.0);
            if (c.maxLines < 5) {
                EXPECT_LE(lines, c.maxLines);
            }
        } else {
            EXPECT_EQ(size, 20.0);
            EXPECT_EQ(lines, c.maxLines);
        }
        // At the smallest size of 16 the text still does not fit one line. The size stops there
        // and the text takes more lines than it was allowed.
        if (c.maxLines == 5) {
            EXPECT_EQ(size, 16.0);
            EXPECT_GT(lines, 1);
        }
        // Each line at least 1.2 sizes; within the height asked for.
        const double height = std::stod(numbers.words[2]);
        // Three lines at size 20 need at least 72. The small allowance covers the rounding of the
        // printed height.
        EXPECT_GE(height, 1.2 * size * lines - 0.05);
        if (c.attributes.find(u"maxheight") != std::u16string::npos) {
            EXPECT_LE(height, 30.0);
        }
    }
}

// <Let> values build on each other in document order; they and MeasureText's values hold for
// their document only, so a later compile measures afresh.
TEST_F(TextTags, LetAndMeasureTextValuesHoldForTheirDocument) {
    // The document's own `w` hides this value while it is compiled. Afterwards the state must hold
    // "kept" again and none of the names the document introduced.
    state_.Variables().SetText(u"w", u"kept");
    for (const char16_t* text : {u"one", u"one two three four five six seven eight"}) {
        state_.Variables().SetText(u"words", text);
        ASSERT_EQ(
            Compile(u"<mml><Let name='w' value='{= 40 * 2}'/><Let name='w2' value='{= w + 20}'/>"
                    u"<MeasureText name='t' size='20' width='{w2}'>{&words}</MeasureText>"
                    u"<text>{w} {w2} {t.lines}</text></mml>"),
            1);
        EXPECT_TRUE(Codes().empty());
        // Both rounds compile into the same dictionary, so the last text is the one of this round.
        const LaidOut numbers = Lay(*Bins<TextBin>(BinKind::kText).back());
        ASSERT_EQ(numbers.words.size(), 3u);
        // 40 * 2 gives 80, and w2 adds 20 to that document value, not to the state's "kept".
        EXPECT_EQ(numbers.words[0], "80");
        EXPECT_EQ(numbers.words[1], "100");
        // The fourth element is the terminator for "one" and a space for the longer text. One line
        // is therefore required for the first and ruled out for the second, which shows that the
        // second compile did not reuse the earlier measurement.
        EXPECT_EQ(numbers.words[2] == "1", text[3] == 0);
        EXPECT_EQ(std::u16string(state_.Variables().GetText(u"w")), u"kept");
        EXPECT_EQ(state_.Variables().GetText(u"w2"), nullptr);
        EXPECT_EQ(state_.Variables().GetText(u"t.lines"), nullptr);
    }
    ASSERT_EQ(Compile(u"<mml><Let name='a'/><MeasureText size='9'>x</MeasureText><Let name='" +
                      std::u16string(300, u'n') + u"' value='1'/></mml>"),
              1);
    // Three messages in document order: a variable without a value, a measuring tag without a
    // name, and a name of 300 characters.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{1110, 1111, 1113}));
}

// --- <TextField> -----------------------------------------------------------------------------

TEST_F(TextTags, TextFieldProperties) {
    state_.Variables().SetText(u"media.flash.version", u"5");
    // The flag words are read without regard to case. Nothing in this field calls for a newer
    // player, so the version set above must still be 5 at the end.
    ASSERT_EQ(Compile(u"<mml><textfield flags='ReadOnly Password multiline wordwrap border nosel'"
                      u" fontsize='15' color='#80112233' maxlength='12' var='v' size='300,40'"
                      u" margins='1,2' indent='3' align='center'>a &amp; b</textfield></mml>"),
              1);
    const auto fields = Bins<TextFieldBin>(BinKind::kTextField);
    ASSERT_EQ(fields.size(), 1u);
    TextFieldBin& field = *fields[0];
    // The low 16 bits are compared as a whole, so a flag set by mistake fails as well as a missing
    // one. Attributes such as maxlength, color and margins set their own presence flags beside
    // those named in the tag.
    EXPECT_EQ(field.flags & 0xFFFF, kEditHasFont | kEditHasMaxLength | kEditHasTextColor |
                                        kEditReadOnly | kEditPassword | kEditMultiLine |
                                        kEditWordWrap | kEditHasText | kEditBorder | kEditNoSelect |
                                        kEditHasLayout);
    EXPECT_EQ(field.FontHeight(), 300u);
    // The alpha of 0x80 in the tag is dropped.
    EXPECT_EQ(field.Color(), 0xFF112233u);  // always opaque
    EXPECT_EQ(field.MaxLength(), 12u);
    EXPECT_STREQ(field.VariableName(), "v");
    // The field is not marked as HTML, so the entity is decoded during the compile.
    EXPECT_EQ(std::u16string(field.Text()), u"a & b");
    EXPECT_EQ(field.Align(), kAlignCenter);
    EXPECT_EQ(field.LeftMargin(), 20u);
    EXPECT_EQ(field.RightMargin(), 40u);
    EXPECT_EQ(field.Indent(), 60u);
    // The tag gives no leading; this is the default that goes along with the other layout values.
    EXPECT_EQ(field.Leading(), 40u);  // 2 units
    const Rect bounds = field.GetBounds();
    EXPECT_EQ(bounds.xmin, 0);
    EXPECT_EQ(bounds.xmax, 6000);
    EXPECT_EQ(bounds.ymax, 800);
    EXPECT_EQ(std::u16string(state_.Variables().GetText(u"media.flash.version")), u"5");
    EXPECT_TRUE(Codes().empty());
}

TEST_F(TextTags, TextFieldRaisesFlashVersion) {
    struct Case {
        const char16_t* version;
        const char16_t* field;
        const char16_t* expected;
    };
    // Characters outside ASCII and automatic sizing both need version 6. The version is only ever
    // raised: a movie already at 7 stays there, and plain ASCII leaves 5 alone.
    const Case cases[] = {
        {u"5", u"<textfield>caf\u00e9</textfield>", u"6"},
        {u"5", u"<textfield flags='autosize'>x</textfield>", u"6"},
        {u"7", u"<textfield flags='auto'>caf\u00e9</textfield>", u"7"},
        {u"5", u"<textfield>plain</textfield>", u"5"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, since the compile before may have raised it.
        state_.Variables().SetText(u"media.flash.version", c.version);
        ASSERT_EQ(Compile(std::u16string(u"<mml>") + c.field + u"</mml>"), 1);
        EXPECT_EQ(std::u16string(state_.Variables().GetText(u"media.flash.version")), c.expected)
            << Narrow(c.field);
    }
}

TEST_F(TextTags, TextFieldOutlines) {
    // Three fields with three fonts: a named range plus the field's text, a literal list plus the
    // text, and no outlines at all.
    ASSERT_EQ(
        Compile(u"<mml><textfield outlines='ascii' font='Bitstream Vera Sans'>\u00e9</textfield>"
                u"<textfield outlines='0123456789' font='Liberation Sans'>Qz</textfield>"
                u"<textfield font='Bitstream Vera Sans' style='bold'>device</textfield>"
                u"</mml>"),
        1);
    const auto fields = Bins<TextFieldBin>(BinKind::kTextField);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_NE(fields[0]->flags & kEditUseOutlines, 0u);
    EXPECT_NE(fields[1]->flags & kEditUseOutlines, 0u);
    EXPECT_EQ(fields[2]->flags & kEditUseOutlines, 0u);
    // Collects the codes of the glyphs marked for embedding. The marks run parallel to the glyph
    // list, so index i means the same glyph in both, and the codes come out in the font's glyph
    // order.
    const auto used = [](const FontBin& font) {
        std::u16string codes;
        for (std::uint32_t i = 0; i < font.Glyphs().Count(); ++i) {
            if (font.UsedMarks()[i] != 0) codes.push_back(font.Glyphs().At(i)->code);
        }
        return codes;
    };
    const auto fonts = Bins<FontBin>(BinKind::kFont);
    ASSERT_EQ(fonts.size(), 3u);
    const std::u16string latin = used(*fonts[0]);
    EXPECT_NE(latin.find(u'A'), std::u16string::npos);
    EXPECT_NE(latin.find(u'\u00e9'), std::u16string::npos);
    // The word ascii covers clearly more than the 95 printable characters of 7-bit ASCII.
    EXPECT_GE(latin.size(), 180u);
    // The listed digits and the characters of the field's text are both marked, and nothing else
    // is.
    EXPECT_EQ(used(*fonts[1]), u"0123456789Qz");
    // Without outlines the player uses a font of the device, so no glyph is marked even though the
    // field has text.
    EXPECT_EQ(used(*fonts[2]), u"");
}

TEST_F(TextTags, HtmlTextFieldRegistersItsFonts) {
    ASSERT_EQ(Compile(u"<mml><textfield flags='html' outlines='AB'>&#65;<b>x</b> &amp;"
                      u"</textfield></mml>"),
              1);
    const auto fields = Bins<TextFieldBin>(BinKind::kTextField);
    ASSERT_EQ(fields.size(), 1u);
    // Only numeric references are decoded; the tags stay for the player.
    EXPECT_EQ(std::u16string(fields[0]->Text()), u"A<b>x</b> &amp;");
    // The field's own style and the bold run each need a font, so two are registered for one
    // field.
    EXPECT_EQ(fields[0]->FontIds().size(), 2u);
    EXPECT_EQ(Bins<FontBin>(BinKind::kFont).size(), 2u);
    // The bold run's font is laid out by the player as well: it gets advances, not only the
    // field's own font.
    for (FontBin* font : Bins<FontBin>(BinKind::kFont))
        EXPECT_NE(font->flags & kFontFlagNeedsLayout, 0u) << font->Descriptor().style;
}

TEST_F(TextTags, TextFieldDefaultBoxes) {
    // Without `size`: the default box width and a third of it (the defaults are not inherited).
    ASSERT_EQ(Compile(u"<mml><textfield/></mml>"), 1);
    // The level belongs to the state and stays for both compiles that follow; the first field was
    // made without it.
    state_.SetCompatibilityLevel(kTextBoxCompatibilityLevel);
    ASSERT_EQ(Compile(u"<mml><textfield size='-10,5'/></mml>"), 1);
    ASSERT_EQ(Compile(u"<mml><textfield size='10'/></mml>"), 1);
    const auto fields = Bins<TextFieldBin>(BinKind::kTextField);
    ASSERT_EQ(fields.size(), 3u);
    const Rect first = fields[0]->GetBounds();
    EXPECT_EQ(first.xmax, 440 * 20);
    // 440 units wide is 8800; a third of that, 2933 after integer division, is the height.
    EXPECT_EQ(first.ymax, 440 * 20 / 3);
    const Rect negative = fields[1]->GetBounds();
    // A negative width extends to the left of the origin. The bounds are put in order, from -200
    // to 0, so that xmin stays the smaller one.
    EXPECT_EQ(negative.xmin, -200);
    EXPECT_EQ(negative.xmax, 0);
    const Rect classic = fields[2]->GetBounds();
    // At this level a size with a single number is not used for the box: 200 by 100 units apply in
    // place of the 10.
    EXPECT_EQ(classic.xmax, 4000);
    EXPECT_EQ(classic.ymax, 2000);
}

// --- bad input -------------------------------------------------------------------------------

TEST_F(TextTags, BadInputNeverBreaksTheCompile) {
    // Numbers that are huge, negative or not numbers, malformed lists and entities, empty names
    // and tags left open. Each input is compiled on its own so that one cannot hide the effect of
    // another.
    const char16_t* inputs[] = {
        u"<text size='1e300' leading='-1e300' spacing='nan' charpos=';;,;1,'>abc",
        u"<text bounds='1,2,3' width='-5' flags='pre base html'>unterminated <b>bold",
        (u"<textfield margins='-5,1e12' indent='-3' leading='99999999' maxlength='-1' "
         u"size='1e20,1e20' outlines=''>no end"),
        u"<textfield flags='html'>&#99999999;&#;<font face='x,y'>z</font></textfield>",
        u"<font font='x'><glyph unicode='-1'/>",
        u"<font font='x'><kerning unicode1='1' unicode2='99999' delta='1'/></font>",
        u"<defaulttext size='-4' font='' color='zz'/><text>after</text>",
        u"<text font=''></text><textfield font='' />",
    };
    for (const char16_t* input : inputs) {
        MovieDictionary dictionary;
        CompileState state;
        state.SetFontServer(server_.get());
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        // The closing tag is left out on purpose of the check: every input also ends in the middle
        // of the document.
        const std::u16string markup = std::u16string(u"<mml>") + input;
        // The result is not looked at, since an input may be refused or accepted. What counts is
        // that the call returns and that whatever was built stays within the limits below.
        ParseMMLMedia(0, markup.c_str(), u"*/t", nullptr, kHostIncludeFlags, nullptr, 20.0, 0,
                      nullptr, dictionary, state);
        for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
            Bin* bin = dictionary.EntryAt(i)->bin;
            if (bin != nullptr && bin->Kind() == BinKind::kText) {
                for (const TextRecord& record : static_cast<TextBin*>(bin)->Records()) {
                    if (record.type == TextRecordType::kHeight) {
                        // Heights, margins and indents are 16-bit fields in an SWF file, so a
                        // larger value could not be written as it is.
                        EXPECT_LE(record.height, 0xFFFFu);
                    }
                }
            }
            if (bin != nullptr && bin->Kind() == BinKind::kTextField) {
                const auto& field = *static_cast<TextFieldBin*>(bin);
                EXPECT_LE(field.LeftMargin(), 0xFFFFu);
                EXPECT_LE(field.RightMargin(), 0xFFFFu);
                EXPECT_LE(field.Indent(), 0xFFFFu);
                // The one input with a maximum length gives -1, which must count as no limit.
                EXPECT_FALSE(field.flags & kEditHasMaxLength);
            }
        }
    }
}

}  // namespace
}  // namespace quenvar
