// The options of publishing to an image: size, format (BMP, JPEG, PNG) and JPEG quality.
#pragma once

#include <wx/choice.h>
#include <wx/stattext.h>

#include "app/publish/publish_dialog.h"
#include "app/publish/publish_flow.h"

namespace plotvane {

class publishToImageDialog : public publishDialogBase {
    wxDECLARE_DYNAMIC_CLASS(publishToImageDialog);
    wxDECLARE_EVENT_TABLE();

public:
    enum { kFormatId = 10106, kQualityId = 10062 };

    publishToImageDialog() = default;
    publishToImageDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                         const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxSize(400, 300),
                         long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    // ImageFormatCode: the entries BMP, JPEG, PNG give 1, 2, 4.
    int GetFormat() const;
    int GetQuality() const { return m_quality->GetValue(); }
    ImageChoice Choice() const;

    bool LoadSettings() override;
    bool SaveSettings() override;

private:
    void CreateControls() override;
    void OnSave(wxCommandEvent& event);
    // The quality applies to JPEG alone.
    void OnUpdateQuality(wxUpdateUIEvent& event);

    wxChoice* m_format = nullptr;
    wxStaticText* m_qualityLabel = nullptr;
    NumberField* m_quality = nullptr;
};

}  // namespace plotvane
