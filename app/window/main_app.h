// The application object: start-up (image handlers, the application folder, the settings,
// the main window, the start movie or the project named on the command line) and the engine's
// shutdown at exit.
#pragma once

#include <wx/app.h>
#include <wx/dnd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/window/end_request.h"
#include "app/window/private_folder.h"

namespace plotvane {

class MainWindowClass;

class MainApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

    // The folder of the installation data (the program's folder), without a trailing '/'; its
    // stray bytes travel as quenvar::PathFromBytes keeps them.
    const wxString& AppDirectory() const { return appPath_; }
    // The installation's file `name` (relative to its folder) as the system names it.
    std::filesystem::path InstallationFile(const wxString& name) const;
    void SetAppDirectory(const wxString& path) { appPath_ = path; }
    // The private folder of this process for scratch files (the preview movie and the like).
    wxString TempDirectory() const;
    // Makes the private folder unless it exists; false with a message box when it cannot.
    bool MakeTempDirectory();
    // Installs the settings file under the user's configuration folder.
    static void InstallConfiguration();
    // The project named on the command line, as the bytes given; set before the toolkit starts.
    static void SetProjectArgument(std::string bytes) { projectArgument_ = std::move(bytes); }

private:
    static void OnEndRequest(int signal);

    static inline std::optional<std::string> projectArgument_;

    wxString appPath_;
    std::unique_ptr<PrivateFolder> tempFolder_;
    std::unique_ptr<EndRequest> endRequest_;
};

// Opens a project dropped on the main window.
class ProjectDropTarget : public wxFileDropTarget {
public:
    explicit ProjectDropTarget(MainWindowClass* window) : window_(window) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    MainWindowClass* window_;
};

}  // namespace plotvane

wxDECLARE_APP(plotvane::MainApp);
