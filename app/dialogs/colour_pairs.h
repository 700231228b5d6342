// Colours the program sets come in pairs of text and background that stay readable whatever
// the desktop's theme: text left in the theme's colour would be light under a dark theme, and
// unreadable on a light background the program chose.
#pragma once

#include <wx/colour.h>
#include <wx/window.h>

namespace plotvane {

// The blue-grey of the window's lists, grid and preview, and the text drawn on it.
inline const wxColour kPanelColour(162, 174, 200);
inline const wxColour kPanelTextColour(0, 0, 0);

inline void PaintAsPanel(wxWindow& control) {
    control.SetBackgroundColour(kPanelColour);
    control.SetForegroundColour(kPanelTextColour);
}

// The contrast ratio of two colours as the web's accessibility guidelines define it: from 1
// (the same) to 21 (black and white); text needs 4.5.
double ContrastRatio(const wxColour& first, const wxColour& second);

}  // namespace plotvane
