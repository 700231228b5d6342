// The style panel on the sample project: chart type changes with the controls and grid
// colours they bring, the label-angle slider's delay, and the choices' effect on the project.
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <chrono>
#include <thread>

#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/window/kv_grid.h"
#include "app/window/main_window.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"

namespace plotvane {
namespace {

// Splits a 0xRRGGBB number into its channels, so 0x0102FF becomes (1, 2, 255). It lets the
// document's colours be compared with the grid's.
wxColour ColourOf(std::uint32_t rgb) {
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Each test gets a new window with the sample project loaded straight into its document. The grid
// is sized by hand, and the helpers send the events that a user's selection would.
class StylePanelTest : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "test");
        ChartDocument& document = *window_->m_document;
        // A fatal failure here skips the test body but still runs TearDown, which destroys the
        // window created above.
        ASSERT_TRUE(document.LoadProjectFile(ToU16(wxString(QV_BIN_DIR) + "/Sample.np").c_str()));
        // Three series columns, Tooltip and Link; five rows.
        kvGrid* grid = window_->m_grid;
        // Grows the grid only where it is too small: three columns would get two more. The tests
        // read rows 0 to 4 and column 3, which must exist.
        if (grid->GetNumberCols() < 5) grid->AppendCols(5 - grid->GetNumberCols());
        if (grid->GetNumberRows() < 5) grid->AppendRows(5 - grid->GetNumberRows());
        window_->m_previewReady = true;
    }
    void TearDown() override {
        if (window_ != nullptr) window_->Destroy();
    }
    // Selects the type whose text equals the label once leading spaces are trimmed. An unknown
    // label is reported as a failure, but the test goes on with the old type.
    void SelectType(const wxString& label) {
        wxListCtrl* list = window_->m_seriesTypeList;
        for (long item = 0; item < list->GetItemCount(); ++item) {
            if (list->GetItemText(item).Trim(false) == label) {
                // Clearing the state first makes the next call a real change, so the selection
                // event arrives even if the item was already selected.
                list->SetItemState(item, 0, wxLIST_STATE_SELECTED);
                list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                return;
            }
        }
        ADD_FAILURE() << "no series type " << label;
    }
    // SetSelection changes the control without sending an event, so the event is built by hand
    // with the id, source and index that a user's choice would carry.
    void Choose(wxChoice* choice, int selection) {
        choice->SetSelection(selection);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(selection);
        window_->GetEventHandler()->ProcessEvent(event);
    }
    MainWindowClass* window_ = nullptr;
};

TEST_F(StylePanelTest, PieDisablesItsControlsAndColoursRowsBarColoursColumns) {
    ChartDocument& document = *window_->m_document;
    kvGrid* grid = window_->m_grid;
    SelectType("Pie");
    // Selecting a type must also fill the list of its styles.
    EXPECT_GT(window_->m_seriesStyleList->GetItemCount(), 0);
    EXPECT_EQ(window_->m_statusBar->GetStatusText(0),
              "Slices of a circle; several series as rings");
    EXPECT_EQ(document.GetMetatype(), u"pie");
    // The controls have different classes, so the list names the common base type explicitly; it
    // could not be deduced from them.
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             window_->m_subTypeChoice, window_->m_axesChoice, window_->m_precisionChoice,
             window_->m_angleSlider, window_->m_angleMinLabel, window_->m_angleMaxLabel}) {
        EXPECT_FALSE(control->IsEnabled());
    }
    // In a pie the rows are the slices, so row n carries the document's colour n.
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(grid->GetRowColour(row), ColourOf(document.GetColor(row))) << row;
    }
    // Columns count from 0, so 3 is Tooltip, the first after the three series. It has a fixed
    // colour and takes none from the series.
    EXPECT_EQ(grid->GetColumnColour(3), wxColour(239, 233, 233));

    // Going back to a type with axes must undo the pie's effects: the controls work again and the
    // colours move from rows to the three series columns.
    SelectType("Column");
    EXPECT_NE(document.GetMetatype(), u"pie");
    EXPECT_TRUE(window_->m_subTypeChoice->IsEnabled());
    EXPECT_TRUE(window_->m_angleSlider->IsEnabled());
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(grid->GetColumnColour(column), ColourOf(document.GetColor(column))) << column;
    }
}

TEST_F(StylePanelTest, OneSliderDragIsOneSnapshotAndTheTimerAppliesTheAngle) {
    window_->m_undoEnabled = true;
    wxCommandEvent moved(wxEVT_SLIDER, kIdLabelAngleSlider);
    // SetValue sends no event, so each step of the drag is a new value followed by the moved
    // event.
    window_->m_angleSlider->SetValue(30);
    window_->GetEventHandler()->ProcessEvent(moved);
    EXPECT_FALSE(window_->m_undoEnabled);  // no more snapshots until the release
    EXPECT_TRUE(window_->m_angleTimer.IsRunning());
    // A second move in the same drag. Only its value, 45, may reach the document; 30 must never be
    // applied.
    window_->m_angleSlider->SetValue(45);
    window_->GetEventHandler()->ProcessEvent(moved);
    // Still 0, because the timer's event cannot be handled before the event loop gets a turn in
    // the Yield calls below.
    EXPECT_EQ(window_->m_document->GetHorizontalAngle(), 0);
    // The real delay: the angle arrives once the slider has rested 250 ms.
    const auto start = std::chrono::steady_clock::now();
    // The three-second limit turns a timer that never stops into a failed check instead of an
    // endless loop.
    while (window_->m_angleTimer.IsRunning() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        // The argument makes a nested call return quietly instead of raising an assertion.
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more pass handles events still queued when the timer stopped.
    wxTheApp->Yield(true);
    // The clock was read shortly after the timer started, so slightly less than 250 ms may be
    // measured; 10 ms are allowed for that.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(240));
    EXPECT_EQ(window_->m_document->GetHorizontalAngle(), 45);
    wxScrollEvent released(wxEVT_SCROLL_CHANGED, kIdLabelAngleSlider);
    // Releasing the slider ends the drag and lets snapshots be taken again.
    window_->GetEventHandler()->ProcessEvent(released);
    EXPECT_TRUE(window_->m_undoEnabled);
}

TEST_F(StylePanelTest, ChoicesChangeTheProject) {
    ChartDocument& document = *window_->m_document;
    // In the order of the choice's entries: index 0 is right and index 4 is none.
    const char16_t* legends[] = {u"right", u"bottom", u"top", u"left", u"none"};
    for (int i = 0; i < 5; ++i) {
        Choose(window_->m_legendChoice, i);
        EXPECT_EQ(document.GetLegend(), legends[i]);
    }
    // A known starting set without axis bits. The loop compares the whole value, so it also shows
    // that choosing axes leaves these three flags alone.
    document.SetFrameFlags(kFrameHorizontalAxis | kFrameVerticalAxis | kFrameBase);
    struct AxesCase {
        int selection;
        std::uint8_t axes;
    };
    // Selection 3, no axes, comes last on purpose: the background checks and the final check of
    // the axes choice depend on that state.
    for (const AxesCase c : {AxesCase{1, kFrameIndepAxis}, AxesCase{2, kFrameValueAxis},
                             AxesCase{0, kFrameAxis}, AxesCase{3, 0}}) {
        Choose(window_->m_axesChoice, c.selection);
        EXPECT_EQ(document.GetFrameFlags(),
                  kFrameHorizontalAxis | kFrameVerticalAxis | kFrameBase | c.axes);
    }
    // Entry 1 takes away the base and keeps the two axis directions. Entry 0 then brings the base
    // back together with background and grid.
    Choose(window_->m_backgroundChoice, 1);
    EXPECT_EQ(document.GetFrameFlags(), kFrameHorizontalAxis | kFrameVerticalAxis);
    Choose(window_->m_backgroundChoice, 0);
    EXPECT_EQ(document.GetFrameFlags(), kFrameHorizontalAxis | kFrameVerticalAxis | kFrameBase |
                                            kFrameBackground | kFrameGrid);
    // The stored precision is one less than the index in both cases: entry 3 gives 2 and entry 0
    // gives -1.
    Choose(window_->m_precisionChoice, 3);
    EXPECT_EQ(document.GetPrecision(), 2);
    Choose(window_->m_precisionChoice, 0);
    EXPECT_EQ(document.GetPrecision(), -1);
    // Entry 1 must clear the value-label flag in every series, and the menu's check mark must
    // follow.
    Choose(window_->m_valueLabelsChoice, 1);
    for (std::uint16_t series = 0; series < document.GetSeriesCount(); ++series) {
        EXPECT_EQ(document.GetSeriesShowFlags(series) & kShowValueLabel, 0) << series;
    }
    EXPECT_FALSE(window_->GetMenuBar()->IsChecked(kIdDisplayValueLabels));
    // The colour is stored as six lower-case hex digits with no leading sign: 1, 2, 255 becomes
    // 0102ff.
    window_->SetAxesColour(wxColour(1, 2, 255));
    EXPECT_EQ(document.GetFrameBaseColor(), u"0102ff");
    // The panel shows the project again as it is now.
    document.SetLegend(u"top");
    // The legend was changed behind the panel's back, where the choice still showed none, so only
    // a refresh from the document can bring up top.
    window_->RefreshStylePanel();
    // Compared in lower case, since the entry's text may be capitalised while the document's value
    // is not.
    EXPECT_EQ(window_->m_legendChoice->GetStringSelection().Lower(), "top");
    // The other choices must come back as the steps above left them: labels at entry 1, background
    // at 0 and axes at 3.
    EXPECT_EQ(window_->m_valueLabelsChoice->GetSelection(), 1);
    EXPECT_EQ(window_->m_backgroundChoice->GetSelection(), 0);
    EXPECT_EQ(window_->m_axesChoice->GetSelection(), 3);
}

}  // namespace
}  // namespace plotvane

namespace plotvane {
namespace {

// The panels rely on this: deselecting and selecting a list item sends a selection event.
TEST_F(StylePanelTest, DeselectThenSelectSendsTheSelectionEvent) {
    wxListCtrl* list = window_->m_seriesTypeList;
    int selected = 0;
    // Skip() passes the event on, so the window's own handling still runs while the test counts.
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [&](wxListEvent& event) {
        ++selected;
        event.Skip();
    });
    ASSERT_GT(list->GetItemCount(), 0);
    // The mask names the bit to change and the state gives its new value, so this clears the
    // selection and the next call sets it.
    list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Exactly one: the deselection must not be counted as a selection.
    EXPECT_EQ(selected, 1);
}

}  // namespace
}  // namespace plotvane
