/*
 * Loads tables from text and XML into a VariableStore and checks them through the cell functions
 * and the exported text. A DataSetLoader writes into the store it was built with; the free
 * functions read or change the same data by set name, column and row, so both can be mixed on one
 * store. The round-trip tests write cells out as a project file or as XML, parse that again and
 * compare cell by cell. Rows and column positions count from 0.
 */
#include "engine/core/data_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/markup_reader.h"
#include "engine/core/memory.h"
#include "engine/core/text_escape.h"
#include "engine/core/variable_store.h"

namespace quenvar {
namespace {

using Cell = std::optional<std::u16string>;

// Turns the null pointer of a missing cell into an empty optional, so that tests can tell a
// missing cell from one holding an empty text.
Cell Item(VariableStore& store, std::u16string_view ds, std::u16string_view column, int row) {
    const char16_t* text = GetDataSetItem(store, ds, column, row);
    return text ? Cell(text) : std::nullopt;
}

Cell ItemAt(VariableStore& store, std::u16string_view ds, int column, int row) {
    const char16_t* text = GetDataSetItemAt(store, ds, column, row);
    return text ? Cell(text) : std::nullopt;
}

TEST(DataSetTest, LoadsHeaderAndRows) {
    VariableStore store;
    DataSetLoader loader(store);
    // One text with many cases: the # line and blank lines are skipped, lines may end in CRLF or
    // LF, and the quotes keep the comma of 1,5 inside the field. The word junk after the closing
    // quote is dropped.
    EXPECT_EQ(loader.LoadDataSetText(nullptr,
                                     u"# sales by year\n<Sales: Year, Amount>\r\n  2004, 10\r\n\n"
                                     u"2005, \"1,5\" junk\n   \t \n2006\n"),
              1);
    EXPECT_EQ(store.GetText(u"sales"), std::u16string(u" year, amount"));
    EXPECT_EQ(GetDataSetRowCount(store, u"sales"), 3);
    EXPECT_EQ(Item(store, u"sales", u"year", 0), u"2004");
    EXPECT_EQ(Item(store, u"sales", u"amount", 0), u"10");
    EXPECT_EQ(Item(store, u"sales", u"amount", 1), u"1,5");
    EXPECT_EQ(Item(store, u"sales", u"year", 2), u"2006");
    EXPECT_EQ(Item(store, u"sales", u"amount", 2), std::nullopt);  // a missing field
    EXPECT_EQ(loader.CurrentRow(), -1);

    // The given name serves headers without one; a later header ends the first set.
    loader.LoadDataSetText(u"Given", u"<a,b>\n1,\n<other: c>\nx\n");
    EXPECT_EQ(GetDataSetRowCount(store, u"given"), 1);
    EXPECT_EQ(Item(store, u"given", u"b", 0), u"");  // an empty field is an empty text
    EXPECT_EQ(Item(store, u"other", u"c", 0), u"x");

    // Without any name nothing loads and the rows are ignored.
    VariableStore empty;
    DataSetLoader emptyLoader(empty);
    emptyLoader.LoadDataSetText(nullptr, u"<a,b>\n1,2\n");
    int variables = 0;
    empty.ForEach([&](const VariableEntry&) { ++variables; });
    EXPECT_EQ(variables, 0);
}

TEST(DataSetTest, FieldQuoting) {
    struct Case {
        const char16_t* row;
        std::vector<Cell> cells;
    };
    // A quoted field keeps its blanks and may hold commas and line breaks, while a plain one is
    // trimmed at both ends. A quote that is not closed runs to the end of the row, so the second
    // column stays missing.
    const Case cases[] = {
        // A U+001F field closes on the next U+001F whatever precedes it.
        {u"\x1f"
         u"C:\\\x1f,\x1fnext\x1f",
         {u"C:\\", u"next"}},
        // A field closes only on the quote that opened it.
        {u"\"a\x1f"
         u"b\",c",
         {u"a\x1f"
          u"b",
          u"c"}},
        {u"\x1f"
         u"a\"b\x1f,c",
         {u"a\"b", u"c"}},
        // A backslash keeps a double quote from closing and stays in the value.
        {u"\"say \\\"hi\\\"\",x", {u"say \\\"hi\\\"", u"x"}},
        {u"\x1f"
         u"a\x1f\x1f"
         u"b\x1f",
         {u"a\x1f"
          u"b"}},  // doubled quote
        {u"\x1f  padded \x1f,  plain  ", {u"  padded ", u"plain"}},
        {u"\"open, to the end", {u"open, to the end", std::nullopt}},
        {u"\x1fline\nbreak\x1f,2", {u"line\nbreak", u"2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.row)));
        VariableStore store;
        DataSetLoader loader(store);
        ASSERT_EQ(loader.BeginDataSet(u"t", u"a,b"), 1);
        EXPECT_EQ(loader.AddDataSetRow(c.row), 1);
        loader.EndDataSet();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(ItemAt(store, u"t", i, 0),
                      c.cells.size() > std::size_t(i) ? c.cells[i] : std::nullopt);
        }
    }
}

TEST(DataSetTest, LongColumnKeepsLaterColumnsInPlace) {
    VariableStore store;
    DataSetLoader loader(store);
    std::vector<std::u16string> warnings;
    loader.SetWarningSink([&](std::u16string_view text) { warnings.emplace_back(text); });
    const std::u16string longColumn(40, u'c');
    loader.LoadDataSetText(nullptr, u"<d: a, " + longColumn + u", Unit Price>\n1, 2, 3\n");
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(Item(store, u"d", u"a", 0), u"1");
    // A name of 40 units is too long to hold cells, so the value 2 is dropped with a warning. The
    // column still takes up position 1; otherwise 3 would move into its place.
    EXPECT_EQ(ItemAt(store, u"d", 1, 0), std::nullopt);
    // Columns are named without their blanks, as the header's readers see them.
    EXPECT_EQ(ItemAt(store, u"d", 2, 0), u"3");
    EXPECT_EQ(DataSetHeaderText(store, u"d"), u"<a," + longColumn + u",unitprice>");
}

TEST(DataSetTest, CellOperations) {
    VariableStore store;
    DataSetLoader(store).LoadDataSetText(u"s", u"<x,y>\n1,2\n3,4\n5,6\n");
    // Row 9 lies beyond the three loaded rows, so the count grows to 10; writing to row 1
    // afterwards does not shrink it.
    EXPECT_EQ(SetDataSetItem(store, u"s", u"x", 9, u"ten"), 1);
    EXPECT_EQ(GetDataSetRowCount(store, u"s"), 10);
    EXPECT_EQ(SetDataSetItem(store, u"s", u"x", 1, u"low"), 1);
    EXPECT_EQ(GetDataSetRowCount(store, u"s"), 10);
    // A column name of 39 units is refused on writing and finds nothing on reading. A negative row
    // is refused as well.
    EXPECT_EQ(SetDataSetItem(store, u"s", std::u16string(39, u'n'), 0, u"v"), 0);
    EXPECT_EQ(GetDataSetItem(store, u"s", std::u16string(39, u'n'), 0), nullptr);
    EXPECT_EQ(SetDataSetItem(store, u"s", u"x", -1, u"v"), 0);
    EXPECT_EQ(ItemAt(store, u"s", 5, 0), std::nullopt);

    EXPECT_EQ(SetDataSetItemAddColumn(store, u"s", u"z", 0, u"new"), 1);
    // The column exists by now, so it is reused and the header lists z once.
    EXPECT_EQ(SetDataSetItemAddColumn(store, u"s", u"z", 1, u"again"), 1);
    EXPECT_EQ(DataSetHeaderText(store, u"s"), u"<x,y,z>");

    // Column values are not trimmed; quoting works as in rows.
    EXPECT_EQ(SetDataSetColumn(store, u"c", u"v", 2,
                               u" a ,\x1f"
                               u"b,c\x1f,\"d\""),
              1);
    // The three values start at row 2 and fill rows 2, 3 and 4, which makes five rows.
    EXPECT_EQ(GetDataSetRowCount(store, u"c"), 5);
    EXPECT_EQ(Item(store, u"c", u"v", 2), u"a ");
    EXPECT_EQ(Item(store, u"c", u"v", 3), u"b,c");
    EXPECT_EQ(Item(store, u"c", u"v", 4), u"d");
    EXPECT_EQ(SetDataSetColumn(store, u"c", std::u16string(44, u'v'), 0, u"1"), 0);
}

TEST(DataSetTest, RowsTextWritesEveryCellQuoted) {
    VariableStore store;
    SetDataSetItemAddColumn(store, u"e", u"a", 0, u"a");
    SetDataSetItemAddColumn(store, u"e", u"b", 1, u"<&\u20ac\u0085\u00e9>");
    // A missing cell is written without quotes, which keeps it apart from an empty one. The text
    // has one byte per character: U+00E9 fits as byte E9, while the euro sign is above FF and
    // becomes a reference. So does U+0085, whose byte Windows-1252 reads as another character.
    EXPECT_EQ(DataSetRowsText(store, u"e"),
              "\x1f"
              "a\x1f,\n"
              ",\x1f&lt;&amp;&#x20ac;&#x85;\xe9&gt;\x1f\n");
    EXPECT_EQ(DataSetRowsText(store, u"none"), "");
}

// Cells as users type them: quotes, commas, backslashes, entities, line breaks, non-Latin text.
const std::vector<std::u16string> kTrickyCells = {
    u"plain",
    u"say \"hi\"",
    u"1,5",
    u"C:\\",
    u"a & b &amp; c",
    u"<b>bold</b>",
    u"two\nlines",
    u"crlf\r\nend",
    u"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1",
    u"\u65e5\u672c",
    u"\U0001F600 smile",
    u"tab\there",
    u"\u20ac 5",
    u"it's",
    u"#hash",
    u"<not,header>",
    u"\u0085 C1",
    u"unit\x1fsep",
    u"&#65;",
};

TEST(DataSetTest, TextExportSurvivesProjectFileRoundTrip) {
    std::vector<std::u16string> cells = kTrickyCells;
    cells.insert(cells.end(), {u"  padded  ", u"", u"\\", u"\""});
    VariableStore store;
    const int columns = 3;
    // The 23 cells fill three columns: cell i goes to column i % 3 and row i / 3, so cell 7 lands
    // in col1 of row 2. The last row is one cell short.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::u16string column =
            u"col" + std::u16string(1, static_cast<char16_t>(u'0' + i % columns));
        ASSERT_EQ(SetDataSetItemAddColumn(store, u"set", column, i / columns, cells[i]), 1);
    }
    // As the project file holds it: header and rows inside an element, read back as 8-bit text
    // with its references decoded.
    const std::u16string header = DataSetHeaderText(store, u"set");
    std::string project = "<chart><dataset>\n";
    for (char16_t c : header) project.push_back(static_cast<char>(c));
    project += "\n" + DataSetRowsText(store, u"set") + "</dataset></chart>";
    // Reads the same bytes under two encodings. They differ between 80 and 9F, so cells survive
    // both because the export writes such characters as references.
    for (const bool windows1252 : {true, false}) {
        SCOPED_TRACE(windows1252 ? "Windows-1252" : "Latin-1");
        MarkupReader reader;
        if (windows1252) {
            ASSERT_EQ(reader.LoadText8(project), 1);
        } else {
            std::u16string latin;
            // The cast to unsigned char stops sign extension, which would turn byte E9 into U+FFE9
            // where char is signed.
            for (char c : project) latin.push_back(static_cast<unsigned char>(c));
            ASSERT_EQ(reader.LoadText(latin), 1);
        }
        ASSERT_NE(reader.FindElement(u"dataset", nullptr, nullptr, 0, -1), nullptr);
        std::u16string text = reader.GetContentToCloseTag(0).value();
        // Decodes in place, so a shorter text ends at an earlier terminator. The string does not
        // notice, and its size must be set again or old characters would trail behind the decoded
        // ones.
        DecodeEntitiesW(text.data());
        text.resize(std::char_traits<char16_t>::length(text.c_str()));

        VariableStore loaded;
        DataSetLoader(loaded).LoadDataSetText(u"set", text);
        EXPECT_EQ(GetDataSetRowCount(loaded, u"set"), GetDataSetRowCount(store, u"set"));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(ItemAt(loaded, u"set", i % columns, i / columns), cells[i]) << i;
        }
    }
}

std::u16string Escaped(const std::u16string& text) {
    // The escaped copy is owned here, and MemDeleter releases it once the returned string has
    // taken its own copy.
    const std::unique_ptr<char16_t, MemDeleter> escaped(XMLEscapeDupW(text.c_str()));
    return escaped.get();
}

TEST(DataSetTest, XmlSurvivesRoundTrip) {
    std::u16string xml = u"<?xml version=\"1.0\"?><!-- <row/> --><doc><rows>";
    // Two cells make a row, one as element text and one as an attribute. The 19 entries give nine
    // rows, and the last entry is left out for want of a partner.
    for (std::size_t i = 0; i + 1 < kTrickyCells.size(); i += 2) {
        xml += u"<Row><text>" + Escaped(kTrickyCells[i]) + u"</text><cell v=\"" +
               Escaped(kTrickyCells[i + 1]) + u"\"/></Row>";
    }
    xml += u"</rows></doc>";
    VariableStore store;
    DataSetLoader loader(store);
    // Names match without regard to case, so row finds Row. The row element inside the XML comment
    // is not counted, or the cells below would be off by one.
    ASSERT_EQ(loader.LoadXmlDataSet(u"x", u"row", u"text, cell#v=value", xml), 1);
    for (std::size_t i = 0; i + 1 < kTrickyCells.size(); i += 2) {
        EXPECT_EQ(Item(store, u"x", u"text", i / 2), kTrickyCells[i]) << i;
        EXPECT_EQ(Item(store, u"x", u"value", i / 2), kTrickyCells[i + 1]) << i;
    }
    EXPECT_EQ(DataSetHeaderText(store, u"x"), u"<text,value>");
}

TEST(DataSetTest, XmlFieldsStayInsideTheirRow) {
    VariableStore store;
    DataSetLoader loader(store);
    // A field is sought within its own row; otherwise the second row would take the point of the
    // third. In the third row the first point has no x, so the search goes on to the next and
    // finds 5. Rows without any field count too, which makes five.
    const std::u16string xml =
        u"<points><p><point x='1' y='2'/><name> one </name></p>"
        u"<p><name>two</name></p>"  // lacks its point
        u"<p><point y='6'/><point x='5'/></p><p/><P><point x=7></point><name/></P></points>";
    ASSERT_EQ(loader.LoadXmlDataSet(u"pts", u"p", u"point#x=px,name", xml), 1);
    const std::vector<Cell> px = {u"1", std::nullopt, u"5", std::nullopt, u"7"};
    const std::vector<Cell> names = {u"one", u"two", std::nullopt, std::nullopt, std::nullopt};
    for (std::size_t row = 0; row < px.size(); ++row) {
        EXPECT_EQ(Item(store, u"pts", u"px", row), px[row]) << row;
        EXPECT_EQ(Item(store, u"pts", u"name", row), names[row]) << row;
    }
    EXPECT_EQ(GetDataSetRowCount(store, u"pts"), 5);

    // Without specs the row's own text is the cell of a column named like it.
    ASSERT_EQ(loader.LoadXmlDataSet(u"v", u"Item", nullptr, u"<l><item> a </item><item/></l>"), 1);
    EXPECT_EQ(Item(store, u"v", u"item", 0), u"a");
    // The second item has no text to store, so it adds no row.
    EXPECT_EQ(GetDataSetRowCount(store, u"v"), 1);
    EXPECT_EQ(loader.LoadXmlDataSet(u"v", u"", nullptr, u"<l/>"), 0);
}

TEST(DataSetTest, ParsesFieldSpecs) {
    struct Case {
        const char16_t* spec;
        const char16_t* element;
        const char16_t* attribute;
        const char16_t* column;
    };
    // The form is element#attribute=column. Without an equals sign the whole spec, # included,
    // names the column.
    const Case cases[] = {
        {u" point#x=px ", u"point", u"x", u"px"},
        {u"point#x", u"point", u"x", u"point#x"},
        {u"name=title", u"name", u"", u"title"},
        {u"name", u"name", u"", u"name"},
    };
    for (const Case& c : cases) {
        std::u16string element, attribute, column;
        EXPECT_EQ(ParseFieldSpec(c.spec, element, attribute, column), 1);
        EXPECT_EQ(element, c.element);
        EXPECT_EQ(attribute, c.attribute);
        EXPECT_EQ(column, c.column);
    }
    std::u16string element, attribute, column;
    ParseFieldSpec(std::u16string(60, u'e'), element, attribute, column);
    EXPECT_EQ(element.size(), kFieldSpecPartUnits);
}

TEST(DataSetTest, ParsesRowRanges) {
    VariableStore store;
    SetDataSetRowCount(store, u"sales", 3);
    SetDataSetRowCount(store, u"empty", 0);
    struct Case {
        const char16_t* text;
        int result;
        int first;
        int last;
    };
    // The set sales has rows 0 to 2. Ends outside are pulled in and reversed ones swapped: [5..0]
    // becomes 0 to 5, then 0 to 2. The result is 1 for a range, 0 for text that does not parse and
    // -1 for a set without rows.
    const Case cases[] = {
        {u"sales[1..5]", 1, 1, 2},  {u"sales[2]", 1, 2, 2},     {u"sales[..1]", 1, 0, 1},
        {u"sales", 1, 0, 2},        {u"sales[5..0]", 1, 0, 2},  {u" sales [ 1 .. ] ", 1, 1, 2},
        {u"sales[-4..1]", 1, 0, 1}, {u"sales[-2]", 1, 0, 0},    {u"[1..2]", 0, 0, 0},
        {u"sales]", 0, 0, 0},       {u"empty[0..1]", -1, 0, 0}, {u"nothing", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        std::int32_t first = -9;
        std::int32_t last = -9;
        std::u16string name;
        const int result = ParseDataSetRange(store, c.text, first, last, &name);
        EXPECT_EQ(result, c.result);
        if (result == 1) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
            EXPECT_EQ(name, u"sales");
        }
    }
}

// Run under the sanitizers: a cell text handed out survives later loading, exports and computed
// variables.
TEST(DataSetTest, HandedOutCellsStayValid) {
    VariableStore store;
    DataSetLoader loader(store);
    loader.LoadDataSetText(u"keep", u"<a>\nfirst value\n");
    const char16_t* kept = GetDataSetItem(store, u"keep", u"a", 0);
    ASSERT_NE(kept, nullptr);
    std::u16string rows;
    // Adds 2000 rows of varying length to make the store grow a great deal, which would leave kept
    // dangling if cell texts moved or were freed along the way.
    for (int i = 0; i < 2000; ++i)
        rows += u"row value number " + std::u16string(i % 50, u'x') + u"\n";
    loader.LoadDataSetText(u"other", u"<b>\n" + rows);
    SetDataSetColumn(store, u"other", u"c", 0, u"1,2,3");
    DataSetRowsText(store, u"other");
    store.GetText(u"random.new6");
    store.GetText(u"time.canonic");
    EXPECT_EQ(std::u16string(kept), u"first value");
}

}  // namespace
}  // namespace quenvar
