/*
 * Checks how HTML-like markup becomes positioned text, from the parsed runs through line breaking
 * and alignment to the records in a TextBin. The fixture sets up one real font; Parse stops at the
 * run list, while Layout fills a TextBin that Set then replays into words with absolute positions.
 * Expected positions are computed from the font's own advances, kerning, ascent and descent
 * instead of being fixed numbers. Separate tests cover the size tables, the search for a free
 * span, and the collection of fonts for a text field.
 */
#include "engine/movie/rich_text_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/markup_reader.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/font_lookup.h"
#include "engine/movie/font_server.h"
#include "engine/movie/html_fonts.h"
#include "engine/movie/tests/font_test_support.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace quenvar {
namespace {

constexpr const char16_t* kVera = u"Bitstream Vera Sans";
// At an em of 1024 twips font units are twips: expected widths need no rounding.
constexpr std::int32_t kEm = 1024;

// Cuts each UTF-16 unit to one char, which is lossless only for ASCII; the markup and font names
// used here stay within that.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// A set run of characters as the TextBin's commands place it.
struct Placed {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::u16string text;
    // One step per character of text, with kerning and letter spacing already included.
    std::vector<std::int32_t> advances;
    FontBin* font = nullptr;
    std::uint32_t height = 0;
    std::uint32_t color = 0;
};

class RichTextLayoutTest : public ::testing::Test {
protected:
    // The order matters: the font configuration must be in place before the server is made, and
    // the server must be in state_ before FindOrCreateFontBin asks for a font through it.
    void SetUp() override {
        testing::UseTestFontConfig();
        server_ = std::make_unique<FontServer>(kFontServerDefaultFlags);
        server_->SetDefaultFamily(kFontSlotSans, nullptr);
        state_.SetFontServer(server_.get());
        vera_ = FindOrCreateFontBin(kVera, 0, kAnyCharset, dictionary_, state_);
        ASSERT_NE(vera_, nullptr);
    }

    // The default height is kEm so that font units can be compared directly with positions. Tests
    // that check heights pass 240 or 320 instead.
    TextStyle Style(std::int32_t height = kEm, std::uint32_t align = kAlignLeft) const {
        TextStyle style;
        style.font = vera_;
        style.height = height;
        style.align = align;
        return style;
    }

    // Loads the markup with the reader on its first tag, as a text tag handler finds it.
    void Load(std::u16string_view markup) {
        // A failed ASSERT leaves only this helper, so Parse and Layout still carry on with the
        // reader as it is. The test is marked as failed either way.
        ASSERT_EQ(reader_.LoadText(markup), 1);
        ASSERT_NE(reader_.SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    }

    // The fixed 20.0 is the scale from markup units to twips: size 12 gives 240 and leading 2
    // gives 40.
    std::vector<RichTextRun> Parse(std::u16string_view markup, const TextStyle& style,
                                   int htmlSizes = 0) {
        Load(markup);
        std::vector<RichTextRun> runs;
        EXPECT_EQ(
            ParseRichTextRuns(runs, reader_, u"Text", style, htmlSizes, 20.0, dictionary_, state_),
            1);
        return runs;
    }

    int Layout(std::u16string_view markup, const TextStyle& style, std::vector<Rect> areas,
               int baselineOrigin = 0) {
        Load(markup);
        // A new TextBin for each call keeps records of an earlier layout out of Set, so a test may
        // lay out several times in a loop.
        text_ = std::make_unique<TextBin>();
        return LayoutRichText(reader_, u"/Text", *text_, style, areas, baselineOrigin, 0, 20.0,
                              dictionary_, state_);
    }

    // Replays the records the way a renderer would: move, font, height and color records change
    // the pen, and a text record takes a copy of it. State not mentioned again carries over to the
    // next text.
    std::vector<Placed> Set() const {
        std::vector<Placed> placed;
        Placed pen;
        for (const TextRecord& record : text_->Records()) {
            switch (record.type) {
                case TextRecordType::kMove:
                    pen.x = record.x;
                    pen.y = record.y;
                    break;
                case TextRecordType::kFont:
                    pen.font = record.font;
                    break;
                case TextRecordType::kHeight:
                    pen.height = record.height;
                    break;
                case TextRecordType::kColor:
                    pen.color = record.color;
                    break;
                case TextRecordType::kText:
                    pen.text.assign(record.codes.begin(), record.codes.end());
                    pen.advances = record.advances;
                    placed.push_back(pen);
                    // Done after the copy, so the stored x is where the text starts; a following
                    // text record without a move continues where this one ended.
                    pen.x += std::accumulate(record.advances.begin(), record.advances.end(), 0);
                    break;
            }
        }
        return placed;
    }

    // Steps of a word at an em of 1024 twips, independent of the measuring code: the glyph's
    // advance plus the kerning with the next character plus the letter spacing.
    std::vector<std::int32_t> Steps(std::u16string_view word, std::int32_t spacing = 0) {
        std::vector<std::int32_t> steps;
        for (std::size_t i = 0; i < word.size(); ++i) {
            std::int32_t kerning = 0;
            // The last character has no partner and gets no kerning, so a word's width does not
            // depend on what follows it. A pair the font does not kern must leave the 0 from
            // above.
            if (i + 1 < word.size()) vera_->GetKerning(word[i], word[i + 1], kerning);
            const GlyphRecord* glyph = vera_->FindOrLoadGlyph(word[i], 1);
            // ASSERT needs a void function, so a missing glyph is reported here and counted with
            // advance 0 below.
            EXPECT_NE(glyph, nullptr);
            steps.push_back((glyph != nullptr ? glyph->advance : 0) + kerning + spacing);
        }
        return steps;
    }

    std::int32_t Width(std::u16string_view word, std::int32_t spacing = 0) {
        const std::vector<std::int32_t> steps = Steps(word, spacing);
        return std::accumulate(steps.begin(), steps.end(), 0);
    }

    // Ascent and descent are in font units and match twips only at a height of kEm; a test with
    // another height would have to scale them.
    std::int32_t Ascent() const { return vera_->Descriptor().ascent; }
    std::int32_t Descent() const { return vera_->Descriptor().descent; }

    // Members are destroyed in reverse order, so the server outlives state_, which holds a raw
    // pointer to it. Keep it declared first.
    std::unique_ptr<FontServer> server_;
    CompileState state_;
    MovieDictionary dictionary_;
    MarkupReader reader_;
    std::unique_ptr<TextBin> text_;
    // Not owned here; the fixture gets it through dictionary_ and never deletes it.
    FontBin* vera_ = nullptr;
};

// Turns runs into a compact string: S style, W: word, _ space, L line break, D dropped space,
// separated by single blanks. Blanks inside a preformatted word are kept, so "W:a  b" is one run.
std::string Describe(const std::vector<RichTextRun>& runs) {
    std::string out;
    for (const RichTextRun& run : runs) {
        if (!out.empty()) out += ' ';
        switch (run.kind) {
            case RichTextRunKind::kStyle:
                out += 'S';
                break;
            case RichTextRunKind::kWord:
                out += "W:" + Narrow(run.text);
                break;
            case RichTextRunKind::kSpace:
                out += '_';
                break;
            case RichTextRunKind::kLineBreak:
                out += 'L';
                break;
            case RichTextRunKind::kDroppedSpace:
                out += 'D';
                break;
        }
    }
    return out;
}

TEST(RichTextSizes, HtmlSizesAndPoints) {
    // Sizes below 1 count as 1. From 7 on the entries rise by 32 per step: 48 + 32 = 80 for size 8
    // and 48 + 3 * 32 = 144 for size 10.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{-3, 10}, {0, 10}, {1, 10},  {2, 14},
                                                           {3, 16},  {4, 19}, {5, 24},  {6, 32},
                                                           {7, 48},  {8, 80}, {10, 144}};
    for (const auto& [size, points] : sizes) EXPECT_EQ(HtmlSizeToHeight(size), points) << size;
    // The way back takes the largest size whose points do not exceed the value: 18 is still size 3
    // because size 4 starts at 19. Values under 14 give 1.
    const std::pair<std::int32_t, std::int32_t> points[] = {
        {0, 1},  {13, 1}, {14, 2}, {16, 3}, {18, 3}, {19, 4},  {24, 5},
        {32, 6}, {47, 6}, {48, 7}, {79, 7}, {80, 8}, {144, 10}};
    for (const auto& [value, size] : points) EXPECT_EQ(HeightToHtmlSize(value), size) << value;
    // Huge numbers saturate instead of overflowing.
    EXPECT_EQ(HtmlSizeToHeight(INT32_MAX), INT32_MAX);
}

TEST_F(RichTextLayoutTest, ReadsTheHtmlSubsetIntoRuns) {
    // Outside pre, a stretch of whitespace becomes one space run, also at the start of the text.
    // In the pre case "\r\n" is one break, the "\n" before the end tag is a second and </pre> adds
    // a third, followed by the restored style. Closing p likewise gives a break and a style, while
    // u leaves no run. Reading stops at the end tag in either letter case, or at the end of the
    // input.
    const struct {
        const char16_t* markup;
        const char* runs;
    } cases[] = {
        {u"<Text>  Hello \n\t world  </Text>", "S _ W:Hello _ W:world _"},
        {u"<Text>a<br>b<BR/>c</Text>after", "S W:a L W:b L W:c"},
        {u"<Text><pre>a  b\r\nc\n</pre>d</Text>", "S S W:a  b L W:c L L S W:d"},
        {u"<Text>&lt;x&amp;y&gt;<u>z</u></Text>", "S W:<x&y> W:z"},
        {u"<Text><p align='center'>x</p>y</TEXT>", "S S W:x L S W:y"},
        {u"<Text>no end tag", "S W:no _ W:end _ W:tag"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(Parse(c.markup, Style())), c.runs) << Narrow(c.markup);
    }
    // The reader is left on the end tag.
    Parse(u"<Text>x</Text><Next/>", Style());
    // Callers can rely on this position to continue with the tag that follows, here Next.
    EXPECT_EQ(std::u16string(reader_.CurrentName()), u"/Text");
}

TEST_F(RichTextLayoutTest, StyleTagsChangeTheCurrentStyle) {
    FontBin* liberation =
        FindOrCreateFontBin(u"Liberation Sans", 0, kAnyCharset, dictionary_, state_);
    ASSERT_NE(liberation, nullptr);
    using Check = std::function<void(const TextStyle&)>;
    // Most cases end on an opening tag, so the last run holds the style that tag produced; the
    // closed i instead shows the old font coming back. A six-digit color gets full alpha, eight
    // digits carry their own, and '#123' ends as the opaque black the style began with.
    const struct {
        const char16_t* markup;
        // When set, font sizes are HTML sizes: 3 is 16 points, times 20 is 320. For '+1' the
        // current 320 is first mapped back to size 3, then size 4 gives 19 * 20 = 380. When 0, the
        // number is scaled directly and a sign makes it relative: 240 - 2 * 20 = 200, and '-99'
        // stops at 0.
        int htmlSizes;
        std::int32_t height;
        Check check;
    } cases[] = {
        {u"<Text><b>", 0, 240,
         [&](const TextStyle& s) {
             EXPECT_EQ(s.font->Descriptor().style, kFontStyleBold);
             EXPECT_EQ(std::u16string(s.font->Descriptor().requestedName), kVera);
         }},
        {u"<Text><b><i>", 0, 240,
         [](const TextStyle& s) { EXPECT_EQ(s.font->Descriptor().style, 3u); }},
        {u"<Text><i>x</i>", 0, 240, [&](const TextStyle& s) { EXPECT_EQ(s.font, vera_); }},
        {u"<Text><font color='#ff0000'>", 0, 240,
         [](const TextStyle& s) { EXPECT_EQ(s.color, 0xffff0000u); }},
        {u"<Text><font color='#80112233'>", 0, 240,
         [](const TextStyle& s) { EXPECT_EQ(s.color, 0x80112233u); }},
        {u"<Text><font color='#123'>", 0, 240,
         [](const TextStyle& s) { EXPECT_EQ(s.color, 0xff000000u); }},
        {u"<Text><font size='3'>", 1, 240, [](const TextStyle& s) { EXPECT_EQ(s.height, 320); }},
        {u"<Text><font size='+1'>", 1, 320, [](const TextStyle& s) { EXPECT_EQ(s.height, 380); }},
        {u"<Text><font size='12'>", 0, 240, [](const TextStyle& s) { EXPECT_EQ(s.height, 240); }},
        {u"<Text><font size='-2'>", 0, 240, [](const TextStyle& s) { EXPECT_EQ(s.height, 200); }},
        {u"<Text><font size='-99'>", 0, 240, [](const TextStyle& s) { EXPECT_EQ(s.height, 0); }},
        {u"<Text><font face=' Liberation Sans , Arial'>", 0, 240,
         [&](const TextStyle& s) { EXPECT_EQ(s.font, liberation); }},
        {u"<Text><font face='Liberation Sans' style='bold italic'>", 0, 240,
         [](const TextStyle& s) { EXPECT_EQ(s.font->Descriptor().style, 3u); }},
        {u"<Text><textformat align='right' leading='2' spacing='1.5'>", 0, 240,
         [](const TextStyle& s) {
             EXPECT_EQ(s.align, kAlignRight);
             EXPECT_EQ(s.leading, 40);
             // Fractions survive the scaling: 1.5 * 20 = 30.
             EXPECT_EQ(s.spacing, 30);
         }},
        {u"<Text><p align='justify'><pre>", 0, 240,
         [](const TextStyle& s) { EXPECT_EQ(s.align, kTextPreformatted | kAlignLeft); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.markup));
        const std::vector<RichTextRun> runs = Parse(c.markup, Style(c.height), c.htmlSizes);
        // Stops before the check if the markup ended in another kind of run, whose style would say
        // nothing about the tag.
        ASSERT_EQ(runs.back().kind, RichTextRunKind::kStyle);
        c.check(runs.back().style);
    }
}

TEST_F(RichTextLayoutTest, StyleTagWhoseFontCannotBeMadeKeepsTheNesting) {
    // A server that serves no family at all.
    FontServer empty(kFontServerFontFolder);
    // vera_ was already made in SetUp with the working server, so only the request for the bold
    // font fails.
    state_.SetFontServer(&empty);
    const std::vector<RichTextRun> runs =
        Parse(u"<Text><font color='#ff0000'><b>x</b>y</font>z</Text>", Style());
    // The indices below count words too: 0 is the start style, 1 the font tag, 2 the b, 4 the
    // style after </b> and 6 the one after </font>. The failed b must still push an entry, or </b>
    // would take away the red color.
    ASSERT_EQ(Describe(runs), "S S S W:x S W:y S W:z");
    EXPECT_EQ(runs[2].style.font, vera_);         // the bold font could not be made
    EXPECT_EQ(runs[4].style.color, 0xffff0000u);  // </b> popped the b, not the font
    EXPECT_EQ(runs[6].style.color, 0xff000000u);
    ASSERT_FALSE(state_.Messages().empty());
    EXPECT_EQ(state_.Messages()[0].code, kFontCreateErrorCode);
    EXPECT_EQ(state_.Messages()[0].text, u"Error creating font 'Bitstream Vera Sans'");
}

TEST_F(RichTextLayoutTest, SetsWordsWithFontAdvancesSpacingAndKerning) {
    TextStyle style = Style();
    style.spacing = 30;
    style.color = 0x80ff0000;
    ASSERT_EQ(Layout(u"<Text> AVAT Wo</Text>", style, {}), 1);
    const std::vector<Placed> placed = Set();
    // Spaces leave no text of their own; their width shows up only in the x of the next word.
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].text, u"AVAT");
    EXPECT_EQ(placed[0].advances, Steps(u"AVAT", 30));
    // fontTools reads Vera's 'A' as 700.5 units and the A-V pair as -65.5.
    EXPECT_NEAR(placed[0].advances[0], 700.5 - 65.5 + 30, 1.5);
    EXPECT_EQ(placed[0].x, 0);  // the leading space is dropped
    EXPECT_EQ(placed[0].y, Ascent());
    EXPECT_EQ(placed[0].font, vera_);
    EXPECT_EQ(placed[0].height, static_cast<std::uint32_t>(kEm));
    EXPECT_EQ(placed[0].color, 0x80ff0000u);
    EXPECT_EQ(placed[1].text, u"Wo");
    EXPECT_EQ(placed[1].advances, Steps(u"Wo", 30));
    // Letter spacing applies to the space as well and follows the last letter of a word, so it is
    // counted five times before "Wo".
    EXPECT_EQ(placed[1].x, Width(u"AVAT", 30) + Width(u" ", 30));
    EXPECT_EQ(text_->Records().front().type, TextRecordType::kFont);
    EXPECT_EQ(text_->Records().front().fontId, static_cast<std::uint32_t>(vera_->Id()));
    EXPECT_TRUE(state_.Messages().empty());
}

TEST_F(RichTextLayoutTest, AlignsLinesInTheirSpan) {
    const std::int32_t ab = Width(u"ab");
    const std::int32_t cd = Width(u"cd");
    const std::int32_t ef = Width(u"ef");
    const std::int32_t space = Width(u" ");
    // "ab cd " fits, "ef" does not.
    const std::int32_t width = ab + space + cd + space + ef - 1;
    // The space after "cd" is where the line breaks and does not count as line width. If it did,
    // right-aligned text would stop short of the edge.
    const std::int32_t free = width - (ab + space + cd);
    // Rect lists left, right, top, bottom. The large bottom leaves height out of the test.
    const std::vector<Rect> area = {{0, width, 0, 100000}};
    const struct {
        std::uint32_t align;
        std::int32_t xs[3];  // ab, cd, ef
    } cases[] = {
        {kAlignLeft, {0, ab + space, 0}},
        {kAlignRight, {free, free + ab + space, width - ef}},
        {kAlignCenter, {free / 2, free / 2 + ab + space, (width - ef) / 2}},
        // The space takes all the room; the last line has no space to widen.
        {kAlignJustify, {0, ab + space + free, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        ASSERT_EQ(Layout(u"<Text>ab cd ef</Text>", Style(kEm, c.align), area), 1);
        const std::vector<Placed> placed = Set();
        ASSERT_EQ(placed.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(placed[i].x, c.xs[i]) << i;
        // With no leading set, baselines are one descent plus one ascent apart.
        EXPECT_EQ(placed[2].y, placed[0].y + Descent() + Ascent());
    }
    // A line that a paragraph end breaks is never justified.
    ASSERT_EQ(Layout(u"<Text><p align='justify'>ab cd ef</p>ab</Text>", Style(), area), 1);
    const std::vector<Placed> placed = Set();
    ASSERT_EQ(placed.size(), 4u);
    // The first line was broken by wrapping, not by the paragraph end, so its one space still
    // takes all the free room.
    EXPECT_EQ(placed[1].x, ab + space + free);
    EXPECT_EQ(placed[2].x, 0);
}

TEST_F(RichTextLayoutTest, BreaksLinesInsideTheAreas) {
    const std::int32_t word = Width(u"mm");
    // A second word would need word / 2 more than there is.
    const std::int32_t lineWidth = word + Width(u" ") + word / 2;  // one word per line
    TextStyle style = Style();
    style.leading = 100;
    const std::u16string markup = u"<Text>mm mm mm</Text>";
    // Each line moves the baseline by descent, leading and ascent, so the second one in a column
    // is at Ascent() + (Descent() + 100 + Ascent()). With baselineOrigin 1 the first baseline is 0
    // and the rest move up by one ascent. In the two-area case the first area is only 10 high: a
    // line may start in it although it is taller, but the next starts below it and goes to the
    // area at 5000. Areas side by side are 4 * lineWidth wide together, enough for all three
    // words.
    const struct {
        const char* name;
        std::vector<Rect> areas;
        int baselineOrigin;
        std::vector<std::pair<std::int32_t, std::int32_t>> at;  // x and baseline of each word
    } cases[] = {
        {"one column",
         {{0, lineWidth, 0, 100000}},
         0,
         {{0, Ascent()},
          {0, 2 * Ascent() + Descent() + 100},
          {0, 3 * Ascent() + 2 * (Descent() + 100)}}},
        {"baseline at the top",
         {{0, lineWidth, 0, 100000}},
         1,
         {{0, 0}, {0, Ascent() + Descent() + 100}, {0, 2 * Ascent() + 2 * (Descent() + 100)}}},
        {"second area lower and to the right",
         {{0, lineWidth, 0, 10}, {500, 500 + lineWidth, 5000, 100000}},
         0,
         {{0, Ascent()}, {500, 5000 + Ascent()}, {500, 5000 + 2 * Ascent() + Descent() + 100}}},
        {"areas side by side make one span",
         {{0, lineWidth, 0, 100000}, {lineWidth, 4 * lineWidth, 0, 100000}},
         0,
         {{0, Ascent()}, {word + Width(u" "), Ascent()}, {2 * (word + Width(u" ")), Ascent()}}},
        {"no areas: one line",
         {},
         0,
         {{0, Ascent()}, {word + Width(u" "), Ascent()}, {2 * (word + Width(u" ")), Ascent()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Layout(markup, style, c.areas, c.baselineOrigin), 1);
        const std::vector<Placed> placed = Set();
        ASSERT_EQ(placed.size(), c.at.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].x, c.at[i].first) << i;
            EXPECT_EQ(placed[i].y, c.at[i].second) << i;
        }
    }
}

TEST_F(RichTextLayoutTest, CutsWordsWiderThanTheLine) {
    // Vera kerns A against A: a cut keeps the steps measured with the following character.
    const std::vector<std::int32_t> steps = Steps(u"AAAAA");
    // Leaves room for exactly two characters, with one twip to spare.
    ASSERT_EQ(Layout(u"<Text>AAAAA</Text>", Style(), {{0, steps[0] + steps[1] + 1, 0, 100000}}), 1);
    std::vector<Placed> placed = Set();
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].text, u"AA");
    EXPECT_EQ(placed[0].advances, (std::vector<std::int32_t>{steps[0], steps[1]}));
    EXPECT_EQ(placed[1].text, u"AA");
    EXPECT_EQ(placed[2].text, u"A");
    EXPECT_EQ(placed[1].x, 0);
    EXPECT_GT(placed[1].y, placed[0].y);
    // The last character has no follower, so its step is the plain advance without kerning.
    EXPECT_EQ(placed[2].advances, Steps(u"A"));

    // Characters wider than the line are set one per line, each with its full advance.
    ASSERT_EQ(Layout(u"<Text>WW W</Text>", Style(), {{0, 10, 0, 100000}}), 1);
    placed = Set();
    ASSERT_EQ(placed.size(), 3u);
    for (const Placed& p : placed) {
        EXPECT_EQ(p.text, u"W");
        EXPECT_EQ(p.advances, Steps(u"W"));
        EXPECT_EQ(p.x, 0);
    }
    EXPECT_LT(placed[0].y, placed[1].y);
    EXPECT_LT(placed[1].y, placed[2].y);
}

TEST(RichTextSpan, FindFreeSpan) {
    // Tops are inclusive and bottoms exclusive: y 49 still hits the first two areas, y 50 moves to
    // the next top at 80. The span runs from the smallest left to the largest right of the areas
    // at that y, so the gap from 100 to 200 is part of the 300.
    const std::vector<Rect> areas = {{0, 100, 0, 50}, {200, 300, 0, 50}, {-10, 40, 80, 120}};
    const struct {
        std::int32_t y;
        std::int32_t y2, x, width;
    } cases[] = {
        {0, 0, 0, 300},       // both rectangles at the top: one span
        {49, 49, 0, 300},     //
        {50, 80, -10, 50},    // moves down to the next rectangle
        {100, 100, -10, 50},  //
        {120, 120, 7, 9},     // below everything: unchanged
    };
    for (const auto& c : cases) {
        std::int32_t y = c.y;
        // 7 and 9 are arbitrary markers; seeing them again at y 120 proves that x and width were
        // not written.
        std::int32_t x = 7;
        std::int32_t width = 9;
        FindFreeSpan(areas, y, x, width);
        EXPECT_EQ(y, c.y2) << c.y;
        EXPECT_EQ(x, c.x) << c.y;
        EXPECT_EQ(width, c.width) << c.y;
    }
    Rect empty;  // the empty rectangle bounds nothing
    std::int32_t y = 0;
    std::int32_t x = 0;
    std::int32_t width = kUnboundedLineWidth;
    FindFreeSpan(std::span<const Rect>(&empty, 1), y, x, width);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, kUnboundedLineWidth);
}

TEST_F(RichTextLayoutTest, MissingGlyphIsReportedAndTheRestIsSet) {
    // A markup-defined font without the character and without a default glyph.
    auto partial = std::make_unique<FontBin>();
    partial->SetFontInfo(u"QvPartial", 0, kAnyCharset, 800, 200, 0, 0xffff);
    Rect bounds;
    bounds.Clear();
    for (const char16_t code : {u'A', u'B', u' '})
        ASSERT_GE(partial->AddGlyph(code, 500, &bounds, nullptr, 0, 0), 0);
    // Taken before AddBin is handed the unique_ptr; the test reaches the bin through this pointer
    // from here on.
    FontBin* font = partial.get();
    ASSERT_EQ(dictionary_.AddBin(partial, 0), kAddBinAdded);
    TextStyle style = Style();
    style.font = font;

    // X occurs in both words, which lets the message count below show that the second one is not
    // reported again.
    ASSERT_EQ(Layout(u"<Text>AXB XA</Text>", style, {}), 1);
    const std::vector<Placed> placed = Set();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].text, u"AB");
    EXPECT_EQ(placed[0].advances, (std::vector<std::int32_t>{500, 500}));
    EXPECT_EQ(placed[1].text, u"A");
    // A, B and the space at 500 each; the missing X takes no room, and the word is not split
    // around it.
    EXPECT_EQ(placed[1].x, 1500);
    // Reported once per font and character.
    ASSERT_EQ(state_.Messages().size(), 1u);
    const MessageRecord& message = state_.Messages()[0];
    EXPECT_EQ(message.kind, kMessageWarning);
    EXPECT_EQ(message.code, kMissingGlyphWarningCode);
    EXPECT_EQ(message.text, u"Font 'QvPartial' has no glyph for 'X'");

    // Without a font nothing can be set.
    style.font = nullptr;
    EXPECT_EQ(Layout(u"<Text>A</Text>", style, {}), 0);
}

TEST_F(RichTextLayoutTest, CollectHtmlFontsRegistersTheFontsTheTextUses) {
    TextFieldBin field;
    // The field's own font comes first in its list of ids, before those the markup asks for.
    field.SetFont(static_cast<std::uint32_t>(vera_->Id()), 240);
    // The nested i combines with b to style 3, and QvMissing is style 0 because b is closed by
    // then. The second b asks for a font already listed and adds nothing. If </p> popped an entry,
    // the following FONT would lose the bold and Liberation Sans would not be style 1. The last i
    // yields style 2 only if every tag before it was unwound.
    const char16_t* html =
        u"<b>bold <i>both</i></b><br><img src='x.png'>"
        u"<font face=QvMissing>Hello world</font>"
        u"<b><p>x</p><FONT color='#ff0000' face = \"Liberation Sans, Arial\">y</FONT></b>"
        u"<i>again</i>";
    ASSERT_EQ(CollectHtmlFonts(field, html, vera_, dictionary_, state_), 1);
    std::vector<std::string> fonts;
    for (const std::uint32_t id : field.FontIds()) {
        // The cast is unchecked and relies on the field's ids referring to font bins.
        auto* font = static_cast<FontBin*>(dictionary_.FindBin(static_cast<std::int32_t>(id)));
        ASSERT_NE(font, nullptr);
        fonts.push_back(Narrow(font->Descriptor().requestedName) + "/" +
                        std::to_string(font->Descriptor().style));
    }
    // The unquoted face ends at the '>'; br and img change nothing; the closing p pops nothing.
    EXPECT_EQ(fonts, (std::vector<std::string>{"Bitstream Vera Sans/0", "Bitstream Vera Sans/1",
                                               "Bitstream Vera Sans/3", "QvMissing/0",
                                               "Liberation Sans/1", "Bitstream Vera Sans/2"}));
    // The markup is stored unchanged; collecting fonts only reads it.
    EXPECT_EQ(std::u16string(field.Text()), html);
    EXPECT_NE(field.flags & kEditHasText, 0u);
    // The same request gives the same shared font.
    EXPECT_EQ(FindOrCreateFontBin(kVera, 1, kAnyCharset, dictionary_, state_),
              dictionary_.FindBin(static_cast<std::int32_t>(field.FontIds()[1])));
}

}  // namespace
}  // namespace quenvar
