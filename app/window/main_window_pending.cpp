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
// Handed to SetStatus as it stands, without _(), unlike the messages of the finished commands. It
// replaces the text shown before, even a chart error. NoteChartMessages allows for that: it clears
// the status bar only while the text there still equals m_chartStatus.
constexpr char kNotAvailable[] = "Not available yet";
}

// Grid editing and data import.
void MainWindowClass::OnImportFromFile(wxCommandEvent&) {
    // The event is not skipped, so wxWidgets takes the command as handled and looks no further for
    // a handler. The same holds for the other command stubs.
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnCopy(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
// Neither the grid nor the clipboard is touched, so nothing is lost by choosing the command.
void MainWindowClass::OnCut(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPaste(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPasteSpecial(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnAppendSeries(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnRemoveSeries(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnChangeSeriesName(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnChangeSeriesColor(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnIsolateSeries(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
// Update events arrive on every idle moment: these stubs stay silent.
void MainWindowClass::OnUpdateSeriesMenu(wxUpdateUIEvent&) {}
// With neither Enable nor Check called on the event, wxWidgets leaves the menu item in the state
// it has.
void MainWindowClass::OnUpdateRowsMenu(wxUpdateUIEvent&) {}
void MainWindowClass::OnAppendRow(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnRemoveRow(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnChangeRowName(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnChangeRowColor(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPasteFromClipboard(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnGridCellRightClick(wxGridEvent&) {
    SetStatus(kNotAvailable);
}
// Without Skip() the click counts as handled, so wxGrid does not go on to its own response to a
// label click, which is to select the row or column.
void MainWindowClass::OnGridLabelLeftClick(wxGridEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnGridLabelRightClick(wxGridEvent&) {
    SetStatus(kNotAvailable);
}
// The event is not vetoed, so the edit stands in the grid, while m_document is not told of it.
void MainWindowClass::OnGridCellChange(wxGridEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnPasteButton(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnInsertSeriesButton(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnInsertRowButton(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}

// Style panel.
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
// False tells the caller that nothing changed, the same answer ResizeChart gives when its dialog
// is cancelled.
bool MainWindowClass::ChangeFont() {
    SetStatus(kNotAvailable);
    return false;
}
// wxListCtrl sends selection events also when code selects an item, not only on a click. A handler
// that ends in RefreshPreview is covered while the controls are being filled, as long as
// m_uiEventsEnabled is false: the refresh then returns before it sets m_modified.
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
// Dragging a slider sends a stream of these events, so one drag can write the message many times.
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

// Start, new-project, template and about dialogs.
void MainWindowClass::OnNewProject(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnOpenTemplate(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
void MainWindowClass::OnAbout(wxCommandEvent&) {
    SetStatus(kNotAvailable);
}
// Returns at once without opening a window, so the caller goes straight on.
void MainWindowClass::ShowStartDialog() {
    SetStatus(kNotAvailable);
}

// Project commands, undo and redo, window settings.
bool MainWindowClass::OpenProject(const wxString& path, bool) {
    // Until the project commands exist: the project is read and shown, nothing more.
    m_document->Reset();
    // The document has been reset by now whether or not the file can be read, and the flags and
    // the preview below follow in both cases.
    const bool opened = m_document->LoadProjectFile(ToU16(path).c_str());
    // The path is taken over only after a successful load, because the publishing commands derive
    // their suggested name from it: a project file named sales with any extension is offered as
    // sales.swf by PublishToFlash.
    if (opened) m_projectPath = path;
    // Must come before RefreshPreview, which builds the movie within the call. The option dialogs
    // pass kFeatureSound alone to leave the animation out; an opened project gets the full set.
    m_document->SetFeatureFlags(kFeatureAll);
    RefreshPreview();
    // Must stay after RefreshPreview, which sets m_modified on its way to making the movie.
    // Cleared any earlier, a project just opened would count as changed.
    m_modified = false;
    // Reports the load alone: the result of RefreshPreview is dropped, so a chart that could not
    // be shown does not make the opening fail.
    return opened;
}
// Answers without a prompt and without looking at m_modified; the message passed in is unnamed
// because it is not used.
bool MainWindowClass::AskSaveChanges(const wxString&) {
    return true;
}
// False means that nothing was written. m_modified and m_projectPath stay as they were, so the
// project still counts as changed if it did before.
bool MainWindowClass::SaveProject() {
    SetStatus(kNotAvailable);
    return false;
}
bool MainWindowClass::SaveProjectAs() {
    SetStatus(kNotAvailable);
    return false;
}
bool MainWindowClass::Undo() {
    SetStatus(kNotAvailable);
    return false;
}
bool MainWindowClass::Redo() {
    SetStatus(kNotAvailable);
    return false;
}
// Silent because it runs inside other commands, which set a status text of their own.
// OnFormatValueAxis and ResizeChart call it after the dialog is accepted and before the first
// setter, an order to keep: a snapshot has to hold the state before the change. Both ignore the
// result.
bool MainWindowClass::TakeUndoSnapshot() {
    return false;
}
// Nothing is read here and nothing stored below. The two belong together: whatever one writes, the
// other has to read back.
void MainWindowClass::LoadWindowSettings() {}
void MainWindowClass::SaveWindowSettings() {}

// Layouts, layout properties and templates.
void MainWindowClass::FillLayoutList() {}
void MainWindowClass::OnLayoutSelected(wxListEvent&) {
    SetStatus(kNotAvailable);
}
// Moving the selection in a wxListCtrl sends a deselect event for the old item besides the select
// event for the new one, so a single click can reach both layout handlers.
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
