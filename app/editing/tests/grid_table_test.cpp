/*
 * Checks how imported or pasted text becomes a table: bytes are decoded to text, the text is split
 * into titles and cells, and cells are written back as clipboard text. The parsing cases are
 * ParseCase entries run through ExpectTables, which compares the cells and both title lists
 * exactly, so wrong padding, lost columns and stray titles all show. Decoding is tried on bytes in
 * memory through Decoded, and on files where refusing what is not text matters. The other tests
 * cover the size limits, the progress callback and the round trip from ClipboardText back through
 * ParseGridTable.
 */
#include "app/editing/grid_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace plotvane {
namespace {

using Rows = std::vector<std::vector<std::u16string>>;

// The title lists default to empty, so a case that leaves them out still checks that no titles
// were taken.
struct ParseCase {
    const char* name;
    std::u16string text;
    GridTableOptions options;
    Rows cells;
    std::vector<std::u16string> columnTitles = {};
    std::vector<std::u16string> rowTitles = {};
};

// The flags are, in order, first line as column titles and first column as row titles; both are
// off here.
constexpr GridTableOptions kSemicolon{u';', false, false};

// Each case's text split as it expects.
void ExpectTables(std::span<const ParseCase> cases) {
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = ParseGridTable(c.text, c.options);
        // A refused table has no value to look into, so this ends the helper, and the cases after
        // the failing one are not run.
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->cells, c.cells);
        EXPECT_EQ(table->columnTitles, c.columnTitles);
        EXPECT_EQ(table->rowTitles, c.rowTitles);
        // Emptiness goes by the cells: a lone title line "Sales;Costs" has no data under it, so
        // the table counts as empty, and that case expects no column titles either.
        EXPECT_EQ(table->Empty(), c.cells.empty());
    }
}

// The decoded text, or a mark when the bytes were not taken as text.
std::u16string Decoded(const std::vector<std::uint8_t>& bytes) {
    const ImportText decoded = DecodeImportText(bytes);
    // The mark makes refused bytes fail the comparison visibly instead of passing for an empty
    // text.
    return decoded.status == ImportText::Status::kText ? decoded.text : u"<not text>";
}
// With both kinds of titles the first field of the first line is the corner and belongs to neither
// list: ";Sales;Costs" gives the column titles "Sales" and "Costs".
constexpr GridTableOptions kTitles{u';', true, true};

TEST(GridTable, SplitsLinesAndFieldsKeepingTheShape) {
    // Blank lines make no rows, wherever they stand. In the case of the quote never closed, the
    // scan from the first quote takes the final "" for a doubled quote and reaches the end of the
    // text; the quotes then count as plain characters, so the line break still splits rows and the
    // last cell keeps both its quotes.
    const ParseCase cases[] = {
        // Empty fields stay where they are; the short line is padded, nothing is lost.
        {"empty fields", u"1;;3\n4;5;6", kSemicolon, {{u"1", u"", u"3"}, {u"4", u"5", u"6"}}},
        {"short line", u"1;2;3\r\n4\r\n", kSemicolon, {{u"1", u"2", u"3"}, {u"4", u"", u""}}},
        {"runs of line ends",
         u"\r\n\r\na;b\r\r\n\nc;d\n\n",
         kSemicolon,
         {{u"a", u"b"}, {u"c", u"d"}}},
        {"blanks and inner quotes as written", u" a;5\";&", kSemicolon, {{u" a", u"5\"", u"&"}}},
        // Quoted as spreadsheets write them: separators, line breaks and doubled quotes inside.
        {"quoted fields",
         u"\"a;b\";\"say \"\"hi\"\"\";\"\"\r\n\"two\r\nlines\";\"x\"y;\"\"\"\"\n",
         kSemicolon,
         {{u"a;b", u"say \"hi\"", u""}, {u"two\r\nlines", u"xy", u"\""}}},
        {"quoted titles",
         u";\"North; East\";\"\"\"South\"\"\"\n\"Jan\n1\";1;2",
         kTitles,
         {{u"1", u"2"}},
         {u"North; East", u"\"South\""},
         {u"Jan\n1"}},
        {"a quote never closed",
         u"\"12 inch;5\n7;\"\"",
         kSemicolon,
         {{u"\"12 inch", u"5"}, {u"7", u"\"\""}}},
        {"clipboard block",
         u"a\tb\tc\rd\te\tf",
         GridTableOptions{},
         {{u"a", u"b", u"c"}, {u"d", u"e", u"f"}}},
        {"title row and column with a corner",
         u";Sales;Costs\nJan;1;2\nFeb;;4",
         kTitles,
         {{u"1", u"2"}, {u"", u"4"}},
         {u"Sales", u"Costs"},
         {u"Jan", u"Feb"}},
        {"title row only", u"Sales;Costs\n", GridTableOptions{u';', true, false}, {}, {}},
        // Commas separate nothing: a comma-separated file is one column.
        {"commas", u"Region,Q1\nNorth,5", kSemicolon, {{u"Region,Q1"}, {u"North,5"}}},
        {"empty text", u"", kSemicolon, {}},
        {"only line ends", u"\r\n\r\n", kSemicolon, {}},
    };
    ExpectTables(cases);
    // ... and nothing at all once its first column is taken for the row titles.
    EXPECT_TRUE(ParseGridTable(u"Region,Q1\nNorth,5", {u';', false, true})->Empty());
}

// Every title stays over its own values, at every combination of the options and whatever the
// lengths of the lines; with row titles the title line's first field heads the row titles.
TEST(GridTable, EveryTitleStaysOverItsOwnValues) {
    constexpr GridTableOptions kRowTitles{u';', false, true}, kColumnTitles{u';', true, false};
    // The second line ends in a separator and so has four fields against three elsewhere. The
    // fourth is empty in all lines and has no title, so it must not become a column, nor shift the
    // titles against the values.
    const std::u16string trailing = u"Year;North;South\n2024;1;2;\n2025;3;4";
    // A column stays when it has a title or a value somewhere: "West" has only a title and is kept
    // with empty cells, while "2025;3;4;5;;" adds a column for the 5 but none for the two empty
    // fields after it.
    const ParseCase cases[] = {
        {"a line ending in a separator, both titles",
         trailing,
         kTitles,
         {{u"1", u"2"}, {u"3", u"4"}},
         {u"North", u"South"},
         {u"2024", u"2025"}},
        {"column titles only",
         trailing,
         kColumnTitles,
         {{u"2024", u"1", u"2"}, {u"2025", u"3", u"4"}},
         {u"Year", u"North", u"South"}},
        {"row titles only",
         trailing,
         kRowTitles,
         {{u"North", u"South"}, {u"1", u"2"}, {u"3", u"4"}},
         {},
         {u"Year", u"2024", u"2025"}},
        {"no titles",
         trailing,
         kSemicolon,
         {{u"Year", u"North", u"South"}, {u"2024", u"1", u"2"}, {u"2025", u"3", u"4"}}},
        {"a title line wider than the data: its column stays, empty",
         u"Year;North;South;West\n2024;1;2\n2025;3",
         kTitles,
         {{u"1", u"2", u""}, {u"3", u"", u""}},
         {u"North", u"South", u"West"},
         {u"2024", u"2025"}},
        {"a data line wider than the titles: its column has none",
         u"Year;North\n2024;1;2\n2025;3;4;5;;",
         kTitles,
         {{u"1", u"2", u""}, {u"3", u"4", u"5"}},
         {u"North"},
         {u"2024", u"2025"}},
        {"a title line without its first field",
         u"Sales;Costs\nJan;1;2",
         kTitles,
         {{u"1", u"2"}},
         {u"Costs"},
         {u"Jan"}},
        {"empty titles keep their places; trailing separators everywhere",
         u";;B;\nr;1;2;;\n",
         kTitles,
         {{u"1", u"2"}},
         {u"", u"B"},
         {u"r"}},
    };
    ExpectTables(cases);
}

TEST(GridTable, RefusesTablesBeyondTheLimits) {
    std::u16string wide(kMaxImportColumns, u';');  // one field more than allowed
    EXPECT_FALSE(ParseGridTable(wide, kSemicolon).has_value());
    // One separator fewer leaves exactly kMaxImportColumns fields, so the limit itself is still
    // accepted.
    EXPECT_TRUE(ParseGridTable(wide.substr(1), kSemicolon).has_value());
    std::u16string tall;
    // The loop runs to and including kMaxImportRows, which makes one line more than allowed.
    for (std::size_t i = 0; i <= kMaxImportRows; ++i) tall += u"1\n";
    EXPECT_FALSE(ParseGridTable(tall, kSemicolon).has_value());
}

// A long table tells how far its reading has come, in order and within the text, and stops
// when told to, without a table.
TEST(GridTable, ReadingTellsItsProgressAndStops) {
    std::u16string text;
    // Each line is 6 characters, 60000 in all, which is long enough for the reader to report
    // several times.
    for (int row = 0; row < 10000; ++row) text += u"r;1;2\n";
    std::vector<std::size_t> told;
    const auto whole = ParseGridTable(text, kSemicolon, [&](std::size_t read, std::size_t total) {
        EXPECT_EQ(total, text.size());
        told.push_back(read);
        return true;
    });
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->Rows(), 10000u);
    // Stops the test before told.back() could be called on an empty vector.
    ASSERT_GE(told.size(), 4u);
    EXPECT_TRUE(std::ranges::is_sorted(told));
    // The last report still lies short of the end, so a caller learns of completion from the
    // return, not from a report with read equal to total.
    EXPECT_LT(told.back(), text.size());

    int calls = 0;
    EXPECT_FALSE(ParseGridTable(text, kSemicolon, [&](std::size_t, std::size_t) {
                     // The first call returns true (1 < 2) and the second false. A count of
                     // exactly 2 afterwards shows that the reader does not call again once it was
                     // told to stop.
                     return ++calls < 2;
                 }).has_value());
    EXPECT_EQ(calls, 2);
}

TEST(GridTable, DecodesMarkedTextAndWindows1252) {
    // The three-byte mark chooses UTF-8 and must not appear in the text.
    const std::vector<std::uint8_t> utf8{0xEF, 0xBB, 0xBF, 0xE2, 0x82, 0xAC, ';', 'x'};
    EXPECT_EQ(Decoded(utf8), u"\u20ac;x");
    // Without a mark, and with a leading 0x80 that cannot start a UTF-8 character, the bytes are
    // read as Windows-1252, where 0x80, 0x93 and 0x94 are printable characters.
    const std::vector<std::uint8_t> cp1252{0x80, ';', 0xE9, 0x93, 'q', 0x94};
    EXPECT_EQ(Decoded(cp1252), u"\u20ac;\u00e9\u201cq\u201d");
    // The mark also sets the byte order: the euro sign U+20AC is stored as AC 20 here and as 20 AC
    // in the big-endian case below.
    const std::vector<std::uint8_t> utf16{0xFF, 0xFE, 'A', 0, ';', 0, 0xAC, 0x20};
    EXPECT_EQ(Decoded(utf16), u"A;\u20ac");
    const std::vector<std::uint8_t> utf16be{0xFE, 0xFF, 0, 'A', 0, ';', 0x20, 0xAC};
    EXPECT_EQ(Decoded(utf16be), u"A;\u20ac");
}

// What spreadsheets and editors save by default: UTF-8 without a mark. Bytes that are not
// well-formed UTF-8 throughout stay Windows-1252.
TEST(GridTable, TellsUnmarkedUtf8FromWindows1252) {
    // The choice is made for the text as a whole: one malformed sequence turns all of it into
    // Windows-1252, a byte per character. Overlong forms and encoded surrogates count as malformed
    // too, so a lenient decoder would fail the last two cases.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::u16string text;
    } cases[] = {
        {"UTF-8",
         {0xE2, 0x82, 0xAC, ';', 0xC3, 0xA4, 0xF0, 0x9F, 0x98, 0x80},
         u"\u20ac;\u00e4\U0001F600"},
        {"plain ASCII", {'1', ';', '2'}, u"1;2"},
        {"Windows-1252 letters", {0xE4, 0xF6, 0xFC, ';', 0x80}, u"\u00e4\u00f6\u00fc;\u20ac"},
        {"a lead byte without its continuation", {0xC3, ';', 0xA4}, u"\u00c3;\u00a4"},
        {"UTF-8 cut at the end", {'a', 0xE2, 0x82}, u"a\u00e2\u201a"},
        {"an overlong form", {0xC0, 0xAF}, u"\u00c0\u00af"},
        {"an encoded surrogate", {0xED, 0xA0, 0x80}, u"\u00ed\u00a0\u20ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decoded(c.bytes), c.text);
    }
}

// A program or a picture chosen by mistake is refused, whatever the import could read it as; text
// in each encoding it reads is taken, also where its bytes hold zeros (UTF-16).
TEST(GridTable, FilesThatAreNotTextAreRefused) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(QV_TEST_TMP) / "import";
    fs::create_directories(folder);
    const auto load = [&folder](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = folder / name;
        // The temporary stream is closed at the end of this statement, so the bytes are written
        // before the file is loaded. Opening truncates, so cases sharing one file name leave
        // nothing behind for the next.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const std::string narrow = path.string();
        // Widens char by char, which relies on the test folder's path being ASCII.
        return LoadImportFile(std::u16string(narrow.begin(), narrow.end()));
    };
    std::ifstream program("/bin/true", std::ios::binary);
    ASSERT_TRUE(program.good());
    const std::vector<std::uint8_t> executable((std::istreambuf_iterator<char>(program)), {});
    std::vector<std::uint8_t> everyByte;
    for (int i = 0; i < 256; ++i) everyByte.push_back(static_cast<std::uint8_t>(i));

    using Status = ImportText::Status;
    // Zero bytes alone do not decide: in UTF-16 they are halves of ordinary characters, and only a
    // whole zero unit is refused. Among control characters, tab, form feed and line ends pass
    // while escape does not. An empty file is text of no length, not a failure.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Status status;
        std::u16string text = {};
    } cases[] = {
        {"an executable", executable, Status::kNotText},
        {"every byte value", everyByte, Status::kNotText},
        {"text with a NUL", {'1', ';', '2', 0, '\n'}, Status::kNotText},
        {"an escape character", {'1', ';', 0x1B, '2'}, Status::kNotText},
        // The loader would end UTF-8 at the zero and hide the rest.
        {"UTF-8 with a mark and a NUL",
         {0xEF, 0xBB, 0xBF, '1', 0, 0x7F, 'E', 'L', 'F'},
         Status::kNotText},
        {"UTF-16 with a NUL unit", {0xFF, 0xFE, '1', 0, 0, 0, 0x01, 0}, Status::kNotText},
        {"ASCII with tab, form feed and CR LF",
         {'a', '\t', 'b', ';', '1', '\f', '\r', '\n'},
         Status::kText,
         u"a\tb;1\f\r\n"},
        {"Windows-1252", {0x80, ';', 0xE9, '\n'}, Status::kText, u"\u20ac;\u00e9\n"},
        {"UTF-8", {0xE2, 0x82, 0xAC, ';', '1', '\n'}, Status::kText, u"\u20ac;1\n"},
        {"UTF-8 with a mark", {0xEF, 0xBB, 0xBF, 'A', ';', '1'}, Status::kText, u"A;1"},
        {"UTF-16 little-endian",
         {0xFF, 0xFE, 'A', 0, ';', 0, '1', 0, '\r', 0, '\n', 0},
         Status::kText,
         u"A;1\r\n"},
        {"UTF-16 big-endian", {0xFE, 0xFF, 0, 'A', 0, ';', 0x20, 0xAC}, Status::kText, u"A;\u20ac"},
        {"empty", {}, Status::kText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportText loaded = load("table.csv", c.bytes);
        EXPECT_EQ(loaded.status, c.status);
        // The text is compared only for accepted files; refused cases leave their expected text
        // unset.
        if (c.status == Status::kText) {
            EXPECT_EQ(loaded.text, c.text);
        }
    }
    // A file that cannot be opened has its own status, apart from one that was read and refused.
    EXPECT_EQ(LoadImportFile(u"/no/such/table.csv").status, Status::kUnreadable);
}

TEST(GridTable, CopiedBlockPastesBackToTheSameCells) {
    const Rows block{{u"a", u"b", u"c"}, {u"d", u"e", u"f"}};
    const std::u16string text = ClipboardText(block);
    // Every row ends in a line break, the last one too, and reading it back must not make an extra
    // row of that.
    EXPECT_EQ(text, u"a\tb\tc\nd\te\tf\n");
    const auto table = ParseGridTable(text, GridTableOptions{});
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->cells, block);

    // Cells with tabs, line breaks and leading quotes are quoted and come back whole.
    const Rows awkward{{u"\"q\" x", u"a\tb", u"5\""}, {u"one\ntwo", u"", u"r\rs"}};
    // A quote matters only at the start of a cell: 5" is written as it is, while "q" x is enclosed
    // and its quotes doubled. The lone \r is enclosed because the parser also takes it for a line
    // end.
    EXPECT_EQ(ClipboardText(awkward),
              u"\"\"\"q\"\" x\"\t\"a\tb\"\t5\"\n\"one\ntwo\"\t\t\"r\rs\"\n");
    const auto back = ParseGridTable(ClipboardText(awkward), GridTableOptions{});
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->cells, awkward);
}

}  // namespace
}  // namespace plotvane
