// The document model: defaults, series and their columns, colours, flags, sizes and variables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/chart_palettes.h"
#include "app/document/tests/document_fixture.h"
#include "engine/core/code_pages.h"
#include "engine/core/memory.h"

namespace plotvane {

// Checks the document model through its getters and through the session variables that its setters
// publish, each test starting from the fixture's new session and document. Utf8, which the fixture
// header declares for the other tests too, is defined here and must stay outside the unnamed
// namespace to link. It copies the view because the converter takes a bare pointer and a view need
// not end in a null. A failed conversion gives an empty string, so null results are compared with
// nullptr instead of being passed to it.
std::string Utf8(std::u16string_view text) {
    const std::u16string copy(text);
    std::unique_ptr<char, quenvar::MemDeleter> narrow(quenvar::WideToUTF8Dup(copy.c_str()));
    return narrow ? std::string(narrow.get()) : std::string();
}

namespace {

TEST_F(DocumentTest, FreshDocumentHasTheDefaults) {
    ChartDocument& d = *document_;
    EXPECT_EQ(d.GetSeriesCount(), 0u);
    EXPECT_EQ(d.GetRowCount(), 0);
    EXPECT_EQ(d.GetChartWidth(), 800u);
    EXPECT_EQ(d.GetChartHeight(), 600u);
    EXPECT_EQ(d.GetAnimationSpeed(), 50);
    EXPECT_EQ(d.GetFeatureFlags(), 15);
    EXPECT_EQ(d.GetOrientation(), u'h');
    EXPECT_EQ(d.GetMetatypeKind(), kMetatypeCluster);
    EXPECT_EQ(Utf8(d.GetLegend()), "right");
    // Minus one stands for no precision chosen; ClearPrecision leads back to the same value.
    EXPECT_EQ(d.GetPrecision(), -1);
    EXPECT_EQ(Variable(u"chart.width"), "800");
    EXPECT_EQ(Variable(u"media.width"), "(unset)");
}

TEST_F(DocumentTest, MediaSizeFollowsLayoutThenChart) {
    ChartDocument& d = *document_;
    EXPECT_TRUE(d.SetMediaWidth(0));
    EXPECT_EQ(d.GetMediaWidth(), 800u);
    // The variable holds twips, 20 to a pixel: a width of 0 falls back to the chart's 800, and 800
    // * 20 = 16000.
    EXPECT_EQ(Variable(u"media.width"), "16000");
    d.Reset();
    // The layout gives a width but a height of 0, so the width becomes 640 while the height falls
    // through to the chart's 600.
    d.SetLayout(u"x.mml", 640, 0, 0);
    d.PrepareMovie();
    EXPECT_EQ(d.GetMediaWidth(), 640u);
    EXPECT_EQ(d.GetMediaHeight(), 600u);
    // A size too large for the movie's twips is refused and the old size kept.
    EXPECT_FALSE(d.SetMediaWidth(200000000));
    // 200000000 pixels would be 4000000000 twips, more than a signed 32-bit number holds.
    EXPECT_EQ(d.GetMediaWidth(), 640u);
}

// Value and tooltip columns draw on one counter: the first series takes 0, its tooltips 1, the
// second series 2. Reset drops the series but does not wind the counter back, so the next column
// is series_3.
TEST_F(DocumentTest, GeneratedColumnNamesAreNeverReused) {
    ChartDocument& d = *document_;
    d.SelectPalette(0);
    EXPECT_EQ(d.AddSeries(u"1,2"), 0);
    ASSERT_TRUE(d.SetSeriesTooltips(0, u"a,b"));
    EXPECT_EQ(d.AddSeries(u"3,4"), 1);
    EXPECT_EQ(Utf8(d.GetSeries(0)->valueColumn), "series_0");
    EXPECT_EQ(Utf8(d.GetSeries(0)->tooltipColumn), "tooltip_1");
    EXPECT_EQ(Utf8(d.GetSeries(1)->valueColumn), "series_2");
    d.Reset();
    d.SelectPalette(0);
    d.AddSeries(u"5");
    EXPECT_EQ(Utf8(d.GetSeries(0)->valueColumn), "series_3");
    EXPECT_EQ(Utf8(d.GetValue(0, 0)), "5");
    // The series index comes first, then the row. A series that does not exist gives null, whereas
    // an empty cell gives an empty string.
    EXPECT_EQ(d.GetValue(1, 0), nullptr);
}

// The grid writes every series back in one pass; the project it gives is the one series added
// one by one would give, spare series records and colours included.
TEST_F(DocumentTest, ReplacingEverySeriesMatchesAddingThemOneByOne) {
    // The \x1f pair quotes a cell, so 1,5 stays one value. The literal is split after the first
    // \x1f because a hex escape takes all hex digits that follow and would swallow the 1.
    const std::vector<std::u16string> values = {u"7,,9",
                                                u"\x1f"
                                                u"1,5\x1f,11,12",
                                                u"13"};
    const auto start = [](ChartDocument& d) {
        d.SetLabels(u"a,b,c");
        d.AddSeries(u"1,2,3");
        d.AddSeries(u"4,5,6");
    };
    // A session of its own keeps the variables of the two documents apart. Both run the same
    // start, so their column counters and left-over series records agree before the paths part.
    const std::unique_ptr<quenvar::EngineSession> session = NewSession();
    ChartDocument oneByOne(session.get());
    start(oneByOne);
    oneByOne.ClearSeries();
    // Three columns follow two former series, so both the reuse of old records and the making of a
    // new one are compared.
    for (const std::u16string& column : values) oneByOne.AddSeries(column.c_str());
    oneByOne.SetLabels(u"a,b,c");

    ChartDocument& d = *document_;
    start(d);
    ASSERT_TRUE(d.ReplaceSeries(values));
    d.SetLabels(u"a,b,c");
    EXPECT_EQ(d.GetSeriesCount(), 3u);
    EXPECT_EQ(d.GetRowCount(), 3);
    EXPECT_EQ(Utf8(d.GetValue(1, 0)), "1,5");
    EXPECT_EQ(Utf8(d.GetValue(0, 1)), "");
    EXPECT_STREQ(d.WriteProject(nullptr), oneByOne.WriteProject(nullptr));
}

// Tooltips and links set for every series at once: a column each, named once in the data set's
// header however often they are set.
TEST_F(DocumentTest, TooltipsAndLinksOfEverySeriesNameEachColumnOnce) {
    ChartDocument& d = *document_;
    d.AddSeries(u"1,2");
    d.AddSeries(u"3,4");
    ASSERT_TRUE(d.SetAllSeriesTooltips(u"t1,t2"));
    ASSERT_TRUE(d.SetAllSeriesTooltips(u"u1,u2"));
    ASSERT_TRUE(d.SetAllSeriesLinks(u"l1,l2"));
    // The second set of tooltips fills tooltip_2 and tooltip_3 again; had it made new columns, the
    // links would not be numbered 4 and 5.
    EXPECT_EQ(Variable(u"__ds"), "series_0,series_1,tooltip_2,tooltip_3,link_4,link_5");
    EXPECT_EQ(Utf8(d.GetTooltip(1, 1)), "u2");
    EXPECT_EQ(Utf8(d.GetLink(0, 0)), "l1");
    // Null takes the tooltips off both series and empties their column names, but leaves the links
    // alone.
    ASSERT_TRUE(d.SetAllSeriesTooltips(nullptr));
    EXPECT_EQ(d.GetTooltip(0, 0), nullptr);
    EXPECT_TRUE(d.GetSeries(1)->tooltipColumn.empty());
    EXPECT_EQ(Utf8(d.GetLink(1, 1)), "l2");
}

TEST_F(DocumentTest, AddSeriesExtendsTheColoursFromThePalette) {
    ChartDocument& d = *document_;
    ASSERT_TRUE(d.SetLabels(u"a,b,c"));
    EXPECT_EQ(d.AddSeries(u"1,2,3"), 0);
    const auto palette = BuiltInPalette(0);  // no palette chosen: palette 0 stands in
    ASSERT_EQ(d.ElementColors().size(), 4u);
    EXPECT_EQ(d.ElementColors()[0], palette[0]);
    EXPECT_EQ(d.ElementColors()[1], palette[3]);
    EXPECT_EQ(d.ElementColors()[2], palette[4]);
    EXPECT_EQ(d.ElementColors()[3], palette[5]);
    // Beyond the element colours the palette wraps around.
    EXPECT_EQ(d.GetColor(35 + 1), palette[1]);
    // A colour is packed as 0xRRGGBB, so red is the byte above the lower 16 bits.
    EXPECT_EQ(d.GetColorRed(35 + 1), (palette[1] >> 16) & 0xFF);
}

TEST_F(DocumentTest, SelectPaletteRefusesUnknownNumbers) {
    ChartDocument& d = *document_;
    ASSERT_TRUE(d.SelectPalette(8));
    // The refused number must leave palette 8 in force, which the next two checks look at.
    EXPECT_FALSE(d.SelectPalette(16));
    EXPECT_EQ(d.ElementColors().size(), 6u);
    EXPECT_EQ(d.BaseColors().front(), 0xFF0000u);
    EXPECT_TRUE(d.SetLabels(u"a,b"));
    d.AddSeries(u"1,2");
    // With one series and two rows, series 1 and row 2 are the first indexes out of range. A
    // colour needs six hex digits, and the leading # may be left out.
    EXPECT_FALSE(d.SetSeriesColor(1, u"#123456"));
    EXPECT_FALSE(d.SetSeriesColor(0, u"#12345"));
    EXPECT_TRUE(d.SetSeriesColor(0, u"123456"));
    EXPECT_EQ(d.ElementColors()[0], 0x123456u);
    EXPECT_FALSE(d.SetRowColor(2, u"#000000"));
}

TEST_F(DocumentTest, FlagsTextsAndKinds) {
    EXPECT_EQ(ChartDocument::ParseFrameFlags(u"base,grid,axis"), 13);
    EXPECT_EQ(ChartDocument::ParseFrameFlags(u"indepaxis,valueaxis"), 48);
    EXPECT_EQ(ChartDocument::ParseFrameFlags(u"Background"), 2);
    EXPECT_EQ(Utf8(ChartDocument::FrameFlagsText(15)), "base,background,grid,axis,");
    // The text ends in a comma, so this round trip also shows that the parser accepts its own
    // trailing separator.
    EXPECT_EQ(ChartDocument::ParseFrameFlags(ChartDocument::FrameFlagsText(0xF7)), 0xF7);
    EXPECT_EQ(ChartDocument::MetatypeKindOf(u"Stacked%"), kMetatypeStackedPercent);
    EXPECT_EQ(ChartDocument::MetatypeKindOf(u"stacked"), kMetatypeStacked);
    EXPECT_EQ(ChartDocument::MetatypeKindOf(u"pie"), kMetatypeOther);
    EXPECT_EQ(ChartSeries::ParseShowFlags(u"ELEMENT,tooltip"), kShowElement | kShowTooltip);
    ChartSeries series;
    series.showFlags = kShowValueLabel | kShowLink;
    EXPECT_EQ(Utf8(series.ShowFlagsText()), "valuelabel,link,");
    EXPECT_EQ(Utf8(series.elementSrc), "bar.cml");
}

TEST_F(DocumentTest, PublishingSettingsBecomeVariables) {
    ChartDocument& d = *document_;
    ASSERT_TRUE(d.SetPdfSecurity(u"user", nullptr, true, false, false, true));
    // The text lists what is denied, each entry followed by a comma. The null owner password
    // leaves its variable unset.
    EXPECT_EQ(Variable(u"media.pdf.permissions"), "noprinting,nocommenting,");
    EXPECT_EQ(Variable(u"media.pdf.userPassword"), "user");
    EXPECT_EQ(Variable(u"media.pdf.ownerPassword"), "(unset)");
    ASSERT_TRUE(d.SetCompression(0x109));
    // Success does not mean the number was kept as given: 0x109 is 265, yet 9 is published.
    EXPECT_EQ(Variable(u"media.compress"), "9");
    d.ClearPrecision();
    EXPECT_EQ(d.GetPrecision(), -1);
}

TEST_F(DocumentTest, ClearSeriesKeepsLayoutVariablesAndRecords) {
    ChartDocument& d = *document_;
    d.SelectPalette(0);
    d.AddSeries(u"1");
    d.AddSeries(u"2");
    d.SetSeriesTitle(0, u"first");
    d.SetSeriesDetach(1, 1);
    ASSERT_TRUE(d.SetLayoutVariable(u"layout.title", u"Sales"));
    ASSERT_TRUE(d.SetLayoutVariableInt(u"layout.count", 3));
    // Set on the session directly, this variable is not recorded by the document, so ClearSeries
    // loses it while the two layout variables survive.
    session_->SetVariable(u"other", u"x");
    d.ClearSeries();
    EXPECT_EQ(d.GetSeriesCount(), 0u);
    EXPECT_EQ(Variable(u"layout.title"), "Sales");
    EXPECT_EQ(Variable(u"layout.count"), "3");
    EXPECT_EQ(Variable(u"other"), "(unset)");
    // The records come back in their former order, emptied of columns and detach.
    EXPECT_EQ(d.AddSeries(u"7"), 0);
    // The title stays with the record, so the new first series inherits it; the detach of 1 given
    // to the second does not come back.
    EXPECT_EQ(Utf8(d.GetSeriesTitle(0)), "first");
    d.AddSeries(u"8");
    EXPECT_EQ(d.GetSeriesDetach(1), 0);
    // Minus one marks a series that does not exist, as distinct from 0 for one not detached.
    EXPECT_EQ(d.GetSeriesDetach(2), -1);
    // An empty value removes the variable but keeps the name recorded.
    d.SetLayoutVariable(u"LAYOUT.TITLE", u"");
    // Names match without regard to case, so the capitals reach layout.title and add no third
    // name.
    EXPECT_EQ(Variable(u"layout.title"), "(unset)");
    EXPECT_EQ(d.LayoutVariableNames().size(), 2u);
}

}  // namespace
}  // namespace plotvane
