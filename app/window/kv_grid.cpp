#include "app/window/kv_grid.h"

namespace plotvane {

wxIMPLEMENT_DYNAMIC_CLASS(kvGrid, wxGrid);

wxBEGIN_EVENT_TABLE(kvGrid, wxGrid)
wxEND_EVENT_TABLE()

kvGrid::kvGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxGrid(parent, id, pos, size, style, "panel") {}

wxColour kvGrid::ShadeAt(const wxColour& colour, int index) {
    if (index % 2 == 0) return colour;
    // Odd cells are 7.5 % darker, each component cut to an integer.
    const auto darker = [](unsigned char c) { return static_cast<unsigned char>(c * 0.925); };
    return wxColour(darker(colour.Red()), darker(colour.Green()), darker(colour.Blue()));
}

wxColour kvGrid::TextColourOn(const wxColour& background) {
    const float brightness =
        0.299f * background.Red() + 0.587f * background.Green() + 0.114f * background.Blue();
    return brightness > 128.0f ? *wxBLACK : *wxWHITE;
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
