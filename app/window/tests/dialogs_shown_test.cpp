// Every dialog of the window shown as the window makes it: the toolkit has no complaint (its
// complaints fail the test), and each is as wide as its title bar needs to show the title.
#include <wx/dialog.h>

#include <functional>
#include <memory>

#include "app/window/tests/every_dialog.h"
#include "app/window/tests/window_test_support.h"

namespace plotvane {
namespace {

class DialogsShown : public testing::GuiTest {};

TEST_F(DialogsShown, EveryDialogShowsWithoutComplaintAndWithItsTitleWhole) {
    testing::CheckEveryDialogShown([](wxDialog& dialog) {
        if (dialog.HasFlag(wxCAPTION)) {
            EXPECT_GE(dialog.GetSize().x, TitleWidth(dialog, dialog.GetTitle()));
        }
    });
}

}  // namespace
}  // namespace plotvane
