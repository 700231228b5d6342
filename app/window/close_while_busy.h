// While a command waits for a child program the toolkit disables the windows, and a disabled
// window ignores the window manager's close (Alt+F4, its close button). A close asked for then
// stops the child, so that the wait ends, and is kept for the command to carry out.
#pragma once

#include <wx/window.h>

namespace plotvane {

class CloseWhileBusy {
public:
    // Watches the closes asked of `window` for the time this lives.
    explicit CloseWhileBusy(const wxWindow& window);
    ~CloseWhileBusy();
    CloseWhileBusy(const CloseWhileBusy&) = delete;
    CloseWhileBusy& operator=(const CloseWhileBusy&) = delete;

    // Whether a close was asked for.
    bool Asked() const { return asked_; }

private:
    const wxWindow& window_;
    unsigned long hook_ = 0;
    bool asked_ = false;

    friend struct CloseWhileBusyHook;
};

}  // namespace plotvane
