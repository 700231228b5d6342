#include "app/window/kv_grid.h"

#include <wx/dc.h>

#include <algorithm>

#include "app/dialogs/colour_pairs.h"

namespace plotvane {

wxIMPLEMENT_DYNAMIC_CLASS(kvGrid, wxGrid);

namespace {

// Space on each side of a label's text, as the grid draws it.
constexpr int kLabelMargin = 4;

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

class LabelAttrProvider : public wxGridCellAttrProvider {
public:
    const wxGridColumnHeaderRenderer& GetColumnHeaderRenderer(int) override { return column_; }
    const wxGridRowHeaderRenderer& GetRowHeaderRenderer(int) override { return row_; }

private:
    EllipsizingLabel<wxGridColumnHeaderRendererDefault> column_;
    EllipsizingLabel<wxGridRowHeaderRendererDefault> row_;
};

// The grid's strings, telling the grid of each new label.
class FittingTable : public wxGridStringTable {
public:
    FittingTable(int rows, int columns) : wxGridStringTable(rows, columns) {
        SetAttrProvider(new LabelAttrProvider);
    }
    void SetColLabelValue(int column, const wxString& text) override {
        wxGridStringTable::SetColLabelValue(column, text);
        if (auto* grid = dynamic_cast<kvGrid*>(GetView())) grid->FitColumnLabel(column, text);
    }
    void SetRowLabelValue(int row, const wxString& text) override {
        wxGridStringTable::SetRowLabelValue(row, text);
        if (auto* grid = dynamic_cast<kvGrid*>(GetView())) grid->FitRowLabel(text);
    }
};

}  // namespace

wxBEGIN_EVENT_TABLE(kvGrid, wxGrid)
wxEND_EVENT_TABLE()

kvGrid::kvGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxGrid(parent, id, pos, size, style, "panel") {}

wxString kvGrid::LabelShown(const wxString& text, const wxDC& dc, int width) {
    if (dc.GetTextExtent(text).x <= width) return text;
    const wxString ellipsis(wxUniChar(0x2026));
    const int room = width - dc.GetTextExtent(ellipsis).x;
    wxArrayInt ends;
    dc.GetPartialTextExtents(text, ends);
    std::size_t length = 0;
    while (length < ends.size() && ends[length] <= room) ++length;
    return text.Left(length) + ellipsis;
}

void kvGrid::CreateFittingGrid(int rows, int columns, wxGridSelectionModes selection) {
    SetTable(new FittingTable(rows, columns), true, selection);
}

int kvGrid::LabelWidth(const wxString& text) const {
    int width = 0, height = 0;
    const wxFont font = GetLabelFont();
    GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
    return std::min(width + 2 * kLabelMargin + 2, kMaxLabelWidth);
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

void kvGrid::ColourCell(int row, int column, const wxColour& background) {
    SetCellBackgroundColour(row, column, background);
    SetCellTextColour(row, column, TextColourOn(background));
}

void kvGrid::ColourRow(int row, const wxColour& colour) {
    for (int i = 0; i < GetNumberCols(); ++i) ColourCell(row, i, ShadeAt(colour, i));
}

void kvGrid::ColourColumn(int column, const wxColour& colour) {
    for (int i = 0; i < GetNumberRows(); ++i) ColourCell(i, column, ShadeAt(colour, i));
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
