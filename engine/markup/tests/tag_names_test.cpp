#include "engine/markup/tag_names.h"

#include <gtest/gtest.h>

#include <string>

namespace quenvar {
namespace {

// The pre-pass walks a document only when a tag of it is one the pre-pass acts on, read whole
// and without case as the pre-pass reads it; <media>, the tags of shapes and texts, and names
// that merely begin like a pre-pass tag leave it out.
TEST(TagNamesTest, OnlyPreScanTagsMakeTheDocumentWalkedAndOnlyNamingTagsNameValues) {
    struct Case {
        const char16_t* text;
        bool preScan;
        bool namesValues;
    };
    const Case cases[] = {
        {u"<mml>\n<media size=\"800,600\" compress=\"9\"/>\n<shape pos=\"0,0\"><linestyle/>"
         u"<fillcolor color=\"#000000\"/><rect size=\"10,4\"/></shape>\n<text font=\"Arial\" "
         u"size=\"12\">Series 1 value 37</text>\n</Frame>\n</mml>",
         false, false},
        {u"<MEDIA/><mediaclip/><Letter/><measure/><lettuce/><skip/><data/><elsewhere/><iffy/>",
         false, false},
        {u"a < b and c <", false, false},
        {u"<Let name='a' value='1'/>", true, true},
        {u"<media/><MEASURETEXT name='m'>t</MEASURETEXT>", true, true},
        {u"<media/><lEt", true, true},
        {u"<!-- <let name='a'/> -->", true, true},
        {u"<media/></IF>", true, false},
        {u"<\u0130F test='1'>", true, false},
        {u"<Else/>", true, false},
        {u"<#Line location='a' num='1'>", true, false},
        {u"<SkipTo label='a'/>", true, false},
        {u"<skiplabel name='a'/>", true, false},
        {u"<Variables>a=1</Variables>", true, false},
        {u"<dataSet1/>", true, false},
        {u"<XmlDataSet/>", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(MayHoldPreScanTags(c.text), c.preScan);
        EXPECT_EQ(NamesValues(c.text), c.namesValues);
    }
}

// The one pass gives the answers of the separate looks, and finds a '{' before, between or after
// the tags that settle them.
TEST(TagNamesTest, OneSurveyAnswersEveryQuestion) {
    struct Case {
        const char16_t* text;
        bool preScan;
        bool namesValues;
        bool brace;
    };
    const Case cases[] = {
        {u"", false, false, false},
        {u"<shape/><text>{a}</text>", false, false, true},
        {u"{a}<let name='a'/>", true, true, true},
        {u"<let name='a'/><text>{a}</text>", true, true, true},
        {u"<if test='1'/><media/>{b}<Let/>", true, true, true},
        {u"<else/><shape/>", true, false, false},
        {u"<\u0130F/><\u212A/>{", true, false, true},
        {u"<i", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        const TagSurvey survey = SurveyTags(c.text);
        EXPECT_EQ(survey.preScanTags, c.preScan);
        EXPECT_EQ(survey.namesValues, c.namesValues);
        EXPECT_EQ(survey.holdsBrace, c.brace);
    }
}

}  // namespace
}  // namespace quenvar
