// The options of publishing to SWF: movie size, compression, protection and the HTML page.
#pragma once

#include <wx/checkbox.h>

#include "app/publish/publish_dialog.h"
#include "app/publish/publish_flow.h"

namespace plotvane {

// Dialog that holds the SWF options in three check boxes beside the size and path members it uses
// from its base. The getters read the controls directly, so they need a dialog whose controls have
// been created; Choice() bundles them for the flow.
class publishToFlashDialog : public publishDialogBase {
    wxDECLARE_DYNAMIC_CLASS(publishToFlashDialog);
    wxDECLARE_EVENT_TABLE();

public:
    enum { kCompressId = 10097, kProtectId = 10038, kHtmlId = 10085 };

    // Leaves the check box pointers null, so Create() must run before a getter, LoadSettings() or
    // SaveSettings() is used.
    publishToFlashDialog() = default;
    publishToFlashDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    bool GetCompress() const { return m_compress->GetValue(); }
    bool GetProtect() const { return m_protect->GetValue(); }
    bool GetSaveHtml() const { return m_saveHtml->GetValue(); }
    // What the flow publishes.
    FlashChoice Choice() const;

    bool LoadSettings() override;
    bool SaveSettings() override;

private:
    void CreateControls() override;
    void OnSave(wxCommandEvent& event);

    wxCheckBox* m_compress = nullptr;
    wxCheckBox* m_protect = nullptr;
    wxCheckBox* m_saveHtml = nullptr;
};

}  // namespace plotvane
