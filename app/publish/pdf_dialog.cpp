/*
 * Builds the dialog for publishing to PDF, with document information, compression and encryption
 * options, and moves its values between controls, configuration and the flow's record. The Encrypt
 * box governs the password fields and the restrictions: they are enabled or disabled with it, both
 * when it is clicked and when settings are loaded. The Save button first checks the passwords and
 * goes on to the file chooser only when they pass. Passwords travel in Choice() but stay out of
 * the configuration, so they have to be typed again in each new dialog.
 */
#include "app/publish/pdf_dialog.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>

#include <optional>

#include "app/dialogs/accessibility.h"
#include "app/dialogs/wx_text.h"
#include "engine/tools/common/tool_support.h"

namespace plotvane {

wxIMPLEMENT_DYNAMIC_CLASS(publishToPDFDialog, wxDialog);

wxBEGIN_EVENT_TABLE(publishToPDFDialog, wxDialog)
    EVT_BUTTON(kPublishSaveId, publishToPDFDialog::OnSave)
    EVT_CHECKBOX(kEncryptId, publishToPDFDialog::OnEncryptClicked)
wxEND_EVENT_TABLE()

publishToPDFDialog::publishToPDFDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& pos, const wxSize& size, long style) {
    // LoadSettings() uses the controls without checking the pointers, so the window has to be
    // created first.
    Create(parent, id, title, pos, size, style);
    LoadSettings();
}

void publishToPDFDialog::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The dialog takes ownership of the sizer here, and the sizers added below belong to it in
    // turn. The controls belong to their parent windows, so the member pointers must not be
    // deleted.
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* size = new wxStaticBoxSizer(wxVERTICAL, this, _("Document Size"));
    size->Add(CreateSizeGrid(size->GetStaticBox()), 0, wxALL, 5);
    row->Add(size, 0, wxGROW | wxALL, 5);

    auto* options = new wxStaticBoxSizer(wxVERTICAL, this, _("Document Options"));
    wxWindow* box = options->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    // The second column takes the spare width, so the text fields grow with the box while their
    // labels keep their size.
    grid->AddGrowableCol(1);
    // Adds one row, a label on the left and a text field on the right, and returns the field so
    // that the caller can keep it.
    const auto addText = [&](const wxString& label, wxWindowID id) {
        grid->Add(new wxStaticText(box, wxID_STATIC, label), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        auto* text = new wxTextCtrl(box, id);
        // Room for a document's usual subject, author or title at the toolkit's font.
        text->SetMinSize(wxSize(text->GetSizeFromTextSize(30 * text->GetCharWidth()).x, -1));
        grid->Add(text, 0, wxEXPAND | wxALL, 5);
        // The label is a separate window, so its text is also given to the field as the name that
        // assistive tools announce.
        SetAccessibleName(*text, label);
        return text;
    };
    m_subject = addText(_("Subject:"), kSubjectId);
    m_author = addText(_("Author:"), kAuthorId);
    m_title = addText(_("Title:"), kTitleId);
    options->Add(grid, 0, wxGROW | wxALL, 5);
    m_compress = new wxCheckBox(box, kCompressId, _("Compress"));
    m_compress->SetValue(true);
    options->Add(m_compress, 0, wxALIGN_LEFT | wxALL, 5);
    row->Add(options, 0, wxGROW | wxALL, 5);

    auto* security = new wxStaticBoxSizer(wxVERTICAL, this, _("Encryption Options"));
    // From here on the parent is the encryption box; controls created earlier stay in the options
    // box.
    box = security->GetStaticBox();
    m_encrypt = new wxCheckBox(box, kEncryptId, _("Encrypt"));
    m_encrypt->SetToolTip(_("Enables Encryption Options"));
    security->Add(m_encrypt, 0, wxALIGN_LEFT | wxALL, 10);
    security->Add(new wxStaticLine(box, wxID_STATIC), 0, wxGROW | wxALL, 5);
    auto* passwords = new wxFlexGridSizer(2, 0, 0);
    passwords->AddGrowableCol(1);
    // The two password labels are kept as members, unlike the labels above, because
    // EnableEncryptionControls() disables them together with their fields.
    m_openPasswordLabel = new wxStaticText(box, wxID_STATIC, _("Open Password:"));
    passwords->Add(m_openPasswordLabel, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_openPassword = new wxTextCtrl(box, kOpenPasswordId, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxTE_PASSWORD);
    passwords->Add(m_openPassword, 1, wxGROW | wxALL, 5);
    SetAccessibleName(*m_openPassword, m_openPasswordLabel->GetLabel());
    m_encryptionPasswordLabel = new wxStaticText(box, wxID_STATIC, _("Encryption Password:"));
    passwords->Add(m_encryptionPasswordLabel, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL,
                   5);
    m_encryptionPassword = new wxTextCtrl(box, kEncryptionPasswordId, wxEmptyString,
                                          wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    passwords->Add(m_encryptionPassword, 1, wxGROW | wxALL, 5);
    SetAccessibleName(*m_encryptionPassword, m_encryptionPasswordLabel->GetLabel());
    security->Add(passwords, 0, wxGROW | wxALL, 5);
    auto* restrictions = new wxFlexGridSizer(2, 0, 0);
    m_noPrinting = new wxCheckBox(box, kNoPrintingId, _("No Printing"));
    m_noChanging = new wxCheckBox(box, kNoChangingId, _("No Changing"));
    m_noCopying = new wxCheckBox(box, kNoCopyingId, _("No Content Copying"));
    m_noCommenting = new wxCheckBox(box, kNoCommentingId, _("No Commenting"));
    for (wxCheckBox* check : {m_noPrinting, m_noChanging, m_noCopying, m_noCommenting}) {
        restrictions->Add(check, 0, wxALIGN_LEFT | wxALL, 5);
    }
    security->Add(restrictions, 0, wxALL, 5);
    top->Add(security, 0, wxGROW | wxALL, 5);
    AddButtonRow(top);
}

// Copies the controls as they stand, without checking them; the password checks are made in
// OnSave(). Text goes through UTF-8 to the wide strings that the record holds.
PdfChoice publishToPDFDialog::Choice() const {
    PdfChoice choice;
    choice.path = PathOf(m_path).native();
    choice.width = static_cast<std::uint16_t>(GetWidth());
    choice.height = static_cast<std::uint16_t>(GetHeight());
    choice.subject = quenvar::tools::Wide(GetSubject().utf8_string());
    choice.author = quenvar::tools::Wide(GetAuthor().utf8_string());
    choice.title = quenvar::tools::Wide(GetDocumentTitle().utf8_string());
    choice.compress = GetCompress();
    choice.encrypt = GetEncrypt();
    // The passwords and restrictions are copied even with Encrypt off, when the disabled controls
    // may still hold old values. Whoever uses the record has to look at its encrypt flag first.
    choice.openPassword = quenvar::tools::Wide(GetOpenPassword().utf8_string());
    choice.encryptionPassword = quenvar::tools::Wide(GetEncryptionPassword().utf8_string());
    choice.noPrinting = GetNoPrinting();
    choice.noContentCopying = GetNoContentCopying();
    choice.noChanging = GetNoChanging();
    choice.noCommenting = GetNoCommenting();
    return choice;
}

void publishToPDFDialog::EnableEncryptionControls(bool enable) {
    // The element type is spelled out because the list mixes text fields, check boxes and labels,
    // from which no common type could be deduced.
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             m_openPassword, m_encryptionPassword, m_noPrinting, m_noChanging, m_noCopying,
             m_noCommenting, m_openPasswordLabel, m_encryptionPasswordLabel}) {
        control->Enable(enable);
    }
}

bool publishToPDFDialog::LoadSettings() {
    const ConfigGroup config("/publishToPDF");
    m_width->SetValue(config->ReadLong("width", 800));
    m_height->SetValue(config->ReadLong("height", 600));
    m_subject->SetValue(config->Read("subject", wxEmptyString));
    m_author->SetValue(config->Read("author", wxEmptyString));
    m_title->SetValue(config->Read("title", wxEmptyString));
    m_compress->SetValue(config->ReadBool("compress", true));
    const bool encrypt = config->ReadBool("encrypt", false);
    m_encrypt->SetValue(encrypt);
    // SetValue() on a check box sends no click event, so OnEncryptClicked() does not run here and
    // the dependent controls must be set by hand. Without this call they would not match the
    // stored Encrypt value.
    EnableEncryptionControls(encrypt);
    // The restrictions are restored even when Encrypt is off, so they reappear as they were once
    // it is ticked.
    m_noPrinting->SetValue(config->ReadBool("noPrinting", false));
    m_noCopying->SetValue(config->ReadBool("noCopying", false));
    m_noChanging->SetValue(config->ReadBool("noChanging", false));
    m_noCommenting->SetValue(config->ReadBool("noCommenting", false));
    LoadDirectory(*config);
    return true;
}

// Stores the Encrypt flag without the passwords. If it was on, the next dialog opens with Encrypt
// ticked and both password fields empty, and OnSave() then asks for a password before going on.
bool publishToPDFDialog::SaveSettings() {
    const ConfigGroup config("/publishToPDF");
    config->Write("width", static_cast<long>(GetWidth()));
    config->Write("height", static_cast<long>(GetHeight()));
    config->Write("subject", GetSubject());
    config->Write("author", GetAuthor());
    config->Write("title", GetDocumentTitle());
    config->Write("compress", GetCompress());
    config->Write("encrypt", GetEncrypt());
    config->Write("noPrinting", GetNoPrinting());
    config->Write("noCopying", GetNoContentCopying());
    config->Write("noChanging", GetNoChanging());
    config->Write("noCommenting", GetNoCommenting());
    SaveDirectory(*config);
    return true;
}

void publishToPDFDialog::OnEncryptClicked(wxCommandEvent&) {
    EnableEncryptionControls(GetEncrypt());
}

void publishToPDFDialog::OnSave(wxCommandEvent&) {
    // One password of the two is enough: with Encrypt ticked and only the encryption password
    // filled in, this test lets the save go on.
    if (GetEncrypt() && GetOpenPassword().empty() && GetEncryptionPassword().empty()) {
        wxMessageBox(_("Please enter an open password or an encryption password, or switch "
                       "\"Encrypt\" off."),
                     _("Password Needed"), wxOK | wxICON_EXCLAMATION, this);
        m_openPassword->SetFocus();
        return;
    }
    // Refused here, before a file is chosen, rather than by a failed save.
    for (wxTextCtrl* field : {m_openPassword, m_encryptionPassword}) {
        const auto problem =
            GetEncrypt() ? PdfPasswordProblem(quenvar::tools::Wide(field->GetValue().utf8_string()))
                         : std::nullopt;
        if (problem) {
            wxMessageBox(wxString::FromUTF8(*problem), _("Password Not Possible"),
                         wxOK | wxICON_EXCLAMATION, this);
            field->SetFocus();
            return;
        }
    }
    // Reached only after the password checks have passed, so a refusal above never costs the user
    // a chosen file name.
    ChooseFile("Plotvane.pdf", _("Save PDF File"), "PDF Files(*.pdf)|*.pdf", {.kind = "PDF"});
}

}  // namespace plotvane
