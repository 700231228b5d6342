// Layout settings files: names, size, start flag and property defaults.
#include <gtest/gtest.h>

#include "app/document/tests/document_fixture.h"

namespace plotvane {
namespace {

// Checks how a document finds a layout's settings file by name and what it takes over from it.
// SetUp writes the files into chart/layout for each test; the tests then call ReadLayoutSettings
// directly or load a project that names the layout, and read the results back from the document.
class LayoutSettings : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        WriteFile(
            "chart/layout/wide.settings",
            "<Property varName=\"layout.early\" value=\"no\"/>"
            "<Layout src=\"wide.mml\" width=\"400\" height=\"zero\" flags=\"X,StartInvisible\"/>"
            "<Property varName=\"layout.title\" value=\"Title\" type=\"text\"/>"
            "<Property varName=\"layout.kept\" value=\"default\"/>"
            "<Property value=\"nameless\"/>");
        WriteFile("chart/layout/a.b.settings", "<Property varName=\"layout.ab\" value=\"1\"/>");
        WriteFile("chart/layout/Mixed.settings",
                  "<Layout src=\"mixed.mml\" width=\"10\" height=\"20\"/>");
    }
};

TEST_F(LayoutSettings, NamesOfTheSettingsFile) {
    struct Case {
        const char16_t* name;
        bool read;
    };
    // The extension is required, and only the last one is exchanged for .settings, so a.b.mml
    // finds a.b.settings. Case is ignored in both directions. A name with a path is refused even
    // though this one leads back to an existing file.
    const Case cases[] = {
        {u"wide", false},
        {u"wide.mml", true},
        {u"wide.settings", true},
        {u"WIDE.SETTINGS", true},
        {u"a.b.mml", true},
        {u"missing.mml", false},
        {u"../layout/wide.mml", false},
        {u"mixed.mml", true},
    };
    for (const Case& c : cases) {
        document_->Reset();
        EXPECT_EQ(document_->ReadLayoutSettings(c.name), c.read) << Utf8(c.name);
    }
}

TEST_F(LayoutSettings, AppliesSizeFlagAndDefaults) {
    ChartDocument& d = *document_;
    // Set before the settings are read, to show that a default does not replace a value already
    // there.
    d.SetLayoutVariable(u"layout.kept", u"mine");
    ASSERT_TRUE(d.ReadLayoutSettings(u"wide.mml"));
    EXPECT_EQ(Utf8(d.GetLayout()), "wide.mml");
    EXPECT_TRUE(d.GetLayoutStartInvisible());
    EXPECT_EQ(d.GetMediaWidth(), 400u);
    // The height "zero" is no number, so 600 stands here instead of 0.
    EXPECT_EQ(d.GetMediaHeight(), 600u);
    EXPECT_EQ(Variable(u"layout.title"), "Title");
    EXPECT_EQ(Variable(u"layout.kept"), "mine");
    // Its Property comes before the Layout element, and only those after it set defaults.
    EXPECT_EQ(Variable(u"layout.early"), "(unset)");
    // A project's own values, read after its chart element, override the defaults.
    d.Reset();
    ASSERT_TRUE(d.LoadProjectText(
        "<chart layoutSrc=\"wide.mml\"><vars><singleVar name=\"layout.title\" value=\"Mine\"/>"
        "</vars></chart>"));
    EXPECT_EQ(Variable(u"layout.title"), "Mine");
    EXPECT_EQ(Utf8(d.GetLayout()), "wide.mml");
    const std::string text = d.WriteProject(nullptr);
    EXPECT_NE(text.find("layoutSrc=\"wide.mml\""), std::string::npos);
    // The project never names layout.kept, yet its default is written out; "mine" went with the
    // Reset.
    EXPECT_NE(text.find("<singleVar name=\"layout.kept\" value=\"default\"/>"), std::string::npos);
}

}  // namespace
}  // namespace plotvane
