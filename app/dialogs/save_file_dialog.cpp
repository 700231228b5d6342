#include "app/dialogs/save_file_dialog.h"

#include <wx/arrstr.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <algorithm>

namespace plotvane {

wxString WithFilterExtension(const wxString& path, const wxString& wildcard, int filterIndex) {
    const wxArrayString parts = wxSplit(wildcard, '|', '\0');
    const std::size_t at = 2 * static_cast<std::size_t>(std::max(filterIndex, 0)) + 1;
    if (at >= parts.size()) return path;
    // The filter's first pattern, "*.ext".
    const wxString pattern = parts[at].BeforeFirst(';').Trim().Trim(false);
    wxString extension;
    if (!pattern.StartsWith("*.", &extension) || extension.empty() ||
        extension.find_first_of("*?") != wxString::npos) {
        return path;
    }
    const wxFileName name(path);
    if (name.GetFullName().empty() || !name.GetExt().empty()) return path;
    // A trailing dot ("sales.") is a name without an extension too.
    return (path.EndsWith(".") ? path.substr(0, path.length() - 1) : path) + "." + extension;
}

wxString AskSavePath(wxWindow* parent, const wxString& title, const wxString& directory,
                     const wxString& name, const wxString& wildcard) {
    wxString folder = directory, fileName = name;
    for (;;) {
        // The toolkit's own overwrite question would ask about the name as typed, not the one
        // written: the question is asked here.
        wxFileDialog dialog(parent, title, folder, fileName, wildcard, wxFD_SAVE);
        if (dialog.ShowModal() != wxID_OK) return wxString();
        const wxString path =
            WithFilterExtension(dialog.GetPath(), wildcard, dialog.GetFilterIndex());
        if (!wxFileName::Exists(path)) return path;
        const wxFileName chosen(path);
        const int answer = wxMessageBox(
            wxString::Format(_("A file named \"%s\" already exists. Do you want to replace it?"),
                             chosen.GetFullName()),
            _("Confirm Save As"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, parent);
        if (answer == wxYES) return path;
        folder = chosen.GetPath();
        fileName = chosen.GetFullName();
    }
}

}  // namespace plotvane
