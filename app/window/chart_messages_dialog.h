// "Chart Messages": everything the last compile of the chart reported, in a scrolled text the
// user may select and copy from.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxTextCtrl;

namespace plotvane {

class ChartMessagesDialog : public wxDialog {
public:
    // At most this many lines are listed; the rest are counted.
    static constexpr std::size_t kShownLines = 1000;

    ChartMessagesDialog(wxWindow* parent, const std::vector<std::string>& lines);

    wxTextCtrl* Text() const { return text_; }

private:
    wxTextCtrl* text_ = nullptr;
};

}  // namespace plotvane
