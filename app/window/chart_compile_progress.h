// The progress of making a large chart: a dialog that shows how far the compile has come and
// can stop it, so that a chart of a large table never holds the window for good. A chart of
// fewer elements compiles without one.
#pragma once

#include <wx/progdlg.h>

#include <chrono>
#include <cstddef>
#include <optional>

class wxWindow;

namespace plotvane {

class ChartCompileProgress {
public:
    // Charts of at least this many elements compile with the dialog.
    static constexpr std::size_t kLargeChartElements = 20000;

    ChartCompileProgress(wxWindow* parent, std::size_t elements);
    // The engine's progress check: `thousandths` done (-1: not known); false once the user
    // cancelled.
    bool Check(int thousandths);
    bool Cancelled() const { return cancelled_; }

private:
    std::optional<wxProgressDialog> dialog_;
    int lastStep_ = -1;
    std::chrono::steady_clock::time_point lastUpdate_;
    bool cancelled_ = false;
};

}  // namespace plotvane
