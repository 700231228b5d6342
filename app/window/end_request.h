// A request to end the program (a signal: logout, kill, Ctrl+C in the terminal) may come while
// modal dialogs run their loops on the stack of the code that showed them. Closing the main
// window then would destroy it, and the dialogs that are its children, under those loops. So the
// request ends every modal dialog first, refuses new ones, and closes the window, as a close that
// cannot be refused, once the program is back in the main loop.
#pragma once

#include <wx/modalhook.h>
#include <wx/timer.h>

#include <vector>

namespace plotvane {

class EndRequest : public wxModalDialogHook {
public:
    // Registers with the toolkit's modal dialogs.
    EndRequest();
    EndRequest(const EndRequest&) = delete;
    EndRequest& operator=(const EndRequest&) = delete;

    // Ends the open modal dialogs; the window closes once their loops have returned. Dialogs
    // shown from then on (by the code an ended dialog returns to, or a key still queued) give
    // Cancel at once.
    void Request();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    void EndOpenDialogs();
    // Whether the main loop runs with no modal dialog or yield above it.
    bool Unwound() const;
    // Checks, in whatever loop runs, until the main one is back.
    void OnTimer(wxTimerEvent& event);

    struct OpenDialog {
        wxDialog* dialog;
        bool ended;  // ended once only: the toolkit refuses a second end
    };
    std::vector<OpenDialog> open_;  // innermost last
    bool requested_ = false;
    wxTimer timer_;
};

}  // namespace plotvane
