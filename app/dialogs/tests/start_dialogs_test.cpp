/*
 * Runs the start, new-project and template dialogs against a host that records requests instead of
 * touching a project. FakeHost appends the project commands to one list in the order they arrive,
 * so a test compares the whole sequence and notices a missing, extra or misplaced step. Its
 * blankWorks, openWorks and applyWorks flags choose whether a command reports success. Templates
 * are picked through the list's selection event and buttons through an event sent to the dialog,
 * so the dialogs' own handlers do the work.
 */
#include "app/dialogs/start_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>

#include <string>
#include <vector>

#include "app/dialogs/tests/wx_test_app.h"

namespace plotvane {
namespace {

// Records what the dialogs ask of the main window.
class FakeHost : public ProjectDialogHost {
public:
    void FillTemplateList(wxListCtrl* list, std::vector<wxString>& paths) override {
        for (const char* name : {"columns", "lines"}) {
            const long item = list->InsertItem(list->GetItemCount(), wxString(name));
            // The size is read before the path is added, so it is the index that path will get:
            // columns carries 0 and lines carries 1.
            list->SetItemData(item, static_cast<long>(paths.size()));
            paths.push_back(wxString("/templates/") + name + ".pvp");
        }
        const long external = list->InsertItem(list->GetItemCount(), "Open External Template...");
        // The third item, at position 2, has no entry in the paths; -1 cannot be mistaken for an
        // index.
        list->SetItemData(external, -1);
    }
    bool NewBlankProject() override { return Log("blank", blankWorks); }
    bool NewSampleProject() override { return Log("sample", true); }
    // The suffix records whether the dialog asked for the extension check.
    bool OpenProject(const wxString& path, bool check) override {
        return Log("open " + path.utf8_string() + (check ? " checked" : ""), openWorks);
    }
    bool ApplyTemplate(const wxString& path) override {
        // The text notes whether snapshots were off at the moment of applying. The flag's final
        // value could not show this, since the dialogs turn snapshots on again afterwards.
        return Log("apply " + path.utf8_string() + (snapshots ? "" : " (no snapshots)"),
                   applyWorks);
    }
    bool TakeUndoSnapshot() override { return Log("snapshot", true); }
    void EnableUndoSnapshots(bool enable) override { snapshots = enable; }
    void EnablePreviewRefresh(bool enable) override {
        Log(enable ? "refresh on" : "refresh off", true);
    }
    void SetModified(bool value) override { modified = value; }
    wxString LastProject() const override { return last; }
    wxString WorkingDirectory() const override { return "/work/charts"; }

    // The call is recorded before the result is handed back, so commands set to fail appear in the
    // list as well.
    bool Log(const std::string& what, bool result) {
        calls.push_back(what);
        return result;
    }

    std::vector<std::string> calls;
    bool blankWorks = true, openWorks = true, applyWorks = true;
    // Both start as true, so a test sees that a dialog cleared the modified mark, and that it left
    // snapshots on after switching them off.
    bool snapshots = true, modified = true;
    wxString last;
};

using Calls = std::vector<std::string>;

// Changing the state makes the list raise its selection event, so the dialog reacts as it would to
// a mouse click. The last argument is the mask that limits the change to the selected bit.
void Select(wxListCtrl* list, long item) {
    list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// The event bypasses the button, so it reaches the handler even while the button is disabled; the
// test that applies twice depends on this.
void Click(wxDialog& dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(event);
}

TEST(StartDialog, LastProjectLabelReadsTheFileName) {
    REQUIRE_TOOLKIT();
    FakeHost host;
    {
        // With no last project known, the choice is disabled and its label names no file.
        startDialog dialog(&host, nullptr);
        EXPECT_FALSE(dialog.LastRadio()->IsEnabled());
        EXPECT_EQ(dialog.LastRadio()->GetLabel(), wxS("Open the Last Project"));
        EXPECT_EQ(startDialog::GetBitmapResource(wxS("imgs/static/start.png")).GetSize(),
                  wxSize(183, 78));
        EXPECT_FALSE(startDialog::GetBitmapResource(wxS("other.png")).IsOk());
    }
    host.last = "/home/user/charts/sales.pvp";
    // A second dialog is built because the host's last project was set after the first one had
    // been made.
    startDialog dialog(&host, nullptr);
    EXPECT_TRUE(dialog.LastRadio()->IsEnabled());
    EXPECT_EQ(dialog.LastRadio()->GetLabel(), wxS("Open the Last Project (sales.pvp)"));
    dialog.LastRadio()->SetValue(true);
    Click(dialog, 10001);
    EXPECT_EQ(host.calls, Calls{"open /home/user/charts/sales.pvp checked"});
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

// The template strip lies inside its group's box, clear of its right edge.
TEST(StartDialog, TheTemplateStripStaysInsideItsBox) {
    REQUIRE_TOOLKIT();
    FakeHost host;
    startDialog dialog(&host, nullptr);
    const wxRect strip = dialog.TemplateList()->GetRect();
    const wxWindow* box = nullptr;
    // The strip's group is found by geometry: it is a static box whose rectangle overlaps that of
    // the list.
    for (const wxWindow* child : dialog.GetChildren()) {
        if (child->IsKindOf(wxCLASSINFO(wxStaticBox)) && child->GetRect().Intersects(strip)) {
            box = child;
        }
    }
    ASSERT_NE(box, nullptr);
    // The box's line and a margin on the right; the whole strip within the dialog.
    EXPECT_LE(strip.GetRight() + 4, box->GetRect().GetRight()) << box->GetRect().GetRight();
    EXPECT_LE(box->GetRect().GetRight(), dialog.GetClientSize().x);
}

TEST(StartDialog, PickedTemplateLoadsAtOnceAndStartCloses) {
    REQUIRE_TOOLKIT();
    FakeHost host;
    startDialog dialog(&host, nullptr);
    // Start with the template choice before anything was loaded: only the bell.
    dialog.TemplateRadio()->SetValue(true);
    Click(dialog, 10001);
    EXPECT_EQ(dialog.GetReturnCode(), 0);

    // Without sample data the template is applied to a blank project; with the box ticked the base
    // would be the sample project.
    dialog.SampleBox()->SetValue(false);
    Select(dialog.TemplateList(), 1);
    EXPECT_TRUE(dialog.TemplateRadio()->GetValue());
    EXPECT_FALSE(dialog.BlankRadio()->GetValue());
    // The selection alone does the loading. Preview refresh is off only around the making of the
    // blank project, and the template is applied after it is on again, with snapshots off.
    EXPECT_EQ(host.calls, (Calls{"refresh off", "blank", "refresh on",
                                 "apply /templates/lines.pvp (no snapshots)"}));
    EXPECT_TRUE(dialog.TemplateLoaded());
    EXPECT_TRUE(host.snapshots);
    EXPECT_FALSE(host.modified);
    // Emptying the list lets the next check prove that Start closes the dialog without loading the
    // template a second time.
    host.calls.clear();
    Click(dialog, 10001);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

// Escape or the window manager must not leave the window without a project.
TEST(StartDialog, LeavingWithoutStartMakesABlankProject) {
    REQUIRE_TOOLKIT();
    FakeHost host;
    startDialog dialog(&host, nullptr);
    Click(dialog, wxID_CANCEL);
    EXPECT_EQ(host.calls, Calls{"blank"});
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    host.calls.clear();
    // The code is reset so that the OK after Close comes from the close event and not from the
    // cancel before it.
    dialog.SetReturnCode(0);
    dialog.Close();
    EXPECT_EQ(host.calls, Calls{"blank"});
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

TEST(StartDialog, ExistingProjectIsChosenInTheWorkingDirectory) {
    REQUIRE_TOOLKIT();
    FakeHost host;
    host.openWorks = false;
    startDialog dialog(&host, nullptr);
    wxString folder;
    // The chooser stands in for the file dialog and keeps the folder it was offered, which must be
    // the host's working directory.
    dialog.SetFileChooser([&](const wxString&, const wxString& where) {
        folder = where;
        return wxString("/x/chart.PVP");
    });
    dialog.ExistingRadio()->SetValue(true);
    Click(dialog, 10001);
    EXPECT_EQ(folder, wxS("/work/charts"));
    EXPECT_EQ(host.calls, Calls{"open /x/chart.PVP checked"});
    EXPECT_EQ(dialog.GetReturnCode(), 0);  // a failed open leaves it open
}

TEST(NewDialog, SelectingATemplateSwitchesTheChoice) {
    REQUIRE_TOOLKIT();
    FakeHost host;
    newDialog dialog(&host, nullptr);
    EXPECT_TRUE(dialog.BlankRadio()->GetValue());
    // Unlike in the start dialog, selecting here just switches the radio buttons; the project is
    // made when OK is pressed.
    Select(dialog.TemplateList(), 0);
    EXPECT_TRUE(dialog.TemplateRadio()->GetValue());
    EXPECT_FALSE(dialog.BlankRadio()->GetValue());
    Click(dialog, 10001);
    // The sample box was left as it starts, so the template goes onto the sample project.
    EXPECT_EQ(host.calls, (Calls{"sample", "apply /templates/columns.pvp (no snapshots)"}));
    EXPECT_TRUE(host.snapshots);
    EXPECT_FALSE(host.modified);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

TEST(NewDialog, ExternalTemplateCancelledStaysOpen) {
    REQUIRE_TOOLKIT();
    FakeHost host;
    newDialog dialog(&host, nullptr);
    wxString message;
    dialog.SetFileChooser([&](const wxString& text, const wxString&) {
        message = text;
        return wxString();
    });
    // Item 2 is the external entry, so OK asks for a file. The empty answer means cancelled, and
    // because the question comes before any project command, the current project is left alone.
    Select(dialog.TemplateList(), 2);
    Click(dialog, 10001);
    EXPECT_EQ(message, wxS("Choose a template to start with"));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(dialog.GetReturnCode(), 0);
}

TEST(TemplateDialog, ApplyTwiceAppliesOnceAndTheQuestionComesOnce) {
    REQUIRE_TOOLKIT();
    FakeHost host;
    openTemplateDialog dialog(&host, nullptr);
    int questions = 0;
    dialog.SetApplyQuestion([&] {
        ++questions;
        return wxYES;
    });
    EXPECT_FALSE(dialog.ApplyButton()->IsEnabled());
    Select(dialog.TemplateList(), 0);
    ASSERT_TRUE(dialog.ApplyButton()->IsEnabled());
    Click(dialog, 10116);
    // The first click has disabled Apply, yet this event still reaches the handler, which must
    // itself notice that there is nothing new to apply. One snapshot is taken ahead of the
    // template, and further ones are off while it is applied.
    Click(dialog, 10116);
    EXPECT_EQ(host.calls, (Calls{"snapshot", "apply /templates/columns.pvp (no snapshots)"}));
    EXPECT_FALSE(dialog.ApplyButton()->IsEnabled());
    EXPECT_TRUE(host.snapshots);

    // Deselecting and selecting again raises the selection event: Apply is enabled again and
    // applies without a second question.
    dialog.TemplateList()->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    Select(dialog.TemplateList(), 0);
    EXPECT_TRUE(dialog.ApplyButton()->IsEnabled());
    host.calls.clear();
    // OK applies a pending selection before it closes the dialog.
    Click(dialog, 10001);
    EXPECT_EQ(host.calls, (Calls{"snapshot", "apply /templates/columns.pvp (no snapshots)"}));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

TEST(TemplateDialog, NoAnswerAppliesNothingAndIsNotAskedAgain) {
    REQUIRE_TOOLKIT();
    FakeHost host;
    openTemplateDialog dialog(&host, nullptr);
    int questions = 0;
    dialog.SetApplyQuestion([&] {
        ++questions;
        return wxNO;
    });
    Select(dialog.TemplateList(), 1);
    EXPECT_EQ(dialog.ApplySelectedTemplate(), 0);
    EXPECT_TRUE(host.calls.empty());
    // The refusal gave 0; the repeated call gives 1, and the counter shows that no second question
    // was asked.
    EXPECT_EQ(dialog.ApplySelectedTemplate(), 1);
    EXPECT_EQ(questions, 1);
    // From here the host reports failure, and a different item is selected so that there is
    // something new to apply.
    host.applyWorks = false;
    Select(dialog.TemplateList(), 0);
    EXPECT_EQ(dialog.ApplySelectedTemplate(), 0);  // a failed application keeps Apply enabled
    EXPECT_TRUE(dialog.ApplyButton()->IsEnabled());
}

}  // namespace
}  // namespace plotvane
