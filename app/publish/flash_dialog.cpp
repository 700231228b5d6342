/*
 * Builds the dialog for publishing to SWF and moves its options between the controls, the stored
 * configuration and the record that the publishing flow takes. The constructor creates the window
 * and then fills the controls from the configuration. The Save button leads to the shared
 * ChooseFile(), and Choice() gathers the path and the options as they stand in the controls when
 * it is called.
 */
#include "app/publish/flash_dialog.h"

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <vector>

#include "app/dialogs/wx_text.h"

namespace plotvane {

wxIMPLEMENT_DYNAMIC_CLASS(publishToFlashDialog, wxDialog);

wxBEGIN_EVENT_TABLE(publishToFlashDialog, wxDialog)
    EVT_BUTTON(kPublishSaveId, publishToFlashDialog::OnSave)
wxEND_EVENT_TABLE()

publishToFlashDialog::publishToFlashDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                           const wxPoint& pos, const wxSize& size, long style) {
    // Create() has to come first: LoadSettings() writes straight through the control pointers,
    // which are null until the controls exist.
    Create(parent, id, title, pos, size, style);
    LoadSettings();
}

void publishToFlashDialog::CreateControls() {
    m_compress = m_protect = m_saveHtml = nullptr;
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* size = new wxStaticBoxSizer(wxVERTICAL, this, _("Movie Size"));
    size->Add(CreateSizeGrid(size->GetStaticBox()), 0, wxALL, 5);
    row->Add(size, 0, wxGROW | wxALL, 5);

    auto* options = new wxStaticBoxSizer(wxVERTICAL, this, _("Movie Options"));
    wxWindow* box = options->GetStaticBox();
    m_compress = new wxCheckBox(box, kCompressId, _("Compress"));
    m_protect = new wxCheckBox(box, kProtectId, _("Protect Movie"));
    m_saveHtml = new wxCheckBox(box, kHtmlId, _("Save with HTML"));
    for (wxCheckBox* check : {m_compress, m_protect, m_saveHtml}) {
        // The boxes start cleared, but LoadSettings() then ticks each one that has no stored
        // value, because its fallbacks for these three are true.
        check->SetValue(false);
        options->Add(check, 0, wxALIGN_LEFT | wxALL, 5);
    }
    row->Add(options, 0, wxGROW | wxALL, 5);
    AddButtonRow(top);
}

FlashChoice publishToFlashDialog::Choice() const {
    FlashChoice choice;
    choice.path = PathOf(m_path).native();
    choice.directory = PathOf(m_directory).native();
    choice.fileName = PathOf(m_fileName).native();
    choice.width = static_cast<std::uint16_t>(GetWidth());
    choice.height = static_cast<std::uint16_t>(GetHeight());
    choice.compress = GetCompress();
    choice.protect = GetProtect();
    choice.saveHtml = GetSaveHtml();
    return choice;
}

bool publishToFlashDialog::LoadSettings() {
    const ConfigGroup config("/publishToFlash");
    // 800 by 600 applies until a size has been saved. The keys sit in this dialog's own group, so
    // the sizes of the other publishing dialogs are kept apart.
    m_width->SetValue(config->ReadLong("width", 800));
    m_height->SetValue(config->ReadLong("height", 600));
    m_compress->SetValue(config->ReadBool("compress", true));
    m_protect->SetValue(config->ReadBool("protect", true));
    m_saveHtml->SetValue(config->ReadBool("html", true));
    LoadDirectory(*config);
    return true;
}

bool publishToFlashDialog::SaveSettings() {
    const ConfigGroup config("/publishToFlash");
    config->Write("width", static_cast<long>(GetWidth()));
    config->Write("height", static_cast<long>(GetHeight()));
    config->Write("compress", GetCompress());
    config->Write("protect", GetProtect());
    config->Write("html", GetSaveHtml());
    SaveDirectory(*config);
    return true;
}

void publishToFlashDialog::OnSave(wxCommandEvent&) {
    SaveQuestion question{.kind = "Flash"};
    // The page beside the movie is asked about with it.
    if (GetSaveHtml()) {
        // The page's name is worked out from the path passed in: "/out/sales.swf" gives
        // "/out/sales.html", in the same folder. With the HTML box off, the question carries no
        // companions.
        question.companions = [](const wxString& path) {
            const wxFileName movie(path);
            return std::vector<wxString>{
                wxFileName(movie.GetPath(), movie.GetName(), "html").GetFullPath()};
        };
    }
    ChooseFile("Plotvane.swf", _("Save Flash File"), "Flash Files(*.swf)|*.swf", question);
}

}  // namespace plotvane
