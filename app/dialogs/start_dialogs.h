// The dialogs that choose what to work on: the start dialog shown once at start-up, the "Create
// New Project" dialog and the "Open Chart Template" dialog. All three list the chart templates
// with thumbnails plus an entry for a template file anywhere else, and act on the main window
// through the project commands it offers (ProjectDialogHost).
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <vector>

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxRadioButton;

namespace plotvane {

// What the dialogs need of the main window.
class ProjectDialogHost {
public:
    virtual ~ProjectDialogHost() = default;
    // Fills the list with the templates and `paths` with their files (each item's data is its
    // index there; the last item, "Open External Template...", carries -1).
    virtual void FillTemplateList(wxListCtrl* list, std::vector<wxString>& paths) = 0;
    virtual bool NewBlankProject() = 0;
    virtual bool NewSampleProject() = 0;
    virtual bool OpenProject(const wxString& path, bool checkExtension) = 0;
    virtual bool ApplyTemplate(const wxString& path) = 0;
    virtual bool TakeUndoSnapshot() = 0;
    virtual void EnableUndoSnapshots(bool enable) = 0;
    virtual void EnablePreviewRefresh(bool enable) = 0;
    virtual void SetModified(bool modified) = 0;
    virtual wxString LastProject() const = 0;
    virtual wxString WorkingDirectory() const = 0;
};

// Asks for a project file (message, initial folder); empty when cancelled. Tests replace it.
using ProjectFileChooser = std::function<wxString(const wxString& message, const wxString& folder)>;
// Asks the yes-or-no question of applying a template; the toolkit's answer (wxYES ...).
using ApplyQuestion = std::function<int()>;

// A caption with the window manager's border. A simple border on GTK takes every decoration
// away, the title bar with it, and the dialog can no longer be moved.
inline constexpr long kDialogCaption = wxCAPTION;

class newDialog : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(newDialog);
    wxDECLARE_EVENT_TABLE();

public:
    newDialog() = default;
    newDialog(ProjectDialogHost* host, wxWindow* parent, wxWindowID id = 10037,
              const wxString& caption = _("Create New Project"),
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = kDialogCaption | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(ProjectDialogHost* host, wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos, const wxSize& size, long style);
    void CreateControls();
    void SetFileChooser(ProjectFileChooser chooser) { chooser_ = std::move(chooser); }

    wxRadioButton* TemplateRadio() const { return templateRadio_; }
    wxRadioButton* BlankRadio() const { return blankRadio_; }
    wxListCtrl* TemplateList() const { return list_; }
    wxCheckBox* SampleBox() const { return sample_; }

    void OnTemplateSelected(wxListEvent& event);
    // Return (or a double click) on a template: OK.
    void OnTemplateActivated(wxListEvent& event);
    void OnCreate(wxCommandEvent& event);

private:
    wxRadioButton* templateRadio_ = nullptr;
    wxListCtrl* list_ = nullptr;
    wxCheckBox* sample_ = nullptr;
    wxRadioButton* blankRadio_ = nullptr;
    wxButton* ok_ = nullptr;
    std::vector<wxString> paths_;
    ProjectDialogHost* host_ = nullptr;
    ProjectFileChooser chooser_;
};

class openTemplateDialog : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(openTemplateDialog);
    wxDECLARE_EVENT_TABLE();

public:
    openTemplateDialog() = default;
    openTemplateDialog(ProjectDialogHost* host, wxWindow* parent, wxWindowID id = 10115,
                       const wxString& caption = _("Open Chart Template"),
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(ProjectDialogHost* host, wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos, const wxSize& size, long style);
    void CreateControls();
    void SetFileChooser(ProjectFileChooser chooser) { chooser_ = std::move(chooser); }
    void SetApplyQuestion(ApplyQuestion question) { question_ = std::move(question); }

    // 1 applied (or nothing new to apply), 0 not applied.
    int ApplySelectedTemplate();

    wxListCtrl* TemplateList() const { return list_; }
    wxButton* ApplyButton() const { return apply_; }

    void OnTemplateSelected(wxListEvent& event);
    void OnTemplateActivated(wxListEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);

private:
    wxListCtrl* list_ = nullptr;
    wxButton* ok_ = nullptr;
    wxButton* apply_ = nullptr;
    std::vector<wxString> paths_;
    bool confirmTemplateOnce_ = true;
    ProjectDialogHost* host_ = nullptr;
    ProjectFileChooser chooser_;
    ApplyQuestion question_;
};

class startDialog : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(startDialog);
    wxDECLARE_EVENT_TABLE();

public:
    startDialog() = default;
    startDialog(ProjectDialogHost* host, wxWindow* parent, wxWindowID id = 10114,
                const wxString& caption = _("Welcome to Plotvane Builder!"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = kDialogCaption);
    bool Create(ProjectDialogHost* host, wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos, const wxSize& size, long style);
    void CreateControls();
    void SetFileChooser(ProjectFileChooser chooser) { chooser_ = std::move(chooser); }
    // The start picture compiled into the program for "imgs/static/start.png", else empty.
    static wxBitmap GetBitmapResource(const wxString& name);

    wxRadioButton* TemplateRadio() const { return templateRadio_; }
    wxRadioButton* BlankRadio() const { return blankRadio_; }
    wxRadioButton* ExistingRadio() const { return existingRadio_; }
    wxRadioButton* LastRadio() const { return lastRadio_; }
    wxListCtrl* TemplateList() const { return list_; }
    wxCheckBox* SampleBox() const { return sample_; }
    bool TemplateLoaded() const { return templateLoaded_; }

    void OnTemplateSelected(wxListEvent& event);
    void OnTemplateActivated(wxListEvent& event);
    void OnStart(wxCommandEvent& event);
    // Escape or the window manager: a blank project, as if it had been chosen.
    void OnLeave(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    // The project of the template at `path`, on sample data when the box is ticked.
    void LoadTemplate(const wxString& path);

    wxRadioButton* templateRadio_ = nullptr;
    wxListCtrl* list_ = nullptr;
    wxCheckBox* sample_ = nullptr;
    wxRadioButton* blankRadio_ = nullptr;
    wxRadioButton* existingRadio_ = nullptr;
    wxRadioButton* lastRadio_ = nullptr;
    wxButton* start_ = nullptr;
    std::vector<wxString> paths_;
    bool templateLoaded_ = false;
    // What the loaded project was made of: its template and whether on sample data.
    wxString loadedPath_;
    bool loadedOnSample_ = false;
    ProjectDialogHost* host_ = nullptr;
    ProjectFileChooser chooser_;
};

}  // namespace plotvane
