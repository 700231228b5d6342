/*
 * Drives MarkupReader over small in-memory documents and a few XML fixtures, and compares what it
 * reports with expected text, offsets and counts. A test loads a document and moves the reader
 * with SeekTag, which goes from tag to tag, or with NextElement and FindElement, which follow the
 * nesting through a stack of cursors. It then asks for attributes or content, which belong to the
 * cursor on top. Look-ups therefore depend on the last move. Helpers convert between UTF-8
 * literals and the reader's UTF-16, and print a whole walk as a listing.
 */
#include "engine/core/markup_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/code_pages.h"

namespace quenvar {
namespace {

std::u16string U(const char* utf8) {
    // UTF-16 never takes more units than UTF-8 takes bytes, so one unit per byte plus a terminator
    // is enough. UTF8ToWide is given its room in bytes and answers in bytes, hence the doubling
    // here and the halving below.
    std::u16string out(std::char_traits<char>::length(utf8) + 1, u'\0');
    const int bytes = UTF8ToWide(out.data(), utf8, out.size() * 2);
    out.resize(bytes / 2);
    return out;
}

std::string Utf8(const std::u16string& text) {
    // One UTF-16 unit needs at most three UTF-8 bytes, so four per unit leaves room to spare, with
    // one more for the terminator.
    std::string out(text.size() * 4 + 1, '\0');
    out.resize(WideToUTF8(out.data(), text.c_str(), out.size()));
    return out;
}

// The converted text is a temporary that is gone after the LoadText statement, so the returned
// reader relies on LoadText keeping its own copy.
MarkupReader Load(const char* utf8) {
    MarkupReader reader;
    EXPECT_EQ(reader.LoadText(U(utf8)), 1);
    return reader;
}

// The element listing `xmlstarlet el -v` prints: one line per element with its path and its
// attributes with their decoded values. Processing instructions and declarations are no elements.
std::string ElementListing(MarkupReader& reader) {
    std::ostringstream out;
    while (const MarkupCursor* element = reader.NextElement(nullptr, 1, -1)) {
        const char16_t first = element->name_[0];
        if (first == u'?' || first == u'!') continue;
        MarkupReader walker = reader;  // the stack below the top gives the path
        std::vector<std::string> path;
        MarkupCursor open;
        // Inner elements are popped before the ones around them, so each name goes in front:
        // popping a and then r gives r/a.
        while (walker.PopCursor(&open)) {
            if (open.name_[0] != u'?' && open.name_[0] != u'!') {
                path.insert(path.begin(), Utf8(std::u16string(open.Name())));
            }
        }
        for (std::size_t i = 0; i < path.size(); ++i) out << (i ? "/" : "") << path[i];
        const std::vector<std::u16string> names = reader.AttributeNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // value() throws on an empty optional, so a name listed by AttributeNames must have a
            // value that GetAttribute finds. A tag a inside r with x=1 and y=2 prints as
            // r/a[@x='1' and @y='2']; a value holding an apostrophe is put in double quotes
            // instead.
            const std::string value = Utf8(reader.GetAttribute(names[i].c_str()).value());
            const char quote = value.find('\'') == std::string::npos ? '\'' : '"';
            out << (i ? " and @" : "[@") << Utf8(names[i]) << "=" << quote << value << quote;
        }
        out << (names.empty() ? "" : "]") << "\n";
    }
    return out.str();
}

// Listings made once with `xmlstarlet el -v <fixture>.xml > <fixture>.listing.txt`.
TEST(MarkupReaderTest, WalksFixturesLikeAnXmlParser) {
    for (const char* fixture : {"catalogue", "project", "dataset"}) {
        SCOPED_TRACE(fixture);
        const std::string base = std::string(QV_SOURCE_DIR) + "/engine/core/tests/fixtures/xml/";
        std::ifstream expected(base + fixture + ".listing.txt");
        // A listing that cannot be opened would read as empty text, so the test stops here instead
        // of comparing with it.
        ASSERT_TRUE(expected.good());
        std::stringstream listing;
        listing << expected.rdbuf();

        MarkupReader reader;
        ASSERT_EQ(reader.LoadFile(U((base + fixture + ".xml").c_str()).c_str()), 1);
        EXPECT_EQ(ElementListing(reader), listing.str());
    }
}

TEST(MarkupReaderTest, ReadsAttributesInOrderAndSkipsQuotedValues) {
    // A value of nullopt means that the look-up finds nothing, as for an absent name or a bare
    // word such as flag. That differs from the empty string, which an attribute with empty quotes
    // gives.
    struct Case {
        const char* markup;
        const char16_t* name;
        std::optional<const char*> value;
    };
    const Case cases[] = {
        {"<a x=\"1\" y=2/>", u"x", "1"},
        {"<a x=\"1\" y=2/>", u"y", "2"},  // the '/' of "/>" is not part of it
        {"<a x=\"1\" y=2/>", u"z", std::nullopt},
        // Text inside a value never supplies another attribute.
        {"<a t=\"x b=1 y\" b=\"2\">", u"b", "2"},
        {"<img title=\"Q1 src=evil.png\" src=\"ok.png\">", u"src", "ok.png"},
        {"<img title=\"Q1 src=evil.png\">", u"src", std::nullopt},
        {"<img title='Q1 \"src\"=evil.png' alt=x>", u"src", std::nullopt},
        {"<a t='He said \"hi\"'>", u"t", "He said \"hi\""},
        {"<a note=\"a > b\" k=v>", u"k", "v"},
        {"<a X = \"spaced\">", u"x", "spaced"},
        {"<a flag x=1>", u"flag", std::nullopt},
        {"<a flag x=1>", u"x", "1"},
        {"<a v=\"&lt;&#65;&amp;lt;&#x20AC;\">", u"v", "<A&lt;\u20ac"},
        {"<a e=\"\">", u"e", ""},
        {"<a x=unquoted/y z=2>", u"x", "unquoted/y"},
        {"<a x=\"oops>text", u"x", "oops"},  // a quote that never closes ends at '>'
        {"<a x=\"1\" x=\"2\">", u"x", "1"},
        {"<a ab=1 a=2>", u"A", "2"},
        {"<a a=1>", u"ab", std::nullopt},
        {"<a !=1>", u"a", std::nullopt},  // '!' and 'a' share a unit modulo 64
        {"<a \u00c4x=1>", u"\u00e4X", "1"},
        {"<a =1 b=2>", u"b", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        MarkupReader reader = Load(c.markup);
        // With no name or attribute asked for, SeekTag takes the first tag it meets, so the rows
        // can leave their elements unclosed.
        ASSERT_NE(reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
        const std::optional<std::u16string> value = reader.GetAttribute(c.name);
        // A mismatch must end the test here, because the comparison below dereferences c.value,
        // which may hold nothing.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_EQ(*value, U(*c.value));
        }
    }
}

// Look-ups answer from an index of the tag last read: it must follow the cursor from tag to tag
// and the document from load to load, even when a new document puts a tag at the same offsets.
TEST(MarkupReaderTest, AttributeLookupsFollowTheTagAndTheDocument) {
    MarkupReader reader = Load("<a Size=\"1\" pos=2/><b SIZE=3 pos=\"4\"/>");
    const MarkupCursor* first = reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(first, nullptr);
    // The copy keeps the first tag's offsets, whatever the next SeekTag does to the reader's own
    // cursor.
    const MarkupCursor a = *first;
    EXPECT_EQ(reader.GetAttribute(u"SIZE"), u"1");
    EXPECT_EQ(reader.GetAttribute(u"pos"), u"2");
    ASSERT_NE(reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(reader.GetAttribute(u"size"), u"3");
    EXPECT_EQ(reader.GetAttribute(u"Pos"), u"4");
    // The start of a name is no match: po must not find pos.
    EXPECT_EQ(reader.GetAttribute(u"po"), std::nullopt);
    std::int32_t start = 0;
    std::int32_t end = 0;
    // Asking about the earlier tag through its saved cursor gives offsets into the document, with
    // end one past the value. The look-up after it must answer 4 again, from the current tag, even
    // though another tag was read in between.
    ASSERT_EQ(reader.FindAttribute(a, u"pos", &start, &end), 1);
    EXPECT_EQ(reader.Text().substr(start, end - start), u"2");
    EXPECT_EQ(reader.GetAttribute(u"pos"), u"4");

    // The names and values of this document lie at the same offsets as those of the first tag
    // above. An index recognised by its offsets alone would still answer 1 and 2.
    ASSERT_EQ(reader.LoadText(u"<a Size=\"7\" pos=8/>"), 1);
    ASSERT_NE(reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(reader.GetAttribute(u"size"), u"7");
    EXPECT_EQ(reader.GetAttribute(u"pos"), u"8");
}

// A document read in place is the caller's text itself; a copy of the reader reads the same
// document, and the next load or FreeText lets go of it. A reader that owns its copy keeps it
// through copies and moves.
TEST(MarkupReaderTest, InPlaceTextIsReadWithoutACopy) {
    // The string has to outlive both reader and copy, because each reads this very buffer.
    const std::u16string document = u"<a x=\"1\" y='2'/><b x=3/>";
    MarkupReader reader;
    ASSERT_EQ(reader.LoadTextInPlace(document), 1);
    EXPECT_EQ(reader.Text().data(), document.data());
    ASSERT_NE(reader.SeekTag(nullptr, u"b", nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(reader.GetAttribute(u"x"), u"3");
    // The copy takes the cursor along with the text, so it answers for the second tag without a
    // SeekTag of its own.
    const MarkupReader copy = reader;
    EXPECT_EQ(copy.Text().data(), document.data());
    EXPECT_EQ(copy.GetAttribute(u"X"), u"3");

    reader.FreeText();
    EXPECT_TRUE(reader.Text().empty());
    ASSERT_EQ(reader.LoadText(document), 1);
    EXPECT_NE(reader.Text().data(), document.data());
    EXPECT_EQ(reader.Text(), document);

    // The optional lets the source be destroyed before the moved reader is used. A reader that
    // still pointed into the source's storage would then read freed text.
    std::optional<MarkupReader> owner(std::in_place);
    ASSERT_EQ(owner->LoadText(u"<c z=\"9\"/>"), 1);
    MarkupReader moved = std::move(*owner);
    owner.reset();
    ASSERT_NE(moved.SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(moved.GetAttribute(u"z"), u"9");
}

TEST(MarkupReaderTest, TagEndsAfterQuotedGreaterThan) {
    MarkupReader reader = Load("<a t=\"x>y\" u='>'><b/></a>");
    std::u16string name;
    ASSERT_NE(reader.SeekTag(&name, nullptr, nullptr, nullptr, 0), nullptr);
    // The length counts both angle brackets and runs to the closing one, the 17th unit. The two
    // earlier ones, at the 8th and 15th, are inside quotes and do not end the tag.
    EXPECT_EQ(reader.TopCursor()->tagLength_, 17);
    EXPECT_EQ(reader.GetAttribute(u"u"), u">");
    ASSERT_NE(reader.SeekTag(&name, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(name, u"b");
    EXPECT_EQ(reader.CurrentHasContent(), 0);
}

TEST(MarkupReaderTest, DecodesTextAndUnwrapsCdata) {
    MarkupReader reader = Load("<a>x &amp; <![CDATA[<y>]]> <!-- note --> z</a>");
    ASSERT_NE(reader.NextElement(nullptr, 1, -1), nullptr);
    // With 1 the content comes decoded: the entity becomes a character, the CDATA wrapper goes and
    // the comment is dropped. The spaces on both sides of the comment stay, which makes two before
    // the z.
    EXPECT_EQ(reader.GetInnerContent(1), u"x & <y>  z");
    EXPECT_EQ(reader.GetAttribute(nullptr), u"x & <y>  z");
    // The 8-bit form stops at the first markup after the tag, here the start of the CDATA section,
    // while the wide form above reads on through it.
    EXPECT_EQ(reader.GetAttribute8(nullptr), "x & ");
    EXPECT_EQ(reader.GetInnerContent(0), u"x &amp; <![CDATA[<y>]]> <!-- note --> z");

    // Escaped markup in user text stays text; a CDATA section keeps its content as written.
    reader = Load("<a t=\"&lt;!-- kept --&gt;\">&lt;![CDATA[1]]&gt;<![CDATA[&amp;]]></a>");
    ASSERT_NE(reader.NextElement(nullptr, 1, -1), nullptr);
    EXPECT_EQ(reader.GetAttribute(u"t"), u"<!-- kept -->");
    // Markup has to be recognised before entities are decoded. In the other order the escaped
    // section would be unwrapped to a bare 1, and the entity inside the real section would turn
    // into a plain ampersand.
    EXPECT_EQ(reader.GetInnerContent(1), u"<![CDATA[1]]>&amp;");

    // An unclosed comment stays with everything after it.
    reader = Load("<a>1 <!-- 2 &amp; </a>");
    ASSERT_NE(reader.NextElement(nullptr, 1, -1), nullptr);
    // Entities behind the unclosed opener are still decoded, and the end tag there counts as text.
    EXPECT_EQ(reader.GetTextAfterTag(1), u"1 <!-- 2 & </a>");
    EXPECT_EQ(reader.GetAttribute(nullptr), std::nullopt);  // no tag follows

    // A script body: its comparisons stay as written, a comment after them still goes, and a
    // '<' at the very end is plain text.
    reader = Load("<script>if (a < b) c(<!-- d -->1 <b);</script>");
    ASSERT_NE(reader.NextElement(nullptr, 1, -1), nullptr);
    EXPECT_EQ(reader.GetContentToCloseTag(1), u"if (a < b) c(1 <b);");
    reader = Load("<b>x <</b>");
    ASSERT_NE(reader.NextElement(nullptr, 1, -1), nullptr);
    EXPECT_EQ(reader.GetContentToCloseTag(1), u"x <");
}

TEST(MarkupReaderTest, EightBitValuesUseWindows1252) {
    MarkupReader reader = Load("<a v=\" &#8364;&eacute;\u0100 \">\u20ac &lt;x</a>");
    ASSERT_NE(reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    // U+0100 has no place in Windows-1252 and becomes a space, so two spaces end the value: that
    // one and the one written in the document. The trimmed form removes both.
    EXPECT_EQ(reader.GetAttribute8(u"v"), " \x80\xe9  ");
    EXPECT_EQ(reader.GetAttribute8Trimmed(u"v"), "\x80\xe9");
    EXPECT_EQ(reader.GetAttribute8(nullptr), "\x80 <x");

    ASSERT_EQ(reader.LoadText8("<p t=\"\x80\x81\xe9\"/>"), 1);
    ASSERT_NE(reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    // Byte 0x81 stands for no character in Windows-1252 and is read as a space.
    EXPECT_EQ(reader.GetAttribute(u"t"), u"\u20ac \u00e9");
}

TEST(MarkupReaderTest, NextElementWalksNestingAndStopsAtStrayEndTag) {
    MarkupReader reader = Load("<?xml version=\"1.0\"?><r><p/><q>t</q></r>");
    std::vector<std::u16string> names;
    std::u16string name;
    while (reader.NextElement(&name, 1, -1)) names.push_back(name);
    // The walk also returns the XML declaration, under a name that keeps its question mark, and it
    // returns no end tags.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"?xml", u"r", u"p", u"q"}));

    // A processing instruction inside an element does not open a level.
    reader = Load("<r><?pi x?><a/></r><s/>");
    names.clear();
    while (reader.NextElement(&name, 1, -1)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"r", u"?pi", u"a", u"s"}));

    reader = Load("<r><a></b><c/></r>");
    names.clear();
    while (reader.NextElement(&name, 1, -1)) names.push_back(name);
    // The end tag of b does not close the open a, so the walk ends there and c is not reached.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"r", u"a"}));

    // Without descending, each element's content is skipped.
    reader = Load("<r><a><x/></a><b/></r>");
    ASSERT_NE(reader.NextElement(&name, 1, -1), nullptr);
    ASSERT_NE(reader.NextElement(&name, 1, -1), nullptr);
    // The 0 skips what the current element a holds, so the walk passes over x and lands on b.
    ASSERT_NE(reader.NextElement(&name, 0, -1), nullptr);
    EXPECT_EQ(name, u"b");
}

TEST(MarkupReaderTest, DepthLimitKeepsTheWalkInsideOneElement) {
    MarkupReader reader =
        Load("<rows><row><v>1</v></row><row><w>2</w></row><row/><row><v x='3'/></row></rows>");
    const std::optional<std::u16string> expected[] = {u"1", std::nullopt, std::nullopt, u"3"};
    ASSERT_NE(reader.FindElement(u"row", nullptr, nullptr, 0, -1), nullptr);
    for (const auto& want : expected) {
        // This counts the cursors below the row, which is 1 for the enclosing rows element. Passed
        // on as the depth limit, it keeps the search for v from running into the next row, so the
        // second row reports nothing instead of the 3 of the last one.
        const std::size_t rowDepth = reader.CursorCount() - 1;
        ASSERT_EQ(reader.CurrentName(), std::u16string(u"row"));
        std::optional<std::u16string> found;
        if (reader.FindElement(u"V", nullptr, nullptr, 0, static_cast<int>(rowDepth))) {
            found = reader.GetAttribute(u"x");
            if (!found) found = reader.GetAttribute(nullptr);
        }
        EXPECT_EQ(found, want);
        while (reader.CursorCount() > rowDepth + 1) reader.DropCursor();
        // The row must be on top again before this call, since 0 skips the content of the top
        // element. After the first row the search has left v on top, and the loop above drops it.
        reader.NextElement(nullptr, 0, -1);
    }
    EXPECT_EQ(reader.TopCursor(), nullptr);
}

TEST(MarkupReaderTest, FindElementMatchesAttributeValue) {
    MarkupReader reader = Load("<c><k id='A'/><k id='b'/><k id='B' v='2'/></c>");
    // The last argument 0 compares values with their case, so the second k, whose id is a small b,
    // is passed over. Tag and attribute names ignore case either way.
    ASSERT_NE(reader.FindElement(u"k", u"id", u"B", 0, -1), nullptr);
    EXPECT_EQ(reader.GetAttribute(u"v"), u"2");
    // The search goes forward from the current element, which is the last k, so the first one can
    // be found only after a reset.
    reader.ResetCursors();
    // With 1 the case of the value is ignored, so a finds A.
    ASSERT_NE(reader.FindElement(u"K", u"ID", u"a", 1, -1), nullptr);
    EXPECT_EQ(reader.GetAttribute(u"id"), u"A");
    EXPECT_EQ(reader.FindElement(u"k", u"v", u"3", 0, -1), nullptr);
}

TEST(MarkupReaderTest, SeekTagMatchesWholeNamesWithoutCase) {
    MarkupReader reader = Load("<FrameLabel/><frame/><x a='1'/></x><FRAME x=\"1\"><Frame x='2'>");
    std::u16string name;
    // FrameLabel only begins with the wanted name and is passed over. The name handed back is
    // spelled as in the document, not as in the search.
    ASSERT_NE(reader.SeekTag(&name, u"Frame", nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(name, u"frame");
    ASSERT_NE(reader.SeekTag(&name, u"Frame", nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(name, u"FRAME");
    const std::int32_t at = reader.TopCursor()->tagStart_;
    // A search that finds nothing leaves the cursor where it was, so the next one can still reach
    // the tag with x='2' behind it.
    EXPECT_EQ(reader.SeekTag(&name, u"frame", u"x", u"3", 0), nullptr);
    EXPECT_EQ(reader.TopCursor()->tagStart_, at);  // unchanged at the end
    ASSERT_NE(reader.SeekTag(&name, u"frame", u"X", u"2", 0), nullptr);
    EXPECT_EQ(reader.LineAt(reader.TopCursor()->tagStart_), 0);

    // Without a name every tag comes, end tags with their '/'.
    reader = Load("<a><b/></a>");
    std::vector<std::u16string> names;
    while (reader.SeekTag(&name, nullptr, nullptr, nullptr, 0)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b", u"/a"}));

    // Reentering makes the next scan find the same tag again.
    reader = Load("<a/><b/>");
    ASSERT_NE(reader.SeekTag(&name, nullptr, nullptr, nullptr, 0), nullptr);
    // Without this step the next SeekTag would move on to b.
    ASSERT_EQ(reader.ReenterCursor(), 1);
    ASSERT_NE(reader.SeekTag(&name, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(name, u"a");
}

TEST(MarkupReaderTest, ContentToCloseTagIgnoresNesting) {
    MarkupReader reader = Load("<a><a>1</a>2</A >x</a>");
    ASSERT_NE(reader.NextElement(nullptr, 1, -1), nullptr);
    // This form ends at the first end tag with the same name, which belongs to the inner a.
    // GetInnerContent counts nested elements and goes on to the second one, although that is
    // written with a capital and a space.
    EXPECT_EQ(reader.GetContentToCloseTag(0), u"<a>1");
    EXPECT_EQ(reader.GetInnerContent(0), u"<a>1</a>2");
    reader = Load("<s>no end</S>");
    ASSERT_NE(reader.NextElement(nullptr, 1, -1), nullptr);
    EXPECT_EQ(reader.GetContentToCloseTag(1), u"no end");
    reader = Load("<e/>");
    ASSERT_NE(reader.NextElement(nullptr, 1, -1), nullptr);
    // A tag that closes itself has no content at all, which is reported as no value and not as an
    // empty string.
    EXPECT_EQ(reader.GetContentToCloseTag(1), std::nullopt);
    EXPECT_EQ(reader.GetInnerContent(1), std::nullopt);
}

TEST(MarkupReaderTest, LinesAndLongNames) {
    MarkupReader reader = Load("a\r\nb\n\rc<x/>\r\r<y/>");
    EXPECT_EQ(reader.LineAt(6), 2);
    // An offset past the end of the text answers 0, not the number of the last line.
    EXPECT_EQ(reader.LineAt(100), 0);
    ASSERT_NE(reader.SeekTag(nullptr, u"y", nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(reader.CurrentLine(), 4);

    const std::string longName(60, 'n');
    reader = Load(("<" + longName + " v='1'>t</" + longName + "><z/>").c_str());
    std::u16string name;
    ASSERT_NE(reader.NextElement(&name, 1, -1), nullptr);
    // Only 47 of the 60 units are kept in the name. The attribute behind the full name must still
    // be found.
    EXPECT_EQ(name, std::u16string(47, u'n'));
    EXPECT_EQ(reader.GetAttribute(u"v"), u"1");
    ASSERT_NE(reader.NextElement(&name, 1, -1), nullptr);  // its end tag still closes it
    EXPECT_EQ(name, u"z");
    EXPECT_EQ(reader.CursorCount(), 1u);
}

TEST(MarkupReaderTest, LineOfEveryTagInALargeDocumentIsCheap) {
    // Each line number used to recount the text from its start: 100,000 tags took hours.
    constexpr int kTags = 100000;
    std::string text;
    // Each tag is followed by exactly one line end, CR LF or LF in turn, so tag number i stands on
    // line i.
    for (int i = 0; i < kTags; ++i) text += i % 2 == 0 ? "<u a='1'/>\r\n" : "<u/>\n";
    MarkupReader reader = Load(text.c_str());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTags; ++i) {
        ASSERT_NE(reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
        ASSERT_EQ(reader.CurrentLine(), i);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(MarkupReaderTest, StackOperationsAndBadCursorsAreSafe) {
    MarkupReader reader = Load("<a><b/></a>");
    EXPECT_EQ(reader.PushCursor(), 0);
    EXPECT_EQ(reader.PopCursor(), 0);
    EXPECT_EQ(reader.SwapTopCursors(), 0);
    EXPECT_EQ(reader.CurrentLine(), -1);
    EXPECT_EQ(reader.GetAttribute(u"x"), std::nullopt);

    ASSERT_NE(reader.NextElement(nullptr, 1, -1), nullptr);
    // The pointer leads into the cursor's own storage, so pushing more cursors must not move the
    // ones already on the stack.
    const char16_t* outerName = reader.CurrentName();
    for (int i = 0; i < 1000; ++i) reader.PushCursor();  // names stay where they are
    EXPECT_EQ(std::u16string(outerName), u"a");

    MarkupCursor wild;
    // The document has 11 units, so a tag of 1000 units from offset 5 runs far past its end, and
    // the attributes start before its beginning. Look-ups through this cursor must answer that
    // there is nothing, without reading at those offsets.
    wild.tagStart_ = 5;
    wild.tagLength_ = 1000;
    wild.attributesStart_ = -3;
    wild.hasContent_ = 1;
    wild.name_.fill(u'w');  // unterminated name
    ASSERT_EQ(reader.PushCursor(&wild), 1);
    EXPECT_EQ(reader.CurrentName(), std::u16string(47, u'w'));
    EXPECT_EQ(reader.GetAttribute(u"x"), std::nullopt);
    EXPECT_EQ(reader.GetAttribute(nullptr), std::nullopt);
    EXPECT_EQ(reader.GetInnerContent(1), std::nullopt);
    EXPECT_EQ(reader.GetTextAfterTag(1), std::nullopt);
    EXPECT_EQ(reader.NextElement(nullptr, 1, -1), nullptr);

    reader.FreeText();
    // FreeText drops the text but not the stack: this push succeeds, while the one on an empty
    // stack at the top of the test answered 0. The cursors left over now point into a document
    // that is gone.
    ASSERT_EQ(reader.PushCursor(), 1);
    EXPECT_EQ(reader.GetContentToCloseTag(1), std::nullopt);
    EXPECT_EQ(reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
}

}  // namespace
}  // namespace quenvar
