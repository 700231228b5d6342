/*
 * Builds the publishing dialogs' window, asks for the output file and remembers its folder. Create
 * runs the derived class's CreateControls, which can call CreateSizeGrid and AddButtonRow, and
 * then fits the window to what was built. ChooseFile takes a chosen path apart into the members,
 * has the derived class save its settings and ends the dialog. LoadDirectory must run before
 * StartIn, which replaces the folder only when none was stored.
 */
#include "app/publish/publish_dialog.h"

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/dialogs/accessibility.h"
#include "app/dialogs/text_room.h"

namespace plotvane {

// wxConfigBase::Get gives the application's shared object, so the old path is read before SetPath
// changes it. Nested groups unwind in order, each restoring the path it found.
ConfigGroup::ConfigGroup(const wxString& group) : config_(wxConfigBase::Get()) {
    previous_ = config_->GetPath();
    config_->SetPath(group);
}

ConfigGroup::~ConfigGroup() {
    config_->SetPath(previous_);
}

bool publishDialogBase::Create(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size, long style) {
    // These stay null until CreateControls calls CreateSizeGrid, so the size getters and setters
    // may be used only after that.
    m_width = m_height = nullptr;
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, title, pos, size, style, "dialog")) return false;
    CreateControls();
    GrowControlsToText(*this);
    LayOutAtLeastContent(*this);
    // SetSizeHints keeps the user from shrinking the window below its fitted size. Centring comes
    // afterwards because it needs the final size.
    if (GetSizer() != nullptr) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
    Centre(wxBOTH);
    return true;
}

void publishDialogBase::ChooseFile(const wxString& defaultName, const wxString& message,
                                   const wxString& wildcard, const SaveQuestion& question) {
    // A number refused here keeps the dialog open, before a file is chosen.
    if (!CheckNumberFields(*this, [this](const wxString& refusal) {
            wxMessageBox(refusal, _("Error"), wxOK | wxICON_ERROR, this);
        }))
        return;
    if (m_fileName.empty()) m_fileName = defaultName;
    SaveQuestion asked = question;
    // The caller's own kept files stay in the list, and m_kept is added to a copy because the
    // question is const.
    asked.kept.insert(asked.kept.end(), m_kept.begin(), m_kept.end());
    const wxString path = AskSavePath(this, message, m_directory, m_fileName, wildcard, asked);
    if (path.empty()) return;
    m_path = path;
    // The folder and name of the chosen path (GTK's own folder answer can lag behind a typed
    // path).
    const wxFileName chosen(m_path);
    // Both are set before SaveSettings, since SaveDirectory writes m_directory. For
    // "/home/a/chart.pdf" the name is "chart.pdf" and the folder "/home/a".
    m_fileName = chosen.GetFullName();
    m_directory = chosen.GetPath();
    SaveSettings();
    EndModal(wxID_SAVE);
}

wxSizer* publishDialogBase::CreateSizeGrid(wxWindow* parent) {
    // The grid fills row by row, so each label must be added directly before its field.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->Add(new wxStaticText(parent, wxID_STATIC, _("Width:")), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_width = new NumberField(parent, kPublishWidthId, _("Width"), 0, 1024, 640);
    grid->Add(m_width, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    SetAccessibleName(*m_width, _("Width:"));
    grid->Add(new wxStaticText(parent, wxID_STATIC, _("Height:")), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_height = new NumberField(parent, kPublishHeightId, _("Height"), 0, 1024, 480);
    grid->Add(m_height, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    SetAccessibleName(*m_height, _("Height:"));
    return grid;
}

void publishDialogBase::AddButtonRow(wxSizer* top, wxWindowID saveId, wxWindowID cancelId) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* save = new wxButton(this, saveId, _("Save..."));
    save->SetDefault();
    row->Add(save, 0, wxALL, 5);
    row->Add(new wxButton(this, cancelId, _("Cancel")), 0, wxALL, 5);
    top->Add(row, 0, wxALIGN_RIGHT | wxALL, 5);
    // Escape presses "Cancel" whatever its id: the toolkit looks for wxID_CANCEL only.
    SetEscapeId(cancelId);
}

void publishDialogBase::LoadDirectory(wxConfigBase& config) {
    m_directoryStored = config.Read("directory", &m_directory);
    if (!m_directoryStored) m_directory = wxGetCwd();
}

void publishDialogBase::SaveDirectory(wxConfigBase& config) const {
    config.Write("directory", m_directory);
}

}  // namespace plotvane
