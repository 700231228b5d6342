// Keys typed in the dialogs as a user types them, under the window manager: Return in Import
// Options imports whatever has the focus (a check box would take it as a toggle), Escape closes
// the About box, which has no Cancel button, and every dialog the window opens from its menus
// and tabs ends on Escape, and on Return in its template list.
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/start_dialogs.h"
#include "app/window/main_window.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"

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

// The code each dialog ended with, by title.
class EndRecorder : public wxModalDialogHook {
public:
    EndRecorder() { Register(); }
    ~EndRecorder() override { Unregister(); }
    std::map<std::string, int> ends;

protected:
    int Enter(wxDialog*) override { return wxID_NONE; }
    void Exit(wxDialog* dialog) override {
        ends[dialog->GetTitle().utf8_string()] = dialog->GetReturnCode();
    }
};

void Press(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator().Char(key, modifiers);
    testing::Pump(150);
}

bool FocusIn(const wxWindow* control) {
    for (const wxWindow* w = wxWindow::FindFocus(); w != nullptr; w = w->GetParent()) {
        if (w == control) return true;
    }
    return false;
}

// Tab until the dialog's template list has the focus.
void TabToTemplates(wxDialog& dialog) {
    auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(10000));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 8 && !FocusIn(list); ++i) Press(WXK_TAB);
    ASSERT_TRUE(FocusIn(list));
}

long SelectedTemplate(wxDialog& dialog) {
    auto* list = static_cast<wxListCtrl*>(dialog.FindWindow(10000));
    return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

class WindowDialogKeysTest : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "Plotvane Builder");
        window_->Show();
        window_->m_previewReady = true;
        ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
        window_->m_modified = false;  // nothing to ask about before a new project
        ASSERT_TRUE(testing::ActivateWindow(*window_));
    }
    void TearDown() override {
        if (window_ != nullptr) window_->Destroy();
        testing::Pump(50);
    }
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        window_->GetEventHandler()->ProcessEvent(event);
    }

    MainWindowClass* window_ = nullptr;
};

// Escape cancels, and Return on a template in the list takes it, in every dialog the window
// opens from its menus and tabs.
TEST_F(WindowDialogKeysTest, EscapeAndReturnEndEveryDialog) {
    const struct {
        const char* title;
        std::function<void(MainWindowClass&)> show;
        std::function<void(wxDialog&)> keys;
        int end;
    } rows[] = {
        {"Publish to Flash", [](MainWindowClass& w) { w.PublishToFlash(); },
         [](wxDialog&) { Press(WXK_ESCAPE); }, wxID_CANCEL},
        {"Publish to PDF", [](MainWindowClass& w) { w.PublishToPdf(); },
         [](wxDialog&) { Press(WXK_ESCAPE); }, wxID_CANCEL},
        {"Publish to Image", [](MainWindowClass& w) { w.PublishToImage(); },
         [](wxDialog&) { Press(WXK_ESCAPE); }, wxID_CANCEL},
        {"Publish to PowerPoint", [](MainWindowClass& w) { w.PublishToPowerpoint(); },
         [](wxDialog&) { Press(WXK_ESCAPE); }, wxID_CANCEL},
        {"Create New Project", [this](MainWindowClass&) { Command(kIdNewProject); },
         [](wxDialog&) { Press(WXK_ESCAPE); }, wxID_CANCEL},
        {"Create New Project", [this](MainWindowClass&) { Command(kIdNewProject); },
         [](wxDialog& dialog) {
             TabToTemplates(dialog);
             Press(WXK_DOWN);
             Press(WXK_RETURN);
         },
         wxID_OK},
        {"Open Chart Template", [this](MainWindowClass&) { Command(kIdOpenTemplate); },
         [](wxDialog&) { Press(WXK_ESCAPE); }, wxID_CANCEL},
        {"Welcome to Plotvane Builder!", [](MainWindowClass& w) { w.ShowStartDialog(); },
         [](wxDialog& dialog) {
             TabToTemplates(dialog);
             Press(WXK_DOWN);
             Press(WXK_RETURN);
         },
         wxID_OK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        EndRecorder recorder;
        EXPECT_TRUE(testing::WhileModal<wxDialog>([&] { row.show(*window_); }, row.keys));
        ASSERT_EQ(recorder.ends.count(row.title), 1u);
        EXPECT_EQ(recorder.ends[row.title], row.end);
        window_->m_modified = false;
        ASSERT_TRUE(testing::ActivateWindow(*window_));
    }
}

// In the strip of templates Left and Right step one template, as Up and Down do.
TEST_F(WindowDialogKeysTest, LeftAndRightStepOneTemplate) {
    std::vector<long> steps;
    EXPECT_TRUE(testing::WhileModal<newDialog>(
        [&] { Command(kIdNewProject); },
        [&](newDialog& dialog) {
            TabToTemplates(dialog);
            Press(WXK_HOME);
            steps.push_back(SelectedTemplate(dialog));
            for (int key : {WXK_RIGHT, WXK_RIGHT, WXK_LEFT, WXK_DOWN}) {
                Press(key);
                steps.push_back(SelectedTemplate(dialog));
            }
            Press(WXK_ESCAPE);
        }));
    EXPECT_EQ(steps, (std::vector<long>{0, 1, 2, 1, 2}));
}

}  // namespace
}  // namespace plotvane
