/*
 * Checks the state an editable text field keeps and the dump made from it. Setters for font,
 * colour, text and the like store a value and raise a matching bit in the public flags word, while
 * options such as read-only or HTML are set in that word directly. The dump picks its lines by
 * what is set, so the tests compare whole dumps. The last test covers the parsing of alignment
 * words.
 */
#include "engine/movie/text_field_bin.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/text_strings.h"
#include "engine/movie/tests/shape_test_util.h"

namespace quenvar {
namespace {

TEST(TextFieldBinTest, FontsAndProperties) {
    TextFieldBin field;
    field.SetFont(4, 240);
    field.SetFont(5, 300);  // replaces the base font
    field.AddUsedFont(5);
    field.AddUsedFont(7);
    field.AddUsedFont(7);
    // Id 4 went away with the replaced base font, and repeated ids are listed once, which leaves 5
    // and 7.
    IdList ids;
    EXPECT_EQ(field.CollectReferencedIds(ids), 2);
    EXPECT_EQ(ids, (IdList{5, 7}));
    EXPECT_EQ(field.FontHeight(), 300u);

    // With an alpha flag of 0 the top byte is forced to ff; with 1 the given 0x80 is kept.
    field.SetColor(0x00336699, 0);
    EXPECT_EQ(field.Color(), 0xff336699u);
    EXPECT_EQ(field.ColorHasAlpha(), 0);
    field.SetColor(0x80336699, 1);
    EXPECT_EQ(field.Color(), 0x80336699u);
    EXPECT_EQ(field.ColorHasAlpha(), 1);
    EXPECT_EQ(field.flags, kEditHasFont | kEditHasTextColor);

    // Clear keeps the font list.
    field.Clear();
    EXPECT_EQ(field.flags, 0u);
    EXPECT_EQ(field.FontIds().size(), 2u);

    // Texts are copied or taken over; null clears.
    EXPECT_EQ(field.SetText(u"hello"), 1);
    EXPECT_EQ(field.flags, kEditHasText);
    // The 0 hands the duplicated buffer over to the field, so the test does not free it.
    EXPECT_EQ(field.SetText(StrDupW(u"taken"), 0), 1);
    EXPECT_EQ(std::u16string(field.Text()), u"taken");
    EXPECT_EQ(field.SetText(nullptr), 0);
    EXPECT_EQ(field.flags, 0u);
    EXPECT_EQ(field.SetVariableName("_root.value"), 1);
    EXPECT_EQ(field.SetVariableName(nullptr), 0);
    EXPECT_EQ(field.VariableName(), nullptr);
}

TEST(TextFieldBinTest, DumpPlainAndHtml) {
    TextFieldBin plain;
    // The order here is xmin, xmax, ymin, ymax, whereas the dump prints the minimum corner and
    // then the maximum one.
    plain.SetBounds({-40, 2000, -40, 400});
    plain.SetFont(3, 240);
    plain.SetText(u"Total: 42");
    plain.SetMaxLength(20);
    plain.flags |= kEditReadOnly | kEditNoSelect;
    // A field without a variable name says "(null)"; no text line once the text is gone.
    EXPECT_EQ(testing::DumpText(plain, 1),
              "  TextField flags=0x108b bounds=(-40,-40 - 2000,400)\n"
              "  Font height=240 Base font: id=3\n"
              "  MaxLength: 20\n"
              "  ReadOnly, NoSelect, \n"
              "  Name: (null)\n"
              "  Text: Total: 42\n");
    plain.SetText(nullptr);
    EXPECT_EQ(testing::DumpText(plain, 0).find("Text:"), std::string::npos);

    // No bounds are set, so the dump shows the empty rectangle, whose minimum of 2^29 - 1 lies
    // above its maximum of -2^29.
    TextFieldBin html;
    html.SetFont(3, 200);
    html.AddUsedFont(8);
    html.SetColor(0x00ff00, 0);
    html.SetLayout(kAlignCenter, 10, 20, 5, 2);
    html.SetVariableName("caption");
    html.SetText(u"<b>x</b>");
    html.flags |= kEditHTML | kEditMultiLine | kEditWordWrap | kEditUseOutlines;
    EXPECT_EQ(testing::DumpText(html, 0),
              "TextField flags=0x23e5 bounds=(536870911,536870911 - -536870912,-536870912)\n"
              "Font height=200 Base font: id=3\n"
              "HTML Used Fonts: id=3, id=8, \n"
              "Color: ff00ff00, \n"
              "LayoutAlign=2, LayoutLeftAlign=10, LayoutLeftAlign=20, LayoutIndent=5, "
              "LayoutLeading=2\n"
              "MultiLine, WordWrap, UseOutlines, HTML, \n"
              "Name: caption\n"
              "Text: <b>x</b>\n");
}

TEST(TextFieldBinTest, ParseAlignWord) {
    struct Case {
        const char16_t* text;
        std::uint32_t align;
    };
    // Case does not matter, a word naming both centre and right counts as right, and empty or null
    // text falls back to left.
    const Case cases[] = {
        {u"RIGHT", kAlignRight},     {u"centre-right", kAlignRight}, {u"Center", kAlignCenter},
        {u"justify", kAlignJustify}, {u"left", kAlignLeft},          {u"", kAlignLeft},
        {nullptr, kAlignLeft},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseAlignWord(c.text), c.align);
}

}  // namespace
}  // namespace quenvar
