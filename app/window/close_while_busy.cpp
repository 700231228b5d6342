/*
 * Hooks the "delete-event" signal of GTK for as long as a CloseWhileBusy lives. The hook runs for
 * closes of other windows too, so OnDelete acts only when the signal's widget is the watched
 * window and that window is disabled.
 */
#include "app/window/close_while_busy.h"

#include <glib-object.h>

#include "app/publish/child_program.h"

namespace plotvane {

struct CloseWhileBusyHook {
    // Seen before the toolkit's own handler, which drops the close of a disabled window (and
    // carries out any other).
    static gboolean OnDelete(GSignalInvocationHint*, guint count, const GValue* values,
                             gpointer data) {
        auto& watch = *static_cast<CloseWhileBusy*>(data);
        if (count > 0 && g_value_get_object(&values[0]) == watch.window_.GetHandle() &&
            !watch.window_.IsEnabled()) {
            watch.asked_ = true;
            StopChildProgram();
        }
        // TRUE keeps the hook installed for the next close; FALSE would make GLib remove it.
        return TRUE;
    }
};

CloseWhileBusy::CloseWhileBusy(const wxWindow& window) : window_(window) {
    const GType widgetType = g_type_from_name("GtkWidget");
    const guint signal = widgetType == 0 ? 0 : g_signal_lookup("delete-event", widgetType);
    if (window.GetHandle() != nullptr && signal != 0) {
        // `hook_` stays 0 when nothing was installed, which the destructor takes as nothing to
        // remove.
        hook_ = g_signal_add_emission_hook(signal, 0, &CloseWhileBusyHook::OnDelete, this, nullptr);
    }
}

CloseWhileBusy::~CloseWhileBusy() {
    if (hook_ == 0) return;
    const guint signal = g_signal_lookup("delete-event", g_type_from_name("GtkWidget"));
    g_signal_remove_emission_hook(signal, hook_);
}

}  // namespace plotvane
