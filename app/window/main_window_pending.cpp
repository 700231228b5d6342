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
void MainWindowClass::OnImportFromFile(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnCopy(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnCut(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPaste(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPasteSpecial(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnAppendSeries(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnRemoveSeries(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnChangeSeriesName(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnChangeSeriesColor(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnIsolateSeries(wxCommandEvent&) {
    Pending(*this);
}
// Update events arrive on every idle moment: these stubs stay silent.
void MainWindowClass::OnUpdateSeriesMenu(wxUpdateUIEvent&) {}
void MainWindowClass::OnUpdateRowsMenu(wxUpdateUIEvent&) {}
void MainWindowClass::OnAppendRow(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnRemoveRow(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnChangeRowName(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnChangeRowColor(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPasteFromClipboard(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnGridCellRightClick(wxGridEvent&) {
    Pending(*this);
}
void MainWindowClass::OnGridLabelLeftClick(wxGridEvent&) {
    Pending(*this);
}
void MainWindowClass::OnGridLabelRightClick(wxGridEvent&) {
    Pending(*this);
}
void MainWindowClass::OnGridCellChange(wxGridEvent&) {
    Pending(*this);
}
void MainWindowClass::OnPasteButton(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnInsertSeriesButton(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnInsertRowButton(wxCommandEvent&) {
    Pending(*this);
}

// Style panel.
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
void MainWindowClass::OnNewProject(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnOpenTemplate(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::OnAbout(wxCommandEvent&) {
    Pending(*this);
}
void MainWindowClass::ShowStartDialog() {
    Pending(*this);
}

// Project commands, undo and redo, window settings.
bool MainWindowClass::OpenProject(const wxString& path, bool) {
    // Until the project commands exist: the project is read and shown, nothing more.
    m_document->Reset();
    const bool opened = m_document->LoadProjectFile(ToU16(path).c_str());
    if (opened) {
        m_projectPath = path;
    } else {
        SetStatus(FromU16(m_document->FailureReason()));
    }
    m_document->SetFeatureFlags(kFeatureAll);
    RefreshPreview();
    m_modified = false;
    return opened;
}
bool MainWindowClass::AskSaveChanges(const wxString&) {
    return true;
}
bool MainWindowClass::SaveProject() {
    Pending(*this);
    return false;
}
bool MainWindowClass::SaveProjectAs() {
    Pending(*this);
    return false;
}
bool MainWindowClass::Undo() {
    Pending(*this);
    return false;
}
bool MainWindowClass::Redo() {
    Pending(*this);
    return false;
}
bool MainWindowClass::TakeUndoSnapshot() {
    return false;
}
void MainWindowClass::LoadWindowSettings() {}
void MainWindowClass::SaveWindowSettings() {}

// Layouts, layout properties and templates.
void MainWindowClass::FillLayoutList() {}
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
