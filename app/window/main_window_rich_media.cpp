// The Rich Media tab: the animation, its speed and the chart's sound (attached, recorded from
// the microphone through ALSA, removed, started automatically or not).
#include <unistd.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <optional>

#include "app/audio/audio_recorder.h"
#include "app/dialogs/file_chooser.h"
#include "app/dialogs/wx_text.h"
#include "app/document/animation_speed.h"
#include "app/document/chart_document.h"
#include "app/editing/sound_file_check.h"
#include "app/window/list_helpers.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"
#include "app/window/preview_player.h"
#include "app/window/progress_dialog2.h"

namespace plotvane {
namespace {

// ALSA's names for the user's chosen input and its card's mixer.
constexpr char kCaptureDevice[] = "default";
constexpr char kCaptureMixer[] = "default";
constexpr int kSliderDelayMs = 250;

}  // namespace

// The snapshot comes before SelectPlugin, so undo returns to the previous animation.
// RefreshStylePanel also reaches this handler when it reselects the current animation, but with
// m_undoEnabled and m_uiEventsEnabled off.
void MainWindowClass::OnAnimationSelected(wxListEvent& event) {
    TakeUndoSnapshot();
    m_document->SelectPlugin(ItemId(m_animationList, event));
    m_document->SetFeatureFlags(kFeaturePlugin | kFeatureStartAnimation | kFeatureSound);
    RefreshPreview();
}

// Only a movement that finds the timer idle takes a snapshot, and the document still holds the old
// speed then, because the change is made in OnSpeedTimer. Each further movement restarts the
// one-shot timer: movements at 0, 100 and 200 ms give one update at about 450 ms.
void MainWindowClass::OnSpeedSlider(wxCommandEvent&) {
    if (!m_speedTimer.IsRunning()) {
        TakeUndoSnapshot();
        m_undoEnabled = false;
    }
    m_speedTimer.StartOnce(kSliderDelayMs);
}

void MainWindowClass::OnSpeedTimer(wxTimerEvent&) {
    // The slider is read when the timer fires, so positions passed on the way never reach the
    // document. The cast drops any fraction of the converted speed.
    m_document->SetAnimationSpeed(
        static_cast<std::uint16_t>(SpeedFromSlider(static_cast<float>(m_speedSlider->GetValue()))));
    m_document->SetFeatureFlags(kFeaturePlugin | kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnAudioPlayChoice(wxCommandEvent&) {
    TakeUndoSnapshot();
    // Entry 0 means automatic start and is stored as 1; another entry, or no selection (-1), is
    // stored as 0. RefreshStylePanel does the reverse.
    m_document->SetAudioAutostart(m_audioPlayChoice->GetSelection() == 0 ? 1 : 0);
    m_document->SetFeatureFlags(kFeatureSound | kFeatureAutostart);
    RefreshPreview();
}

// The result tells whether the preview is ready, not whether a sound was stopped: with events or
// refreshing off, or without a player, it is still true.
bool MainWindowClass::StopPreview() {
    if (!m_previewReady) return false;
    if (m_uiEventsEnabled && m_previewRefreshEnabled && m_player != nullptr) m_player->Stop();
    return true;
}

void MainWindowClass::RecordAudio(wxCommandEvent&) {
    const wxString path =
        FromU16(RecordingFilePath(ToU16(m_projectPath), ToU16(wxGetApp().TempDirectory()),
                                  static_cast<unsigned long>(::getpid())));
    const auto device = NewAlsaCaptureDevice();
    AudioRecorder recorder(*device);
    RecordFailure failure = recorder.Begin(kCaptureDevice, kCaptureMixer);
    // A failure in Begin skips the dialog and Finish; a failure in Finish ends in the same report
    // below. Leaving the block also destroys the modal progress dialog before a message box can
    // open.
    if (failure == RecordFailure::kNone) {
        // The preview's own sound must not be recorded.
        StopPreview();
        wxProgressDialog2 progress(
            _("Audio Recording in Progress..."),
            _("Audio Recording in Progress - press 'Done' to terminate recording..."),
            kRecordMaxSteps, this,
            wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_REMAINING_TIME | wxPD_APP_MODAL);
        PlaceAtMouse(&progress);
        recorder.CaptureSteps(kRecordMaxSteps,
                              [&progress](int step) { return progress.Update(step); });
        failure = recorder.Finish(ToU16(path));
    }
    if (failure != RecordFailure::kNone) {
        wxMessageBox(wxGetTranslation(RecordFailureText(failure)),
                     wxGetTranslation(kRecordFailureCaption), wxOK | wxICON_ERROR, this);
        return;
    }
    // Reached only with a finished recording, so a failed one leaves the attached sound and its
    // label as they were.
    TakeUndoSnapshot();
    m_document->SetAudioFile(ToU16(path).c_str());
    ShowAttachedSound();
    m_modified = true;
    m_document->SetFeatureFlags(kFeatureAll);
    RefreshPreview();
}

void MainWindowClass::OnOpenAudio(wxCommandEvent&) {
    const std::optional<ChosenFile> chosen = RunFileDialog(
        this, _("Select an audio file to associate with chart"), m_workingDir, wxString(),
        _("Audio Files (*.mp3;*.wav)|*.mp3;*.wav|MP3 Files (*.mp3)|*.mp3|WAV Files "
          "(*.wav)|*.wav|All Files (*.*)|*.*"),
        wxFD_OPEN);
    if (!chosen) return;
    // The folder is remembered even if AddAudioFile then turns the file down; a cancelled dialog
    // has already returned and keeps the old one.
    m_workingDir = TextOf(chosen->path.parent_path());
    AddAudioFile(TextOf(chosen->path));
}

bool MainWindowClass::AddAudioFile(const wxString& path) {
    // Read whole first: a file that is not sound would leave the movie silent without a word.
    if (const std::optional<std::u16string> problem = SoundFileProblem(ToU16(path))) {
        SetStatus(_("The audio file was not added: ") + FromU16(problem->c_str()));
        wxBell();
        return false;
    }
    TakeUndoSnapshot();
    m_document->SetAudioFile(ToU16(path).c_str());
    ShowAttachedSound();
    SetStatus(_("Audio added to chart"));
    m_modified = true;
    m_document->SetFeatureFlags(kFeatureAll);
    RefreshPreview();
    return true;
}

void MainWindowClass::OnRemoveAudio(wxCommandEvent&) {
    if (m_document->GetAudioFile() == nullptr) {
        wxBell();
        SetStatus(_("There is no audio associated with the current chart"));
        return;
    }
    if (wxMessageBox(_("Are you sure you want to remove the current audio?"), _("Remove Audio?"),
                     wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES) {
        return;
    }
    TakeUndoSnapshot();
    // A null path detaches the sound; ShowAttachedSound must follow, as it reads the path back
    // from the document.
    m_document->SetAudioFile(nullptr);
    ShowAttachedSound();
    SetStatus(_("Audio removed from chart"));
    m_document->SetFeatureFlags(kFeatureAll);
    RefreshPreview();
}

// A null and an empty path both count as no sound. The label carries just the file name, the
// tooltip the whole path. RefreshStylePanel calls this at each refresh, hence the test that leaves
// an unchanged label alone.
void MainWindowClass::ShowAttachedSound() {
    const char16_t* sound = m_document->GetAudioFile();
    const wxString path = sound != nullptr ? FromU16(sound) : wxString();
    const wxString text = path.empty() ? _("No sound attached")
                                       : _("Sound: ") + ShownName(wxFileName(path).GetFullName());
    if (m_soundLabel->GetLabel() != text) m_soundLabel->SetLabel(text);
    if (path.empty()) {
        m_soundLabel->UnsetToolTip();
    } else {
        m_soundLabel->SetToolTip(ShownName(path));
    }
}

}  // namespace plotvane
