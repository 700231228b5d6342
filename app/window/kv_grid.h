// The Data tab's grid: the toolkit's grid with whole rows or columns coloured in the chart's
// element colours (alternate cells a shade darker, text black or white for contrast) and one
// label call that takes the orientation. Row and column labels take the width their text needs
// up to kMaxLabelWidth; a longer label ends in "…".
#pragma once

#include <wx/grid.h>

namespace plotvane {

class kvGrid : public wxGrid {
public:
    kvGrid() = default;
    kvGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS);

    static constexpr int kMaxLabelWidth = 200;
    // Makes the grid's table, whose labels widen their column or the row labels to fit.
    void CreateFittingGrid(int rows, int columns, wxGridSelectionModes selection);
    // The width a label's text needs, margins included, up to kMaxLabelWidth.
    int LabelWidth(const wxString& text) const;
    // Widens column `column`, or the row labels, to what `text` needs; never narrows.
    void FitColumnLabel(int column, const wxString& text);
    void FitRowLabel(const wxString& text);
    // Rows and the column labels `least` pixels high, or as high as a line of their text
    // needs at the system's font when that is more (accents above, descenders below).
    void FitLinesToText(int least);
    // `text` whole when it fits `width` pixels of `dc`'s font, else its longest start that fits
    // with "…" after it.
    static wxString LabelShown(const wxString& text, const wxDC& dc, int width);

    // Colours a whole row or column of a grid made by CreateFittingGrid (each cell shaded by
    // its place in the line); where a coloured row and column cross, the later colour holds.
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

    // This toolkit version moves every child of the grid when it scrolls, hidden ones too, and
    // GTK complains of each hidden one. A scroll that comes while the control of a finished edit
    // is still there (a click on a cell partly shown scrolls in the same step that ends the edit)
    // shows that control to GTK, unmapped, for the time of the move.
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

private:
    // Destroy the cell editor's control once editing ends, so that later scrolls meet no hidden
    // child. The grid makes the control anew for the next edit.
    void OnEditorHidden(wxGridEvent& event);
    void OnIdle(wxIdleEvent& event);

    // The editor last hidden, whose control goes at the next idle time outside any nested
    // loop. Held here, it is let go before the toolkit's grid destroys its windows.
    wxGridCellEditorPtr m_hiddenEditor;

    wxDECLARE_DYNAMIC_CLASS(kvGrid);
    wxDECLARE_EVENT_TABLE();
};

}  // namespace plotvane
