/*
 * Builds three modal choosers and turns the user's choice into calls on a ProjectDialogHost, whose
 * true or false answers mostly decide whether a dialog may end. Each Create stores the host and
 * file chooser, makes the window, then its controls, fits it, and lets the host fill the template
 * list, which fits it again. The list's item data leads through SelectedTemplatePath to the path
 * given to ApplyTemplate. newDialog applies a template on OK, openTemplateDialog on OK or Apply,
 * and startDialog as soon as one is picked. Undo snapshots are switched off around each
 * application and must come back on afterwards.
 */
#include "app/dialogs/start_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <optional>

#include "app/dialogs/colour_pairs.h"
#include "app/dialogs/file_chooser.h"
#include "app/dialogs/list_keys.h"
#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/start_picture.h"
#include "app/dialogs/text_room.h"
#include "app/dialogs/wx_text.h"

namespace plotvane {

namespace {

// The event tables find handlers by these numbers. The dialogs can share kIdTemplateList and kIdOK
// because each has its own table. kIdOK is not wxID_OK, so wxDialog's built-in handling does not
// close the window and the handler decides.
enum {
    kIdTemplateList = 10000,
    kIdOK = 10001,  // "OK" of the new-project and template dialogs, "Start" of the start dialog
    kIdSampleData = 10002,
    kIdNewTemplate = 10003,
    kIdNewBlank = 10004,
    kIdStartTemplate = 10005,
    kIdStartExisting = 10006,
    kIdStartBlank = 10007,
    kIdStartLast = 10008,
    kIdApply = 10116,
};

const wxColour kOptionColour(19, 88, 47);
const wxColour kUnavailableOptionColour(150, 150, 150);

// The options' text: 9 points beside the usual 10-point system font, and as much larger as a
// larger system font is.
int OptionPoints() {
    // Nine tenths of the system size, where the added 5 rounds to the nearest point: 10 gives 95 /
    // 10 = 9, 12 gives 113 / 10 = 11 and 20 gives 185 / 10 = 18. A system size of 8 would give 7
    // and is raised to 9.
    const int system = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    return std::max(9, (9 * system + 5) / 10);
}

// Text and background colour are set together, so a system theme with light text or a dark
// background cannot make the options unreadable.
void StyleOption(wxWindow* control) {
    control->SetForegroundColour(kOptionColour);
    control->SetBackgroundColour(*wxWHITE);
    control->SetFont(wxFont(OptionPoints(), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL,
                            wxFONTWEIGHT_NORMAL, false, wxS("Verdana")));
}

// With style 0 the button joins the group begun by the last sibling that had wxRB_GROUP, so the
// order of creation decides which options exclude each other.
wxRadioButton* Radio(wxWindow* parent, wxWindowID id, const wxString& label, bool value,
                     long style = 0) {
    auto* radio = new wxRadioButton(parent, id, label, wxDefaultPosition, wxSize(300, -1), style);
    StyleOption(radio);
    radio->SetValue(value);
    return radio;
}

wxCheckBox* SampleDataBox(wxWindow* parent) {
    auto* box = new wxCheckBox(parent, kIdSampleData, _("Generate sample data"), wxDefaultPosition,
                               wxSize(180, -1));
    StyleOption(box);
    box->SetValue(true);
    return box;
}

// wxLC_SINGLE_SEL matters to SelectedTemplatePath, which reads just the first selected item.
wxListCtrl* TemplateListControl(wxWindow* parent) {
    auto* list = new wxListCtrl(
        parent, kIdTemplateList, wxDefaultPosition, wxSize(500, 180),
        wxLC_ICON | wxLC_ALIGN_LEFT | wxLC_AUTOARRANGE | wxLC_SINGLE_SEL | wxBORDER_SIMPLE);
    StepAlongTheRow(*list);
    PickOnSpaceOrReturn(*list);
    return list;
}

// The returned function keeps the bare parent pointer, so it must not be called after that window
// is gone. The dialogs pass themselves and hold the result as a member. A cancelled file dialog
// becomes an empty string, which callers take as "do nothing".
ProjectFileChooser StandardChooser(wxWindow* parent) {
    return [parent](const wxString& message, const wxString& folder) {
        const std::optional<ChosenFile> chosen =
            RunFileDialog(parent, message, folder, wxEmptyString,
                          _("Plotvane Project Files (*.pvp)|*.pvp"), wxFD_OPEN);
        return chosen ? TextOf(chosen->path) : wxString();
    };
}

// The path of the selected template: the external file chosen for the last item, else the
// dialog's own entry. Nothing when no item is selected.
std::optional<wxString> SelectedTemplatePath(wxListCtrl* list, const std::vector<wxString>& paths,
                                             const ProjectFileChooser& chooser,
                                             ProjectDialogHost* host) {
    // Starting at -1 makes the search include item 0; a result of -1 means that nothing is
    // selected.
    const long item = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0) return std::nullopt;
    // The cast back to long restores the -1 that marks the item for an external file. Other values
    // are indexes into `paths`: with four entries, 0 to 3 give a path, -1 opens the chooser and 4
    // gives an empty string.
    const auto data = static_cast<long>(list->GetItemData(item));
    if (data == -1) {
        return chooser(_("Choose a template to start with"),
                       host != nullptr ? host->WorkingDirectory() : wxString());
    }
    // An index without an entry ends like a cancelled chooser, with an empty path, and not like a
    // missing selection, for which callers ring the bell.
    if (data < 0 || static_cast<std::size_t>(data) >= paths.size()) return wxString();
    return paths[static_cast<std::size_t>(data)];
}

// The group box without a label that holds options.
wxStaticBoxSizer* OptionGroup(wxWindow* parent) {
    // The sizer makes the box, but the options are created as children of the dialog. Radio
    // buttons in different boxes are therefore siblings and can form one group.
    return new wxStaticBoxSizer(wxVERTICAL, parent, wxEmptyString);
}

// The group both project dialogs open with: the template choice, the template list and the
// sample-data box.
wxStaticBoxSizer* TemplateGroup(wxWindow* parent, wxWindowID radioId, wxRadioButton*& radio,
                                wxListCtrl*& list, wxCheckBox*& sample) {
    wxStaticBoxSizer* group = OptionGroup(parent);
    // Begins the radio group, so this function has to run before the dialog's other Radio calls;
    // options created earlier would not belong to it. The control pointers go straight into the
    // caller's members through the reference parameters.
    radio = Radio(parent, radioId, _("Choose a Template to Start With:"), false, wxRB_GROUP);
    group->Add(radio, 0, wxALL, 5);
    list = TemplateListControl(parent);
    // Indented under the choice, and clear of the box's right edge.
    auto* indent = new wxBoxSizer(wxHORIZONTAL);
    indent->AddSpacer(25);
    indent->Add(list, 0, wxRIGHT, 5);
    group->Add(indent);
    sample = SampleDataBox(parent);
    group->Add(sample, 0, wxALIGN_RIGHT | wxALL, 5);
    return group;
}

// The steps the three dialogs share with the others of the program.
bool CreateChooser(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                   const wxPoint& pos, const wxSize& size, long style) {
    // Keeps command events that the dialog does not handle from climbing on to the parent window.
    dialog.SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // The qualified name makes sure that the base class's Create runs, not one of the dialogs'
    // own, which call this function.
    if (!dialog.wxDialog::Create(parent, id, caption, pos, size, style, wxS("dialog")))
        return false;
    dialog.SetBackgroundColour(*wxWHITE);
    LayOutAtLeastContent(dialog);
    return true;
}

// The order matters: controls grow before the sizer measures them, the title is checked after Fit,
// which could make the window too narrow again, and centring comes last because it depends on the
// final size.
void FitAndCentre(wxDialog& dialog) {
    GrowControlsToText(dialog);
    if (wxSizer* sizer = dialog.GetSizer()) {
        sizer->Fit(&dialog);
        sizer->SetSizeHints(&dialog);
    }
    FitTitle(dialog);
    dialog.Centre(wxBOTH);
}

// The list coloured and filled by the main window, and its dialog fitted again to the room the
// filled strip asks for.
void FillList(ProjectDialogHost* host, wxListCtrl* list, std::vector<wxString>& paths) {
    // Done before the test for a host, so an empty list has its colours too.
    PaintAsPanel(*list);
    // Without a host the dialog can still be created, with an empty list, but the handlers that
    // act on a choice need one.
    if (host == nullptr) return;
    host->FillTemplateList(list, paths);
    if (auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(list))) FitAndCentre(*dialog);
}

}  // namespace

// --- new project ------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(newDialog, wxDialog);
// Cancel has no entry, so wxDialog's own handling of wxID_CANCEL ends the dialog and no project is
// made.
wxBEGIN_EVENT_TABLE(newDialog, wxDialog)
    EVT_LIST_ITEM_SELECTED(kIdTemplateList, newDialog::OnTemplateSelected)
    EVT_LIST_ITEM_ACTIVATED(kIdTemplateList, newDialog::OnTemplateActivated)
    EVT_BUTTON(kIdOK, newDialog::OnCreate)
wxEND_EVENT_TABLE()

newDialog::newDialog(ProjectDialogHost* host, wxWindow* parent, wxWindowID id,
                     const wxString& caption, const wxPoint& pos, const wxSize& size, long style) {
    // The result is dropped here. A caller that must know whether the window was made uses the
    // default constructor and then Create.
    Create(host, parent, id, caption, pos, size, style);
}

bool newDialog::Create(ProjectDialogHost* host, wxWindow* parent, wxWindowID id,
                       const wxString& caption, const wxPoint& pos, const wxSize& size,
                       long style) {
    host_ = host;
    // Set on each Create, so a chooser stored before that call is replaced.
    chooser_ = StandardChooser(this);
    if (!CreateChooser(*this, parent, id, caption, pos, size, style)) return false;
    CreateControls();
    FitAndCentre(*this);
    // Comes after CreateControls, which makes list_. The item data the host sets and the order of
    // paths_ must agree, since one indexes the other.
    FillList(host_, list_, paths_);
    return true;
}

void newDialog::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // First of all, because the template option made here opens the radio group that the blank
    // option then joins.
    top->Add(TemplateGroup(this, kIdNewTemplate, templateRadio_, list_, sample_), 0, wxGROW | wxALL,
             5);
    top->AddSpacer(5);
    wxStaticBoxSizer* blank = OptionGroup(this);
    blankRadio_ = Radio(this, kIdNewBlank, _("Create a Blank Project"), true);
    blank->Add(blankRadio_, 0, wxALL, 5);
    top->Add(blank, 0, wxGROW | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    ok_ = new wxButton(this, kIdOK, _("OK"));
    ok_->SetDefault();
    row->Add(ok_, 0, wxALL, 10);
    row->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxALL, 10);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
}

void newDialog::OnTemplateSelected(wxListEvent&) {
    templateRadio_->SetValue(true);
    // OnCreate tests the blank option first, so it must be off for the picked template to count.
    blankRadio_->SetValue(false);
}

void newDialog::OnTemplateActivated(wxListEvent&) {
    // The list takes Return itself, before the dialog's default button could.
    wxCommandEvent create(wxEVT_BUTTON, kIdOK);
    // A direct call, not a posted event, so the project is made before this handler returns.
    OnCreate(create);
}

// A blank project needs only the host's agreement; a template is laid over a newly made base
// project. A step that the host refuses leaves the dialog open for another choice.
void newDialog::OnCreate(wxCommandEvent&) {
    if (blankRadio_->GetValue()) {
        if (host_->NewBlankProject()) {
            // A project just made holds no work of the user's yet, so it must not count as
            // changed.
            host_->SetModified(false);
            EndDialogWith(*this, wxID_OK);
        }
        return;
    }
    if (!templateRadio_->GetValue()) return;
    const std::optional<wxString> path = SelectedTemplatePath(list_, paths_, chooser_, host_);
    if (!path) {
        wxBell();
        return;
    }
    // The file chooser was cancelled: no bell, and the dialog stays as it was, with the current
    // project untouched.
    if (path->empty()) return;
    // The base comes first because the template is applied to whatever project the host then
    // holds.
    const bool base = sample_->GetValue() ? host_->NewSampleProject() : host_->NewBlankProject();
    if (!base) return;
    host_->EnableUndoSnapshots(false);
    const bool applied = host_->ApplyTemplate(*path);
    // Switched on again before the result is looked at, so a template that fails cannot leave undo
    // off.
    host_->EnableUndoSnapshots(true);
    if (applied) {
        host_->SetModified(false);
        EndDialogWith(*this, wxID_OK);
    }
}

// --- template applied to the current project --------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(openTemplateDialog, wxDialog);
wxBEGIN_EVENT_TABLE(openTemplateDialog, wxDialog)
    EVT_LIST_ITEM_SELECTED(kIdTemplateList, openTemplateDialog::OnTemplateSelected)
    EVT_LIST_ITEM_ACTIVATED(kIdTemplateList, openTemplateDialog::OnTemplateActivated)
    EVT_BUTTON(kIdOK, openTemplateDialog::OnOK)
    EVT_BUTTON(kIdApply, openTemplateDialog::OnApply)
wxEND_EVENT_TABLE()

openTemplateDialog::openTemplateDialog(ProjectDialogHost* host, wxWindow* parent, wxWindowID id,
                                       const wxString& caption, const wxPoint& pos,
                                       const wxSize& size, long style) {
    Create(host, parent, id, caption, pos, size, style);
}

bool openTemplateDialog::Create(ProjectDialogHost* host, wxWindow* parent, wxWindowID id,
                                const wxString& caption, const wxPoint& pos, const wxSize& size,
                                long style) {
    host_ = host;
    chooser_ = StandardChooser(this);
    // Kept as a function so the answer can come from elsewhere than a message box;
    // ApplySelectedTemplate expects wxYES or another value. "No" is the default button, so a hasty
    // Return keeps the layout.
    question_ = [] {
        return wxMessageBox(_("The template includes Layout information that will overwrite any "
                              "Layout properties you may have chosen.\nWould you like to apply "
                              "the Template?"),
                            _("Apply Template?"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    };
    if (!CreateChooser(*this, parent, id, caption, pos, size, style)) return false;
    CreateControls();
    FitAndCentre(*this);
    FillList(host_, list_, paths_);
    // Only a selection enables the button. Until then OK closes the dialog without a question or a
    // bell, because ApplySelectedTemplate returns at once.
    apply_->Disable();
    // Armed on each Create, so every new dialog asks its question again.
    confirmTemplateOnce_ = true;
    return true;
}

void openTemplateDialog::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    wxStaticBoxSizer* group = OptionGroup(this);
    auto* prompt =
        new wxStaticText(this, wxID_STATIC, _("Choose a Template to Apply to Current Project:"),
                         wxDefaultPosition, wxSize(400, -1));
    StyleOption(prompt);
    group->Add(prompt, 0, wxALL, 5);
    list_ = TemplateListControl(this);
    group->Add(list_, 0, wxALL, 5);
    top->Add(group, 0, wxGROW | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    ok_ = new wxButton(this, kIdOK, _("OK"));
    ok_->SetDefault();
    row->Add(ok_, 0, wxALL, 10);
    row->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxALL, 10);
    apply_ = new wxButton(this, kIdApply, _("&Apply"));
    row->Add(apply_, 0, wxALL, 10);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
}

// The Apply button's state doubles as the mark of a selection not yet applied. Pick a template and
// press Apply: it is applied and the button goes grey, so OK then returns 1 here and does not
// apply it twice. The result is 1 when nothing is left to do, and 0 when the user declined or no
// template was applied.
int openTemplateDialog::ApplySelectedTemplate() {
    if (!apply_->IsEnabled()) return 1;  // nothing new since the last application
    if (confirmTemplateOnce_) {
        // Cleared before the question is shown, so it is asked at most once per dialog, whatever
        // the answer.
        confirmTemplateOnce_ = false;
        if (question_() != wxYES) return 0;
    }
    const std::optional<wxString> path = SelectedTemplatePath(list_, paths_, chooser_, host_);
    if (!path) {
        wxBell();
        return 0;
    }
    if (path->empty()) return 0;
    // Taken before snapshots go off, so the whole template can be undone as one step. It waits
    // until the path is known, so a cancelled chooser adds no step.
    host_->TakeUndoSnapshot();
    host_->EnableUndoSnapshots(false);
    const bool applied = host_->ApplyTemplate(*path);
    host_->EnableUndoSnapshots(true);
    // Apply stays enabled after a failure, so the same selection can be tried again.
    if (!applied) return 0;
    apply_->Disable();
    return 1;
}

void openTemplateDialog::OnTemplateSelected(wxListEvent&) {
    apply_->Enable();
}
void openTemplateDialog::OnApply(wxCommandEvent&) {
    // The dialog stays open, so several templates can be tried one after another.
    ApplySelectedTemplate();
}

void openTemplateDialog::OnTemplateActivated(wxListEvent&) {
    wxCommandEvent ok(wxEVT_BUTTON, kIdOK);
    OnOK(ok);
}

void openTemplateDialog::OnOK(wxCommandEvent&) {
    ApplySelectedTemplate();
    // Ends with wxID_OK whatever the call above returned, so that code does not tell the caller
    // that a template was applied.
    EndDialogWith(*this, wxID_OK);
}

// --- start ------------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(startDialog, wxDialog);
// Cancel, Escape and the close box each have an entry, because leaving in any of these ways must
// first give the window a blank project.
wxBEGIN_EVENT_TABLE(startDialog, wxDialog)
    EVT_LIST_ITEM_SELECTED(kIdTemplateList, startDialog::OnTemplateSelected)
    EVT_LIST_ITEM_ACTIVATED(kIdTemplateList, startDialog::OnTemplateActivated)
    EVT_BUTTON(kIdOK, startDialog::OnStart)
    EVT_BUTTON(wxID_CANCEL, startDialog::OnLeave)
    EVT_CHAR_HOOK(startDialog::OnCharHook)
    EVT_CLOSE(startDialog::OnClose)
wxEND_EVENT_TABLE()

startDialog::startDialog(ProjectDialogHost* host, wxWindow* parent, wxWindowID id,
                         const wxString& caption, const wxPoint& pos, const wxSize& size,
                         long style) {
    Create(host, parent, id, caption, pos, size, style);
}

bool startDialog::Create(ProjectDialogHost* host, wxWindow* parent, wxWindowID id,
                         const wxString& caption, const wxPoint& pos, const wxSize& size,
                         long style) {
    host_ = host;
    chooser_ = StandardChooser(this);
    if (!CreateChooser(*this, parent, id, caption, pos, size, style)) return false;
    CreateControls();
    FitAndCentre(*this);
    // Read before FillList, whose second fit then measures the option with the file name in it,
    // such as "Open the Last Project (sales.pvp)".
    const wxString last = host_ != nullptr ? host_->LastProject() : wxString();
    if (!last.empty()) {
        lastRadio_->SetLabel(_("Open the Last Project (") + wxFileName(last).GetFullName() +
                             wxS(")"));
    } else {
        lastRadio_->Disable();
        // The options' own colour would hide that this one cannot be chosen.
        lastRadio_->SetForegroundColour(kUnavailableOptionColour);
    }
    FillList(host_, list_, paths_);
    // Only LoadTemplate sets this to true, and OnStart accepts the template option only then.
    templateLoaded_ = false;
    return true;
}

void startDialog::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // The template option opens the group, and the three project options below join it, so one of
    // the four is on at a time.
    top->Add(TemplateGroup(this, kIdStartTemplate, templateRadio_, list_, sample_), 0,
             wxGROW | wxALL, 5);
    top->AddSpacer(5);
    wxStaticBoxSizer* projects = OptionGroup(this);
    blankRadio_ = Radio(this, kIdStartBlank, _("Create a Blank Project"), true);
    existingRadio_ = Radio(this, kIdStartExisting, _("Open an Existing Project..."), false);
    lastRadio_ = Radio(this, kIdStartLast, _("Open the Last Project"), false);
    projects->Add(blankRadio_, 0, wxALL, 5);
    projects->Add(existingRadio_, 0, wxALL, 5);
    projects->Add(lastRadio_, 0, wxALL, 5);
    top->Add(projects, 0, wxGROW | wxALL, 5);
    auto* row = new wxFlexGridSizer(2, 0, 0);
    // The second column takes the spare width, which lets the Start button sit at the right edge
    // while the picture keeps to the left.
    row->AddGrowableCol(1);
    row->Add(new wxStaticBitmap(this, wxID_STATIC, GetBitmapResource(wxS("imgs/static/start.png")),
                                wxDefaultPosition, wxSize(183, 78), wxBORDER_NONE),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 15);
    start_ = new wxButton(this, kIdOK, _("Start"));
    start_->SetDefault();
    row->Add(start_, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 15);
    top->Add(row, 0, wxGROW);
}

wxBitmap startDialog::GetBitmapResource(const wxString& name) {
    // The name must match the one CreateControls passes, or the picture is blank.
    return name == wxS("imgs/static/start.png") ? StartPicture() : wxNullBitmap;
}

void startDialog::OnTemplateSelected(wxListEvent&) {
    templateRadio_->SetValue(true);
    // The template is loaded on selection, not on Start. Selecting the last item therefore opens
    // the file chooser from within this event.
    const std::optional<wxString> path = SelectedTemplatePath(list_, paths_, chooser_, host_);
    if (path && !path->empty()) {
        LoadTemplate(*path);
    } else {
        host_->SetModified(false);
    }
}

void startDialog::LoadTemplate(const wxString& path) {
    host_->EnableUndoSnapshots(false);
    // The preview stays off only while the base project is made and is back on for ApplyTemplate,
    // so the base is not drawn by itself before the template changes it.
    host_->EnablePreviewRefresh(false);
    // Remembered for OnStart, which compares it with the box as it stands then.
    loadedOnSample_ = sample_->GetValue();
    if (loadedOnSample_) {
        host_->NewSampleProject();
    } else {
        host_->NewBlankProject();
    }
    host_->EnablePreviewRefresh(true);
    // A failure sets this to false even if an earlier template had loaded, so Start then rings the
    // bell and the dialog stays open.
    templateLoaded_ = host_->ApplyTemplate(path);
    // Kept so OnStart can load again without asking for an external file twice. On that call
    // `path` is this very member, and assigning a wxString to itself is harmless.
    loadedPath_ = path;
    host_->EnableUndoSnapshots(true);
    // Last, because making the base and applying the template may both mark the project as
    // changed.
    host_->SetModified(false);
}

void startDialog::OnTemplateActivated(wxListEvent&) {
    wxCommandEvent start(wxEVT_BUTTON, kIdOK);
    OnStart(start);
}

// Each choice ends the dialog only when its project is really there; a refusal by the host or a
// cancelled file chooser leaves it open.
void startDialog::OnStart(wxCommandEvent&) {
    if (lastRadio_->GetValue()) {
        const wxString last = host_->LastProject();
        if (!last.empty() && host_->OpenProject(last, true)) EndDialogWith(*this, wxID_OK);
        return;
    }
    if (existingRadio_->GetValue()) {
        const wxString path = chooser_(_("Open a New Project"), host_->WorkingDirectory());
        if (!path.empty() && host_->OpenProject(path, true)) EndDialogWith(*this, wxID_OK);
        return;
    }
    if (blankRadio_->GetValue()) {
        // Made anew even if a template was loaded while the user looked around, so that template
        // does not stay in the project.
        if (host_->NewBlankProject()) EndDialogWith(*this, wxID_OK);
        return;
    }
    // The box may have changed since the template was picked: the project is made of what the
    // dialog shows now.
    if (templateLoaded_ && sample_->GetValue() != loadedOnSample_) LoadTemplate(loadedPath_);
    // Tested after the reload above, which can fail. If the template was picked with the box
    // ticked and the box is now clear, it is loaded again on a blank project; ticked, cleared and
    // ticked again needs no reload.
    if (templateLoaded_) {
        EndDialogWith(*this, wxID_OK);
    } else {
        wxBell();
    }
}

void startDialog::OnLeave(wxCommandEvent&) {
    // Leaving without "Start" must not leave the window without a project.
    if (host_->NewBlankProject()) EndDialogWith(*this, wxID_OK);
}

void startDialog::OnCharHook(wxKeyEvent& event) {
    // The toolkit turns Escape into a Cancel button, which this dialog does not have.
    if (!IsEscapeKey(event)) {
        // The hook sees keys before the focused control does, so without Skip the list, the
        // options and the default button would get none.
        event.Skip();
        return;
    }
    wxCommandEvent leave(wxEVT_BUTTON, wxID_CANCEL);
    OnLeave(leave);
}

void startDialog::OnClose(wxCloseEvent& event) {
    // Handles the close box and a Close() call. If the host refuses the blank project, the veto
    // keeps the dialog open, but only where the event allows one.
    if (host_->NewBlankProject()) {
        EndDialogWith(*this, wxID_OK);
    } else if (event.CanVeto()) {
        event.Veto();
    }
}

}  // namespace plotvane
