/*
 * Drives the option dialogs without a user: the tests build a dialog with no parent, set its
 * controls through the accessors, send the events that a click or a typed number would raise, and
 * read back getters, control texts or the return code. No dialog is run modally, so a handler has
 * finished by the time ProcessEvent returns and its effect can be checked on the next line.
 * REQUIRE_TOOLKIT comes first in the tests that build a window; the check of number texts works on
 * plain strings and does without it.
 */
#include "app/dialogs/option_dialogs.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/dialogs/tests/wx_test_app.h"

namespace plotvane {
namespace {

// The event goes straight to the dialog's handler, which picks the entry by id; the button itself
// takes no part, so its state does not matter.
void Click(wxDialog& dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(event);
}

// Types a value into a spin control as the user would: the value, then its change event.
void TypeInto(wxDialog& dialog, wxSpinCtrl* spin, int value) {
    // Setting the value from code raises no event, so the change event has to be sent by hand or
    // the dialog would not react.
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
    event.SetEventObject(spin);
    event.SetPosition(value);
    dialog.GetEventHandler()->ProcessEvent(event);
}

TEST(OptionDialogs, AxesValuesValidatesOnlyWithoutAutomatic) {
    REQUIRE_TOOLKIT();
    // The first two rows hold the same equal pair, so the automatic box alone decides that the
    // first passes. In the third, 0 is above -5 and still refused: the maximum must exceed zero as
    // well as the minimum. The last row shows that a negative minimum is accepted.
    struct Case {
        bool automatic;
        int maximum, minimum;
        const char* message;  // null: the dialog ends with OK
    } const cases[] = {
        {true, 10, 10, nullptr},
        {false, 10, 10, "Please enter a Maximum value greater than Minimum"},
        {false, 0, -5, "Please enter a Maximum value greater than zero"},
        {false, 5, -5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        axesValuesDialog dialog(nullptr, wxID_ANY, wxS("Set Axes Values"));
        EXPECT_TRUE(dialog.IsAutomatic());
        EXPECT_FALSE(dialog.MaximumSpin()->IsEnabled());
        EXPECT_TRUE(dialog.MaximumSpin()->GetTextValue().empty());
        dialog.SetMaximum(c.maximum);
        dialog.SetMinimum(c.minimum);
        EXPECT_FALSE(dialog.IsAutomatic());  // the setters clear it and enable the spins
        EXPECT_TRUE(dialog.MinimumSpin()->IsEnabled());
        // This has to follow the setters: they clear the box, and the first row's true would be
        // lost in the other order.
        dialog.AutomaticBox()->SetValue(c.automatic);
        wxString shown;
        dialog.SetErrorBox([&](const wxString& message) { shown = message; });
        // A known starting value: a code still 0 after the click means that the handler refused
        // and did not end the dialog.
        dialog.SetReturnCode(0);
        Click(dialog, 10128);
        EXPECT_EQ(shown.utf8_string(), c.message != nullptr ? c.message : "");
        EXPECT_EQ(dialog.GetReturnCode(), c.message != nullptr ? 0 : wxID_OK);
    }
}

// A number field's text is read whole: what is no whole number, or one out of the field's
// range, is refused with the reason.
TEST(OptionDialogs, NumberFieldsReadTheirTextWhole) {
    // The range is 0 to 1024, and 480 is the example quoted in a refusal. Both ends are taken,
    // blanks around the number are ignored, and 6.4e2 passes because it is 640. A number out of
    // range is quoted as it was typed, so 1e10 comes back in that form.
    const struct {
        const char* text;
        const char* problem;  // null: taken
    } cases[] = {
        {"640", nullptr},
        {" 1024 ", nullptr},
        {"0", nullptr},
        {"6.4e2", nullptr},
        {"640,5", "\"640,5\" is not a whole number, such as 480"},
        {"640.5", "\"640.5\" is not a whole number, such as 480"},
        {"6 40", "\"6 40\" is not a whole number, such as 480"},
        {"", "\"\" is not a whole number, such as 480"},
        {"1025", "1025 is not from 0 to 1024"},
        {"-1", "-1 is not from 0 to 1024"},
        {"1e10", "1e10 is not from 0 to 1024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<wxString> problem = WholeNumberProblem(c.text, 0, 1024, 480);
        // No problem turns into an empty string, so one comparison serves the accepted and the
        // refused rows.
        EXPECT_EQ(problem.value_or(wxString()).utf8_string(),
                  c.problem != nullptr ? c.problem : "");
    }
}

TEST(OptionDialogs, ChartSizeKeepsTheRatioOfTheSizeGiven) {
    REQUIRE_TOOLKIT();
    chartOptionsDialog dialog(nullptr, wxID_ANY, wxS("Resize Chart"));
    EXPECT_EQ(dialog.GetWidth(), 640);
    dialog.SetWidth(800);
    dialog.SetHeight(600);
    // Without the box, one side leaves the other alone.
    TypeInto(dialog, dialog.WidthSpin(), 500);
    EXPECT_EQ(dialog.GetHeight(), 600);
    // The typed 500 is still in the width field; this restores 800 by 600, a ratio of 4 to 3,
    // before the box is ticked.
    dialog.SetWidth(800);
    dialog.AspectBox()->SetValue(true);
    TypeInto(dialog, dialog.WidthSpin(), 400);
    // 400 * 600 / 800 = 300.
    EXPECT_EQ(dialog.GetHeight(), 300);
    TypeInto(dialog, dialog.HeightSpin(), 100);
    // The ratio works from the height too: 100 * 800 / 600 is 133.3, which becomes 133.
    EXPECT_EQ(dialog.GetWidth(), 133);
}

TEST(OptionDialogs, ValueAxisFormatReadsNoneAndAutoAsEmpty) {
    REQUIRE_TOOLKIT();
    formatValueAxisDialog dialog(nullptr, wxID_ANY, wxS("Value Axis Number Format"));
    EXPECT_EQ(dialog.GetPrecision(), -1);
    EXPECT_EQ(dialog.GetThousandsSeparator(), wxChar(','));
    EXPECT_EQ(dialog.GetDecimalSeparator(), wxChar('.'));
    EXPECT_TRUE(dialog.GetPrefix().empty());
    // 12 is more than the list offers, so the choice settles on its entry 9.
    dialog.SetPrecision(12);
    EXPECT_EQ(dialog.PrecisionChoice()->GetStringSelection(), wxS("9"));
    dialog.SetPrecision(3);
    EXPECT_EQ(dialog.GetPrecision(), 3);
    dialog.SetPrecision(-1);
    EXPECT_EQ(dialog.GetPrecision(), -1);

    // The word NONE in the field reads as no prefix, while other text is kept exactly, including
    // the trailing blank of "EUR ".
    dialog.PrefixCombo()->SetValue(wxS("NONE"));
    EXPECT_TRUE(dialog.GetPrefix().empty());
    dialog.PrefixCombo()->SetValue(wxS("EUR "));
    EXPECT_EQ(dialog.GetPrefix(), wxS("EUR "));
    dialog.SetSuffix(wxString());
    EXPECT_EQ(dialog.GetSuffix(), wxString());
    dialog.SetSuffix(wxS("%"));
    EXPECT_EQ(dialog.GetSuffix(), wxS("%"));

    // A zero character means no separator: the field shows it as None and the getter turns that
    // back into zero.
    dialog.SetThousandsSeparator(0);
    EXPECT_EQ(dialog.ThousandsCombo()->GetValue(), wxS("None"));
    EXPECT_EQ(dialog.GetThousandsSeparator(), wxChar(0));
    dialog.ThousandsCombo()->SetValue(wxS("'"));
    EXPECT_EQ(dialog.GetThousandsSeparator(), wxChar('\''));
    dialog.SetDecimalSeparator(',');
    EXPECT_EQ(dialog.GetDecimalSeparator(), wxChar(','));
}

// At the toolkit's font the controls need less room than the title: the dialog is as wide as a
// title bar needs to show the title whole (bold text, an icon and three buttons).
TEST(OptionDialogs, ValueAxisFormatIsAsWideAsItsTitle) {
    REQUIRE_TOOLKIT();
    const wxString title = wxS("Value Axis Number Format");
    formatValueAxisDialog dialog(nullptr, wxID_ANY, title);
    const wxFont bold = dialog.GetFont().Bold();
    int width = 0, height = 0;
    // The title is measured in bold, and four text heights are added for the icon and buttons: a
    // title 200 wide and 20 high would ask for 280. The minimum size has the same bound, so
    // shrinking the dialog cannot cut the title.
    dialog.GetTextExtent(title, &width, &height, nullptr, nullptr, &bold);
    EXPECT_GE(dialog.GetSize().x, width + 4 * height) << width;
    EXPECT_GE(dialog.GetMinSize().x, width + 4 * height);
}

TEST(OptionDialogs, TextEntrySelectsTheWholeValue) {
    REQUIRE_TOOLKIT();
    kvTextEntryDialog dialog(nullptr, wxID_ANY, wxS("Change Row Name"));
    dialog.SetPrompt(wxS("Please enter the new row name:"));
    dialog.SetValue(wxS("Row 1"));
    long from = 0, to = 0;
    // "Row 1" has five characters, so a selection from 0 to 5 covers all of it.
    dialog.Field()->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 5);
    dialog.Field()->WriteText(wxS("Sales"));  // typing replaces the selection
    EXPECT_EQ(dialog.GetValue(), wxS("Sales"));
    Click(dialog, 10123);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

TEST(OptionDialogs, ImportOptionsStartClear) {
    REQUIRE_TOOLKIT();
    importOptionsDialog dialog(nullptr, 10125, wxS("Import Options"));
    EXPECT_FALSE(dialog.GetFirstRowTitles());
    EXPECT_FALSE(dialog.GetFirstColumnTitles());
    dialog.FirstColumnBox()->SetValue(true);
    EXPECT_TRUE(dialog.GetFirstColumnTitles());
}

TEST(OptionDialogs, AboutBoxShowsThePictureFromTheProgramFolder) {
    REQUIRE_TOOLKIT();
    // Whatever the current directory is.
    ASSERT_TRUE(wxSetWorkingDirectory(wxS("/")));
    const wxBitmap picture = aboutDialog::GetBitmapResource(wxS("imgs/static/about.jpg"));
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetWidth(), 600);
    EXPECT_EQ(picture.GetHeight(), 350);
    // An unknown name gives an invalid bitmap, which callers can test with IsOk.
    EXPECT_FALSE(aboutDialog::GetBitmapResource(wxS("other.jpg")).IsOk());
    aboutDialog dialog(nullptr, 10029, wxS("About"), wxDefaultPosition, wxSize(600, 350));
    EXPECT_TRUE(dialog.TextControl()->GetLabel().Contains(wxS("1.0.130")));
    EXPECT_EQ(dialog.TextControl()->GetSize(), wxSize(288, 200));
    EXPECT_EQ(dialog.TextControl()->GetForegroundColour(), wxColour(0, 64, 0));
}

}  // namespace
}  // namespace plotvane
