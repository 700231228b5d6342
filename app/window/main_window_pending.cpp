// Handlers and operations still to be written: each one says so in the status bar. Whoever
// writes one defines it in a file of its own and deletes it here.
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include "app/document/chart_document.h"
#include "app/window/main_window.h"
#include "app/window/wx_text.h"

namespace plotvane {

namespace {

void Pending(MainWindowClass& window) {
    // While the window sets its own controls, their events are not the user's.
    if (window.m_uiEventsEnabled) window.SetStatus("Not available yet");
}

}  // namespace

// Grid editing and data import.
// Update events arrive on every idle moment: these stubs stay silent.

// Style panel.
void MainWindowClass::RefreshStylePanel() {}
void MainWindowClass::OnDisplayValueLabels(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnSetAxesValues(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnFormatValueAxis(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnResizeChart(wxCommandEvent&) {
    Pending(*this);
}
bool MainWindowClass::ChangeFont() {
    Pending(*this);
    return false;
}
void MainWindowClass::OnSeriesTypeSelected(wxListEvent&) {
    Pending(*this);
}
void MainWindowClass::OnSubTypeChoice(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnApplyStyleToChoice(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnSeriesStyleChoice(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnSeriesStyleSelected(wxListEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPaletteSelected(wxListEvent&) {
    Pending(*this);
}
void MainWindowClass::OnValueLabelsChoice(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnAxesTypeSelected(wxListEvent&) {
    Pending(*this);
}
void MainWindowClass::OnAxesStyleSelected(wxListEvent&) {
    Pending(*this);
}
void MainWindowClass::OnAxesColorButton(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnLegendChoice(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnBackgroundChoice(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnAxesChoice(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPrecisionChoice(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnLabelAngleSlider(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnSliderRelease(wxScrollEvent&) {
    Pending(*this);
}
void MainWindowClass::OnLabelAngleTimer(wxTimerEvent&) {
    Pending(*this);
}

// Animation and audio.
void MainWindowClass::OnAnimationSelected(wxListEvent&) {
    Pending(*this);
}
void MainWindowClass::OnSpeedSlider(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::RecordAudio(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnOpenAudio(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnRemoveAudio(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnAudioPlayChoice(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnSpeedTimer(wxTimerEvent&) {
    Pending(*this);
}

// Publishing.
int MainWindowClass::PublishToFlash() {
    Pending(*this);
    return 0;
}
int MainWindowClass::PublishToPdf() {
    Pending(*this);
    return 0;
}
int MainWindowClass::PublishToImage() {
    Pending(*this);
    return 0;
}
int MainWindowClass::PublishToPowerpoint() {
    Pending(*this);
    return 0;
}

// Start, new-project, template and about dialogs.

// Project commands, undo and redo, window settings.

// Layouts, layout properties and templates.
void MainWindowClass::FillLayoutList() {}
// Until the templates list exists: only the entry that opens any template file.
void MainWindowClass::FillTemplateList(wxListCtrl* list, std::vector<wxString>&) {
    const long item = list->InsertItem(list->GetItemCount(), "Open External Template...");
    list->SetItemData(item, -1);
}
void MainWindowClass::OnLayoutSelected(wxListEvent&) {
    Pending(*this);
}
void MainWindowClass::OnLayoutDeselected(wxListEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPropertySelected(wxTreeEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPropertyColorButton(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPropertyChoice(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPropertyApplyButton(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPropertyOpenFileButton(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPropertyRemoveButton(wxCommandEvent&) {
    Pending(*this);
}

}  // namespace plotvane
