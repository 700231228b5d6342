// The dialogs that choose what to work on, acting on the main window, and the about box.
#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/start_dialogs.h"
#include "app/window/main_window.h"

namespace plotvane {

namespace {

// The project commands of the main window as the start, new-project and template dialogs use
// them.
class WindowDialogHost : public ProjectDialogHost {
public:
    explicit WindowDialogHost(MainWindowClass& window) : window_(window) {}

    // The window fills a wxArrayString, so the names are copied across; assign replaces whatever
    // paths held before and keeps the window's order.
    void FillTemplateList(wxListCtrl* list, std::vector<wxString>& paths) override {
        wxArrayString names;
        window_.FillTemplateList(list, names);
        paths.assign(names.begin(), names.end());
    }
    bool NewBlankProject() override { return window_.NewBlankProject(); }
    bool NewSampleProject() override { return window_.NewSampleProject(); }
    bool OpenProject(const wxString& path, bool check) override {
        return window_.OpenProject(path, check);
    }
    bool ApplyTemplate(const wxString& path) override { return window_.ApplyTemplate(path); }
    bool TakeUndoSnapshot() override { return window_.TakeUndoSnapshot(); }
    // Like the two setters after it, this only writes a field of the window: the call itself takes
    // no snapshot and redraws nothing.
    void EnableUndoSnapshots(bool enable) override { window_.m_undoEnabled = enable; }
    void EnablePreviewRefresh(bool enable) override { window_.m_previewRefreshEnabled = enable; }
    void SetModified(bool modified) override { window_.m_modified = modified; }
    wxString LastProject() const override { return window_.m_lastProject; }
    wxString WorkingDirectory() const override { return window_.m_workingDir; }

private:
    // Not owned, so the window must outlive the host. That holds below because each host is a
    // local of a member function running on that same window.
    MainWindowClass& window_;
};

}  // namespace

void MainWindowClass::OnNewProject(wxCommandEvent&) {
    // The host is declared before the dialog and so destroyed after it, which keeps the pointer
    // given to the dialog valid for the dialog's whole life.
    WindowDialogHost host(*this);
    newDialog dialog(&host, this, 10037, _("Create New Project"), wxDefaultPosition, wxDefaultSize,
                     kDialogCaption | wxSYSTEM_MENU | wxCLOSE_BOX);
    // Blocks until the dialog is closed. The result is not read, since the dialog reaches the
    // project through the host.
    dialog.ShowModal();
}

void MainWindowClass::OnOpenTemplate(wxCommandEvent&) {
    WindowDialogHost host(*this);
    openTemplateDialog dialog(&host, this, 10115, _("Open Chart Template"), wxDefaultPosition,
                              wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.ShowModal();
}

// No host is needed here, and the dialog is given no parent window.
void MainWindowClass::OnAbout(wxCommandEvent&) {
    aboutDialog dialog(nullptr, 10029, _("About"), wxDefaultPosition, wxSize(600, 350),
                       wxBORDER_SIMPLE | wxSYSTEM_MENU);
    dialog.ShowModal();
}

void MainWindowClass::ShowStartDialog() {
    WindowDialogHost host(*this);
    startDialog dialog(&host, this);
    dialog.ShowModal();
}

}  // namespace plotvane
