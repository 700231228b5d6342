/*
 * Builds the dialog for publishing to PowerPoint, whose single option is whether the chart waits
 * for a click. The box is stored under its own sense, "click to display", but the flow receives
 * the opposite, autoPlay. Save leads to the shared file chooser, while Cancel is handled here
 * because both buttons use ids of this dialog.
 */
#include "app/publish/powerpoint_dialog.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/dialogs/wx_text.h"

namespace plotvane {

wxIMPLEMENT_DYNAMIC_CLASS(publishToPowerpointDialog, wxDialog);

wxBEGIN_EVENT_TABLE(publishToPowerpointDialog, wxDialog)
    EVT_BUTTON(kSaveId, publishToPowerpointDialog::OnSave)
    EVT_BUTTON(kCancelId, publishToPowerpointDialog::OnCancel)
wxEND_EVENT_TABLE()

publishToPowerpointDialog::publishToPowerpointDialog(wxWindow* parent, wxWindowID id,
                                                     const wxString& title, const wxPoint& pos,
                                                     const wxSize& size, long style) {
    // The check box must exist before LoadSettings() sets it.
    Create(parent, id, title, pos, size, style);
    LoadSettings();
}

void publishToPowerpointDialog::CreateControls() {
    m_clickToDisplay = nullptr;
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* options = new wxStaticBoxSizer(wxVERTICAL, this, _("Options"));
    wxWindow* box = options->GetStaticBox();
    m_clickToDisplay = new wxCheckBox(box, kClickId, _("Click to Display Chart"));
    m_clickToDisplay->SetValue(false);
    options->Add(m_clickToDisplay, 0, wxALIGN_LEFT | wxALL, 5);
    // The slide holds pptwrap's still picture of the finished chart: the note promises no
    // animation.
    const wxString note =
        _("Please note, if this option is checked, the \n"
          "chart appears on the first click of the \n"
          "slide show. \n"
          "\n"
          "If this option is unchecked, the chart \n"
          "shows as soon as the slide is displayed. \n"
          "\n"
          "The slide holds a still picture of the \n"
          "finished chart, at the chart's size; its \n"
          "animation is not played.");
    options->Add(new wxStaticText(box, wxID_STATIC, note), 1, wxGROW | wxALL, 5);
    top->Add(options, 1, wxGROW | wxALL, 5);
    // Passes this dialog's own button ids, the same ones that the event table above ties to
    // OnSave() and OnCancel().
    AddButtonRow(top, kSaveId, kCancelId);
}

PowerpointChoice publishToPowerpointDialog::Choice() const {
    PowerpointChoice choice;
    choice.path = PathOf(m_path).native();
    // The sense is reversed here: a ticked box gives autoPlay false.
    choice.autoPlay = GetAutoPlay();
    return choice;
}

bool publishToPowerpointDialog::LoadSettings() {
    const ConfigGroup config("/publishToPPT");
    // With nothing stored the box is ticked, so by default the chart waits for a click.
    m_clickToDisplay->SetValue(config->ReadBool("clicktodisplay", true));
    LoadDirectory(*config);
    return true;
}

bool publishToPowerpointDialog::SaveSettings() {
    const ConfigGroup config("/publishToPPT");
    // Stores the box itself, not GetAutoPlay(), which would come back reversed in LoadSettings().
    config->Write("clicktodisplay", m_clickToDisplay->GetValue());
    SaveDirectory(*config);
    return true;
}

void publishToPowerpointDialog::OnSave(wxCommandEvent&) {
    // Presentations are written as ".pptx"; any other name is converted to the older format.
    ChooseFile("Plotvane.ppt", _("Save PowerPoint File"),
               "PowerPoint Files(*.ppt)|*.ppt|PowerPoint 2007 Files(*.pptx)|*.pptx",
               {.kind = "PowerPoint"});
}

// The button has its own id instead of wxID_CANCEL, so the standard cancel handling of wxDialog
// does not pick it up. EndModal() requires that the dialog was opened with ShowModal().
void publishToPowerpointDialog::OnCancel(wxCommandEvent&) {
    EndModal(wxID_CANCEL);
}

}  // namespace plotvane
