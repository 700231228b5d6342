// What the dialogs take, typed as a user types it under the window manager: a number field
// refuses what is no whole number in its range with the reason and keeps the old value (and the
// dialog stays open for mending), the Welcome dialog makes the project of what it shows when
// Start is pressed, and the tabs show what a dialog changed once it closes.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/start_dialogs.h"
#include "app/document/chart_document.h"
#include "app/publish/image_dialog.h"
#include "app/window/kv_grid.h"
#include "app/window/main_window.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"

namespace plotvane {
namespace {

// Records the text of every message box and answers it at once, as its OK would.
class AnsweredBoxes : public wxModalDialogHook {
public:
    AnsweredBoxes() { Register(); }
    ~AnsweredBoxes() override { Unregister(); }
    std::vector<std::string> texts;

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (box == nullptr) return wxID_NONE;
        texts.push_back(box->GetMessage().utf8_string());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

void Press(int key) {
    wxUIActionSimulator().Char(key);
    testing::Pump(150);
}

bool Focused(const wxWindow* control) {
    for (const wxWindow* w = wxWindow::FindFocus(); w != nullptr; w = w->GetParent()) {
        if (w == control) return true;
    }
    return false;
}

// Replaces the text of `field` by `text`, typed.
void TypeInto(wxSpinCtrl& field, const wxString& text) {
    field.SetFocus();
    ASSERT_TRUE(testing::PumpUntil([&] { return Focused(&field); }));
    field.SetSelection(-1, -1);
    Press(WXK_BACK);
    wxUIActionSimulator().Text(text.utf8_string().c_str());
    ASSERT_TRUE(testing::PumpUntil([&] { return field.GetTextValue() == text; }))
        << field.GetTextValue();
}

class DialogValuesTest : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "Plotvane Builder");
        window_->Show();
        window_->m_previewReady = true;
        ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
        window_->m_modified = false;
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
    std::string Status() const { return window_->m_statusBar->GetStatusText(0).utf8_string(); }

    MainWindowClass* window_ = nullptr;
};

// Each number field, given what is no number or a number out of its range and then Return
// (the dialog's OK or Save...), says why, keeps the typed text for mending and the dialog
// open; the document keeps its value once the dialog is left with Escape.
TEST_F(DialogValuesTest, NumberFieldsRefuseWhatIsNoWholeNumberInTheirRange) {
    ChartDocument& document = *window_->m_document;
    document.SetAxisMaximum(100);
    document.SetAxisMinimum(0);
    document.SetChartWidth(640);
    document.SetChartHeight(480);
    const struct {
        const char* title;
        int command;  // 0: Publish to Image
        std::function<wxSpinCtrl*(wxDialog&)> field;
        const char* typed;
        std::string refusal;
    } rows[] = {
        {"Set Axes Values", kIdSetAxesValues,
         [](wxDialog& d) { return static_cast<axesValuesDialog&>(d).MaximumSpin(); }, "50,5",
         "Maximum was not set: \"50,5\" is not a whole number, such as 100; it stays 100"},
        {"Set Axes Values", kIdSetAxesValues,
         [](wxDialog& d) { return static_cast<axesValuesDialog&>(d).MinimumSpin(); }, "2,5",
         "Minimum was not set: \"2,5\" is not a whole number, such as 0; it stays 0"},
        {"Resize Chart", kIdResizeChart,
         [](wxDialog& d) { return static_cast<chartOptionsDialog&>(d).WidthSpin(); }, "640,5",
         "Width was not set: \"640,5\" is not a whole number, such as 640; it stays 640"},
        {"Resize Chart", kIdResizeChart,
         [](wxDialog& d) { return static_cast<chartOptionsDialog&>(d).HeightSpin(); }, "2000",
         "Height was not set: 2000 is not from 0 to 1024; it stays 480"},
        {"Publish to Image", 0,
         [](wxDialog& d) {
             return dynamic_cast<wxSpinCtrl*>(d.FindWindow(publishToImageDialog::kQualityId));
         },
         "9O", "Quality was not set: \"9O\" is not a whole number, such as 75; it stays 75"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.title) + " " + row.typed);
        window_->SetStatus(wxString());
        AnsweredBoxes boxes;
        bool stayed = false;
        wxString kept;
        EXPECT_TRUE(testing::WhileModal<wxDialog>(
            [&] {
                if (row.command != 0) {
                    Command(row.command);
                } else {
                    window_->PublishToImage();
                }
            },
            [&](wxDialog& dialog) {
                if (auto* image = dynamic_cast<wxChoice*>(
                        dialog.FindWindow(publishToImageDialog::kFormatId))) {
                    image->SetSelection(1);  // JPEG, which has a quality
                    dialog.UpdateWindowUI(wxUPDATE_UI_RECURSE);
                }
                wxSpinCtrl* field = row.field(dialog);
                ASSERT_NE(field, nullptr);
                TypeInto(*field, row.typed);
                Press(WXK_RETURN);
                ASSERT_TRUE(testing::PumpUntil([&] { return !boxes.texts.empty(); }));
                stayed = dialog.IsModal() && dialog.IsShown();
                kept = field->GetTextValue();
                EXPECT_TRUE(Focused(field));
                Press(WXK_ESCAPE);
            }));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], row.refusal);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(kept, row.typed);
        EXPECT_EQ(Status(), "");
        std::int32_t value = 0;
        EXPECT_TRUE(document.GetAxisMaximum(value) && value == 100) << value;
        EXPECT_TRUE(document.GetAxisMinimum(value) && value == 0) << value;
        EXPECT_EQ(document.GetChartWidth(), 640u);
        EXPECT_EQ(document.GetChartHeight(), 480u);
        ASSERT_TRUE(testing::ActivateWindow(*window_));
    }
}

// A number typed whole is taken as before.
TEST_F(DialogValuesTest, AWholeNumberInRangeIsTaken) {
    AnsweredBoxes boxes;
    EXPECT_TRUE(testing::WhileModal<chartOptionsDialog>([&] { Command(kIdResizeChart); },
                                                        [&](chartOptionsDialog& dialog) {
                                                            TypeInto(*dialog.WidthSpin(), " 800 ");
                                                            Press(WXK_RETURN);
                                                        }));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(window_->m_document->GetChartWidth(), 800u);
}

// Picking a template builds the project at once; unticking "Generate sample data" after it
// and pressing Start makes the project without the sample data, as the dialog then shows.
TEST_F(DialogValuesTest, StartMakesTheProjectTheWelcomeDialogShows) {
    for (const bool sample : {true, false}) {
        SCOPED_TRACE(sample);
        EXPECT_TRUE(testing::WhileModal<startDialog>(
            [&] { window_->ShowStartDialog(); },
            [&](startDialog& dialog) {
                ASSERT_TRUE(dialog.SampleBox()->GetValue());
                wxListCtrl* list = dialog.TemplateList();
                list->SetFocus();
                ASSERT_TRUE(testing::PumpUntil([&] { return Focused(list); }));
                Press(WXK_HOME);
                Press(WXK_DOWN);
                ASSERT_TRUE(dialog.TemplateLoaded());
                if (!sample) {
                    dialog.SampleBox()->SetFocus();
                    ASSERT_TRUE(testing::PumpUntil([&] { return Focused(dialog.SampleBox()); }));
                    Press(WXK_SPACE);
                    ASSERT_FALSE(dialog.SampleBox()->GetValue());
                    list->SetFocus();
                    ASSERT_TRUE(testing::PumpUntil([&] { return Focused(list); }));
                }
                Press(WXK_RETURN);
            }));
        EXPECT_EQ(window_->m_grid->GetCellValue(0, 0).empty(), !sample)
            << window_->m_grid->GetCellValue(0, 0);
        window_->m_modified = false;
        ASSERT_TRUE(testing::ActivateWindow(*window_));
    }
}

// Format Value Axis with Precision 2 and OK: the Axes tab's Precision reads 2 at once.
TEST_F(DialogValuesTest, TheAxesTabShowsThePrecisionTheDialogSet) {
    ASSERT_EQ(window_->m_precisionChoice->GetStringSelection(), "Auto");
    EXPECT_TRUE(testing::WhileModal<formatValueAxisDialog>(
        [&] { Command(kIdFormatValueAxis); },
        [&](formatValueAxisDialog& dialog) {
            wxChoice* precision = dialog.PrecisionChoice();
            precision->SetFocus();
            ASSERT_TRUE(testing::PumpUntil([&] { return Focused(precision); }));
            // Auto, 0, 1, 2.
            for (int step = 0; step < 3; ++step) Press(WXK_DOWN);
            ASSERT_EQ(precision->GetStringSelection(), "2");
            dialog.FindWindow(wxID_CANCEL)->GetPrevSibling()->SetFocus();
            testing::Pump(100);
            Press(WXK_RETURN);
        }));
    EXPECT_EQ(window_->m_document->GetPrecision(), 2);
    EXPECT_EQ(window_->m_precisionChoice->GetStringSelection(), "2");
}

}  // namespace
}  // namespace plotvane
