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
    for (const testing::DialogMaker& make : testing::EveryDialog()) {
        std::unique_ptr<wxDialog, void (*)(wxDialog*)> dialog(make(nullptr),
                                                              [](wxDialog* d) { d->Destroy(); });
        SCOPED_TRACE(dialog->GetTitle().utf8_string());
        dialog->Show();
        testing::Pump(100);
        if (dialog->HasFlag(wxCAPTION)) {
            EXPECT_GE(dialog->GetSize().x, TitleWidth(*dialog, dialog->GetTitle()));
        }
    }
    testing::Pump(50);
}

}  // namespace
}  // namespace plotvane
