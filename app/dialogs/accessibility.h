// What a screen reader learns of the window's controls, set through the toolkit's accessibility
// interface (wxWidgets on GTK has none of its own): each control's name as a sighted user reads
// it beside the control, and the notebooks' tabs kept sound while their pages go.
#pragma once

#include <wx/string.h>

#include <initializer_list>

class wxNotebook;
class wxWindow;

namespace plotvane {

// Names `control` by the text a sighted user reads beside it: its caption, its label or its
// tooltip. A label's mnemonic and trailing colon are not read ("&Width:" names it "Width"). A
// drop-down list keeps this name whatever item it shows; a control drawn in several windows (the
// grid, a list) names each of them.
void SetAccessibleName(wxWindow& control, const wxString& text);

// The same for a push button the program draws itself, which the toolkit knows as a bare panel.
void SetAccessibleButtonName(wxWindow& button, const wxString& text);

// Names the notebook's tabs by their titles, in page order.
void SetTabNames(wxNotebook& notebook, std::initializer_list<wxString> titles);

// The toolkit's account of a tab asks the notebook for the tab of a page it has just taken out,
// and complains, when its pages go with their window while a screen reader listens: the tabs
// are hidden first, as the window goes, so that each tab's account stands on its page alone.
void HideTabsWhenTheWindowGoes(wxNotebook& notebook);

}  // namespace plotvane
