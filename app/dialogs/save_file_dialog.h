// The save dialog of every command that writes a file the user names: the project's "Save
// Project As" and each publish dialog's "Save...".
#pragma once

#include <wx/string.h>

class wxWindow;

namespace plotvane {

// `path` with the extension of filter `filterIndex` of `wildcard` ("Name|*.ext|...") added when
// its file name has none; unchanged when it has one or the filter names no single extension
// ("*.*").
wxString WithFilterExtension(const wxString& path, const wxString& wildcard, int filterIndex);

// Asks for the file to write: a name typed without an extension gets the chosen filter's, and
// when that final name exists the user is asked whether to replace it ("No" goes back to the
// save dialog). The final path, or empty when the user cancelled.
wxString AskSavePath(wxWindow* parent, const wxString& title, const wxString& directory,
                     const wxString& name, const wxString& wildcard);

}  // namespace plotvane
