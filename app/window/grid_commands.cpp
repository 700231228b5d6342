// The commands of the Data, Rows and Series menus and the Data tab's buttons: appending and
// removing, renaming and recolouring, importing tables and the clipboard.
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "app/dialogs/file_chooser.h"
#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/editing/grid_table.h"
#include "app/editing/grid_text.h"
#include "app/window/kv_grid.h"
#include "app/window/load_progress.h"
#include "app/window/main_window.h"
#include "app/window/window_ids.h"

namespace plotvane {

namespace {

// Turns menu, key and mouse events into changes of the grid and the project. Commands that change
// the grid's cells, rows or columns hand the grid to the project with ApplyGridToDocument; those
// that change a name, a colour or the isolation set the project themselves after an undo snapshot
// and end in EditDone. Clipboard and file imports meet in LoadGridText, which parses the whole
// text before FillGrid touches the grid. The series columns come first in the grid, with Tooltip
// and Link after them, so a column is a series only below SeriesColumnCount().
constexpr int kDataPage = 0;
constexpr int kSeriesPage = 1;

// The clipboard opened for one command and closed when it ends. The help viewer leaves the
// toolkit's clipboard on the primary selection when text is selected there; the commands use the
// clipboard itself.
class OpenClipboard {
public:
    OpenClipboard() {
        wxTheClipboard->UsePrimarySelection(false);
        // Another program may hold the clipboard, so Open can fail. The result decides both
        // whether a command goes on and whether the destructor has anything to close.
        open_ = wxTheClipboard->Open();
    }
    ~OpenClipboard() {
        if (open_) wxTheClipboard->Close();
    }
    explicit operator bool() const { return open_; }
    // The clipboard's text, if it holds text.
    std::optional<wxString> Text() const {
        // Nothing is returned both when the clipboard holds no text and when reading it fails. An
        // empty text is still a value, so callers must not take the two for the same.
        if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) &&
            !wxTheClipboard->IsSupported(wxDF_TEXT))
            return std::nullopt;
        wxTextDataObject data;
        if (!wxTheClipboard->GetData(data)) return std::nullopt;
        return data.GetText();
    }

private:
    bool open_ = false;
};

bool DataTabShown(const MainWindowClass& w) {
    return w.m_notebook->GetSelection() == kDataPage;
}

void ShowDataTab(MainWindowClass& w) {
    w.m_notebook->SetSelection(kDataPage);
}

// The series a command acts on: the "Apply Style to" choice on the Series tab, else the grid
// cursor's column (the Data tab shown first when asked).
int SelectedSeries(MainWindowClass& w, bool switchToData) {
    // Entry 0 of the choice is "All Series", so entry 1 is series 0. "All Series" gives -1 and no
    // selection gives -2; callers refuse both as negative.
    if (w.m_notebook->GetSelection() == kSeriesPage)
        return w.m_applyStyleChoice->GetSelection() - 1;
    if (switchToData) ShowDataTab(w);
    // This may be the Tooltip or Link column, or -1 without a cursor, so callers check both ends
    // of the range.
    return w.m_grid->GetGridCursorCol();
}

// Tables of at least this many text units import with a progress dialog that can stop them.
constexpr std::size_t kLargeImportText = 256 * 1024;

// For edits made in the grid: the project does not have them until ApplyGridToDocument reads them
// over. The flags are set before that call, as in the import, cut and paste below.
void EditGrid(MainWindowClass& w) {
    w.m_document->SetFeatureFlags(4);
    w.ApplyGridToDocument();
}

// For edits the project already holds: only the preview has to follow, and the grid is not read
// again.
void EditDone(MainWindowClass& w) {
    w.m_document->SetFeatureFlags(4);
    w.RefreshPreview();
}

// The import options; false when the dialog is cancelled, which leaves the table alone.
bool AskImportOptions(MainWindowClass& w, bool& firstRowTitles, bool& firstColumnTitles) {
    importOptionsDialog dialog(&w, 10125, _("Import Options"), wxDefaultPosition, wxSize(400, 300),
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    // The two results are written only on OK, so after a cancel the caller's values are as they
    // were.
    if (dialog.ShowModal() != wxID_OK) return false;
    firstRowTitles = dialog.GetFirstRowTitles();
    firstColumnTitles = dialog.GetFirstColumnTitles();
    return true;
}

// The first selected block of the grid, or the cursor cell.
bool SelectedRange(wxGrid& grid, int& top, int& left, int& bottom, int& right) {
    // The four bounds are inclusive and count from 0: a block from the second row and column to
    // the fourth row and third column gives 1, 1, 3, 2. Further selected blocks are ignored.
    // Without a block the cursor cell is a range of one cell.
    const wxGridCellCoordsArray topLeft = grid.GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray bottomRight = grid.GetSelectionBlockBottomRight();
    if (!topLeft.empty() && !bottomRight.empty()) {
        top = topLeft[0].GetRow();
        left = topLeft[0].GetCol();
        bottom = bottomRight[0].GetRow();
        right = bottomRight[0].GetCol();
    } else {
        top = bottom = grid.GetGridCursorRow();
        left = right = grid.GetGridCursorCol();
    }
    // The grid reports -1 for a cursor that is nowhere, as in a grid without rows; the range is
    // then unusable and the caller stops.
    return top >= 0 && left >= 0;
}

// The colour chosen in the full colour dialog at the mouse pointer; nothing when cancelled.
std::optional<wxColour> ChooseColour(wxWindow* parent, const wxString& title,
                                     const wxColour& initial) {
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(initial);
    wxColourDialog dialog(parent, &data);
    dialog.SetTitle(title);
    MainWindowClass::PlaceAtMouse(&dialog);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetColourData().GetColour();
}

}  // namespace

void MainWindowClass::OnAppendSeries(wxCommandEvent&) {
    ShowDataTab(*this);
    AddSeriesColumn(0);
    EditGrid(*this);
}

void MainWindowClass::OnInsertSeriesButton(wxCommandEvent&) {
    AddSeriesColumn(0);
    EditGrid(*this);
}

void MainWindowClass::OnRemoveSeries(wxCommandEvent&) {
    const int column = SelectedSeries(*this, true);
    // The upper bound keeps the Tooltip and Link columns from being removed as if they were
    // series.
    if (column < 0 || column >= SeriesColumnCount()) {
        Complain(wxS("Please select a valid series"));
        return;
    }
    RemoveSeriesColumn(column);
    EditGrid(*this);
    SetStatus(wxS("Series removed"));
}

void MainWindowClass::OnAppendRow(wxCommandEvent&) {
    ShowDataTab(*this);
    AddRow();
    EditGrid(*this);
}

void MainWindowClass::OnInsertRowButton(wxCommandEvent&) {
    AddRow();
    EditGrid(*this);
}

void MainWindowClass::OnRemoveRow(wxCommandEvent&) {
    ShowDataTab(*this);
    RemoveRow(m_grid->GetGridCursorRow());
    EditGrid(*this);
}

void MainWindowClass::OnChangeSeriesName(wxCommandEvent&) {
    ChangeSeriesName();
}
void MainWindowClass::OnChangeRowName(wxCommandEvent&) {
    ChangeRowName();
}
void MainWindowClass::OnChangeSeriesColor(wxCommandEvent&) {
    ChangeSeriesColor();
}
void MainWindowClass::OnChangeRowColor(wxCommandEvent&) {
    ChangeRowColor();
}

void MainWindowClass::OnIsolateSeries(wxCommandEvent&) {
    const int page = m_notebook->GetSelection();
    // The Series tab and the Data tab each have their own idea of the current series. On any other
    // tab there is none, and -1 leads to the complaint.
    const int series = page == kSeriesPage ? m_applyStyleChoice->GetSelection() - 1
                       : page == kDataPage ? m_grid->GetGridCursorCol()
                                           : -1;
    if (series < 0) {
        Complain(wxS("Please select a valid series"));
        return;
    }
    TakeUndoSnapshot();
    const auto index = static_cast<std::uint16_t>(series);
    // A detach of 0 becomes 1 and any other value becomes 0, so the same command isolates the
    // series and joins it again.
    if (static_cast<std::size_t>(series) < m_document->GetSeriesCount())
        m_document->SetSeriesDetach(index, m_document->GetSeriesDetach(index) == 0 ? 1 : 0);
    EditDone(*this);
}

void MainWindowClass::OnPasteButton(wxCommandEvent&) {
    ImportData(true);
}

void MainWindowClass::OnPasteFromClipboard(wxCommandEvent&) {
    ShowDataTab(*this);
    ImportData(false);
}

void MainWindowClass::OnImportFromFile(wxCommandEvent&) {
    ImportCsvFile();
}

void MainWindowClass::OnPaste(wxCommandEvent& event) {
    // The property text comes first: while it has the focus, the command belongs to its text and
    // not to the grid. Off the Data tab the event is skipped, so that whatever else handles it
    // still can. OnCopy and OnCut choose in the same order.
    if (m_propertyText != nullptr && m_propertyText->HasFocus()) {
        m_propertyText->Paste();
    } else if (!DataTabShown(*this)) {
        event.Skip();
    } else {
        PasteIntoGrid();
    }
}

void MainWindowClass::OnCopy(wxCommandEvent& event) {
    if (m_propertyText != nullptr && m_propertyText->HasFocus()) {
        m_propertyText->Copy();
    } else if (!DataTabShown(*this)) {
        event.Skip();
    } else {
        CopySelection();
    }
}

void MainWindowClass::OnCut(wxCommandEvent& event) {
    if (m_propertyText != nullptr && m_propertyText->HasFocus()) {
        m_propertyText->Cut();
    } else if (!DataTabShown(*this)) {
        event.Skip();
    } else {
        CutSelection();
    }
}

void MainWindowClass::OnGridKeyDown(wxKeyEvent& event) {
    // The keys that open a context menu in every program of the toolkit.
    const int key = event.GetKeyCode();
    if ((event.GetModifiers() == wxMOD_NONE && (key == WXK_WINDOWS_MENU || key == WXK_MENU)) ||
        (event.GetModifiers() == wxMOD_SHIFT && key == WXK_F10)) {
        PopUpCellMenuAtCursor();
        return;
    }
    // The grid handles these keys itself, differently from the menu (its copy ends lines with
    // '\n'): the keys must give what the menu gives.
    int command = 0;
    // The modifiers must be Ctrl alone, so Ctrl+Shift+C is left to the grid. A key-down event
    // reports letters in upper case whether or not Shift is held, so one case per letter is
    // enough.
    if (event.GetModifiers() == wxMOD_CONTROL) {
        switch (event.GetKeyCode()) {
            case 'C':
                command = kIdCopy;
                break;
            case 'X':
                command = kIdCut;
                break;
            case 'V':
                command = kIdPaste;
                break;
        }
    }
    // Skipping passes the key on to the grid, which needs it for moving the cursor and starting an
    // edit.
    if (command == 0) {
        event.Skip();
        return;
    }
    // The key is sent on as the menu command it stands for, so it also follows the rules of
    // OnCopy, OnCut and OnPaste about focus and tab. The key event itself is not skipped, or the
    // grid would act on it a second time.
    wxCommandEvent menu(wxEVT_MENU, command);
    menu.SetEventObject(this);
    ProcessWindowEvent(menu);
}

void MainWindowClass::OnPasteSpecial(wxCommandEvent& event) {
    if (!DataTabShown(*this)) {
        event.Skip();
        return;
    }
    ImportData(true);
}

// A column label comes with row -1 and a row label with column -1; the corner has both and does
// nothing. The cursor is moved first because the rename reads its target from there.
void MainWindowClass::OnGridLabelLeftClick(wxGridEvent& event) {
    const int column = event.GetCol(), row = event.GetRow();
    if (column >= 0) {
        if (column >= SeriesColumnCount()) return;
        m_grid->SetGridCursor(0, column);
        ChangeSeriesName();
    } else if (row >= 0) {
        m_grid->SetGridCursor(row, 0);
        ChangeRowName();
    }
}

// The cursor moves before the menu opens, since both the states of the items and the commands
// chosen from it go by the cursor.
void MainWindowClass::OnGridLabelRightClick(wxGridEvent& event) {
    const int column = event.GetCol(), row = event.GetRow();
    if (column >= 0) {
        if (column >= SeriesColumnCount()) return;
        m_grid->SetGridCursor(0, column);
        PopUpGridMenu(*m_seriesMenu);
    } else if (row >= 0) {
        m_grid->SetGridCursor(row, 0);
        PopUpGridMenu(*m_rowsMenu);
    }
}

void MainWindowClass::OnGridCellRightClick(wxGridEvent& event) {
    m_grid->SetGridCursor(event.GetRow(), event.GetCol());
    PopUpGridMenu(*m_cellMenu);
}

void MainWindowClass::PopUpCellMenuAtCursor() {
    const int row = m_grid->GetGridCursorRow(), column = m_grid->GetGridCursorCol();
    if (row < 0 || column < 0) return;
    // Scrolling must come before the position is worked out, or the menu could open at a place
    // outside the visible grid.
    m_grid->MakeCellVisible(row, column);
    // Below the cell's left end, leaving the cell in sight.
    const wxRect cell = m_grid->CellToRect(row, column);
    // CellToRect counts from the grid's unscrolled origin, so the scroll offset is taken off
    // first: a left edge at 800 in a grid scrolled by 300 lies at 500. The point then goes through
    // screen coordinates, because PopupMenu wants it relative to this window and not to the grid's
    // inner one.
    const wxPoint corner = m_grid->GetGridWindow()->ClientToScreen(
        m_grid->CalcScrolledPosition(wxPoint(cell.GetLeft(), cell.GetBottom() + 1)));
    PopUpGridMenu(*m_cellMenu, ScreenToClient(corner));
}

void MainWindowClass::PopUpGridMenu(wxMenu& menu, const wxPoint& at) {
    // The toolkit asks the window for the states of the items the menu itself holds; the Series
    // and Rows menus hold neither item whose update sets the states of the others.
    for (const int id : {kIdIsolateSeries, kIdRowsMenu}) {
        wxUpdateUIEvent update(id);
        update.SetEventObject(this);
        ProcessWindowEvent(update);
    }
    PopupMenu(&menu, at);
}

// One id can name an item in the menu bar and in each context menu, and FindItem also looks into
// submenus. Returning them together lets the update handlers keep the copies in step. The list is
// empty when no menu has the id.
std::vector<wxMenuItem*> MainWindowClass::DataMenuItems(int id) const {
    std::vector<wxMenuItem*> items;
    if (const wxMenuBar* bar = GetMenuBar()) {
        if (wxMenuItem* item = bar->FindItem(id)) items.push_back(item);
    }
    for (const auto* menu : {&m_cellMenu, &m_seriesMenu, &m_rowsMenu}) {
        if (*menu == nullptr) continue;
        if (wxMenuItem* item = (*menu)->FindItem(id)) items.push_back(item);
    }
    return items;
}

void MainWindowClass::OnUpdateRowsMenu(wxUpdateUIEvent&) {
    const bool rowChosen = DataTabShown(*this) && m_grid->GetGridCursorRow() >= 0;
    // A chart of this kind is coloured by rows and the others by series, so this handler enables
    // exactly one of the two colour commands. OnUpdateSeriesMenu sets the series colour item too,
    // by the cursor; whichever handler runs last decides it.
    const bool byRows = m_document->GetMetatypeKind() == kMetatypeOther;
    for (const auto& [id, enabled] :
         {std::pair{kIdRemoveRow, rowChosen}, std::pair{kIdChangeRowName, rowChosen},
          std::pair{kIdChangeRowColor, byRows}, std::pair{kIdChangeSeriesColor, !byRows}}) {
        for (wxMenuItem* item : DataMenuItems(id)) item->Enable(enabled);
    }
}

void MainWindowClass::OnUpdateSeriesMenu(wxUpdateUIEvent&) {
    for (wxMenuItem* item : DataMenuItems(kIdChangeRowColor))
        item->Enable(m_document->GetMetatypeKind() == kMetatypeOther);
    const int column = m_grid->GetGridCursorCol();
    const bool onSeries = DataTabShown(*this) && column >= 0 && column < SeriesColumnCount();
    for (const int id :
         {kIdIsolateSeries, kIdChangeSeriesName, kIdChangeSeriesColor, kIdRemoveSeries}) {
        for (wxMenuItem* item : DataMenuItems(id)) item->Enable(onSeries);
    }
    // The column must not reach the project unchecked: cast to 16 bits, a cursor at -1 would ask
    // for series 65535.
    if (!onSeries) return;
    const bool isolated = m_document->GetSeriesDetach(static_cast<std::uint16_t>(column)) > 0;
    for (wxMenuItem* item : DataMenuItems(kIdIsolateSeries)) item->Check(isolated);
}

// --- import -----------------------------------------------------------------------------------

bool MainWindowClass::ImportData(bool withOptions) {
    // The clipboard stays open until this returns, through the options dialog and the load.
    OpenClipboard clipboard;
    if (!clipboard) return false;
    const std::optional<wxString> text = clipboard.Text();
    if (!text) return false;
    bool firstRow = false, firstColumn = false;
    if (withOptions && !AskImportOptions(*this, firstRow, firstColumn)) return false;
    // Tabs part the cells, as in a table copied from a spreadsheet, and the table goes in at the
    // cursor over what is there. A file import replaces the table instead.
    return LoadGridText(ToU16(*text), u'\t', false, firstRow, firstColumn);
}

bool MainWindowClass::ImportCsvFile() {
    const std::optional<ChosenFile> chosen =
        RunFileDialog(this, _("File Import"), m_workingDir, wxEmptyString,
                      _("Comma Separated Files(*.csv)|*.csv"), wxFD_OPEN);
    if (!chosen) return false;
    ShowDataTab(*this);
    // Kept before the file is read, so the next dialog starts in this folder even if the import
    // fails.
    m_workingDir = TextOf(chosen->path.parent_path());
    const wxString path = TextOf(chosen->path);
    const ImportText file = LoadImportFile(ToU16(path));
    if (file.status == ImportText::Status::kNotText) {
        Complain(wxS("The file is not a text table and was not imported"));
        return false;
    }
    if (file.status != ImportText::Status::kText) {
        // Said in place of whatever the status bar held before.
        const wxString failed =
            "Could not import '" + ShownName(path) + "': " + FromU16(file.reason.c_str());
        Complain(failed);
        wxMessageBox(failed, _("Error Importing File"), wxOK | wxICON_ERROR, this);
        return false;
    }
    bool firstRow = false, firstColumn = false;
    // Asked only once the file has proved to be text, so that an unreadable file brings no
    // questions.
    if (!AskImportOptions(*this, firstRow, firstColumn)) return false;
    if (!LoadGridText(file.text, u';', true, firstRow, firstColumn)) return false;
    SetStatus(wxS("File successfully imported"));
    return true;
}

// The entry for text already in hand: it asks no options and leaves the tab as it is, but
// otherwise does what the menu imports do.
bool MainWindowClass::LoadGridTable(const wxString& text, wxChar separator, bool replace,
                                    bool firstRowTitles, bool firstColumnTitles) {
    return LoadGridText(ToU16(text), static_cast<char16_t>(separator), replace, firstRowTitles,
                        firstColumnTitles);
}

bool MainWindowClass::LoadGridText(std::u16string_view text, char16_t separator, bool replace,
                                   bool firstRowTitles, bool firstColumnTitles) {
    // Below 262,144 text units the progress object is told that no dialog is wanted, yet the calls
    // to it stay the same.
    LoadProgress progress(this, text.size() >= kLargeImportText, _("Importing"),
                          _("Reading the table..."));
    bool cancelled = false;
    // Parsing works on the text alone, so a stop or a failure up to here leaves the grid and the
    // project untouched. The callback returns false to stop the parser and notes it in
    // `cancelled`.
    const std::optional<GridTable> table =
        ParseGridTable(text, {separator, firstRowTitles, firstColumnTitles},
                       [&](std::size_t read, std::size_t total) {
                           cancelled = !progress.Reading(read, total);
                           return !cancelled;
                       });
    // Tested before the missing table, so that a stop by the user is not reported as a table that
    // is too large.
    if (cancelled) {
        SetStatus(wxS("Import cancelled"));
        return false;
    }
    if (!table) {
        Complain(wxS("The table is too large to import"));
        return false;
    }
    // Must come before FillGrid, which clears the old table first when replacing: an empty file
    // would otherwise wipe the grid.
    if (table->Empty()) {
        SetStatus(wxS("Nothing to import"));
        return false;
    }
    const auto filled = [&progress](std::size_t done, std::size_t total) {
        return progress.Filling(done, total);
    };
    if (!FillGrid(*table, replace, firstColumnTitles, filled)) {
        // The project still holds the table as it was: the grid shows it again.
        LoadGridFromDocument();
        SetStatus(wxS("Import cancelled"));
        return false;
    }
    progress.MakingChart();
    m_document->SetFeatureFlags(4);
    return ApplyGridToDocument();
}

// Makes room first, then writes titles and cells. On false the grid is left half filled, and the
// caller has to load it again from the project. The project itself is not changed here.
bool MainWindowClass::FillGrid(const GridTable& table, bool replace, bool firstColumnTitles,
                               const std::function<bool(std::size_t, std::size_t)>& filled) {
    // Drawn once when filled, not after every row.
    const wxGridUpdateLocker drawnOnce(m_grid);
    const int rows = static_cast<int>(table.Rows());
    const int columns = static_cast<int>(table.columns);
    // Rows are counted twice (made, then filled), so the bar moves on through both.
    const auto step = [&](int done) {
        // Asks at step 0 and then once in 256 rows, since asking costs time. With 15,000 rows the
        // total is 30,000: making rows covers steps 0 to 14,999 and filling goes on from 15,000,
        // where the next question comes at 15,104, on row 104.
        return done % 256 != 0 ||
               filled(static_cast<std::size_t>(done), 2 * static_cast<std::size_t>(rows));
    };
    int top = 0, left = 0;
    if (replace) {
        m_grid->ClearGrid();
        // Deleting as many columns as there are series, from the left, spares the Tooltip and Link
        // columns behind them.
        if (SeriesColumnCount() > 0) m_grid->DeleteCols(0, SeriesColumnCount());
        if (m_grid->GetNumberRows() > 0) m_grid->DeleteRows(0, m_grid->GetNumberRows());
        // "All Series" has to be entry 0 again, because the commands take the entry number less
        // one as the series.
        m_applyStyleChoice->Clear();
        m_applyStyleChoice->Append("All Series");
        m_applyStyleChoice->SetSelection(0);
        for (int row = 0; row < rows; ++row) {
            AddRow();
            if (!step(row)) return false;
        }
        for (int column = 0; column < columns; ++column) AddSeriesColumn(0);
        m_grid->SetGridCursor(0, 0);
    } else {
        // Without a cursor the grid gives -1, and the table then starts at the first cell.
        top = std::max(0, m_grid->GetGridCursorRow());
        left = std::max(0, m_grid->GetGridCursorCol());
        // Pasted on the Tooltip or Link column, the table starts on the first new column.
        left = std::min(left, SeriesColumnCount());
        // Adds only the rows that are lacking: 5 rows pasted at row 8 of a 10-row grid need 13, so
        // 3 are added. The columns grow by the same rule.
        while (m_grid->GetNumberRows() < top + rows) {
            AddRow();
            // Counted from `top`, so the step is the number of table rows that have room: 3, 4, 5
            // in that case, never beyond the rows of the table.
            if (!step(m_grid->GetNumberRows() - top)) return false;
        }
        while (SeriesColumnCount() < left + columns) AddSeriesColumn(0);
        // Set after the grid has grown, as the cell may not have existed before.
        m_grid->SetGridCursor(top, left);
    }
    // A column without a title keeps the label it has. Row titles, when asked for, are written
    // even if empty.
    for (std::size_t i = 0; i < table.columnTitles.size(); ++i) {
        if (!table.columnTitles[i].empty())
            SetSeriesLabel(left + static_cast<int>(i), FromU16(table.columnTitles[i].c_str()));
    }
    for (int row = 0; row < rows; ++row) {
        if (firstColumnTitles) SetRowLabel(top + row, FromU16(table.rowTitles[row].c_str()));
        for (int column = 0; column < columns; ++column)
            m_grid->SetCellValue(top + row, left + column,
                                 FromU16(table.cells[row][column].c_str()));
        // The second half of the count: the steps run from `rows` to twice `rows` less one.
        if (!step(rows + row)) return false;
    }
    return true;
}

// --- clipboard --------------------------------------------------------------------------------

bool MainWindowClass::CopySelection() {
    OpenClipboard clipboard;
    if (!clipboard) return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!SelectedRange(*m_grid, top, left, bottom, right)) return false;
    std::vector<std::vector<std::u16string>> block;
    for (int row = top; row <= bottom; ++row) {
        block.emplace_back();
        for (int column = left; column <= right; ++column)
            block.back().push_back(ToU16(m_grid->GetCellValue(row, column)));
    }
    // The clipboard takes ownership of the data object, so it is not deleted here.
    return wxTheClipboard->SetData(new wxTextDataObject(FromU16(ClipboardText(block).c_str())));
}

bool MainWindowClass::CutSelection() {
    // The cells are emptied only after the copy has succeeded, or their contents would be lost.
    if (!CopySelection()) return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    // The same range CopySelection has just found, so its result needs no second check. The rows
    // and columns stay; only the values go, and the project is updated once at the end.
    SelectedRange(*m_grid, top, left, bottom, right);
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            m_grid->SetCellValue(row, column, wxString());
    m_document->SetFeatureFlags(4);
    return ApplyGridToDocument();
}

bool MainWindowClass::PasteIntoGrid() {
    const int column = m_grid->GetGridCursorCol();
    // On a series column the text is split into a table. This branch returns before the clipboard
    // is opened below, because ImportData opens it itself.
    if (column < SeriesColumnCount()) return ImportData(false);
    OpenClipboard clipboard;
    if (!clipboard) return false;
    const std::optional<wxString> text = clipboard.Text();
    if (!text) return false;
    // On the Tooltip or Link column the whole text goes into the one cell, tabs and line ends
    // included, since it is a text there and not a table.
    m_grid->SetCellValue(m_grid->GetGridCursorRow(), column, *text);
    m_document->SetFeatureFlags(4);
    return ApplyGridToDocument();
}

// --- names and colours ------------------------------------------------------------------------

bool MainWindowClass::ChangeRowName() {
    ShowDataTab(*this);
    const int row = m_grid->GetGridCursorRow();
    if (row < 0) {
        Complain(wxS("Please select a valid row"));
        return false;
    }
    kvTextEntryDialog dialog(this, 10121, _("Change Row Name"), wxDefaultPosition, wxSize(400, 150),
                             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.SetValue(m_grid->GetRowLabelValue(row));
    dialog.SetPrompt(_("Please enter the new row name:"));
    if (dialog.ShowModal() != wxID_OK) return false;
    const wxString name = dialog.GetValue();
    SetRowLabel(row, name);
    // The snapshot comes after the dialog, so a cancel leaves no undo step, and before the project
    // takes the new label.
    TakeUndoSnapshot();
    ApplyLabelsToDocument();
    SetStatus(wxS("Row name changed to ") + name);
    EditDone(*this);
    return true;
}

bool MainWindowClass::ChangeSeriesName() {
    int series = 0;
    wxString current;
    if (m_notebook->GetSelection() == kSeriesPage) {
        series = m_applyStyleChoice->GetSelection() - 1;
        // The list may show only the start of a long name.
        if (series >= 0 && series < SeriesColumnCount()) current = m_grid->GetColLabelValue(series);
    } else {
        ShowDataTab(*this);
        series = m_grid->GetGridCursorCol();
        if (series >= 0) current = m_grid->GetColLabelValue(series);
    }
    // Covers both sources: "All Series" chosen on the Series tab, and a cursor that is nowhere or
    // on the Tooltip or Link column.
    if (series < 0 || series >= SeriesColumnCount()) {
        Complain(wxS("Please select a valid series"));
        return false;
    }
    kvTextEntryDialog dialog(this, 10121, _("Change Series Name"), wxDefaultPosition,
                             wxSize(400, 150), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.SetValue(current);
    dialog.SetPrompt(_("Please enter the new series name:"));
    if (dialog.ShowModal() != wxID_OK) return false;
    const wxString name = dialog.GetValue();
    SetSeriesLabel(series, name);
    TakeUndoSnapshot();
    // The title is set for this one series directly, where a row name reaches the project through
    // ApplyLabelsToDocument.
    m_document->SetSeriesTitle(static_cast<std::uint16_t>(series), ToU16(name).c_str());
    SetStatus(wxS("Series name changed to ") + name);
    EditDone(*this);
    return true;
}

bool MainWindowClass::ChangeSeriesColor() {
    const int series = SelectedSeries(*this, true);
    if (series < 0 || series >= SeriesColumnCount()) {
        Complain(wxS("Please select a valid series"));
        return false;
    }
    const std::optional<wxColour> colour =
        ChooseColour(this, _("Choose series color"), ElementColour(series));
    if (!colour) return false;
    TakeUndoSnapshot();
    // The colour is set twice, in the grid for display and in the project as hex text for the
    // chart; leaving out either would make the two disagree.
    m_grid->ColourColumn(series, *colour);
    m_grid->ForceRefresh();
    m_document->SetSeriesColor(
        static_cast<std::uint16_t>(series),
        HexColorText(colour->Red(), colour->Green(), colour->Blue()).c_str());
    SetStatus(wxS("Color changed"));
    EditDone(*this);
    return true;
}

bool MainWindowClass::ChangeRowColor() {
    ShowDataTab(*this);
    const int row = m_grid->GetGridCursorRow();
    if (row < 0) {
        Complain(wxS("Please select a valid row"));
        return false;
    }
    const std::optional<wxColour> colour =
        ChooseColour(this, _("Choose row color"), ElementColour(row));
    if (!colour) return false;
    TakeUndoSnapshot();
    m_grid->ColourRow(row, *colour);
    // Painted after the row, so that the Tooltip and Link columns end up in their own grey
    // whatever the row's colour has covered.
    for (const int column : {SeriesColumnCount(), SeriesColumnCount() + 1})
        m_grid->ColourColumn(column, wxColour(239, 233, 233));
    m_grid->ForceRefresh();
    m_document->SetRowColor(static_cast<std::uint16_t>(row),
                            HexColorText(colour->Red(), colour->Green(), colour->Blue()).c_str());
    SetStatus(wxS("Color changed"));
    EditDone(*this);
    return true;
}

}  // namespace plotvane
