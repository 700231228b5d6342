// The one option of publishing to PowerPoint: whether the chart waits for a click.
#pragma once

#include <wx/checkbox.h>

#include "app/publish/publish_dialog.h"
#include "app/publish/publish_flow.h"

namespace plotvane {

class publishToPowerpointDialog : public publishDialogBase {
    wxDECLARE_DYNAMIC_CLASS(publishToPowerpointDialog);
    wxDECLARE_EVENT_TABLE();

public:
    enum { kClickId = 10138, kSaveId = 10139, kCancelId = 10140 };

    publishToPowerpointDialog() = default;
    publishToPowerpointDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                              const wxPoint& pos = wxDefaultPosition,
                              const wxSize& size = wxSize(400, 300),
                              long style = wxCAPTION | wxSYSTEM_MENU);

    // True when "Click to Display Chart" is off: the chart plays at once.
    bool GetAutoPlay() const { return !m_clickToDisplay->GetValue(); }
    PowerpointChoice Choice() const;

    bool LoadSettings() override;
    bool SaveSettings() override;

private:
    void CreateControls() override;
    void OnSave(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxCheckBox* m_clickToDisplay = nullptr;
};

}  // namespace plotvane
