// Keys typed in the small dialogs as a user types them, under the window manager: Return in
// Import Options imports whatever has the focus (a check box would take it as a toggle), and
// Escape closes the About box, which has no Cancel button.
#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/uiaction.h>

#include <optional>

#include "app/dialogs/option_dialogs.h"
#include "app/window/tests/window_test_support.h"

namespace plotvane {
namespace {

class DialogKeysTest : public testing::GuiTest {};

TEST_F(DialogKeysTest, ReturnImportsWithTheFocusOnACheckBox) {
    importOptionsDialog dialog(nullptr, wxID_ANY, "Import Options");
    dialog.FirstColumnBox()->SetValue(true);
    wxUIActionSimulator sim;
    int code = 0;
    EXPECT_TRUE(testing::WhileModal<importOptionsDialog>([&] { code = dialog.ShowModal(); },
                                                         [&](importOptionsDialog& shown) {
                                                             shown.FirstRowBox()->SetFocus();
                                                             sim.Char(WXK_RETURN);
                                                         }));
    EXPECT_EQ(code, wxID_OK);
    EXPECT_FALSE(dialog.GetFirstRowTitles()) << "Return toggled the focused box";
    EXPECT_TRUE(dialog.GetFirstColumnTitles());
}

TEST_F(DialogKeysTest, EscapeClosesTheAboutBox) {
    // As the Help menu makes it: no caption, no Cancel button. Its picture lies beside the
    // installed program, not beside the tests.
    std::optional<wxLogNull> quiet(std::in_place);
    aboutDialog dialog(nullptr, 10029, "About", wxDefaultPosition, wxSize(600, 350),
                       wxBORDER_SIMPLE | wxSYSTEM_MENU);
    quiet.reset();
    wxUIActionSimulator sim;
    int code = 0;
    EXPECT_TRUE(testing::WhileModal<aboutDialog>([&] { code = dialog.ShowModal(); },
                                                 [&](aboutDialog&) { sim.Char(WXK_ESCAPE); }));
    EXPECT_EQ(code, wxID_CANCEL);
}

}  // namespace
}  // namespace plotvane
