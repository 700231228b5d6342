// The progress of reading a large table or project into the window, in two stages that can be
// cancelled: reading (to 30 %), then filling the grid (to 100 %). Making the chart comes after
// them: it shows a busy pointer and, for a large chart, a progress of its own that can stop the
// chart but no longer what was read. A small read shows nothing.
#pragma once

#include <wx/progdlg.h>
#include <wx/utils.h>

#include <chrono>
#include <cstddef>
#include <optional>

namespace plotvane {

class LoadProgress {
public:
    // A dialog titled `title` when `large`, saying `reading` in the first stage.
    LoadProgress(wxWindow* parent, bool large, const wxString& title, const wxString& reading);
    // `done` of `total` read; false when the user cancelled.
    bool Reading(std::size_t done, std::size_t total);
    // `done` of `total` filled in; false when the user cancelled.
    bool Filling(std::size_t done, std::size_t total);
    // From here on nothing can be cancelled.
    void MakingChart();

private:
    static constexpr int kSteps = 100;

    bool Update(int from, int to, std::size_t done, std::size_t total,
                const wxString& message = wxString());

    std::optional<wxProgressDialog> dialog_;
    std::optional<wxBusyCursor> busy_;
    int lastStep_ = -1;
    wxString lastMessage_;
    std::chrono::steady_clock::time_point lastUpdate_;
};

}  // namespace plotvane
