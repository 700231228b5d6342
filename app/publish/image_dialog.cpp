/*
 * Builds the dialog for publishing to an image and keeps its format list, the file name and the
 * stored settings in step. The format exists in two forms: the position in the list, which is what
 * the configuration stores, and the format code that GetFormat() gives to the rest of the program.
 * The Save button offers a name with the extension of the selected format, and SaveSettings()
 * later moves the selection to the format that the chosen name implies.
 */
#include "app/publish/image_dialog.h"

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>
#include <optional>

#include "app/dialogs/accessibility.h"
#include "app/dialogs/wx_text.h"

namespace plotvane {

wxIMPLEMENT_DYNAMIC_CLASS(publishToImageDialog, wxDialog);

wxBEGIN_EVENT_TABLE(publishToImageDialog, wxDialog)
    EVT_BUTTON(kPublishSaveId, publishToImageDialog::OnSave)
    EVT_UPDATE_UI(kFormatId, publishToImageDialog::OnUpdateQuality)
wxEND_EVENT_TABLE()

publishToImageDialog::publishToImageDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                           const wxPoint& pos, const wxSize& size, long style) {
    // The controls must exist before LoadSettings() sets their values.
    Create(parent, id, title, pos, size, style);
    LoadSettings();
}

void publishToImageDialog::CreateControls() {
    m_format = nullptr;
    m_qualityLabel = nullptr;
    m_quality = nullptr;
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* size = new wxStaticBoxSizer(wxVERTICAL, this, _("Image Size"));
    size->Add(CreateSizeGrid(size->GetStaticBox()), 0, wxALL, 5);
    row->Add(size, 0, wxGROW | wxALL, 5);

    auto* options = new wxStaticBoxSizer(wxVERTICAL, this, _("Image Options"));
    wxWindow* box = options->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->Add(new wxStaticText(box, wxID_STATIC, _("Format:")), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The order of these entries is a rule shared with GetFormat(), the two tables in OnSave(),
    // the mapping in SaveSettings() and the stored "format" value. Moving or inserting an entry
    // means changing them together, and it gives settings already stored another meaning.
    const wxString formats[] = {_("BMP"), _("JPEG"), _("PNG")};
    m_format = new wxChoice(box, kFormatId, wxDefaultPosition, wxDefaultSize, 3, formats);
    // BMP is a starting value only; LoadSettings() replaces it, with JPEG when nothing is stored.
    m_format->SetSelection(0);
    grid->Add(m_format, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    SetAccessibleName(*m_format, _("Format:"));
    m_qualityLabel = new wxStaticText(box, wxID_STATIC, _("Quality:"));
    grid->Add(m_qualityLabel, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_quality = new NumberField(box, kQualityId, _("Quality"), 0, 100, 90);
    grid->Add(m_quality, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    SetAccessibleName(*m_quality, m_qualityLabel->GetLabel());
    options->Add(grid, 0, wxALL, 5);
    row->Add(options, 0, wxGROW | wxALL, 5);
    AddButtonRow(top);
}

int publishToImageDialog::GetFormat() const {
    // Turns the list position into a format code. The default branch covers position 2 and also
    // wxNOT_FOUND, so a list without a selection counts as PNG.
    switch (m_format->GetSelection()) {
        case 0:
            return kImageBmp;
        case 1:
            return kImageJpeg;
        default:
            return kImagePng;
    }
}

ImageChoice publishToImageDialog::Choice() const {
    ImageChoice choice;
    choice.path = PathOf(m_path).native();
    choice.width = static_cast<std::uint16_t>(GetWidth());
    choice.height = static_cast<std::uint16_t>(GetHeight());
    choice.format = GetFormat();
    choice.quality = GetQuality();
    return choice;
}

bool publishToImageDialog::LoadSettings() {
    const ConfigGroup config("/publishToImage");
    m_width->SetValue(config->ReadLong("width", 800));
    m_height->SetValue(config->ReadLong("height", 600));
    // The stored number is a list position, not a format code. The clamp keeps a damaged or
    // foreign value within the three entries: 7 becomes 2 (PNG) and -3 becomes 0 (BMP).
    m_format->SetSelection(static_cast<int>(std::clamp(config->ReadLong("format", 1), 0L, 2L)));
    m_quality->SetValue(config->ReadLong("quality", 75));
    LoadDirectory(*config);
    return true;
}

// Moves the selection before storing it, so that a file named "sales.png" saved while JPEG was
// selected stores position 2. A Choice() taken afterwards carries PNG too. When the name implies
// no image format, the selection stays as it is.
bool publishToImageDialog::SaveSettings() {
    // The chosen file's name gives the format (its extension names one).
    if (const std::optional<int> format = ImageFormatOfName(PathOf(m_path).native()))
        m_format->SetSelection(*format == kImageBmp ? 0 : *format == kImageJpeg ? 1 : 2);
    const ConfigGroup config("/publishToImage");
    config->Write("width", static_cast<long>(GetWidth()));
    config->Write("height", static_cast<long>(GetHeight()));
    config->Write("format", static_cast<long>(m_format->GetSelection()));
    config->Write("quality", static_cast<long>(GetQuality()));
    SaveDirectory(*config);
    return true;
}

void publishToImageDialog::OnSave(wxCommandEvent&) {
    // The extension of this fallback does not matter, since it is replaced below.
    if (m_fileName.empty()) m_fileName = "Plotvane.jpg";
    static const char* const kExtensions[] = {".bmp", ".jpg", ".png"};
    static const char* const kWildcards[] = {"Bitmap Files(*.bmp)|*.bmp",
                                             "JPEG Files(*.jpg;*.jpeg)|*.jpg;*.jpeg",
                                             "PNG Files(*.png)|*.png"};
    // Goes back from the format code to a table index, because the codes 1, 2 and 4 cannot index
    // the tables directly.
    const int entry = GetFormat() == kImageBmp ? 0 : GetFormat() == kImageJpeg ? 1 : 2;
    // GetName() drops the folder and the last extension, so with PNG selected "sales.jpg" is
    // offered as "sales.png".
    m_fileName = wxFileName(m_fileName).GetName() + kExtensions[entry];
    // A name that names another image format takes that format; any other gets the format's
    // extension.
    const int format = GetFormat();
    ChooseFile(m_fileName, _("Save Image File"), kWildcards[entry],
               {.kind = "image", .finalName = [format](const wxString& path, int) {
                    return TextOf(ImageFileName(PathOf(path).native(), format));
                }});
}

void publishToImageDialog::OnUpdateQuality(wxUpdateUIEvent&) {
    // Runs as a UI update of the format list rather than on a selection event. That way it also
    // follows changes made in code by LoadSettings() and SaveSettings(), for which wxChoice sends
    // no event.
    const bool jpeg = GetFormat() == kImageJpeg;
    m_qualityLabel->Enable(jpeg);
    m_quality->Enable(jpeg);
}

}  // namespace plotvane
