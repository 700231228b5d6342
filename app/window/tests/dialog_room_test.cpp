// Dialogs keep the room their controls need while the window manager's frame is still unknown.
// The toolkit sizes a new dialog with the frame it last saw on a window of the same kind; after a
// dialog was hidden that is an empty frame, so the real frame comes later and the toolkit takes
// its height out of the new dialog's inside before showing it. No choice or field may be
// squeezed below its best height then, even for a moment (GTK complains "Negative content
// height" for a choice given 9 pixels), whatever the size of the main window. The help viewer,
// a frame of its own, keeps its tool bar's room the same way.
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/html/helpfrm.h>

#include <functional>
#include <memory>
#include <string>

#include "app/window/help_controller.h"
#include "app/window/tests/every_dialog.h"
#include "app/window/tests/window_test_support.h"

namespace plotvane {
namespace {

using Owned = std::unique_ptr<wxDialog, void (*)(wxDialog*)>;

Owned Own(wxDialog* dialog) {
    return Owned(dialog, [](wxDialog* d) { d->Destroy(); });
}

// Leaves the toolkit believing that dialogs have no frame, as a publish does: a dialog hidden
// while the program runs on (the publish dialog while its file is made) loses its frame, which
// the window manager then reports as empty.
void LeaveAFramelessGuess() {
    Owned shown = Own(new wxDialog(nullptr, wxID_ANY, "Shown, then hidden"));
    shown->Show();
    testing::Pump(300);
    shown->Hide();
    testing::Pump(300);
}

// Watches every choice and combo box under `top` from before the dialog shows: each size it is
// given, however briefly, is at least its best height.
void WatchControlHeights(wxWindow& top) {
    for (wxWindow* child : top.GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (dynamic_cast<wxChoice*>(child) != nullptr ||
            dynamic_cast<wxComboBox*>(child) != nullptr) {
            child->Bind(wxEVT_SIZE, [child](wxSizeEvent& event) {
                EXPECT_GE(event.GetSize().y, child->GetBestSize().y)
                    << child->GetClassInfo()->GetClassName();
                event.Skip();
            });
        }
        WatchControlHeights(*child);
    }
}

class DialogRoom : public testing::GuiTest {};

TEST_F(DialogRoom, DialogsShownAfterAHiddenDialogGiveEveryControlItsHeight) {
    // Each opened over a main window at the small size where the walk met the fault, and smaller.
    for (const wxSize& mainSize : {wxSize(1170, 405), wxSize(400, 300)}) {
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "Plotvane Builder", wxDefaultPosition, mainSize);
        std::unique_ptr<wxFrame, void (*)(wxFrame*)> owner(frame, [](wxFrame* f) { f->Destroy(); });
        frame->Show();
        testing::Pump(100);
        for (const testing::DialogMaker& make : testing::EveryDialog()) {
            LeaveAFramelessGuess();
            Owned dialog = Own(make(frame));
            SCOPED_TRACE(dialog->GetTitle().utf8_string() + " by a window of " +
                         std::to_string(mainSize.x) + " x " + std::to_string(mainSize.y));
            WatchControlHeights(*dialog);
            dialog->Show();
            testing::Pump(300);
        }
    }
    testing::Pump(50);
}

// The help viewer, opened first after a dialog was hidden: its tool bar was given 2 x 1 pixels
// until the real frame came, which GTK complained of ("Negative content width").
TEST_F(DialogRoom, TheHelpViewerShownAfterAHiddenDialogGivesItsToolBarRoom) {
    HelpController help;
    ASSERT_TRUE(help.AddBook(wxFileName(QV_BIN_DIR "/help/plotvanebuilder.hhp")));
    LeaveAFramelessGuess();
    help.DisplayContents();
    wxHtmlHelpFrame* frame = help.GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(testing::PumpUntil([&] { return frame->IsShownOnScreen(); }));
    testing::Pump(300);
    frame->Close(true);
    testing::Pump(100);
}

}  // namespace
}  // namespace plotvane
