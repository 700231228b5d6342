#include "app/window/list_helpers.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace plotvane {

void DisplayNameFromFile(wxString& text) {
    wxString result;
    wxStringTokenizer words(text.Lower(), " ", wxTOKEN_STRTOK);
    while (words.HasMoreTokens()) {
        wxString word = words.GetNextToken();
        if (word == "3d") {
            word = "3D";
        } else if (word != "the" && word != "a" && word != "of" && word != "and" && word != "or") {
            word[0] = wxToupper(word[0]);
        }
        if (!result.empty()) result += ' ';
        result += word;
    }
    text = result;
}

void LoadListImage(wxImage& image, wxString& path) {
    if (!wxFileName::FileExists(path)) path = wxFileName(path).GetPath() + "/default.png";
    // A missing picture is an installation matter, not worth a message box per list item.
    wxLogNull quiet;
    if (!wxFileName::FileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_ANY)) {
        image.Destroy();
    }
}

bool LaunchBrowser(const wxString& address) {
    const wxScopedCharBuffer launcher(wxString(kBrowserLauncher).utf8_str());
    const wxScopedCharBuffer target(address.utf8_str());
    const char* const argv[] = {launcher.data(), target.data(), nullptr};
    if (wxExecute(argv, wxEXEC_ASYNC) > 0) return true;
    wxMessageBox("Could not open URI: " + address + " in default browser.", "Browsing problem",
                 wxOK | wxICON_EXCLAMATION);
    return false;
}

}  // namespace plotvane
