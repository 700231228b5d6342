// The Layout tab's view of the installed layouts: list, property tree and editor texts.
#include "app/document/layout_properties.h"

#include <gtest/gtest.h>

#include "app/document/tests/document_fixture.h"

namespace plotvane {
namespace {

// Writes small settings files into the fixture's folder, reads them back through the listing and
// description functions, and compares the results field by field. ReadLayoutDescription also takes
// the fixture's document, so variables set on that document before the call decide which values it
// returns. The number, colour and choice tests need neither files nor a document and run as plain
// tests on literal strings.
class LayoutProperties : public DocumentTest {};

TEST_F(LayoutProperties, ListSkipsBaseAndUnreadableFilesAndKeepsNamelessPlaces) {
    WriteFile("layouts/b.settings", "<Layout name=\"Bee\" icon=\"bee-icon.png\"/>");
    WriteFile("layouts/a.settings", "<Layout name=\"Ay\"/>");
    WriteFile("layouts/__base.settings", "<Layout name=\"Base\"/>");
    WriteFile("layouts/c.settings", "<Layout src=\"c.mml\"/>");
    WriteFile("layouts/.hidden.settings", "<Layout name=\"Hidden\"/>");
    WriteFile("layouts/notes.txt", "<Layout name=\"Text\"/>");
    // A link to nothing and a folder both carry the right extension, so neither may be listed on
    // its name alone.
    std::filesystem::create_symlink(dir_ / "gone", dir_ / "layouts/broken.settings");
    std::filesystem::create_directories(dir_ / "layouts/sub.settings");

    const auto list = ListLayouts(dir_ / "layouts");
    std::vector<std::string> seen;
    for (const auto& entry : list) {
        seen.push_back(Utf8(entry.fileName) + "|" + (entry.name ? Utf8(*entry.name) : "-") + "|" +
                       Utf8(entry.picture));
    }
    // The order is by file name, and a leading dot sorts before the letters and does not hide a
    // file. Without an icon attribute the picture is the file's stem with .png, as a.settings
    // gives a.png. A layout without a name stays in the list with an empty optional, shown here as
    // a dash.
    EXPECT_EQ(seen, (std::vector<std::string>{".hidden.settings|Hidden|.hidden.png",
                                              "a.settings|Ay|a.png", "b.settings|Bee|bee-icon.png",
                                              "c.settings|-|c.png"}));
    EXPECT_TRUE(ListLayouts(dir_ / "missing").empty());
}

TEST_F(LayoutProperties, PropertiesTakeTheDocumentsValuesAndTheirDefaults) {
    WriteFile("l.settings",
              "<Property name=\"Title\" varName=\"layout.title\" value=\"Default\" "
              "description=\"The title\"/>"
              "<Layout src=\"l.mml\" width=\"640\" height=\"x\" flags=\"a,StartInvisible\"/>"
              "<Property name=\"layout.size\" type=\"choice\" options=\"a|b|c\" value=\"b\" "
              "level=\"1\"/>"
              "<Property name=\"Colour\" varName=\"layout.color\" type=\"color\" value=\"#FFFFFF\" "
              "level=\"x\"/>"
              "<Property name=\"Logo\" varName=\"layout.logo\" type=\"file\"/>");
    // Both variables must be set before the description is read. The filled one replaces the
    // file's default, while the empty one counts as not set and lets #FFFFFF through.
    document_->SetLayoutVariable(u"layout.title", u"Mine");
    document_->SetLayoutVariable(u"layout.color", u"");
    const auto layout = ReadLayoutDescription(dir_ / "l.settings", *document_);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->src, u"l.mml");
    EXPECT_EQ(layout->width, 640u);
    // The height "x" is no number and reads as 0 without failing the whole description.
    EXPECT_EQ(layout->height, 0u);
    EXPECT_TRUE(layout->startInvisible);
    // Properties on either side of the Layout element are collected, in file order.
    ASSERT_EQ(layout->properties.size(), 4u);
    const LayoutPropertyItem& title = layout->properties[0];
    EXPECT_EQ(Utf8(title.variableName + u"|" + title.label + u"|" + title.type + u"|" +
                   title.value + u"|" + title.description),
              "layout.title|Title|text|Mine|The title");
    const LayoutPropertyItem& size = layout->properties[1];
    // Without a varName the name serves as both variable and label.
    EXPECT_EQ(Utf8(size.variableName + u"|" + size.label + u"|" + size.value),
              "layout.size|layout.size|b");
    EXPECT_EQ(size.level, 1u);
    EXPECT_EQ(SplitChoiceOptions(size.options), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(layout->properties[2].value, u"#FFFFFF");  // an empty document value
    EXPECT_EQ(layout->properties[2].level, 0u);
    EXPECT_EQ(layout->properties[3].value, u"");  // no "value" attribute
    EXPECT_FALSE(ReadLayoutDescription(dir_ / "missing.settings", *document_));

    WriteFile("empty.settings", "<Layout name=\"Empty\"/>");
    const auto empty = ReadLayoutDescription(dir_ / "empty.settings", *document_);
    ASSERT_TRUE(empty);
    // A readable file without a src still gives a description, unlike a missing file, which gives
    // none.
    EXPECT_FALSE(empty->src);
    EXPECT_TRUE(empty->properties.empty());
}

// Project names in any case are templates, as the window opens them.
TEST_F(LayoutProperties, TemplatesAreSortedProjectFiles) {
    WriteFile("t/b.pvp", "x");
    WriteFile("t/a.pvp", "x");
    WriteFile("t/C.PVP", "x");
    WriteFile("t/a.np", "x");
    const auto templates = ListTemplates(dir_ / "t");
    ASSERT_EQ(templates.size(), 3u);
    // Capitals sort before small letters, so C.PVP precedes a.pvp; a.np has another extension and
    // is left out.
    EXPECT_EQ(templates[0], dir_ / "t/C.PVP");
    EXPECT_EQ(templates[1], dir_ / "t/a.pvp");
    EXPECT_EQ(templates[2], dir_ / "t/b.pvp");
}

// A number property's value is a number when the layout's expressions read it as one, whole.
TEST(LayoutPropertyTexts, Numbers) {
    for (const char16_t* number : {u"28", u" 28 ", u"40.5", u"-3", u"+5", u"1e2", u"0"}) {
        EXPECT_TRUE(IsLayoutNumber(number)) << Utf8(number);
    }
    // Blanks around a number are accepted above, but a number followed by a unit, a percent sign
    // or a decimal comma is refused rather than cut short.
    for (const char16_t* other :
         {u"40,5", u"abc", u"", u"  ", u"40px", u"12 px", u"1.2.3", u"-", u"#FF0000", u"28%"}) {
        EXPECT_FALSE(IsLayoutNumber(other)) << Utf8(other);
    }
}

TEST(LayoutPropertyTexts, ColoursAndChoices) {
    struct Case {
        std::u16string text;
        std::uint32_t color;
    };
    // No digits at all give white, whereas missing or unreadable digits count as zero: "#12" fills
    // only the red byte, and "zz3456" loses red but keeps 0x3456.
    for (const Case& c : {Case{u"#FF8000", 0xFF8000}, Case{u"FF8000", 0xFF8000},
                          Case{u"#ff8000", 0xFF8000}, Case{u"", 0xFFFFFF}, Case{u"#", 0xFFFFFF},
                          Case{u"#12", 0x120000}, Case{u"zz3456", 0x003456}}) {
        EXPECT_EQ(ParseLayoutColor(c.text), c.color) << Utf8(c.text);
    }
    // An empty string splits into one empty option, not into none, and an empty piece between two
    // bars keeps its position.
    EXPECT_EQ(SplitChoiceOptions(u""), std::vector<std::u16string>{u""});
    EXPECT_EQ(SplitChoiceOptions(u"a||b"), (std::vector<std::u16string>{u"a", u"", u"b"}));
}

}  // namespace
}  // namespace plotvane
