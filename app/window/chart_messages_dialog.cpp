#include "app/window/chart_messages_dialog.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace plotvane {

ChartMessagesDialog::ChartMessagesDialog(wxWindow* parent, const std::vector<std::string>& lines)
    : wxDialog(parent, wxID_ANY, _("Chart Messages"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
    wxString text;
    const std::size_t shown = std::min(lines.size(), kShownLines);
    for (std::size_t i = 0; i < shown; ++i) text << wxString::FromUTF8(lines[i]) << '\n';
    if (lines.size() > shown) {
        text << wxString::Format(_("... and %zu more"), lines.size() - shown) << '\n';
    }
    if (lines.empty()) text = _("The chart was made without errors or warnings.");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    text_ = new wxTextCtrl(this, wxID_ANY, text, wxDefaultPosition, FromDIP(wxSize(560, 240)),
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    // Wide enough for the lines at the toolkit's font, as far as the screen has room: a larger
    // font would otherwise cut even the one line of a chart made without errors.
    int widest = 0;
    for (const wxString& line : wxSplit(text, '\n', 0))
        widest = std::max(widest, text_->GetTextExtent(line).x);
    const int display = wxDisplay::GetFromWindow(this);
    const int room = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display))
                         .GetClientArea()
                         .width -
                     FromDIP(64);
    const wxSize least = text_->GetMinSize();
    // Past the text: the borders and a vertical scroll bar.
    const int needed = text_->GetSizeFromTextSize(widest).x + FromDIP(24);
    text_->SetMinSize(wxSize(std::max(least.x, std::min(needed, room)), least.y));
    sizer->Add(text_, 1, wxEXPAND | wxALL, FromDIP(8));
    sizer->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM,
               FromDIP(8));
    SetSizerAndFit(sizer);
    SetAffirmativeId(wxID_OK);
}

}  // namespace plotvane
