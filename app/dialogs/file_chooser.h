// Every file dialog of the program: the toolkit's dialog with names that are bytes. A Linux file
// name need not be UTF-8, and the toolkit's strings give an empty path for one that is not, so
// the folder, the suggested name and the chosen file pass through the dialog byte for byte.
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <optional>

class wxWindow;

namespace plotvane {

struct ChosenFile {
    std::filesystem::path path;  // the file's own bytes
    int filterIndex = 0;         // the filter of the wildcard chosen
};

// Runs a wxFileDialog of `style` (wxFD_OPEN or wxFD_SAVE) that starts in `folder` and, for a save
// dialog, suggests `name` (both as wx_text.h holds names). A suggested name with stray bytes is
// shown with them as "\xFF"; taken as shown, it is the suggested name itself. Nothing when the
// user cancelled.
std::optional<ChosenFile> RunFileDialog(wxWindow* parent, const wxString& message,
                                        const wxString& folder, const wxString& name,
                                        const wxString& wildcard, long style);

}  // namespace plotvane
