// The grid's menus on a real window under the window manager, driven by the pointer and the
// keyboard: each context menu opens at a right-click with its items in their states, Escape
// closes it, an item chosen by its key runs; the menu bar, opened by its keys over a cell being
// edited, runs its command; the grid scrolls after an edit. The toolkit never complains on the
// way.
#include <gtk/gtk.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>

#include "app/document/chart_document.h"
#include "app/window/kv_grid.h"
#include "app/window/main_window.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"

namespace plotvane {
namespace {

class GridMenusTest : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "test");
        window_->UsePreviewPlayer(&player_);
        window_->m_previewReady = true;
        ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
        window_->m_notebook->SetSelection(0);
        window_->Show();
        ASSERT_TRUE(testing::ActivateWindow(*window_));
        window_->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
            // The first: an item's submenu opens after its menu.
            if (opened_ == nullptr) opened_ = event.GetMenu();
            event.Skip();
        });
    }
    void TearDown() override {
        if (window_ != nullptr) window_->Destroy();
    }

    // Right-clicks at `where` (screen) and, once the menu `expected` is on the screen, checks it
    // with `check` and types `keys`; false when no such menu opened.
    bool RightClickAndType(const wxPoint& where, wxMenu* expected, const std::string& keys,
                           const std::function<void()>& check = {}) {
        // Two right-clicks closer than the toolkit's double-click time (400 ms) are one
        // double-click, which opens nothing.
        testing::Pump(600);
        return OpenAndType(
            [&where] {
                wxUIActionSimulator sim;
                // As a hand does: the pointer comes to the place, not clicking twice without a
                // move.
                for (const wxPoint& at : {where + wxPoint(4, 2), where}) {
                    sim.MouseMove(at);
                    testing::PumpUntil([&] { return wxGetMousePosition() == at; });
                }
                sim.MouseClick(wxMOUSE_BTN_RIGHT);
            },
            expected, keys, check);
    }

    // Opens a menu by `open` and, once the menu `expected` is on the screen, checks it with
    // `check` and types `keys`; false when no such menu opened.
    bool OpenAndType(const std::function<void()>& open, wxMenu* expected, const std::string& keys,
                     const std::function<void()>& check = {}) {
        opened_ = nullptr;
        bool typed = false;
        int waits = 0;
        wxUIActionSimulator sim;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!typed && opened_ == expected) {
                typed = true;
                if (check) check();
                for (const char key : keys) sim.Char(key == '\x1b' ? int{WXK_ESCAPE} : int{key});
            } else if (!typed && ++waits > 100) {
                // No menu came: end whatever took the pointer so that the test goes on.
                typed = true;
                sim.Char(WXK_ESCAPE);
            }
        });
        timer.Start(50);
        open();
        const bool done = testing::PumpUntil([&] { return typed; }, std::chrono::seconds(10));
        timer.Stop();
        testing::Pump(200);
        return done && opened_ == expected;
    }

    // The middle of cell (row, column), of a column's heading and of a row's heading.
    wxPoint CellPoint(int row, int column) const {
        const wxRect rect = window_->m_grid->CellToRect(row, column);
        return window_->m_grid->GetGridWindow()->ClientToScreen(
            window_->m_grid->CalcScrolledPosition(rect.GetPosition()) +
            wxPoint(rect.width / 2, rect.height / 2));
    }
    wxPoint ColumnHeadingPoint(int column) const {
        const wxRect rect = window_->m_grid->CellToRect(0, column);
        return window_->m_grid->GetGridColLabelWindow()->ClientToScreen(
            wxPoint(rect.x + rect.width / 2, window_->m_grid->GetColLabelSize() / 2));
    }
    wxPoint RowHeadingPoint(int row) const {
        const wxRect rect = window_->m_grid->CellToRect(row, 0);
        return window_->m_grid->GetGridRowLabelWindow()->ClientToScreen(
            wxPoint(window_->m_grid->GetRowLabelSize() / 2, rect.y + rect.height / 2));
    }

    // Clicks the cell at `row`, `column` and opens its editor by F2, the editor's control
    // focused; the cell the click chose, which on a busy machine may be a row off: the Data tab
    // may still settle its layout after the window is active, moving the grid under the pointer.
    wxGridCellCoords ClickAndOpenEditor(int row, int column) {
        kvGrid& grid = *window_->m_grid;
        wxUIActionSimulator sim;
        const wxPoint cell = CellPoint(row, column);
        sim.MouseMove(cell);
        EXPECT_TRUE(testing::PumpUntil([&] { return wxGetMousePosition() == cell; }));
        sim.MouseClick();
        EXPECT_TRUE(testing::PumpUntil([&] { return grid.GetGridWindow()->HasFocus(); }));
        // The editor open before any text comes, so that no key goes elsewhere while it opens.
        sim.Char(WXK_F2);
        // The grid may have had the focus before the click came: the cell is known once the
        // editor the key opened shows.
        const auto cursor = [&grid] {
            return wxGridCellCoords(grid.GetGridCursorRow(), grid.GetGridCursorCol());
        };
        EXPECT_TRUE(testing::PumpUntil([&] {
            const wxGridCellEditorPtr editor(
                grid.GetCellEditor(cursor().GetRow(), cursor().GetCol()));
            return grid.IsCellEditControlShown() && editor->GetControl()->HasFocus();
        }));
        return cursor();
    }

    testing::FakePlayer player_;
    MainWindowClass* window_ = nullptr;
    wxMenu* opened_ = nullptr;
};

// Each context menu of the grid opens at a right-click (a menu of the menu bar would make the
// toolkit assert here, and end a user's program), shows its items as the menu bar would, closes
// with Escape having run nothing, and runs the item whose key is typed.
TEST_F(GridMenusTest, EachOpensAtARightClickClosesWithEscapeAndRunsItsItems) {
    kvGrid& grid = *window_->m_grid;
    const auto rows = [&grid] { return grid.GetNumberRows(); };
    const auto series = [this] { return window_->SeriesColumnCount(); };
    const auto stateOf = [](const wxMenu* menu, int id) {
        const wxMenuItem* item = menu->FindItem(id);
        return item == nullptr ? std::string("missing")
                               : std::string(item->IsEnabled() ? "enabled" : "disabled") +
                                     (item->IsCheckable() && item->IsChecked() ? ", checked" : "");
    };
    const struct {
        const char* name;
        std::function<wxPoint()> where;
        wxMenu* menu;
        std::string keys;  // choose an item that adds a line
        std::function<int()> lines;
        std::function<void()> check;
    } cases[] = {
        {"data cell", [&] { return CellPoint(1, 1); }, window_->m_cellMenu.get(), "ra", rows,
         [&] {
             EXPECT_EQ(stateOf(window_->m_cellMenu.get(), kIdRemoveRow), "enabled");
             EXPECT_EQ(stateOf(window_->m_cellMenu.get(), kIdIsolateSeries), "enabled, checked");
         }},
        {"series heading", [&] { return ColumnHeadingPoint(1); }, window_->m_seriesMenu.get(), "a",
         series,
         [&] {
             EXPECT_EQ(stateOf(window_->m_seriesMenu.get(), kIdRemoveSeries), "enabled");
             EXPECT_EQ(stateOf(window_->m_seriesMenu.get(), kIdIsolateSeries), "enabled, checked");
         }},
        {"row heading", [&] { return RowHeadingPoint(2); }, window_->m_rowsMenu.get(), "a", rows,
         [&] {
             EXPECT_EQ(stateOf(window_->m_rowsMenu.get(), kIdRemoveRow), "enabled");
             EXPECT_EQ(stateOf(window_->m_rowsMenu.get(), kIdChangeRowName), "enabled");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Series 1 isolated: its item shows the check mark.
        ASSERT_TRUE(window_->m_document->SetSeriesDetach(1, 1));
        const int before = c.lines();
        EXPECT_TRUE(RightClickAndType(c.where(), c.menu, "\x1b"));
        EXPECT_EQ(c.lines(), before) << "Escape ran an item";
        EXPECT_TRUE(RightClickAndType(c.where(), c.menu, c.keys, c.check));
        EXPECT_TRUE(testing::PumpUntil([&] { return c.lines() == before + 1; }));
    }
}

// Shift+F10 and the Menu key open the cell's menu at the current cell, wherever the pointer is,
// as in every program of the toolkit; Escape closes it having run nothing, and an item chosen by
// its key runs.
TEST_F(GridMenusTest, KeysOpenTheCellsMenuAtTheCurrentCell) {
    kvGrid& grid = *window_->m_grid;
    wxUIActionSimulator sim;
    const wxPoint first = CellPoint(1, 1);
    sim.MouseMove(first);
    ASSERT_TRUE(testing::PumpUntil([&] { return wxGetMousePosition() == first; }));
    sim.MouseClick();
    ASSERT_TRUE(testing::PumpUntil([&] { return grid.GetGridWindow()->HasFocus(); }));
    testing::Pump(300);
    // The pointer away from the grid, where a menu opened at the pointer would show.
    const wxPoint away = window_->GetScreenRect().GetTopRight() + wxPoint(-20, 60);
    sim.MouseMove(away);
    ASSERT_TRUE(testing::PumpUntil([&] { return wxGetMousePosition() == away; }));

    const int row = grid.GetGridCursorRow(), column = grid.GetGridCursorCol();
    const wxRect cell = grid.CellToRect(row, column);
    const wxRect onScreen(
        grid.GetGridWindow()->ClientToScreen(grid.CalcScrolledPosition(cell.GetPosition())),
        cell.GetSize());
    const auto menuAtTheCell = [&] {
        GtkWidget* top = gtk_widget_get_toplevel(window_->m_cellMenu->m_menu);
        GdkWindow* shown = gtk_widget_get_window(top);
        ASSERT_NE(shown, nullptr);
        int x = 0, y = 0;
        gdk_window_get_origin(shown, &x, &y);
        EXPECT_TRUE(x >= onScreen.GetLeft() - 8 && x <= onScreen.GetRight() &&
                    y >= onScreen.GetTop() && y <= onScreen.GetBottom() + 8)
            << "the menu opened at " << x << ", " << y << "; the cell is at " << onScreen.x << ", "
            << onScreen.y << " (" << onScreen.width << " x " << onScreen.height << ")";
    };
    const int rows = grid.GetNumberRows();
    EXPECT_TRUE(OpenAndType([&] { sim.Char(WXK_F10, wxMOD_SHIFT); }, window_->m_cellMenu.get(),
                            "\x1b", menuAtTheCell))
        << "Shift+F10 opened no menu";
    EXPECT_EQ(grid.GetNumberRows(), rows) << "Escape ran an item";
    EXPECT_EQ(grid.GetGridCursorRow(), row);
    EXPECT_TRUE(
        OpenAndType([&] { sim.Char(WXK_MENU); }, window_->m_cellMenu.get(), "ra", menuAtTheCell))
        << "the Menu key opened no menu";
    EXPECT_TRUE(testing::PumpUntil([&] { return grid.GetNumberRows() == rows + 1; }));
}

// A long text edited into a cell of a new blank project and taken by Return, the grid
// double-clicked, then Edit > Undo reached from the Data menu by keys: the edit goes back and the
// toolkit says nothing. The text is put into the open editor whole: 400 simulated key presses
// are lost now and then on a busy display, which is not what this test is about.
TEST_F(GridMenusTest, UndoFromTheMenuBarOverAnEditedCellLeavesNoComplaint) {
    ASSERT_TRUE(window_->NewBlankProject());
    ASSERT_TRUE(testing::ActivateWindow(*window_));
    kvGrid& grid = *window_->m_grid;
    const wxGridCellCoords cell = ClickAndOpenEditor(0, 0);
    ASSERT_FALSE(HasFailure());
    const int row = cell.GetRow(), column = cell.GetCol();
    wxUIActionSimulator sim;
    const std::string text(400, 'w');
    {
        const wxGridCellEditorPtr editor(grid.GetCellEditor(row, column));
        auto* field = dynamic_cast<wxTextCtrl*>(editor->GetControl());
        ASSERT_NE(field, nullptr);
        field->ChangeValue(text);
    }
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(testing::PumpUntil([&] { return grid.GetCellValue(row, column) == text; }))
        << grid.GetCellValue(row, column).length() << " characters arrived in the cell at row "
        << row << ", column " << column << "; its editor is "
        << (grid.IsCellEditControlShown() ? "still open" : "closed");

    const wxRect area = grid.GetGridWindow()->GetScreenRect();
    const wxPoint middle = area.GetPosition() + wxPoint(area.width / 2, area.height / 2);
    sim.MouseMove(middle);
    ASSERT_TRUE(testing::PumpUntil([&] { return wxGetMousePosition() == middle; }));
    sim.MouseDblClick();
    testing::Pump(300);
    sim.Char('d', wxMOD_ALT);
    testing::Pump(300);
    sim.Char(WXK_LEFT);
    testing::Pump(300);
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(testing::PumpUntil([&] { return grid.GetCellValue(row, column).empty(); }));
    // Whatever the toolkit would complain of comes with the next events.
    for (int step = 0; step < 10; ++step) sim.MouseMove(middle + wxPoint(step * 7, step * 3));
    testing::Pump(500);
}

// A cell edited by keys, then the grid in a narrow window scrolled by keys to its last cell:
// the editor the edit leaves behind does not make the toolkit complain as the grid moves.
TEST_F(GridMenusTest, ScrollingAfterAnEditLeavesNoComplaint) {
    kvGrid& grid = *window_->m_grid;
    window_->SetSize(434, 400);
    testing::Pump(300);
    const wxGridCellCoords cell = ClickAndOpenEditor(0, 0);
    ASSERT_FALSE(HasFailure());
    wxUIActionSimulator sim;
    sim.Text("12");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(testing::PumpUntil(
        [&] { return grid.GetCellValue(cell.GetRow(), cell.GetCol()) == "12"; }));

    const wxPoint start = grid.GetViewStart();
    sim.Char(WXK_END, wxMOD_CONTROL);
    ASSERT_TRUE(testing::PumpUntil([&] { return grid.GetViewStart() != start; }))
        << "the grid did not scroll";
    testing::Pump(300);
}

// With a cell's editor open in a narrow window, a click on a cell partly shown ends the edit and
// scrolls that cell into view at once: the control the edit leaves behind is still there as the
// grid moves, and does not make the toolkit complain.
TEST_F(GridMenusTest, ClickingACellPartlyShownDuringAnEditLeavesNoComplaint) {
    kvGrid& grid = *window_->m_grid;
    window_->SetSize(434, 400);
    testing::Pump(300);
    const wxGridCellCoords cell = ClickAndOpenEditor(0, 0);
    ASSERT_FALSE(HasFailure());
    const int width = grid.GetGridWindow()->GetClientSize().x;
    int partly = -1;
    for (int column = 0; column < grid.GetNumberCols() && partly < 0; ++column) {
        const wxRect rect = grid.CellToRect(cell.GetRow(), column);
        const int left = grid.CalcScrolledPosition(rect.GetPosition()).x;
        if (left < width - 8 && left + rect.width > width) partly = column;
    }
    ASSERT_GE(partly, 0) << "no column is partly shown";
    const wxRect rect = grid.CellToRect(cell.GetRow(), partly);
    const wxPoint inside = grid.CalcScrolledPosition(rect.GetPosition());
    const wxPoint at = grid.GetGridWindow()->ClientToScreen(
        wxPoint((inside.x + width) / 2, inside.y + rect.height / 2));
    const wxPoint start = grid.GetViewStart();
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    ASSERT_TRUE(testing::PumpUntil([&] { return wxGetMousePosition() == at; }));
    sim.MouseClick();
    ASSERT_TRUE(testing::PumpUntil([&] { return grid.GetViewStart() != start; }))
        << "the grid did not scroll";
    EXPECT_FALSE(grid.IsCellEditControlShown());
    testing::Pump(300);
}

}  // namespace
}  // namespace plotvane
