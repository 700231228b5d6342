// The Data tab's grid: the toolkit's grid with whole rows or columns coloured in the chart's
// element colours (alternate cells a shade darker, text black or white for contrast) and one
// label call that takes the orientation.
#pragma once

#include <wx/grid.h>

namespace plotvane {

class kvGrid : public wxGrid {
public:
    kvGrid() = default;
    kvGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS);

    void ColourRow(int row, const wxColour& colour);
    void ColourColumn(int column, const wxColour& colour);
    wxColour GetRowColour(int row);
    wxColour GetColumnColour(int column);
    // wxHORIZONTAL: the label of column `index`; otherwise of row `index`.
    void SetLabelValue(int orientation, const wxString& text, int index);
    wxString GetLabelValue(int orientation, int index);

    // The shade of cell `index` in a coloured line and the text colour that reads on it.
    static wxColour ShadeAt(const wxColour& colour, int index);
    static wxColour TextColourOn(const wxColour& background);

private:
    void ColourCell(int row, int column, const wxColour& background);

    wxDECLARE_DYNAMIC_CLASS(kvGrid);
    wxDECLARE_EVENT_TABLE();
};

}  // namespace plotvane
