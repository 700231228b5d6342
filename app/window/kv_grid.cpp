#include "app/window/kv_grid.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dc.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/dialogs/colour_pairs.h"
#include "app/window/shown_text.h"

namespace plotvane {

wxIMPLEMENT_DYNAMIC_CLASS(kvGrid, wxGrid);

namespace {

// Space on each side of a label's text, as the grid draws it.
constexpr int kLabelMargin = 4;
// Above and below a line of text in a row or a label.
constexpr int kLineMargin = 2;

// Draws a label cut to its cell with "…" at its end.
template <typename Base>
class EllipsizingLabel : public Base {
public:
    void DrawLabel(const wxGrid& grid, wxDC& dc, const wxString& value, const wxRect& rect,
                   int horizAlign, int vertAlign, int textOrientation) const override {
        dc.SetFont(grid.GetLabelFont());
        const wxString shown = kvGrid::LabelShown(value, dc, rect.width - 2 * kLabelMargin);
        Base::DrawLabel(grid, dc, shown, rect, horizAlign, vertAlign, textOrientation);
    }
};

// Draws and measures a cell's text as far as a screen can show it: the toolkit's own renderer
// lays out the whole text, which for millions of characters holds the window for minutes.
class ShownTextRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        const wxString text = grid.GetCellValue(row, col);
        if (text.length() <= MostShownCharacters()) {
            wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
            return;
        }
        // The background alone, then the start of the text within the cell.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        SetTextColoursAndFont(grid, attr, dc, isSelected);
        grid.DrawTextRectangle(dc, ShownStart(text), rect.Deflate(kCellMargin, kCellMargin), attr);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override {
        return DoGetBestSize(attr, dc, ShownStart(grid.GetCellValue(row, col)));
    }
    wxGridCellRenderer* Clone() const override { return new ShownTextRenderer(*this); }

private:
    // Between a cell's border and its text, as the toolkit's renderer leaves it.
    static constexpr int kCellMargin = 1;
};

// The colours of whole rows and columns, kept per line rather than per cell, so that a large
// table's colours take memory for its lines only. A cell takes the colour of its row or of its
// column, whichever was coloured later, shaded by its place along that line.
class LineColours {
public:
    void ColourRow(std::size_t row, const wxColour& colour) { Colour(rows_, row, colour); }
    void ColourColumn(std::size_t column, const wxColour& colour) {
        Colour(columns_, column, colour);
    }
    std::optional<wxColour> At(std::size_t row, std::size_t column) const {
        const std::uint64_t rowOrder = row < rows_.size() ? rows_[row].order : 0;
        const std::uint64_t columnOrder = column < columns_.size() ? columns_[column].order : 0;
        if (rowOrder == 0 && columnOrder == 0) return std::nullopt;
        if (rowOrder > columnOrder)
            return kvGrid::ShadeAt(rows_[row].colour, static_cast<int>(column));
        return kvGrid::ShadeAt(columns_[column].colour, static_cast<int>(row));
    }
    void InsertRows(std::size_t at, std::size_t count) { Insert(rows_, at, count); }
    void DeleteRows(std::size_t at, std::size_t count) { Erase(rows_, at, count); }
    void InsertColumns(std::size_t at, std::size_t count) { Insert(columns_, at, count); }
    void DeleteColumns(std::size_t at, std::size_t count) { Erase(columns_, at, count); }

private:
    struct Line {
        wxColour colour;
        std::uint64_t order = 0;  // when it was coloured; 0: never
    };
    void Colour(std::vector<Line>& lines, std::size_t index, const wxColour& colour) {
        if (index >= lines.size()) lines.resize(index + 1);
        lines[index] = {colour, ++lastOrder_};
    }
    static void Insert(std::vector<Line>& lines, std::size_t at, std::size_t count) {
        if (at < lines.size())
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), count, Line{});
    }
    static void Erase(std::vector<Line>& lines, std::size_t at, std::size_t count) {
        if (at >= lines.size()) return;
        const std::size_t end = std::min(lines.size(), at + count);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at),
                    lines.begin() + static_cast<std::ptrdiff_t>(end));
    }

    std::vector<Line> rows_, columns_;
    std::uint64_t lastOrder_ = 0;
};

class GridAttrProvider : public wxGridCellAttrProvider {
public:
    const wxGridColumnHeaderRenderer& GetColumnHeaderRenderer(int) override { return column_; }
    const wxGridRowHeaderRenderer& GetRowHeaderRenderer(int) override { return row_; }
    wxGridCellAttr* GetAttr(int row, int column, wxGridCellAttr::wxAttrKind kind) const override {
        wxGridCellAttr* attr = wxGridCellAttrProvider::GetAttr(row, column, kind);
        if (row < 0 || column < 0) return attr;
        const std::optional<wxColour> background =
            lines_.At(static_cast<std::size_t>(row), static_cast<std::size_t>(column));
        if (!background) return attr;
        wxGridCellAttr* coloured = attr != nullptr ? attr->Clone() : new wxGridCellAttr;
        if (attr != nullptr) attr->DecRef();
        coloured->SetBackgroundColour(*background);
        coloured->SetTextColour(kvGrid::TextColourOn(*background));
        return coloured;
    }
    LineColours& Lines() { return lines_; }

private:
    EllipsizingLabel<wxGridColumnHeaderRendererDefault> column_;
    EllipsizingLabel<wxGridRowHeaderRendererDefault> row_;
    LineColours lines_;
};

// The grid's strings, telling the grid of each new label and keeping the line colours in step
// with the rows and columns.
class FittingTable : public wxGridStringTable {
public:
    FittingTable(int rows, int columns)
        : wxGridStringTable(rows, columns), provider_(new GridAttrProvider) {
        SetAttrProvider(provider_);
    }
    GridAttrProvider& Provider() { return *provider_; }

    void SetColLabelValue(int column, const wxString& text) override {
        wxGridStringTable::SetColLabelValue(column, text);
        if (auto* grid = dynamic_cast<kvGrid*>(GetView())) grid->FitColumnLabel(column, text);
    }
    void SetRowLabelValue(int row, const wxString& text) override {
        wxGridStringTable::SetRowLabelValue(row, text);
        if (auto* grid = dynamic_cast<kvGrid*>(GetView())) grid->FitRowLabel(text);
    }
    bool InsertRows(size_t at, size_t count) override {
        if (!wxGridStringTable::InsertRows(at, count)) return false;
        provider_->Lines().InsertRows(at, count);
        return true;
    }
    bool DeleteRows(size_t at, size_t count) override {
        if (!wxGridStringTable::DeleteRows(at, count)) return false;
        provider_->Lines().DeleteRows(at, count);
        return true;
    }
    bool InsertCols(size_t at, size_t count) override {
        if (!wxGridStringTable::InsertCols(at, count)) return false;
        provider_->Lines().InsertColumns(at, count);
        return true;
    }
    bool DeleteCols(size_t at, size_t count) override {
        if (!wxGridStringTable::DeleteCols(at, count)) return false;
        provider_->Lines().DeleteColumns(at, count);
        return true;
    }

private:
    GridAttrProvider* provider_;  // owned by the table
};

}  // namespace

wxBEGIN_EVENT_TABLE(kvGrid, wxGrid)
    EVT_GRID_EDITOR_HIDDEN(kvGrid::OnEditorHidden)
    EVT_IDLE(kvGrid::OnIdle)
wxEND_EVENT_TABLE()

kvGrid::kvGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxGrid(parent, id, pos, size, style, "panel") {}

void kvGrid::OnEditorHidden(wxGridEvent& event) {
    event.Skip();
    m_hiddenEditor = wxGridCellEditorPtr(GetCellEditor(event.GetRow(), event.GetCol()));
}

void kvGrid::OnIdle(wxIdleEvent& event) {
    event.Skip();
    if (!m_hiddenEditor) return;
    // The editor hides from inside its control's own key handling (Return, Escape), and what
    // the edit runs may show a dialog or yield: the control stays until every handler on the
    // stack has returned, which holds once the outermost loop is idle again.
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop != nullptr && (loop != wxTheApp->GetMainLoop() || loop->IsYielding())) return;
    const wxGridCellEditorPtr editor = m_hiddenEditor;
    m_hiddenEditor = wxGridCellEditorPtr();
    if (editor->IsCreated() && !editor->GetWindow()->IsShown()) editor->Destroy();
}

void kvGrid::ScrollWindow(int dx, int dy, const wxRect* rect) {
    GtkWidget* hidden = nullptr;
    if (m_hiddenEditor && m_hiddenEditor->IsCreated() && !m_hiddenEditor->GetWindow()->IsShown())
        hidden = m_hiddenEditor->GetWindow()->m_widget;
    if (hidden != nullptr) {
        gtk_widget_set_child_visible(hidden, FALSE);
        gtk_widget_show(hidden);
    }
    wxGrid::ScrollWindow(dx, dy, rect);
    if (hidden != nullptr) {
        gtk_widget_hide(hidden);
        gtk_widget_set_child_visible(hidden, TRUE);
    }
}

wxString kvGrid::LabelShown(const wxString& text, const wxDC& dc, int width) {
    // What lies past the screens' width never shows: only the start is measured.
    const wxString start = text.Left(MostShownCharacters());
    if (start.length() == text.length() && dc.GetTextExtent(text).x <= width) return text;
    const wxString ellipsis(wxUniChar(0x2026));
    const int room = width - dc.GetTextExtent(ellipsis).x;
    wxArrayInt ends;
    dc.GetPartialTextExtents(start, ends);
    std::size_t length = 0;
    while (length < ends.size() && ends[length] <= room) ++length;
    return start.Left(length) + ellipsis;
}

void kvGrid::CreateFittingGrid(int rows, int columns, wxGridSelectionModes selection) {
    SetTable(new FittingTable(rows, columns), true, selection);
    SetDefaultRenderer(new ShownTextRenderer);
}

int kvGrid::LabelWidth(const wxString& text) const {
    int width = 0, height = 0;
    const wxFont font = GetLabelFont();
    GetTextExtent(ShownStart(text), &width, &height, nullptr, nullptr, &font);
    return std::min(width + 2 * kLabelMargin + 2, kMaxLabelWidth);
}

void kvGrid::FitLinesToText(int least) {
    // A capital with an accent and letters that reach below the line: the line's whole height.
    const wxString sample = wxString::FromUTF8("\xC3\x8Egjy");
    const auto lineHeight = [this, &sample](const wxFont& font) {
        int width = 0, height = 0;
        GetTextExtent(sample, &width, &height, nullptr, nullptr, &font);
        return height + 2 * kLineMargin;
    };
    SetDefaultRowSize(std::max(least, lineHeight(GetDefaultCellFont())), true);
    SetColLabelSize(std::max(least, lineHeight(GetLabelFont())));
}

void kvGrid::FitColumnLabel(int column, const wxString& text) {
    const int width = LabelWidth(text);
    if (column < GetNumberCols() && GetColSize(column) < width) SetColSize(column, width);
}

void kvGrid::FitRowLabel(const wxString& text) {
    const int width = LabelWidth(text);
    if (GetRowLabelSize() < width) SetRowLabelSize(width);
}

wxColour kvGrid::ShadeAt(const wxColour& colour, int index) {
    if (index % 2 == 0) return colour;
    // Odd cells are 7.5 % darker, each component cut to an integer.
    const auto darker = [](unsigned char c) { return static_cast<unsigned char>(c * 0.925); };
    return wxColour(darker(colour.Red()), darker(colour.Green()), darker(colour.Blue()));
}

wxColour kvGrid::TextColourOn(const wxColour& background) {
    // One of the two always holds 4.5:1.
    return ContrastRatio(*wxBLACK, background) >= ContrastRatio(*wxWHITE, background) ? *wxBLACK
                                                                                      : *wxWHITE;
}

void kvGrid::ColourRow(int row, const wxColour& colour) {
    auto* table = dynamic_cast<FittingTable*>(GetTable());
    if (table == nullptr || row < 0) return;
    table->Provider().Lines().ColourRow(static_cast<std::size_t>(row), colour);
    ClearAttrCache();
}

void kvGrid::ColourColumn(int column, const wxColour& colour) {
    auto* table = dynamic_cast<FittingTable*>(GetTable());
    if (table == nullptr || column < 0) return;
    table->Provider().Lines().ColourColumn(static_cast<std::size_t>(column), colour);
    ClearAttrCache();
}

wxColour kvGrid::GetRowColour(int row) {
    return GetCellBackgroundColour(row, 0);
}

wxColour kvGrid::GetColumnColour(int column) {
    return GetCellBackgroundColour(0, column);
}

void kvGrid::SetLabelValue(int orientation, const wxString& text, int index) {
    if (orientation == wxHORIZONTAL) {
        SetColLabelValue(index, text);
    } else {
        SetRowLabelValue(index, text);
    }
}

wxString kvGrid::GetLabelValue(int orientation, int index) {
    return orientation == wxHORIZONTAL ? GetColLabelValue(index) : GetRowLabelValue(index);
}

}  // namespace plotvane
