// The main window by keyboard alone, under the window manager with real key presses: the focus
// leaves the grid, the tabs change from anywhere, every control of every tab takes the focus,
// and a chart goes from the start dialog to a published PDF without the mouse.
#include <dlfcn.h>
#include <sys/wait.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/dialogs/start_dialogs.h"
#include "app/document/chart_document.h"
#include "app/publish/pdf_dialog.h"
#include "app/window/image_button.h"
#include "app/window/kv_grid.h"
#include "app/window/main_window.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;
using testing::Pump;
using testing::PumpUntil;

// Whether the keyboard focus is in `control` or in a part of it (the grid's cells, a list's
// items, the button inside a choice, which the toolkit's FindFocus does not know).
bool HasFocusIn(const wxWindow* control) {
    for (const wxWindow* w = wxWindow::FindFocus(); w != nullptr; w = w->GetParent()) {
        if (w == control) return true;
    }
    using FocusOf = void* (*)(void*);
    using IsAncestor = int (*)(void*, void*);
    static const auto focusOf =
        reinterpret_cast<FocusOf>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
    static const auto isAncestor =
        reinterpret_cast<IsAncestor>(dlsym(RTLD_DEFAULT, "gtk_widget_is_ancestor"));
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(control));
    if (focusOf == nullptr || isAncestor == nullptr || top == nullptr) return false;
    void* focused = focusOf(top->GetHandle());
    return focused != nullptr &&
           (focused == control->GetHandle() || isAncestor(focused, control->GetHandle()) != 0);
}

// A key as the user presses it, then the events it caused.
void Press(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator().Char(key, modifiers);
    Pump(150);
}

// Presses `key` until `done` holds, at most `times` times; whether it came to hold.
bool PressUntil(int key, int modifiers, const std::function<bool()>& done, int times = 30) {
    for (int i = 0; i < times && !done(); ++i) Press(key, modifiers);
    return PumpUntil(done, std::chrono::milliseconds(1000));
}

class KeyboardTest : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "Plotvane Builder", wxDefaultPosition,
                                      wxSize(900, 760));
        window_->Show();
        window_->m_previewReady = true;
        ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
        ASSERT_TRUE(testing::ActivateWindow(*window_));
        // Keys go where the pointer is not in the way of the window manager.
        wxUIActionSimulator().MouseMove(window_->GetScreenRect().GetTopLeft() + wxPoint(40, 80));
        window_->m_notebook->SetSelection(0);
        window_->m_grid->SetFocus();
        ASSERT_TRUE(PumpUntil([this] { return HasFocusIn(window_->m_grid); }));
    }
    void TearDown() override {
        if (window_ != nullptr) window_->Destroy();
        Pump(50);
    }
    int Page() const { return window_->m_notebook->GetSelection(); }

    MainWindowClass* window_ = nullptr;
};

TEST_F(KeyboardTest, CtrlTabLeavesTheGridForTheNextAndThePreviousControl) {
    wxGrid* grid = window_->m_grid;
    // Tab stays in the grid, from cell to cell.
    grid->SetGridCursor(0, 0);
    Press(WXK_TAB);
    EXPECT_TRUE(HasFocusIn(grid));
    EXPECT_EQ(grid->GetGridCursorCol(), 1);

    Press(WXK_TAB, wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return HasFocusIn(window_->m_pasteButton); }));
    // The grid's buttons are reached back and forth.
    Press(WXK_TAB);
    EXPECT_TRUE(PumpUntil([&] { return HasFocusIn(window_->m_importButton); }));
    Press(WXK_TAB, wxMOD_SHIFT);
    Press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return HasFocusIn(grid); }));

    // Before the grid, the first control of the window, comes its last: the tab's last button.
    Press(WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return HasFocusIn(window_->m_renameRowButton); }));

    // From any other control too, a choice among them (whose focus the toolkit cannot name).
    window_->m_notebook->SetSelection(2);
    window_->m_legendChoice->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return HasFocusIn(window_->m_legendChoice); }));
    Press(WXK_TAB, wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return HasFocusIn(window_->m_backgroundChoice); }));
    Press(WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return HasFocusIn(window_->m_legendChoice); }));
}

TEST_F(KeyboardTest, CtrlPageDownAndUpChangeTheTabFromAnywhere) {
    Press(WXK_PAGEDOWN, wxMOD_CONTROL);
    EXPECT_EQ(Page(), 1);
    // The focus goes with the tab: the keys that follow act on its controls.
    EXPECT_TRUE(PumpUntil([&] { return HasFocusIn(window_->m_notebook->GetPage(1)); }));
    Press(WXK_PAGEDOWN, wxMOD_CONTROL);
    EXPECT_EQ(Page(), 2);
    // From a choice, which would take Page Down itself, and back past the first tab.
    window_->m_legendChoice->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return HasFocusIn(window_->m_legendChoice); }));
    Press(WXK_PAGEUP, wxMOD_CONTROL);
    Press(WXK_PAGEUP, wxMOD_CONTROL);
    EXPECT_EQ(Page(), 0);
    Press(WXK_PAGEUP, wxMOD_CONTROL);
    EXPECT_EQ(Page(), 5);
    EXPECT_EQ(window_->m_legendChoice->GetSelection(), 0) << "the key also changed the choice";
}

// Every enabled control of every tab takes the focus by Tab, and the picture buttons act on
// Space and Return.
TEST_F(KeyboardTest, EveryControlOfEveryTabIsReachedAndThePictureButtonsPress) {
    const std::vector<std::vector<wxWindow*>> pages = {
        {window_->m_grid, window_->m_pasteButton, window_->m_importButton,
         window_->m_appendSeriesButton, window_->m_renameSeriesButton, window_->m_appendRowButton,
         window_->m_renameRowButton},
        {window_->m_seriesTypeList, window_->m_subTypeChoice, window_->m_applyStyleChoice,
         window_->m_viewChoice, window_->m_seriesStyleList, window_->m_paletteList,
         window_->m_valueLabelsChoice},
        {window_->m_axesTypeList, window_->m_axesStyleList, window_->m_axesColorButton,
         window_->m_legendChoice, window_->m_backgroundChoice, window_->m_axesChoice,
         window_->m_precisionChoice, window_->m_angleSlider},
        {window_->m_animationList, window_->m_speedSlider, window_->m_recordButton,
         window_->m_openAudioButton, window_->m_removeAudioButton, window_->m_audioPlayChoice},
        {window_->m_layoutList, window_->m_propertyTree},
        {window_->m_publishFlashButton, window_->m_publishPdfButton, window_->m_publishImageButton,
         window_->m_publishPptButton},
    };
    for (std::size_t page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(wxString::Format("tab %zu", page).utf8_string());
        if (page > 0) Press(WXK_PAGEDOWN, wxMOD_CONTROL);
        ASSERT_EQ(Page(), static_cast<int>(page));
        std::set<wxWindow*> reached;
        for (int i = 0; i < 3 * static_cast<int>(pages[page].size()) + 6; ++i) {
            for (wxWindow* control : pages[page]) {
                if (HasFocusIn(control)) reached.insert(control);
            }
            // The grid keeps Tab for its cells; Ctrl+Tab leaves it.
            Press(WXK_TAB, HasFocusIn(window_->m_grid) ? wxMOD_CONTROL : wxMOD_NONE);
        }
        for (wxWindow* control : pages[page]) {
            if (!control->IsEnabled()) continue;
            EXPECT_TRUE(reached.count(control)) << control->GetClassInfo()->GetClassName() << " "
                                                << control->GetId() << " never reached";
        }
    }

    // A picture button presses on Space and on Return (a handler ahead of the window's keeps
    // the publishing from starting).
    int presses = 0;
    window_->Bind(
        wxEVT_BUTTON, [&](wxCommandEvent&) { ++presses; }, kIdPublishPdfButton);
    window_->m_publishPdfButton->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return HasFocusIn(window_->m_publishPdfButton); }));
    Press(WXK_SPACE);
    EXPECT_TRUE(PumpUntil([&] { return presses == 1; }));
    Press(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return presses == 2; }));
}

// Space or Return on the item with the focus frame picks it in every list of pictures, as a
// click would, also where none is picked yet.
TEST_F(KeyboardTest, SpaceAndReturnPickTheFocusedItemOfAList) {
    const struct {
        int page;
        wxListCtrl* list;
        int key;
    } lists[] = {{3, window_->m_animationList, WXK_SPACE},
                 {4, window_->m_layoutList, WXK_RETURN},
                 {1, window_->m_paletteList, WXK_SPACE}};
    for (const auto& entry : lists) {
        wxListCtrl* const list = entry.list;  // (lambdas below cannot capture a binding)
        SCOPED_TRACE(entry.page);
        ASSERT_GE(list->GetItemCount(), 2);
        window_->m_notebook->SetSelection(entry.page);
        list->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return HasFocusIn(list); }));
        // The focus frame on the second item, none picked.
        for (long item = 0; item < list->GetItemCount(); ++item)
            list->SetItemState(item, 0, wxLIST_STATE_SELECTED);
        list->SetItemState(1, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        int picked = 0;
        list->Bind(wxEVT_LIST_ITEM_SELECTED, [&](wxListEvent& event) {
            ++picked;
            event.Skip();
        });
        Press(entry.key);
        EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
        EXPECT_EQ(picked, 1) << "the window was not told of the pick";
    }
}

// Return on a layout property takes the keyboard to its value; Return there sets it.
TEST_F(KeyboardTest, ReturnOnAPropertyGoesToItsValue) {
    window_->m_notebook->SetSelection(4);
    wxTreeCtrl* tree = window_->m_propertyTree;
    tree->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return HasFocusIn(tree); }));
    const auto onTitle = [tree] {
        const wxTreeItemId item = tree->GetSelection();
        return item.IsOk() && tree->GetItemText(item) == "Title";
    };
    ASSERT_TRUE(PressUntil(WXK_DOWN, wxMOD_NONE, onTitle, 12));
    Press(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return HasFocusIn(window_->m_propertyText); }));
}

// A scratch folder that goes with the test, whether it passes or fails.
struct ScratchGuard {
    explicit ScratchGuard(const std::string& name) : path(testing::ScratchFolder(name)) {}
    ~ScratchGuard() { fs::remove_all(path); }
    fs::path path;
};

// Types `text` and then Return into the GTK file dialog titled `title` once it shows (in the
// background: this process's event loop must go on to show it).
void TypeIntoFileDialog(const std::string& title, const std::string& text) {
    const std::string script =
        "(xdotool search --sync --onlyvisible --name '^" + title +
        "$' windowfocus --sync; sleep 0.5; xdotool key ctrl+a; xdotool type --delay 10 '" + text +
        "'; sleep 0.3; xdotool key Return) >/dev/null 2>&1 &";
    std::system(script.c_str());
}

int Shell(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// From the start dialog to a published PDF with the keyboard alone: a blank project, a new
// project from a template, another chart type and a title of our own, and Publish to PDF.
TEST_F(KeyboardTest, ANewProjectToAPublishedPdfWithoutTheMouse) {
    if (Shell("command -v xdotool") != 0 || Shell("command -v qpdf") != 0) {
        GTEST_SKIP() << "xdotool or qpdf is not installed";
    }
    ScratchGuard scratch("keyboard_round");
    const fs::path pdf = scratch.path / "by keyboard.pdf";

    // Start: Return takes the blank project it offers.
    EXPECT_TRUE(testing::WhileModal<startDialog>([&] { window_->ShowStartDialog(); },
                                                 [&](startDialog&) { Press(WXK_RETURN); }));
    EXPECT_EQ(window_->m_statusBar->GetStatusText(0), "Project successfully opened");
    ASSERT_TRUE(testing::ActivateWindow(*window_));

    // Ctrl+N; Tab to the templates, Home and Right to the second, Return.
    bool created = false;
    EXPECT_TRUE(testing::WhileModal<newDialog>(
        [&] {
            wxUIActionSimulator().Char('n', wxMOD_CONTROL);
            PumpUntil([&] { return created; }, std::chrono::milliseconds(20000));
        },
        [&](newDialog& dialog) {
            EXPECT_TRUE(PressUntil(
                WXK_TAB, wxMOD_NONE, [&] { return HasFocusIn(dialog.TemplateList()); }, 8));
            Press(WXK_HOME);
            Press(WXK_RIGHT);
            EXPECT_EQ(
                dialog.TemplateList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
            EXPECT_TRUE(dialog.TemplateRadio()->GetValue());
            Press(WXK_RETURN);
            created = PumpUntil([&] { return !dialog.IsModal(); });
        }));
    ASSERT_TRUE(created);
    ASSERT_TRUE(testing::ActivateWindow(*window_));
    ASSERT_GE(window_->m_document->GetSeriesCount(), 1u);

    // Series tab: Down picks the next chart type.
    const std::u16string typeBefore = window_->m_document->GetSeries(0)->elementSrc;
    ASSERT_TRUE(PressUntil(
        WXK_PAGEDOWN, wxMOD_CONTROL, [&] { return Page() == 1; }, 6));
    ASSERT_TRUE(PressUntil(
        WXK_TAB, wxMOD_NONE, [&] { return HasFocusIn(window_->m_seriesTypeList); }, 10));
    Press(WXK_DOWN);
    EXPECT_NE(window_->m_document->GetSeries(0)->elementSrc, typeBefore);

    // Layout tab: the Title property, Return, the new title, Return.
    ASSERT_TRUE(PressUntil(
        WXK_PAGEDOWN, wxMOD_CONTROL, [&] { return Page() == 4; }, 6));
    wxTreeCtrl* tree = window_->m_propertyTree;
    ASSERT_TRUE(PressUntil(
        WXK_TAB, wxMOD_NONE, [&] { return HasFocusIn(tree); }, 10));
    ASSERT_TRUE(PressUntil(
        WXK_DOWN, wxMOD_NONE,
        [&] {
            return tree->GetSelection().IsOk() &&
                   tree->GetItemText(tree->GetSelection()) == "Title";
        },
        12));
    Press(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return HasFocusIn(window_->m_propertyText); }));
    Press('a', wxMOD_CONTROL);
    wxUIActionSimulator().Text("Typed");
    Pump(200);
    Press(WXK_RETURN);
    const char16_t* title = window_->m_document->GetVariable(u"layout.title");
    EXPECT_EQ(std::u16string(title != nullptr ? title : u""), u"Typed");

    // Ctrl+P, Return on "Save...", the file's full path in the save dialog.
    TypeIntoFileDialog("Save PDF File", pdf.string());
    bool published = false;
    EXPECT_TRUE(testing::WhileModal<publishToPDFDialog>(
        [&] {
            wxUIActionSimulator().Char('p', wxMOD_CONTROL);
            published =
                PumpUntil([&] { return fs::exists(pdf); }, std::chrono::milliseconds(30000));
        },
        [&](publishToPDFDialog&) { Press(WXK_RETURN); }));
    ASSERT_TRUE(published);
    EXPECT_TRUE(
        PumpUntil([&] { return window_->m_statusBar->GetStatusText(0).Contains("successfully"); },
                  std::chrono::milliseconds(30000)));
    EXPECT_EQ(Shell("qpdf --check '" + pdf.string() + "'"), 0);
}

}  // namespace
}  // namespace plotvane
