#include "app/window/chart_compile_progress.h"

#include <wx/intl.h>

#include <algorithm>
#include <chrono>

namespace plotvane {

namespace {
constexpr int kSteps = 1000;
}

ChartCompileProgress::ChartCompileProgress(wxWindow* parent, std::size_t elements) {
    if (elements < kLargeChartElements) return;
    dialog_.emplace(_("Making the Chart"), _("Making the chart..."), kSteps, parent,
                    wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_ELAPSED_TIME);
}

bool ChartCompileProgress::Check(int thousandths) {
    if (!dialog_ || cancelled_) return !cancelled_;
    // The bar ends one step short: reaching the end would close the dialog before the movie is
    // written. Between steps the dialog is still asked now and then, so that it answers.
    const int step = std::clamp(thousandths, 0, kSteps - 1);
    const auto now = std::chrono::steady_clock::now();
    const bool moved = thousandths >= 0 && step > lastStep_;
    if (!moved && now - lastUpdate_ < std::chrono::milliseconds(100)) return true;
    if (moved) lastStep_ = step;
    lastUpdate_ = now;
    if (dialog_->Update(std::max(lastStep_, 0))) return true;
    cancelled_ = true;
    dialog_.reset();
    return false;
}

}  // namespace plotvane
