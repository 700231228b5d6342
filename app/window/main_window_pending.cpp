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
constexpr char kNotAvailable[] = "Not available yet";
}

// Style panel.
void MainWindowClass::RefreshStylePanel() {}
void MainWindowClass::OnDisplayValueLabels(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnSetAxesValues(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnFormatValueAxis(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnResizeChart(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
bool MainWindowClass::ChangeFont() {
    SetStatus(kNotAvailable);
    return false;
}
void MainWindowClass::OnSeriesTypeSelected(wxListEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnSubTypeChoice(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnApplyStyleToChoice(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnSeriesStyleChoice(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnSeriesStyleSelected(wxListEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPaletteSelected(wxListEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnValueLabelsChoice(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnAxesTypeSelected(wxListEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnAxesStyleSelected(wxListEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnAxesColorButton(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnLegendChoice(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnBackgroundChoice(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnAxesChoice(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPrecisionChoice(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnLabelAngleSlider(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnSliderRelease(wxScrollEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnLabelAngleTimer(wxTimerEvent&) {
    SetStatus(kNotAvailable);
}

// Animation and audio.
void MainWindowClass::OnAnimationSelected(wxListEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnSpeedSlider(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::RecordAudio(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnOpenAudio(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnRemoveAudio(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnAudioPlayChoice(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnSpeedTimer(wxTimerEvent&) {
    SetStatus(kNotAvailable);
}

// Publishing.
int MainWindowClass::PublishToFlash() {
    SetStatus(kNotAvailable);
    return 0;
}
int MainWindowClass::PublishToPdf() {
    SetStatus(kNotAvailable);
    return 0;
}
int MainWindowClass::PublishToImage() {
    SetStatus(kNotAvailable);
    return 0;
}
int MainWindowClass::PublishToPowerpoint() {
    SetStatus(kNotAvailable);
    return 0;
}

// Layouts, layout properties and templates.
void MainWindowClass::FillLayoutList() {}
// Until the templates list exists: only the entry that opens any template file.
void MainWindowClass::FillTemplateList(wxListCtrl* list, std::vector<wxString>&) {
    const long item = list->InsertItem(list->GetItemCount(), "Open External Template...");
    list->SetItemData(item, -1);
}
void MainWindowClass::OnLayoutSelected(wxListEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnLayoutDeselected(wxListEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPropertySelected(wxTreeEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPropertyColorButton(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPropertyChoice(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPropertyApplyButton(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPropertyOpenFileButton(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPropertyRemoveButton(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}

}  // namespace plotvane
