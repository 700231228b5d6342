// The keys that move the keyboard focus about the main window, as in other GTK programs.
#pragma once

class wxFrame;
class wxNotebook;

namespace plotvane {

// Ctrl+Tab and Ctrl+Shift+Tab move the focus to the next and previous control from any
// control, the grid too (whose Tab moves between its cells); Ctrl+Page Down and Ctrl+Page Up
// show the next and previous tab of `notebook` from anywhere in `frame`, the focus going to the
// control it last had on that tab (else its first).
void RouteFocusKeys(wxFrame& frame, wxNotebook& notebook);

}  // namespace plotvane
