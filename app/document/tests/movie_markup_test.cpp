// The movie markup of a chart as golden texts and the rules of its parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/tests/document_fixture.h"

namespace plotvane {
namespace {

// Sets up charts through the document's setters or a short project text and checks the movie
// markup made from them, either whole against golden strings or by parts. ChartTags cuts the
// _Chart tags out of the text and AttributeOf reads one attribute of such a tag, so that a test
// can look at a rule without fixing the whole text. Variables such as audio.src are set while the
// markup is built, so a test reads them with Variable() after a call of Markup().
constexpr char kSoundBlock[] =
    "<if def='audio.src'><audio src='{&audio.src}' type='stream' fx='loop(0)'/>"
    "<if test='{= audio.autostart == 0}'><script>if(autostartDone == undefined)"
    "{autostartDone=1; stop();}</script></if></if>";

// The _Chart tags of a markup text, in order.
std::vector<std::string> ChartTags(const std::string& markup) {
    std::vector<std::string> tags;
    // Resuming one character on finds the next tag, not the same one again.
    for (std::size_t at = markup.find("<_Chart "); at != std::string::npos;
         at = markup.find("<_Chart ", at + 1)) {
        // The 3 keeps the closing "/>" and its line break in the tag, so that tags can be compared
        // with a piece of the markup as it stands. A ">" in user text is written as "&gt;" and
        // does not end a tag early.
        tags.push_back(markup.substr(at, markup.find("/>\n", at) + 3 - at));
    }
    return tags;
}

std::string AttributeOf(const std::string& tag, const std::string& name) {
    // The space before and the equals sign after make it the whole name: "element" does not find
    // "elementSrc".
    const std::size_t at = tag.find(" " + name + "=\"");
    // A word of its own, because an attribute that is there but empty gives "" and some tests tell
    // the two apart.
    if (at == std::string::npos) return "(absent)";
    // The 3 stands for the space, the equals sign and the opening quote. A quote inside a value is
    // written as "&quot;", so the next plain one ends it.
    const std::size_t start = at + name.size() + 3;
    return tag.substr(start, tag.find('"', start) - start);
}

class MovieMarkup : public DocumentTest {
protected:
    // Series with the given element files and titles "S0", "S1", ... on three rows.
    void AddSeries(std::initializer_list<const char16_t*> elements) {
        document_->SetLabels(u"a,b,c");
        for (const char16_t* element : elements) {
            const int index = document_->AddSeries(u"1,2,3");
            // A failed assertion leaves only this helper; the calling test goes on with the series
            // added so far.
            ASSERT_GE(index, 0);
            // One character is made from the index, so the titles are digits for the first ten
            // series only.
            const std::u16string title =
                u"S" + std::u16string(1, static_cast<char16_t>(u'0' + index));
            document_->SetSeriesTitle(index, title.c_str());
            // GetSeries hands out a const series, so the element file is written straight into the
            // field through a cast.
            const_cast<ChartSeries*>(document_->GetSeries(index))->elementSrc = element;
        }
    }
};

TEST_F(MovieMarkup, FreshDocument) {
    // Without a frame file or series there is no _Chart tag, but the clip, its placement and the
    // sound block are written all the same.
    EXPECT_EQ(Markup(),
              "<MovieClip id=\"__chart\" flags=\"define\">\n<Frame>\n</Frame>\n</MovieClip>\n"
              "<Place id=\"__chart\" pos=\"0.000000,0.000000\" size=\"800.000000,600.000000\"/>\n" +
                  std::string(kSoundBlock));
    // The width is in twips, 20 to a pixel: 800 * 20 = 16000.
    EXPECT_EQ(Variable(u"media.width"), "16000");
    // The sound block is in the markup even now; its outer condition tests whether this variable
    // is defined.
    EXPECT_EQ(Variable(u"audio.src"), "(unset)");
    // Compared as a number, so that the digits the scale is written with do not matter.
    EXPECT_EQ(std::stod(Variable(u"chart.textscale")), 1.0);
}

TEST_F(MovieMarkup, TypicalDocument) {
    ChartDocument& d = *document_;
    d.SelectPalette(2);
    d.SetFrameSrc(u"standard.cml");
    d.SetPluginSrc(u"grow.cml");
    d.SetFrameBaseColor(u"#336699");
    AddSeries({u"bar.cml", u"bar.cml"});
    d.SetPrecision(2);
    d.SetPrefix(u"<b>");
    // A separator of 0 means none and comes out as an empty attribute.
    d.SetThousandsSeparator(0);
    d.SetAxisMinimum(-5);
    d.SetFont(u"Sans");
    d.SetFontStyle(3);
    d.SetHorizontalAngle(45);
    d.SetLinkTarget(u"_blank");
    // Only the second series has links. The first keeps an empty place in linkColumn, which is why
    // the list starts with a comma.
    d.SetSeriesLinks(1, u"x,y,z");
    // The 800 by 600 chart is fitted into 400 by 400 at the smaller ratio, min(400/800, 400/600) =
    // 0.5. It becomes 400 by 300 and is centred, (400 - 300) / 2 = 50 from the top.
    d.SetMediaWidth(400);
    d.SetMediaHeight(400);
    // A frame file gives a tag of its own before those of the series. That first tag has the frame
    // parts and an empty element list; the second draws the elements with "lastContext" as its
    // frame.
    EXPECT_EQ(
        Markup(),
        "<MovieClip id=\"__chart\" flags=\"define\">\n<Frame>\n"
        "<_Chart frameSrc=\"standard.cml\" frameBaseColor=\"#336699\" elementSrc=\"bar.cml\" "
        "pluginSrc=\"grow.cml\" metatype=\"cluster(h)\" "
        "frame=\"base,background,grid,axis,,right\" element=\"\" animationSpeed=\"50\" "
        "dataSet=\"__ds\" valueAxisPrecision=\"2\" valueAxisPrepender=\"&lt;b&gt;\" "
        "valueAxisDecimalSeparator=\".\" valueAxisThousandSeparator=\"\" valueAxisMin=\"-5\" "
        "bounds=\"800,600\" pos=\"0, 0\" font=\"Sans\" fontSize=\"20\" "
        "fontstyle=\"bold,italic\" indepAngle=\"45\" valueAngle=\"0\" "
        "indepColumn=\"_labels\" valueColumn=\"series_0,series_1\" valueTitle=\"S0,S1\" "
        "valueLabelColumn=\"series_0,series_1\" "
        "elementBaseColor=\"#F71722,#FF9900,#660066,#009900,#00959A,\" />\n"
        "<_Chart frameSrc=\"standard.cml\" frameBaseColor=\"#336699\" elementSrc=\"bar.cml\" "
        "pluginSrc=\"grow.cml\" metatype=\"cluster(h)\" frame=\"lastContext\" "
        "element=\"element,valuelabel,link,tooltip,\" animationSpeed=\"50\" dataSet=\"__ds\" "
        "valueAxisMin=\"-5\" valueAxisPrepender=\"&lt;b&gt;\" "
        "valueAxisDecimalSeparator=\".\" valueAxisThousandSeparator=\"\" "
        "bounds=\"800,600\" pos=\"0, 0\" font=\"Sans\" fontSize=\"20\" "
        "fontstyle=\"bold,italic\" indepColumn=\"_labels\" linkTarget=\"_blank\" "
        "linkColumn=\",link_2\" colorColumn=\"\" tooltipColumn=\"\" "
        "valueColumn=\"series_0,series_1\" valueTitle=\"S0,S1\" "
        "elementBaseColor=\"#F71722,#FF9900,#660066,#009900,#00959A,\" />\n"
        "</Frame>\n</MovieClip>\n"
        "<Place id=\"__chart\" pos=\"0.000000,50.000000\" size=\"400.000000,300.000000\"/>\n" +
            std::string(kSoundBlock));
    // The movie draws the chart's texts at half their size.
    EXPECT_EQ(std::stod(Variable(u"chart.textscale")), 0.5);
}

TEST_F(MovieMarkup, GroupsRunFromTheLastSeriesDown) {
    struct Case {
        std::vector<const char16_t*> elements;
        std::vector<int> detached;
        std::vector<std::vector<int>> groups;  // the series of each tag, in order
    };
    // Neighbouring series with the same element file, whatever its letter case, share a tag; a
    // detached series stands alone and parts its neighbours. Tags go from the last series to the
    // first, series inside a tag upwards. With series 1 of three detached, 2 and 0 are no longer
    // neighbours and three tags result; with series 0 detached, 1 and 2 still share one.
    const Case cases[] = {
        {{u"bar.cml", u"BAR.cml", u"line.cml"}, {}, {{2}, {0, 1}}},
        {{u"bar.cml", u"bar.cml", u"bar.cml"}, {1}, {{2}, {1}, {0}}},
        {{u"bar.cml", u"bar.cml", u"bar.cml"}, {2}, {{2}, {0, 1}}},
        {{u"bar.cml", u"bar.cml", u"bar.cml"}, {0}, {{1, 2}, {0}}},
    };
    for (const Case& c : cases) {
        // Each case needs indexes that start at 0 again, as its lists name series by index.
        document_->Reset();
        for (const char16_t* element : c.elements) {
            const int index = document_->AddSeries(u"1");
            const_cast<ChartSeries*>(document_->GetSeries(index))->elementSrc = element;
        }
        for (int i : c.detached) document_->SetSeriesDetach(i, 1);
        const std::vector<std::string> tags = ChartTags(Markup());
        // Must stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(tags.size(), c.groups.size());
        for (std::size_t i = 0; i < tags.size(); ++i) {
            std::string expected;
            for (int series : c.groups[i]) {
                if (!expected.empty()) expected += ",";
                // Column names are taken from the document, so the case table holds plain indexes
                // and does not depend on how columns are named.
                expected += Utf8(document_->GetSeries(series)->valueColumn);
            }
            EXPECT_EQ(AttributeOf(tags[i], "valueColumn"), expected) << tags[i];
        }
    }
}

TEST_F(MovieMarkup, ColoursOfAGroupStartWithItsFirstSeries) {
    document_->SetFrameSrc(u"f.cml");
    AddSeries({u"bar.cml", u"bar.cml", u"line.cml", u"line.cml"});
    document_->SetSeriesColor(0, u"#AAAAAA");
    document_->SetSeriesColor(1, u"#BBBBBB");
    document_->SetSeriesColor(2, u"#CCCCCC");
    document_->SetSeriesColor(3, u"#DDDDDD");
    const std::vector<std::string> tags = ChartTags(Markup());
    // One tag for the frame, then the line group (series 2 and 3), then the bar group (series 0
    // and 1).
    ASSERT_EQ(tags.size(), 3u);
    // Element colours past the four series come from the rows.
    EXPECT_TRUE(AttributeOf(tags[1], "elementBaseColor").starts_with("#CCCCCC,#DDDDDD,"))
        << tags[1];
    // The list is turned round, not cut: the colours of the series before the group move to its
    // end.
    EXPECT_TRUE(AttributeOf(tags[1], "elementBaseColor").ends_with("#AAAAAA,#BBBBBB,")) << tags[1];
    // This group starts with series 0, so its list keeps the document's order.
    EXPECT_TRUE(AttributeOf(tags[2], "elementBaseColor").starts_with("#AAAAAA,#BBBBBB,#CCCCCC,"));
}

TEST_F(MovieMarkup, FrameAndSeriesTagsCarryTheirOwnAttributes) {
    ChartDocument& d = *document_;
    d.SetFrameSrc(u"f.cml");
    AddSeries({u"bar.cml"});
    d.SetPrecision(1);
    d.SetLinkTarget(u"_top");
    d.SetHorizontalAngle(30);
    d.SetVerticalAngle(60);
    const std::vector<std::string> tags = ChartTags(Markup());
    // The frame's tag comes first, the series' tag second; the checks below rely on that order.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(AttributeOf(tags[0], "valueAxisPrecision"), "1");
    EXPECT_EQ(AttributeOf(tags[1], "valueAxisPrecision"), "(absent)");
    EXPECT_EQ(AttributeOf(tags[0], "linkTarget"), "(absent)");
    EXPECT_EQ(AttributeOf(tags[1], "linkTarget"), "_top");
    EXPECT_EQ(AttributeOf(tags[0], "linkColumn"), "(absent)");
    EXPECT_EQ(AttributeOf(tags[1], "indepAngle"), "(absent)");
    // With the default orientation the horizontal angle goes to indepAngle and is written first.
    // The next test shows the other case.
    EXPECT_LT(tags[0].find("indepAngle=\"30\""), tags[0].find("valueAngle=\"60\""));
}

TEST_F(MovieMarkup, VerticalOrientationSwapsTheAngles) {
    document_->SetFrameSrc(u"f.cml");
    document_->SetHorizontalAngle(30);
    document_->SetVerticalAngle(60);
    const std::u16string project =
        u"<chart orientation=\"v\" frameSrc=\"f.cml\" horizontalAngle=\"30\" "
        u"verticalAngle=\"60\"></chart>";
    document_->Reset();
    ASSERT_TRUE(document_->LoadProjectText(Utf8(project).c_str()));
    const std::vector<std::string> tags = ChartTags(Markup());
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_NE(tags[0].find("metatype=\"cluster(v)\""), std::string::npos);
    // The horizontal angle is still written first, but now as valueAngle, and the vertical one as
    // indepAngle.
    EXPECT_LT(tags[0].find("valueAngle=\"30\""), tags[0].find("indepAngle=\"60\""));
}

TEST_F(MovieMarkup, UserTextIsEscapedAndNeverExpanded) {
    ChartDocument& d = *document_;
    d.SetFrameSrc(u"a&b.cml");
    AddSeries({u"bar.cml", u"bar.cml", u"bar.cml"});
    d.SetSeriesTitle(0, u"say \"hi\", all");
    // Takes away the "S1" that AddSeries gave, so the middle series has no title at all.
    d.SetSeriesTitle(1, nullptr);
    // Braces name a variable in movie markup, as in the sound block's {&audio.src}. The backslash
    // written before the brace keeps the title plain text.
    d.SetSeriesTitle(2, u"{secret}");
    d.SetLegend(u"<top>");
    const std::vector<std::string> tags = ChartTags(Markup());
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(AttributeOf(tags[0], "frameSrc"), "a&amp;b.cml");
    // A missing title keeps its place so the others stay with their series; one with a comma
    // is enclosed in the data-set quote, so that it stays one title.
    EXPECT_EQ(AttributeOf(tags[0], "valueTitle"),
              "&#x1f;say &quot;hi&quot;, all&#x1f;,,\\{secret}");
    // The legend text is the last item of the frame list.
    EXPECT_NE(tags[0].find("frame=\"base,background,grid,axis,,&lt;top&gt;\""), std::string::npos);
    // Without any item the attribute is empty.
    EXPECT_EQ(AttributeOf(tags[1], "tooltipColumn"), "");
}

// The chart reads no more of a series title than its first 255 units: the markup carries no
// more of a longer one (a comma past them no longer encloses it), and the project keeps it whole.
TEST_F(MovieMarkup, LongTitlesCarryWhatTheChartReads) {
    AddSeries({u"bar.cml", u"bar.cml"});
    // The comma is at offset 300, beyond the 255 units that are read, so it must not cause the
    // title to be enclosed.
    const std::u16string title = std::u16string(300, u'T') + u", and" + std::u16string(4000, u'X');
    document_->SetSeriesTitle(0, title.c_str());
    const std::vector<std::string> tags = ChartTags(Markup());
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(AttributeOf(tags[0], "valueTitle"), std::string(255, 'T') + ",S1");
    // Only the markup is shortened; the document still holds all 4305 units.
    EXPECT_EQ(document_->GetSeriesTitle(0), title);
}

TEST_F(MovieMarkup, SoundBlock) {
    std::ofstream(dir_ / "Music.WAV") << "RIFF";
    std::ofstream(dir_ / "x.wav.mp3") << "ID3";
    // The sound is named without a folder and is found beside the document, so the document's path
    // has to be set.
    session_->SetDocumentPath(Wide(base_ + "chart.pvp").c_str());
    document_->SetAudioFile(u"Music.WAV");
    document_->SetAudioAutostart(1);
    std::string markup = Markup();
    // The extension counts in capitals too.
    EXPECT_NE(markup.find("encoding='adpcm(med)'"), std::string::npos);
    EXPECT_EQ(Variable(u"audio.src"), base_ + "Music.WAV");
    EXPECT_EQ(Variable(u"audio.autostart"), "1");
    document_->SetFeatureFlags(kFeatureSound);
    // Built again only for its effect on the variables: the autostart of 1 set above is now
    // written as 0.
    Markup();
    EXPECT_EQ(Variable(u"audio.autostart"), "0");
    // Only the last extension counts, so the ".wav" inside this name brings no encoding.
    document_->SetAudioFile(u"x.wav.mp3");
    markup = Markup();
    EXPECT_EQ(markup.find("encoding="), std::string::npos);
    EXPECT_NE(markup.find("<audio src='{&audio.src}' type='stream' fx='loop(0)'/>"),
              std::string::npos);
}

TEST_F(MovieMarkup, LayoutPlacement) {
    ChartDocument& d = *document_;
    d.SetLayout(u"frame.mml", 400, 300, 1);
    // The 400 by 300 layout fits into 800 by 300 at min(800/400, 300/300) = 1, which leaves (800 -
    // 400) / 2 = 200 on its left.
    d.SetMediaWidth(800);
    d.SetMediaHeight(300);
    d.SetPluginSrc(u"grow.cml");
    std::string markup = Markup();
    EXPECT_NE(markup.find("<MovieClip id='__layout' src='" + base_ +
                          "chart/layout/frame.mml' flags='define'/><place id='__layout' "
                          "pos='200.000000,0.000000' size='400.000000,300.000000'>\n"
                          "<param name='_alpha' value='0'/></place><if def"),
              std::string::npos)
        << markup;
    // With a layout, the movie places the layout and no longer the chart itself.
    EXPECT_EQ(markup.find("<Place id=\"__chart\""), std::string::npos);
    EXPECT_EQ(Variable(u"layout.animation"), "1");

    // Still images: no plug-in, no start animation, no sound.
    d.SetAudioFile(u"missing.mp3");
    d.SetFeatureFlags(0);
    markup = Markup();
    // The placement closes at once: the _alpha parameter that came with the start animation is
    // gone.
    EXPECT_NE(markup.find("size='400.000000,300.000000'/>\n<if def"), std::string::npos) << markup;
    EXPECT_EQ(Variable(u"layout.animation"), "0");
    EXPECT_EQ(Variable(u"audio.src"), "(unset)");

    // A dimension the layout leaves open takes the chart's size, and the layout is scaled into
    // the movie like one of full size.
    d.SetLayout(u"/abs/frame.mml", 0, 300, 0);
    // The open width becomes 800, so the layout fills the 800 by 300 movie at scale 1. Its
    // absolute path is used as it is, without the layout folder.
    markup = Markup();
    EXPECT_NE(markup.find("src='/abs/frame.mml' flags='define'/><place id='__layout' "
                          "pos='0.000000,0.000000' size='800.000000,300.000000'/>\n"),
              std::string::npos)
        << markup;
    // Without any size (a chart of no width) it is placed as it is.
    d.SetChartWidth(0);
    markup = Markup();
    EXPECT_NE(markup.find("src='/abs/frame.mml' flags='define'/><place id='__layout'/>\n"),
              std::string::npos)
        << markup;
}

// A layout's markup stands inside the movie's own, so that the values it names are named
// before the chart is expanded; the chart's text scale starts at the movie's scale of the
// layout, for the layout to multiply by its own scale of the chart.
TEST_F(MovieMarkup, LayoutMarkupStandsInline) {
    // With this file in the layout folder, its text stands inside the clip and no src is written.
    WriteFile("chart/layout/page.mml", "<mml><Let name=\"page.s\" value=\"2\"/></mml>");
    document_->SetLayout(u"page.mml", 400, 300, 0);
    // The scale is min(1000/400, 600/300) = 2, so the layout takes 800 by 600 and starts at (1000
    // - 800) / 2 = 100.
    document_->SetMediaWidth(1000);
    document_->SetMediaHeight(600);
    const std::string markup = Markup();
    EXPECT_NE(markup.find("</MovieClip>\n<MovieClip id='__layout' flags='define'><mml><Let "
                          "name=\"page.s\" value=\"2\"/></mml></MovieClip><place id='__layout' "
                          "pos='100.000000,0.000000' size='800.000000,600.000000'/>\n<if def"),
              std::string::npos)
        << markup;
    EXPECT_EQ(std::stod(Variable(u"chart.textscale")), 2.0);
}

TEST_F(MovieMarkup, ZeroSizedChartIsPlacedUnscaled) {
    ASSERT_TRUE(document_->LoadProjectText("<chart width=\"0\" height=\"600\"></chart>"));
    // A width of 0 gives no ratio to scale by, so position and size are both left out.
    EXPECT_NE(Markup().find("</MovieClip>\n<Place id=\"__chart\"/>\n"), std::string::npos);
}

TEST_F(MovieMarkup, LaterGenerationsContinueTheText) {
    document_->SetFrameSrc(u"f.cml");
    // The steps are called one by one here: the movie is prepared once, then its markup is built
    // twice.
    document_->PrepareMovie();
    document_->BuildMovieMarkup(0);
    const std::string second = Utf8(document_->BuildMovieMarkup(0));
    // The second text still begins with the first one, up to the end of its sound block. It then
    // removes what was placed and adds a frame with the chart's tag, without a new clip or
    // placement.
    EXPECT_TRUE(second.ends_with("</if></if><Remove/>\n<Frame>\n" + ChartTags(second).back() +
                                 "</Frame>\n"))
        << second;
}

}  // namespace
}  // namespace plotvane
