// The toolkit's file system reaches the installation's files by the folder's bytes: its own
// handler of local files takes names as text and loses a folder name that is not text. The help
// book and its pages are opened as "installation:" + the name relative to the program's folder.
#pragma once

#include <wx/filesys.h>

namespace plotvane {

inline constexpr char kInstallationProtocol[] = "installation";

class InstallationFileHandler : public wxFileSystemHandler {
public:
    bool CanOpen(const wxString& location) override;
    wxFSFile* OpenFile(wxFileSystem& fs, const wxString& location) override;
};

// Registers the handler with the toolkit once.
void AddInstallationFileHandler();

}  // namespace plotvane
