// The recording's progress dialog: the toolkit's generic progress dialog whose abort button
// reads "Done", padded so that it is wide enough to find.
#pragma once

#include <wx/progdlg.h>

class wxProgressDialog2 : public wxGenericProgressDialog {
public:
    wxProgressDialog2(const wxString& title, const wxString& message, int maximum, wxWindow* parent,
                      int style);

private:
    wxDECLARE_ABSTRACT_CLASS(wxProgressDialog2);
};
