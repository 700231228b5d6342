/*
 * Maps two counted stages onto one dialog of 100 steps and limits how often it is redrawn; the
 * optional dialog_ also tells whether progress is shown at all, so without it both stages simply
 * answer true.
 */
#include "app/window/load_progress.h"

#include <wx/intl.h>

#include <algorithm>
#include <chrono>

namespace plotvane {

LoadProgress::LoadProgress(wxWindow* parent, bool large, const wxString& title,
                           const wxString& reading) {
    if (!large) return;
    dialog_.emplace(title, reading, kSteps, parent,
                    wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_ELAPSED_TIME);
}

bool LoadProgress::Reading(std::size_t done, std::size_t total) {
    return Update(0, 30, done, total);
}

bool LoadProgress::Filling(std::size_t done, std::size_t total) {
    return Update(30, kSteps, done, total, _("Filling the grid..."));
}

void LoadProgress::MakingChart() {
    if (!dialog_) return;
    dialog_.reset();
    busy_.emplace();
}

bool LoadProgress::Update(int from, int to, std::size_t done, std::size_t total,
                          const wxString& message) {
    if (!dialog_) return true;
    // Filling with 500 of 1000 done gives 30 + 70 * 0.5 = 65; a total of 0 stays at the stage's
    // first step.
    const int step =
        from + static_cast<int>(total > 0 ? (to - from) * static_cast<double>(done) / total : 0);
    // Between steps the dialog is still asked now and then, so that the window answers.
    const auto now = std::chrono::steady_clock::now();
    if (step == lastStep_ && message == lastMessage_ &&
        now - lastUpdate_ < std::chrono::milliseconds(100)) {
        return !dialog_->WasCancelled();
    }
    lastUpdate_ = now;
    lastStep_ = step;
    lastMessage_ = message;
    // Held at 99: at its maximum a wxProgressDialog without wxPD_AUTO_HIDE waits for the user to
    // close it.
    return dialog_->Update(std::min(step, kSteps - 1), message);
}

}  // namespace plotvane
