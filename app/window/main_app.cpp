#include "app/window/main_app.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/toplevel.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/dialogs/program_folder.h"
#include "app/dialogs/wx_text.h"
#include "app/window/installation_files.h"
#include "app/window/main_window.h"
#include "app/window/toolkit_assertions.h"
#include "app/window/window_ids.h"
#include "engine/core/code_pages.h"
#include "engine/core/session/engine_globals.h"

namespace plotvane {

namespace {

// Shows a top-level window and waits until the toolkit has put it on the screen. Under a window
// manager GTK maps a new frame only once the manager has told it the size of the decorations;
// a dialog mapped before its parent is not kept in front of it by the manager.
void ShowOnScreen(wxTopLevelWindow& window) {
    bool shown = false;
    const auto onShow = [&shown](wxShowEvent& event) {
        shown = shown || event.IsShown();
        event.Skip();
    };
    window.Bind(wxEVT_SHOW, onShow);
    window.Show(true);
    // The toolkit gives a silent window manager a second; this waits a little longer.
    const wxStopWatch clock;
    while (!shown && clock.Time() < 3000) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    window.Unbind(wxEVT_SHOW, onShow);
}

// Makes the settings folder and the folders above it that are missing, each for this user only;
// 0 when it is there and may be written, else the errno of the step that failed.
int MakeSettingsFolder(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) break;
    }
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// The toolkit's clipboard frees, as it ends, only the data of the selection it used last: the
// grid's commands copy to the clipboard, the help viewer's selections to the primary selection.
// Both are given up before it ends, so that neither copy is left unfreed.
void ReleaseSelections() {
    for (const bool primary : {true, false}) {
        wxTheClipboard->UsePrimarySelection(primary);
        wxTheClipboard->Clear();
    }
}

}  // namespace

bool MainApp::OnInit() {
    // The toolkit's own boxes are titled with it ("... Error"), not with the file's name.
    SetAppDisplayName(_("Plotvane Builder"));
    wxInitAllImageHandlers();

    // The system's bytes, which need not be text: installation files are opened by them.
    appPath_ = TextOf(ProgramFolder());
    if (appPath_.empty()) {
        wxMessageBox("Cannot find the folder of the program, which holds its data.",
                     _("Plotvane Builder"), wxOK | wxICON_ERROR);
        return false;
    }
#ifdef NDEBUG
    // A user's program goes on past a toolkit assertion; the engine's log keeps it.
    LogToolkitAssertions(ToU16(appPath_ + "/"));
#endif

    InstallConfiguration();
    if (!MakeTempDirectory()) return false;

    // The default frame: caption, system menu, minimise, maximise and close boxes and a resizable
    // border. No-border on GTK would take all of them away, and with them moving and resizing.
    auto* window = new MainWindowClass(nullptr, kIdMainWindow, _("Plotvane Builder"),
                                       wxDefaultPosition, wxSize(690, 680), wxDEFAULT_FRAME_STYLE);
    window->SetDropTarget(new ProjectDropTarget(window));
    // A request to end (logout, kill) closes the window as a close that cannot be refused, so
    // that settings are stored and the private folder goes.
    endRequest_ = std::make_unique<EndRequest>();
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) SetSignalHandler(signal, &MainApp::OnEndRequest);
    ShowOnScreen(*window);
    window->m_previewReady = true;
    window->m_modified = false;

    // The help book lies in the installation, never in the current directory.
    const wxString book = "help/plotvanebuilder.hhp";
    if (std::error_code error; std::filesystem::is_regular_file(InstallationFile(book), error)) {
        AddInstallationFileHandler();
        window->Help().AddBook(wxString(kInstallationProtocol) + ":" + book);
    }

    if (!projectArgument_) {
        window->LoadPreview(appPath_ + "/imgs/start.swf");
        window->ShowStartDialog();
    } else {
        // A relative name is relative to where the program was started; the folder's name is
        // bytes too, so it is joined before any conversion.
        std::string bytes = *projectArgument_;
        if (std::error_code error; !bytes.starts_with('/')) {
            // Without the current folder's name the relative name still opens as given.
            const std::string here = std::filesystem::current_path(error).native();
            if (!error) bytes = here + "/" + bytes;
        }
        wxFileName project(FromU16(quenvar::PathFromBytes(bytes)));
        project.Normalize(wxPATH_NORM_DOTS);
        // After the message the user works on what "Create a Blank Project" gives, not on the
        // bare grid the window was built with; the status line still says that the open failed.
        if (!window->OpenProject(project.GetFullPath(), true) && window->NewBlankProject()) {
            window->SetStatus("Could not open the project file '" +
                              ShownName(project.GetFullPath()) + "'");
        }
    }
    return true;
}

void MainApp::OnEndRequest(int) {
    wxGetApp().endRequest_->Request();
}

int MainApp::OnExit() {
    ReleaseSelections();
    endRequest_.reset();
    quenvar::EngineGlobals::Shutdown();
    tempFolder_.reset();
    return wxApp::OnExit();
}

std::filesystem::path MainApp::InstallationFile(const wxString& name) const {
    return PathOf(appPath_ + "/" + name);
}

wxString MainApp::TempDirectory() const {
    return tempFolder_ ? TextOf(tempFolder_->Path()) : wxString();
}

bool MainApp::MakeTempDirectory() {
    if (tempFolder_) return true;
    std::string error;
    const auto path = PrivateFolder::MakeUnder(PrivateFolder::DefaultParent(), error);
    if (!path) {
        wxMessageBox(wxString::FromUTF8(error), _("Plotvane Builder"), wxOK | wxICON_ERROR);
        return false;
    }
    tempFolder_ = std::make_unique<PrivateFolder>(*path);
    return true;
}

void MainApp::InstallConfiguration() {
    wxString folder;
    if (!wxGetEnv("XDG_CONFIG_HOME", &folder) || !folder.StartsWith("/")) {
        folder = wxFileName::GetHomeDir() + "/.config";
    }
    folder += "/plotvane-builder";
    auto* config = new wxFileConfig(_("Plotvane Builder"), "Kelvrane Software",
                                    folder + "/settings.ini", wxString(), wxCONFIG_USE_LOCAL_FILE);
    if (const int error = MakeSettingsFolder(folder.utf8_string()); error != 0) {
        // Said once, in the program's own words; the settings then live for this run only.
        config->DisableAutoSave();
        wxMessageBox(
            wxString::Format(_("Plotvane Builder cannot keep its settings: the folder '%s' "
                               "cannot be made or written: %s.\n\nThe program works as "
                               "usual, but the settings are not kept for the next time."),
                             folder, wxString::FromUTF8(std::strerror(error))),
            _("Plotvane Builder"), wxOK | wxICON_WARNING);
    }
    delete wxConfigBase::Set(config);
}

bool ProjectDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
    if (files.empty()) return false;
    if (!window_->AskSaveChanges("Save changes to current project before opening a new one?")) {
        return false;
    }
    return window_->OpenProject(files[0], true);
}

}  // namespace plotvane
