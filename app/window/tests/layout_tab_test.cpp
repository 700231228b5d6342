// The Layout tab on the installed layouts: list, property tree, each kind of property editor
// and the missing-file box.
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <map>
#include <vector>

#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/window/main_window.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"

namespace plotvane {
namespace {

// Cancels the colour chooser, after checking its title.
class CancelColour : public wxExpectModalBase<wxColourDialog, CancelColour> {
protected:
    // Runs in place of the modal loop: inside wxTEST_DIALOG the dialog is handed here instead of
    // being shown, and the returned id is what ShowModal gives its caller, so the test never waits
    // for a user.
    int OnInvoked(wxColourDialog* dialog) const override {
        EXPECT_EQ(dialog->GetTitle(), "Choose a color");
        return wxID_CANCEL;
    }
};

// Gives each test a main window of its own and drives it two ways: SelectProperty and Send act on
// the controls without real input, while some tests type real keys, for which the window must be
// shown and active.
class LayoutTabTest : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it is asked for again
        // here; otherwise the window would be built for a test that is not going to run.
        if (IsSkipped()) return;
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "test");
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when no window was made.
        if (window_ != nullptr) window_->Destroy();
    }
    // A null value becomes "(unset)", so a test can tell a variable that was removed from one
    // holding an empty text.
    wxString Variable(const char16_t* name) {
        const char16_t* value = window_->m_document->GetVariable(name);
        return value != nullptr ? FromU16(value) : wxString("(unset)");
    }
    // Selects the tree item with this label (under the hidden root, one level deep).
    void SelectProperty(const wxString& label) {
        wxTreeCtrl* tree = window_->m_propertyTree;
        // The stack walks the tree depth first through all levels. The last child pushed is looked
        // at first, so of two siblings with the same label the lower one would be chosen.
        std::vector<wxTreeItemId> pending{tree->GetRootItem()};
        while (!pending.empty()) {
            const wxTreeItemId item = pending.back();
            pending.pop_back();
            if (item != tree->GetRootItem() && tree->GetItemText(item) == label) {
                // Selecting by code still raises the tree's selection event, and through it the
                // window swaps the editor; the tests look at the new editor right after this call.
                tree->SelectItem(item);
                return;
            }
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
                 child = tree->GetNextChild(item, cookie)) {
                pending.push_back(child);
            }
        }
        // This failure does not stop the test, which goes on with the property that was selected
        // before.
        ADD_FAILURE() << "no property " << label;
    }
    // Setting a control's value by code does not raise its command event, so this builds the event
    // the user's action would cause. ProcessEvent handles it before returning, and the result can
    // be checked on the next line.
    void Send(wxWindow* control, wxEventType type) {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        // A real choice event carries the selected index, and a handler may read it from the event
        // rather than from the control. For buttons the number stays 0.
        if (auto* choice = dynamic_cast<wxChoice*>(control)) event.SetInt(choice->GetSelection());
        window_->GetEventHandler()->ProcessEvent(event);
    }
    MainWindowClass* window_ = nullptr;
};

TEST_F(LayoutTabTest, ListsTheLayoutsAndShowsTheSelectedOnesProperties) {
    wxListCtrl* list = window_->m_layoutList;
    ASSERT_EQ(list->GetItemCount(), 2);
    std::map<wxString, wxString> files;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        // The item data, not the row, is the index into m_layoutNames. Collecting the pairs in a
        // map keeps the check independent of the order in which the list shows them.
        files[list->GetItemText(i)] = window_->m_layoutNames[list->GetItemData(i)];
    }
    EXPECT_EQ(files["Plain Title"], "plain.settings");
    EXPECT_EQ(files["Presentation"], "presentation.settings");

    ASSERT_TRUE(window_->ShowLayoutProperties("presentation.settings"));
    EXPECT_EQ(window_->m_document->GetLayout(), u"presentation.mml");
    EXPECT_EQ(Variable(u"layout.align"), "center");  // the defaults go to the document
    wxTreeCtrl* tree = window_->m_propertyTree;
    // The false counts direct children only, so the two properties below Title are not among these
    // three.
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem(), false), 3u);
    wxTreeItemIdValue cookie;
    const wxTreeItemId title = tree->GetFirstChild(tree->GetRootItem(), cookie);
    EXPECT_EQ(tree->GetItemText(title), "Title");
    EXPECT_EQ(tree->GetChildrenCount(title, false), 2u);
    // Nothing was selected by the test: showing the layout selects its first property itself,
    // which is why the value and the description below are already filled.
    EXPECT_EQ(tree->GetSelection(), title);
    EXPECT_EQ(window_->m_propertyText->GetValue(), "Chart title");
    EXPECT_EQ(window_->m_propertyDescription->GetValue(), "The heading of the page");

    // A layout file that cannot be read leaves the tree as it was.
    EXPECT_FALSE(window_->ShowLayoutProperties("missing.settings"));
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem(), false), 3u);
}

// A project opened with a layout shows its properties from their start, none cut at the left
// or the right, and the description of the property that stands selected.
TEST_F(LayoutTabTest, AnOpenedProjectsPropertiesShowWholeWithTheSelectedOnesDescription) {
    window_->Show();
    ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
    window_->m_notebook->SetSelection(4);
    // The minimum size is where a label is most easily cut; the second size checks that the tree
    // also stands right after the window was resized.
    for (const wxSize size : {window_->GetMinSize(), wxSize(690, 680)}) {
        SCOPED_TRACE(wxString::Format("%d x %d", size.x, size.y));
        window_->SetSize(size);
        // The new size reaches the tree through events, so they must be handled before positions
        // are measured.
        testing::Pump(200);
        wxTreeCtrl* tree = window_->m_propertyTree;
        ASSERT_TRUE(tree->GetSelection().IsOk());
        EXPECT_EQ(tree->GetItemText(tree->GetSelection()), "Title");
        EXPECT_EQ(window_->m_propertyDescription->GetValue(), "The heading of the page");
        std::vector<wxTreeItemId> items;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
             item = tree->GetNextChild(tree->GetRootItem(), cookie)) {
            items.push_back(item);
            // The inner walk needs a cookie of its own, as the outer one still holds the place
            // among the root's children.
            wxTreeItemIdValue inner;
            for (wxTreeItemId child = tree->GetFirstChild(item, inner); child.IsOk();
                 child = tree->GetNextChild(item, inner)) {
                items.push_back(child);
            }
        }
        // Three children of the root and the two below Title; the exact count keeps the loop below
        // from passing on an empty or partly filled tree.
        ASSERT_EQ(items.size(), 5u);
        for (const wxTreeItemId& item : items) {
            wxRect label;
            // The true asks for the rectangle of the label alone, not of the whole row. A tree
            // scrolled sideways gives a negative x, which the next check catches.
            ASSERT_TRUE(tree->GetBoundingRect(item, label, true));
            EXPECT_GE(label.x, 0) << tree->GetItemText(item);
            EXPECT_LE(label.GetRight(), tree->GetClientSize().x) << tree->GetItemText(item);
        }
    }
}

TEST_F(LayoutTabTest, EachEditorSetsItsPropertysVariable) {
    ASSERT_TRUE(window_->ShowLayoutProperties("presentation.settings"));

    SelectProperty("Alignment");
    wxChoice* choice = window_->m_propertyChoice;
    EXPECT_TRUE(choice->IsShown());
    EXPECT_FALSE(window_->m_propertyText->IsShown());
    ASSERT_EQ(choice->GetCount(), 3u);
    EXPECT_EQ(choice->GetStringSelection(), "center");
    // Index 2 is "right". The selection alone changes no variable; the event sent next does.
    choice->SetSelection(2);
    Send(choice, wxEVT_CHOICE);
    EXPECT_EQ(Variable(u"layout.align"), "right");

    SelectProperty("Size");
    EXPECT_TRUE(window_->m_propertySetButton->IsShown());
    EXPECT_EQ(window_->m_propertyText->GetValue(), "28");
    // ChangeValue, unlike SetValue, sends no text event, so only the Set button can be what stores
    // the 40.
    window_->m_propertyText->ChangeValue("40");
    Send(window_->m_propertySetButton, wxEVT_BUTTON);
    EXPECT_EQ(Variable(u"layout.titlesize"), "40");

    SelectProperty("Background");
    EXPECT_TRUE(window_->m_propertyColorButton->IsShown());
    EXPECT_EQ(window_->m_propertyColorButton->GetBackgroundColour(), *wxWHITE);
    {
        // A cancelled chooser changes nothing.
        wxTEST_DIALOG(Send(window_->m_propertyColorButton, wxEVT_BUTTON), CancelColour());
    }
    EXPECT_EQ(Variable(u"layout.background"), "#FFFFFF");
    // Called directly, because the chooser in this test is only ever cancelled. The parts are
    // written as two hex digits each: 255 is FF, 128 is 80 and 10 is 0A, with its leading zero
    // kept.
    window_->SetPropertyColour(wxColour(255, 128, 10));
    EXPECT_EQ(Variable(u"layout.background"), "#FF800A");
    EXPECT_EQ(window_->m_propertyColorButton->GetBackgroundColour(), wxColour(255, 128, 10));

    SelectProperty("Logo");
    EXPECT_TRUE(window_->m_propertyBrowseButton->IsShown());
    EXPECT_TRUE(window_->m_propertyRemoveButton->IsShown());
    EXPECT_FALSE(window_->m_propertyText->IsEditable());
    const wxString picture = wxString(QV_TEST_TMP) + "/logo.png";
    wxFileName::Mkdir(QV_TEST_TMP, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The temporary stream closes at the end of this statement, so the file is on disk before it
    // is used. Its three letters are no real picture, and the file is still expected to be taken.
    std::ofstream(picture.utf8_string()) << "png";
    EXPECT_TRUE(window_->UseLayoutFile(picture));
    EXPECT_EQ(Variable(u"layout.logo"), picture);
    {
        // A file that is not there gives the box and keeps the value.
        wxTEST_DIALOG(EXPECT_FALSE(window_->UseLayoutFile(picture + ".gone")),
                      wxExpectModal<wxMessageDialog>(wxID_OK));
    }
    EXPECT_EQ(Variable(u"layout.logo"), picture);
    Send(window_->m_propertyRemoveButton, wxEVT_BUTTON);
    // Remove takes the variable away instead of storing an empty text, though the field shows
    // empty.
    EXPECT_EQ(Variable(u"layout.logo"), "(unset)");
    EXPECT_EQ(window_->m_propertyText->GetValue(), "");
}

// Enter typed in the value field sets the value as Set does, each time, also once another tab
// was shown in between (the page hidden and shown again).
TEST_F(LayoutTabTest, EnterSetsTheTypedValueAlsoAfterAnotherTab) {
    window_->Show();
    ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
    // The simulator's keys go to whatever window has the keyboard, so this one must be active
    // before anything is typed.
    ASSERT_TRUE(testing::ActivateWindow(*window_));
    wxUIActionSimulator sim;
    wxTextCtrl* field = window_->m_propertyText;
    // Pages shown in each round, always ending on the Layout page, number 4: straight there, then
    // by way of page 1, then by way of pages 0 and 3.
    const std::vector<std::vector<int>> visits = {{4}, {4, 1, 4}, {4, 0, 3, 4}};
    for (std::size_t i = 0; i < visits.size(); ++i) {
        SCOPED_TRACE(i);
        for (const int page : visits[i]) {
            window_->m_notebook->SetSelection(page);
            testing::Pump(50);
        }
        SelectProperty("Title");
        ASSERT_TRUE(field->IsShownOnScreen());
        field->SetFocus();
        // Focus may arrive only after events are handled; keys sent earlier could land in another
        // control.
        ASSERT_TRUE(testing::PumpUntil([&] { return wxWindow::FindFocus() == field; }));
        field->SelectAll();
        // Each round types a different text, "Typed 0" to "Typed 2", so a value left by the round
        // before cannot pass for a new one.
        const wxString typed = wxString::Format("Typed %zu", i);
        sim.Text(typed.utf8_string().c_str());
        // Enter is sent only once the whole text has arrived, or a part of it could be set.
        ASSERT_TRUE(testing::PumpUntil([&] { return field->GetValue() == typed; }));
        sim.Char(WXK_RETURN);
        EXPECT_TRUE(testing::PumpUntil([&] { return Variable(u"layout.title") == typed; }))
            << Variable(u"layout.title");
    }
}

// A number field refuses, as typed and set with Enter, what the layout could not read as a
// number: the reason is in the status bar, the value stays, and the field keeps the typed text
// selected for mending. A number with a decimal point is set.
TEST_F(LayoutTabTest, ANumberFieldRefusesWhatIsNoNumberWithTheReason) {
    window_->Show();
    ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
    ASSERT_TRUE(testing::ActivateWindow(*window_));
    window_->m_notebook->SetSelection(4);
    testing::Pump(50);
    SelectProperty("Size");
    wxTextCtrl* field = window_->m_propertyText;
    ASSERT_TRUE(field->IsShownOnScreen());
    EXPECT_EQ(field->GetValue(), "28");
    field->SetFocus();
    ASSERT_TRUE(testing::PumpUntil([&] { return wxWindow::FindFocus() == field; }));
    wxUIActionSimulator sim;
    // Replaces the field's text by keys. The selection is deleted first because the empty case
    // types nothing, and selecting alone would leave the old text standing.
    const auto type = [&](const wxString& text) {
        field->SelectAll();
        sim.Char(WXK_BACK);
        if (!text.empty()) sim.Text(text.utf8_string().c_str());
        return testing::PumpUntil([&] { return field->GetValue() == text; });
    };
    const auto status = [&] { return window_->m_statusBar->GetStatusText(0); };
    // A decimal comma, letters, nothing at all, and a number with something after it: the last
    // shows that a readable beginning is not enough.
    for (const wxString typed : {"40,5", "abc", "", "40px"}) {
        SCOPED_TRACE(typed);
        // Emptied in each round, so that the wait below ends on this round's message and not on
        // the one before.
        window_->SetStatus(wxString());
        ASSERT_TRUE(type(typed)) << field->GetValue();
        sim.Char(WXK_RETURN);
        EXPECT_TRUE(testing::PumpUntil([&] { return !status().empty(); }));
        EXPECT_EQ(status(), "Size was not set: \"" + typed +
                                "\" is not a number, such as 28 or 12.5; it stays 28");
        EXPECT_EQ(Variable(u"layout.titlesize"), "28");
        EXPECT_EQ(field->GetValue(), typed);
        EXPECT_EQ(wxWindow::FindFocus(), field);
    }
    ASSERT_TRUE(type("40.5"));
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(testing::PumpUntil([&] { return Variable(u"layout.titlesize") == "40.5"; }))
        << Variable(u"layout.titlesize");
}

// Templates the user keeps in the data folder of their own are listed after the installed
// ones, each with the picture beside it, or the installation's default picture.
TEST_F(LayoutTabTest, TheUsersOwnTemplatesAreListedAfterTheInstalledOnes) {
    const auto data = testing::ScratchFolder("user_data");
    const auto folder = data / "plotvane-builder" / "templates";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(QV_BIN_DIR "/Sample.np", folder / "my sales.pvp");
    wxString previous;
    const bool had = wxGetEnv("XDG_DATA_HOME", &previous);
    // The environment belongs to the whole process, so the old state is put back before the first
    // ASSERT, which would leave the function. For the same reason the result of filling is kept in
    // a variable and checked later.
    wxSetEnv("XDG_DATA_HOME", data.string());
    wxListCtrl* list =
        new wxListCtrl(window_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_ICON);
    wxArrayString names;
    const bool filled = window_->FillTemplateList(list, names);
    // A variable that was not set must be unset again; setting it to an empty text would be a
    // different state.
    if (had) {
        wxSetEnv("XDG_DATA_HOME", previous);
    } else {
        wxUnsetEnv("XDG_DATA_HOME");
    }
    ASSERT_TRUE(filled);
    // Three installed templates in rows 0 to 2, the user's own in row 3 and the external entry in
    // row 4.
    ASSERT_EQ(list->GetItemCount(), 5);
    // The label comes from the file name "my sales.pvp", without the extension and with each word
    // capitalized.
    EXPECT_EQ(list->GetItemText(3), "My Sales");
    EXPECT_EQ(names[list->GetItemData(3)], (folder / "my sales.pvp").string());
    EXPECT_EQ(list->GetItemText(4), "Open External Template...");
}

TEST_F(LayoutTabTest, TemplatesListEndsWithTheExternalEntry) {
    wxListCtrl* list =
        new wxListCtrl(window_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_ICON);
    wxArrayString names;
    ASSERT_TRUE(window_->FillTemplateList(list, names));
    ASSERT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(list->GetItemText(0), "Columns");
    EXPECT_TRUE(names[list->GetItemData(0)].EndsWith("/chart/template/columns.pvp"));
    EXPECT_EQ(list->GetItemText(3), "Open External Template...");
    // The external entry stands for no file, so its data is -1 and must not be used as an index
    // into names, although names ends with its label.
    EXPECT_EQ(list->GetItemData(3), -1);
    EXPECT_EQ(names.Last(), "Open External Template...");
}

}  // namespace
}  // namespace plotvane
