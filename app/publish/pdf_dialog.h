// The options of publishing to PDF: size, document information, compression and security.
#pragma once

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/publish/publish_dialog.h"
#include "app/publish/publish_flow.h"

namespace plotvane {

// Dialog that gathers the PDF options, with each getter reading its control at the moment of the
// call. Changes the user makes are therefore seen at once, and no second copy of a value has to be
// kept in step. The controls are built in CreateControls(), and the Encrypt box decides through
// OnEncryptClicked() whether the security controls can be used.
class publishToPDFDialog : public publishDialogBase {
    wxDECLARE_DYNAMIC_CLASS(publishToPDFDialog);
    wxDECLARE_EVENT_TABLE();

public:
    // The event table finds its handlers by these numbers, so two controls of the dialog must not
    // share one.
    enum {
        kSubjectId = 10101,
        kAuthorId = 10102,
        kTitleId = 10103,
        kCompressId = 10028,
        kEncryptId = 10104,
        kOpenPasswordId = 10000,
        kEncryptionPasswordId = 10001,
        kNoPrintingId = 10002,
        kNoChangingId = 10003,
        kNoCopyingId = 10004,
        kNoCommentingId = 10005,
    };

    // Creates no window: the control pointers stay null, and Create() has to run before the
    // getters or the settings methods are used.
    publishToPDFDialog() = default;
    publishToPDFDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    wxString GetSubject() const { return m_subject->GetValue(); }
    wxString GetAuthor() const { return m_author->GetValue(); }
    // The document title field (not the dialog's own title).
    wxString GetDocumentTitle() const { return m_title->GetValue(); }
    bool GetCompress() const { return m_compress->GetValue(); }
    bool GetEncrypt() const { return m_encrypt->GetValue(); }
    wxString GetOpenPassword() const { return m_openPassword->GetValue(); }
    wxString GetEncryptionPassword() const { return m_encryptionPassword->GetValue(); }
    bool GetNoPrinting() const { return m_noPrinting->GetValue(); }
    bool GetNoChanging() const { return m_noChanging->GetValue(); }
    bool GetNoContentCopying() const { return m_noCopying->GetValue(); }
    bool GetNoCommenting() const { return m_noCommenting->GetValue(); }
    PdfChoice Choice() const;

    // The password fields, their labels and the four restrictions, together.
    void EnableEncryptionControls(bool enable);

    // The passwords are never stored.
    bool LoadSettings() override;
    // Stores the restrictions as they are ticked, even while Encrypt is off.
    bool SaveSettings() override;

private:
    void CreateControls() override;
    void OnEncryptClicked(wxCommandEvent& event);
    // Encryption without any password would protect nothing: the dialog asks for one first.
    void OnSave(wxCommandEvent& event);

    // The pointers do not own the controls; wxWidgets deletes those with their parent windows.
    wxTextCtrl* m_subject = nullptr;
    wxTextCtrl* m_author = nullptr;
    wxTextCtrl* m_title = nullptr;
    wxCheckBox* m_compress = nullptr;
    wxCheckBox* m_encrypt = nullptr;
    // The labels are members so that they can be disabled along with the password fields.
    wxStaticText* m_openPasswordLabel = nullptr;
    wxTextCtrl* m_openPassword = nullptr;
    wxStaticText* m_encryptionPasswordLabel = nullptr;
    wxTextCtrl* m_encryptionPassword = nullptr;
    wxCheckBox* m_noPrinting = nullptr;
    wxCheckBox* m_noChanging = nullptr;
    wxCheckBox* m_noCopying = nullptr;
    wxCheckBox* m_noCommenting = nullptr;
};

}  // namespace plotvane
