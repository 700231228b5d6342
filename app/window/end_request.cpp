#include "app/window/end_request.h"

#include <glib-object.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>

#include <algorithm>

#include "app/publish/child_program.h"

namespace plotvane {

namespace {

// GTK's own dialogs (message boxes) run their loop without the toolkit's modal loop: they end
// on a "response", here the one of the window manager's close button. False when `dialog` is
// none of them.
bool EndNativeDialog(wxDialog& dialog) {
    constexpr int kResponseDeleteEvent = -4;
    void* widget = dialog.GetHandle();
    const GType dialogType = g_type_from_name("GtkDialog");
    if (widget == nullptr || dialogType == 0 ||
        !g_type_is_a(G_OBJECT_TYPE(static_cast<GObject*>(widget)), dialogType)) {
        return false;
    }
    g_signal_emit_by_name(widget, "response", kResponseDeleteEvent);
    return true;
}

// How often a request checks whether the loops have returned.
constexpr int kCheckMilliseconds = 20;

}  // namespace

EndRequest::EndRequest() {
    Register();
    timer_.Bind(wxEVT_TIMER, &EndRequest::OnTimer, this);
}

void EndRequest::Request() {
    requested_ = true;
    EndOpenDialogs();
    timer_.Start(kCheckMilliseconds);
}

int EndRequest::Enter(wxDialog* dialog) {
    if (requested_) return wxID_CANCEL;
    open_.push_back({dialog, false});
    return wxID_NONE;
}

void EndRequest::Exit(wxDialog* dialog) {
    const auto it = std::find_if(open_.rbegin(), open_.rend(), [dialog](const OpenDialog& open) {
        return open.dialog == dialog;
    });
    if (it != open_.rend()) open_.erase(std::next(it).base());
}

void EndRequest::EndOpenDialogs() {
    // A child program waited for keeps the loops below its wait running until it ends.
    StopChildProgram();
    // Innermost first; each loop returns to the one it was started from.
    // A dialog between its hook and its loop is neither yet: it is tried again later.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (it->ended) continue;
        if (it->dialog->IsModal()) {
            it->dialog->EndModal(wxID_CANCEL);
            it->ended = true;
        } else {
            it->ended = EndNativeDialog(*it->dialog);
        }
    }
}

bool EndRequest::Unwound() const {
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return open_.empty() && loop != nullptr && loop == wxTheApp->GetMainLoop() &&
           !loop->IsYielding();
}

void EndRequest::OnTimer(wxTimerEvent&) {
    if (!Unwound()) {
        EndOpenDialogs();
        return;
    }
    timer_.Stop();
    if (wxWindow* window = wxTheApp->GetTopWindow()) {
        window->Close(true);
    } else {
        wxTheApp->ExitMainLoop();
    }
}

}  // namespace plotvane
