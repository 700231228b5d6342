// Where the file dialogs start: a new project from the installation's blank or sample file
// keeps the folder the user works in, a folder stored by an earlier run inside the installation
// is not taken up again, and the publish dialogs start in the working folder until a publish
// stores one of its own.
#include <wx/bmpbuttn.h>
#include <wx/colordlg.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/publish/pdf_dialog.h"
#include "app/window/main_window.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"

namespace plotvane {
namespace {

// Checks the folder a file dialog starts in, then cancels it.
class ExpectFileDialogIn : public wxExpectModalBase<wxFileDialog, ExpectFileDialogIn> {
public:
    explicit ExpectFileDialogIn(const wxString& folder) : folder_(folder) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        EXPECT_EQ(dialog->GetDirectory(), folder_) << dialog->GetMessage();
        return wxID_CANCEL;
    }

private:
    wxString folder_;
};

// Checks the PDF dialog's folder and that its text fields hold a usual title, then cancels.
class ExpectPdfDialogIn : public wxExpectModalBase<publishToPDFDialog, ExpectPdfDialogIn> {
public:
    explicit ExpectPdfDialogIn(const wxString& folder) : folder_(folder) {}

protected:
    int OnInvoked(publishToPDFDialog* dialog) const override {
        EXPECT_EQ(dialog->GetDirectory(), folder_);
        for (const int id : {publishToPDFDialog::kSubjectId, publishToPDFDialog::kAuthorId,
                             publishToPDFDialog::kTitleId}) {
            auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
            if (field == nullptr) {
                ADD_FAILURE() << "no field " << id;
                continue;
            }
            const int text = field->GetTextExtent("Quarterly Sales by Region 2025").x;
            EXPECT_GE(field->GetSize().x, field->GetSizeFromTextSize(text).x) << id;
        }
        return wxID_CANCEL;
    }

private:
    wxString folder_;
};

class StartFoldersTest : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "test");
        folder_ = wxString::FromUTF8(testing::ScratchFolder("work").string());
    }
    void TearDown() override {
        if (window_ != nullptr) window_->Destroy();
    }
    MainWindowClass* window_ = nullptr;
    wxString folder_;
};

TEST_F(StartFoldersTest, ANewProjectKeepsTheFolderTheDialogsStartIn) {
    const std::pair<const char*, bool (MainWindowClass::*)()> starts[] = {
        {"blank", &MainWindowClass::NewBlankProject},
        {"sample", &MainWindowClass::NewSampleProject},
    };
    for (const auto& [name, start] : starts) {
        SCOPED_TRACE(name);
        window_->m_workingDir = folder_;
        ASSERT_TRUE((window_->*start)());
        EXPECT_EQ(window_->m_workingDir, folder_);
        wxTEST_DIALOG(EXPECT_FALSE(window_->SaveProjectAs()), ExpectFileDialogIn(folder_));
    }
    // An opened project's folder is where the user works next.
    const std::filesystem::path project = testing::ScratchFolder("project") / "sales.pvp";
    std::filesystem::copy_file(QV_BIN_DIR "/Sample.np", project);
    ASSERT_TRUE(window_->OpenProject(wxString::FromUTF8(project.string()), true));
    EXPECT_EQ(window_->m_workingDir, wxString::FromUTF8(project.parent_path().string()));
}

TEST_F(StartFoldersTest, AStoredFolderInTheInstallationIsNotTakenUp) {
    wxConfigBase& config = *wxConfigBase::Get();
    const auto stored = [&](const wxString& folder) {
        config.Write("/main/cwd", folder);
        window_->LoadWindowSettings();
        return window_->m_workingDir;
    };
    EXPECT_EQ(stored(folder_), folder_);
    // A folder whose name is not UTF-8 is found by its bytes.
    const std::filesystem::path stray = testing::ScratchFolder("d\xe9");
    EXPECT_EQ(stored(TextOf(stray)), TextOf(stray));
    // The build's program folder stands for the installation here; the tests start elsewhere.
    EXPECT_NE(stored(QV_BIN_DIR), QV_BIN_DIR);
    EXPECT_NE(stored(QV_BIN_DIR "/help"), QV_BIN_DIR "/help");
    EXPECT_NE(stored(folder_ + "/gone"), folder_ + "/gone");
    config.DeleteEntry("/main/cwd");
}

TEST_F(StartFoldersTest, PublishDialogsStartInTheWorkingFolderUntilAPublishStoresOne) {
    wxConfigBase& config = *wxConfigBase::Get();
    config.DeleteEntry("/publishToPDF/directory");
    window_->m_workingDir = folder_;
    wxTEST_DIALOG(EXPECT_EQ(window_->PublishToPdf(), 0), ExpectPdfDialogIn(folder_));
    const wxString earlier = wxString::FromUTF8(testing::ScratchFolder("published").string());
    config.Write("/publishToPDF/directory", earlier);
    wxTEST_DIALOG(EXPECT_EQ(window_->PublishToPdf(), 0), ExpectPdfDialogIn(earlier));
    config.DeleteEntry("/publishToPDF/directory");
}

// The Axes tab's swatch shows the colour the frame is drawn in, also for a project that sets
// none (the frame's own), and the colour dialog opens at it.
class ExpectColourDialogAt : public wxExpectModalBase<wxColourDialog, ExpectColourDialogAt> {
public:
    explicit ExpectColourDialogAt(const wxColour& colour) : colour_(colour) {}

protected:
    int OnInvoked(wxColourDialog* dialog) const override {
        EXPECT_EQ(dialog->GetColourData().GetColour(), colour_);
        return wxID_CANCEL;
    }

private:
    wxColour colour_;
};

TEST_F(StartFoldersTest, TheAxesSwatchShowsTheFramesColourOfANewProject) {
    ASSERT_TRUE(window_->NewBlankProject());
    ASSERT_TRUE(window_->m_document->GetFrameBaseColor().empty());
    const wxColour standard(0xF4, 0xF4, 0xF4);  // the standard frame's own
    EXPECT_EQ(window_->m_axesColorButton->GetBackgroundColour(), standard);
    wxCommandEvent click(wxEVT_BUTTON, kIdAxesColorButton);
    wxTEST_DIALOG(window_->GetEventHandler()->ProcessEvent(click), ExpectColourDialogAt(standard));
    window_->SetAxesColour(wxColour(10, 20, 30));
    EXPECT_EQ(window_->m_axesColorButton->GetBackgroundColour(), wxColour(10, 20, 30));
    wxTEST_DIALOG(window_->GetEventHandler()->ProcessEvent(click),
                  ExpectColourDialogAt(wxColour(10, 20, 30)));
}

}  // namespace
}  // namespace plotvane
