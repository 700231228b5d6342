// The Data tab's grid kept in step with the chart project: series columns, rows, labels,
// tooltips and links, colours; the grid rebuilt from the project and written back to it.
#include <wx/choice.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/editing/grid_text.h"
#include "app/window/kv_grid.h"
#include "app/window/main_window.h"
#include "app/window/shown_text.h"

namespace plotvane {

namespace {

const wxColour kExtraColumnColour(239, 233, 233);

// The "Apply Style to" choice names "All Series" and at most this many series, the first ones.
// The toolkit's drop-down list takes time that grows with the square of its items (20,000 take
// many minutes), and no one picks a series from a longer list: a series beyond it is styled from
// its column in the grid.
constexpr unsigned kListedSeries = 256;

// Grid cells filled between two questions to the progress.
constexpr std::size_t kCellsPerCheck = 1024;

std::u16string HexColor(const wxColour& colour) {
    return HexColorText(colour.Red(), colour.Green(), colour.Blue());
}

// The cells of one grid column, top to bottom.
std::vector<std::u16string> ColumnCells(wxGrid& grid, int column) {
    std::vector<std::u16string> cells;
    for (int row = 0; row < grid.GetNumberRows(); ++row)
        cells.push_back(ToU16(grid.GetCellValue(row, column)));
    return cells;
}

// The Tooltip and Link columns after the series: their labels and colour.
void RefreshExtraColumns(kvGrid& grid, int series) {
    grid.SetLabelValue(wxHORIZONTAL, "Tooltip", series);
    grid.SetLabelValue(wxHORIZONTAL, "Link", series + 1);
    grid.ColourColumn(series, kExtraColumnColour);
    grid.ColourColumn(series + 1, kExtraColumnColour);
}

// Sizes a column, at least, to the wider of its label and `longest` (the longest text of its
// cells) as the toolkit's own fitting does, but measuring that one text instead of every cell:
// a table of many rows would hold the window for seconds.
void FitColumnToText(kvGrid& grid, int column, const wxString& longest) {
    constexpr int kTextRoom = 10;
    int width = grid.GetDefaultColSize();
    if (!longest.empty()) {
        const wxFont font = grid.GetDefaultCellFont();
        int height = 0;
        grid.GetTextExtent(ShownStart(longest), &width, &height, nullptr, nullptr, &font);
        width += kTextRoom;
    }
    width = std::max(width, grid.LabelWidth(grid.GetColLabelValue(column)));
    grid.SetColSize(column, width);
    grid.SetColMinimalWidth(column, width);
}

// The longer of two texts.
const wxString& Longer(const wxString& a, const wxString& b) {
    return b.length() > a.length() ? b : a;
}

}  // namespace

wxColour MainWindowClass::ElementColour(int index) const {
    const auto i = static_cast<std::size_t>(std::max(0, index));
    return wxColour(m_document->GetColorRed(i), m_document->GetColorGreen(i),
                    m_document->GetColorBlue(i));
}

int MainWindowClass::SeriesColumnCount() const {
    return std::max(0, m_grid->GetNumberCols() - 2);
}

int MainWindowClass::AddSeriesColumn(int rowsToClear) {
    const int column = SeriesColumnCount();
    m_grid->InsertCols(column, 1);
    const int rows = m_grid->GetNumberRows();
    const int clear = rowsToClear > 0 ? std::min(rowsToClear, rows) : rows;
    for (int row = 0; row < clear; ++row) m_grid->SetCellValue(row, column, wxString());
    const wxString label = wxString::Format("Series %i", column + 1);
    if (m_applyStyleChoice->GetCount() <= kListedSeries) m_applyStyleChoice->Append(label);
    SetSeriesLabel(column, label);
    if (m_document->GetMetatypeKind() == kMetatypeOther) {
        for (int row = 0; row < rows; ++row) m_grid->ColourRow(row, ElementColour(row));
    } else {
        m_grid->ColourColumn(column, ElementColour(column));
    }
    RefreshExtraColumns(*m_grid, SeriesColumnCount());
    m_grid->ForceRefresh();
    return column;
}

void MainWindowClass::RemoveSeriesColumn(int column) {
    const int series = SeriesColumnCount();
    if (column < 0 || column >= series) return;
    for (int c = column; c + 1 < series; ++c)
        m_grid->SetColLabelValue(c, m_grid->GetColLabelValue(c + 1));
    if (static_cast<unsigned>(column + 1) < m_applyStyleChoice->GetCount()) {
        const bool selected = m_applyStyleChoice->GetSelection() == column + 1;
        m_applyStyleChoice->Delete(static_cast<unsigned>(column + 1));
        if (selected) m_applyStyleChoice->SetSelection(0);
    }
    m_grid->DeleteCols(column, 1);
    // The next series not listed yet takes the place that became free.
    const unsigned listed = m_applyStyleChoice->GetCount() - 1;
    if (listed < kListedSeries && static_cast<int>(listed) < SeriesColumnCount())
        m_applyStyleChoice->Append(ShownStart(m_grid->GetColLabelValue(static_cast<int>(listed))));
    RefreshExtraColumns(*m_grid, SeriesColumnCount());
}

bool MainWindowClass::AddRow() {
    m_grid->AppendRows(1);
    const int row = m_grid->GetNumberRows() - 1;
    // By series the new row's cells take their columns' colours; by rows it has its own.
    if (m_document->GetMetatypeKind() == kMetatypeOther) m_grid->ColourRow(row, ElementColour(row));
    m_grid->SetRowLabelValue(row, wxString::Format("Row %i", row + 1));
    m_grid->ForceRefresh();
    return true;
}

void MainWindowClass::RemoveRow(int row) {
    const int rows = m_grid->GetNumberRows();
    if (row < 0 || row >= rows) return;
    for (int r = row; r + 1 < rows; ++r)
        m_grid->SetRowLabelValue(r, m_grid->GetRowLabelValue(r + 1));
    m_grid->DeleteRows(row, 1);
}

bool MainWindowClass::SetSeriesLabel(int column, const wxString& text) {
    if (column < 0 || column >= SeriesColumnCount()) return false;
    m_grid->SetColLabelValue(column, text);
    // Asked first: the toolkit counts the list's items one by one.
    if (static_cast<unsigned>(column) < kListedSeries &&
        static_cast<unsigned>(column + 1) < m_applyStyleChoice->GetCount())
        m_applyStyleChoice->SetString(static_cast<unsigned>(column + 1), ShownStart(text));
    return true;
}

bool MainWindowClass::SetRowLabel(int row, const wxString& text) {
    m_grid->SetRowLabelValue(row, text);
    return true;
}

bool MainWindowClass::LoadGridFromDocument(
    const std::function<bool(std::size_t done, std::size_t total)>& filled) {
    // Drawn once when filled: a grid not yet on the screen (a project opened at start) would
    // otherwise redraw columns beyond its width, areas of negative size.
    const wxGridUpdateLocker drawnOnce(m_grid);
    const int rows = std::max(0, m_document->GetRowCount());
    const int series = static_cast<int>(m_document->GetSeriesCount());
    m_grid->ClearGrid();
    if (SeriesColumnCount() > 0) m_grid->DeleteCols(0, SeriesColumnCount());
    if (m_grid->GetNumberRows() > 0) m_grid->DeleteRows(0, m_grid->GetNumberRows());
    if (rows > 0) m_grid->AppendRows(rows);
    m_applyStyleChoice->Clear();
    m_applyStyleChoice->Append("All Series");
    m_applyStyleChoice->SetSelection(0);
    // All columns at once: one by one, the grid's column bookkeeping costs the square of their
    // number.
    if (series > 0) m_grid->InsertCols(0, series);
    RefreshExtraColumns(*m_grid, series);
    const bool byRows = m_document->GetMetatypeKind() == kMetatypeOther;
    const auto text = [](const char16_t* value) { return FromU16(value != nullptr ? value : u""); };
    // Each series' cells and title, then each row's label, tooltip and link.
    const std::size_t total =
        (static_cast<std::size_t>(series) + 3) * static_cast<std::size_t>(rows) +
        static_cast<std::size_t>(series);
    std::size_t done = 0, asked = 0;
    const auto goOn = [&] {
        if (!filled || done - asked < kCellsPerCheck) return true;
        asked = done;
        return filled(done, total);
    };
    for (int s = 0; s < series; ++s) {
        const auto index = static_cast<std::uint16_t>(s);
        for (int row = 0; row < rows; ++row)
            m_grid->SetCellValue(row, s, text(m_document->GetValue(index, row)));
        const wxString title = text(m_document->GetSeriesTitle(index));
        if (static_cast<unsigned>(s) < kListedSeries) m_applyStyleChoice->Append(ShownStart(title));
        SetSeriesLabel(s, title);
        if (!byRows) m_grid->ColourColumn(s, ElementColour(s));
        done += static_cast<std::size_t>(rows) + 1;
        if (!goOn()) return false;
    }
    wxString longestTooltip, longestLink;
    for (int row = 0; row < rows; ++row) {
        if (byRows) m_grid->ColourRow(row, ElementColour(row));
        m_grid->SetRowLabelValue(row, text(m_document->GetLabel(row)));
        const wxString tooltip = text(m_document->GetTooltip(0, row));
        const wxString link = text(m_document->GetLink(0, row));
        m_grid->SetCellValue(row, series, tooltip);
        m_grid->SetCellValue(row, series + 1, link);
        longestTooltip = Longer(longestTooltip, tooltip);
        longestLink = Longer(longestLink, link);
        done += 3;
        if (!goOn()) return false;
    }
    RefreshExtraColumns(*m_grid, series);
    FitColumnToText(*m_grid, series, longestTooltip);
    FitColumnToText(*m_grid, series + 1, longestLink);
    m_grid->ForceRefresh();
    return true;
}

bool MainWindowClass::ApplyGridToDocument() {
    TakeUndoSnapshot();
    std::vector<std::u16string> values;
    values.reserve(static_cast<std::size_t>(SeriesColumnCount()));
    for (int column = 0; column < SeriesColumnCount(); ++column)
        values.push_back(EnclosedFields(ColumnCells(*m_grid, column)));
    // The project keeps the layout's variables through this reset itself.
    m_document->ReplaceSeries(values);
    const bool byRows = m_document->GetMetatypeKind() == kMetatypeOther;
    for (int column = 0; column < SeriesColumnCount(); ++column) {
        const auto index = static_cast<std::uint16_t>(column);
        if (!byRows)
            m_document->SetSeriesColor(index, HexColor(m_grid->GetColumnColour(column)).c_str());
        m_document->SetSeriesTitle(index, ToU16(m_grid->GetColLabelValue(column)).c_str());
    }
    if (byRows) {
        for (int row = 0; row < m_grid->GetNumberRows(); ++row)
            m_document->SetRowColor(static_cast<std::uint16_t>(row),
                                    HexColor(m_grid->GetRowColour(row)).c_str());
    }
    ApplyLabelsToDocument();
    ApplyTooltipsAndLinksToDocument();
    RefreshPreview();
    return true;
}

bool MainWindowClass::ApplyLabelsToDocument() {
    // Each label enclosed like the cells, so that commas and leading blanks stay in it.
    std::vector<std::u16string> labels;
    for (int row = 0; row < m_grid->GetNumberRows(); ++row)
        labels.push_back(ToU16(m_grid->GetRowLabelValue(row)));
    return m_document->SetLabels(EnclosedFields(labels).c_str());
}

bool MainWindowClass::ApplyTooltipsAndLinksToDocument() {
    const int series = SeriesColumnCount();
    const std::vector<std::u16string> tooltips = ColumnCells(*m_grid, series);
    const std::vector<std::u16string> links = ColumnCells(*m_grid, series + 1);
    const auto anyText = [](const std::vector<std::u16string>& cells) {
        return std::any_of(cells.begin(), cells.end(), [](const auto& c) { return !c.empty(); });
    };
    const std::u16string tooltipText = EnclosedFields(tooltips);
    const std::u16string linkText = EnclosedFields(links);
    const bool haveTooltips = anyText(tooltips), haveLinks = anyText(links);
    m_document->SetAllSeriesTooltips(haveTooltips ? tooltipText.c_str() : nullptr);
    m_document->SetAllSeriesLinks(haveLinks ? linkText.c_str() : nullptr);
    return true;
}

void MainWindowClass::OnGridCellChange(wxGridEvent& event) {
    const int row = event.GetRow(), column = event.GetCol();
    TakeUndoSnapshot();
    if (column < SeriesColumnCount()) {
        m_document->SetCell(static_cast<std::uint16_t>(column), row,
                            ToU16(m_grid->GetCellValue(row, column)).c_str());
    } else {
        ApplyTooltipsAndLinksToDocument();
    }
    m_document->SetFeatureFlags(4);
    RefreshPreview();
}

}  // namespace plotvane
