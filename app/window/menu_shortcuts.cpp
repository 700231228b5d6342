/*
 * Runs a frame's menu commands from keys pressed while a list has the focus. A key hook searches
 * the menu bar, submenus included, for an enabled item with that shortcut and sends its command to
 * the frame; otherwise the key goes on as usual.
 */
#include "app/window/menu_shortcuts.h"

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <memory>

namespace plotvane {

namespace {

bool InList(const wxWindow* window, const wxFrame& frame) {
    for (; window != nullptr && window != &frame; window = window->GetParent()) {
        if (dynamic_cast<const wxListCtrl*>(window) != nullptr) return true;
    }
    return false;
}

// The enabled item of `menu` (or of its submenus) whose shortcut the key is; wxNOT_FOUND when
// none.
int ShortcutItem(const wxMenu& menu, const wxKeyEvent& key) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (const wxMenu* sub = item->GetSubMenu()) {
            const int id = ShortcutItem(*sub, key);
            if (id != wxNOT_FOUND) return id;
            continue;
        }
        // GetAccel returns a new object that the caller owns, or null for an item without a
        // shortcut.
        const std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (accel && accel->GetKeyCode() == key.GetKeyCode() &&
            accel->GetFlags() == key.GetModifiers() && item->IsEnabled()) {
            return item->GetId();
        }
    }
    return wxNOT_FOUND;
}

}  // namespace

void RouteMenuShortcuts(wxFrame& frame) {
    frame.Bind(wxEVT_CHAR_HOOK, [&frame](wxKeyEvent& key) {
        // Skipped at first, so each early exit lets the key travel on; Skip(false) below consumes
        // it once an item matched.
        key.Skip();
        const wxMenuBar* bar = frame.GetMenuBar();
        if (bar == nullptr || !InList(wxWindow::FindFocus(), frame)) return;
        for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) {
            const int id = ShortcutItem(*bar->GetMenu(i), key);
            if (id == wxNOT_FOUND) continue;
            key.Skip(false);
            wxCommandEvent command(wxEVT_MENU, id);
            command.SetEventObject(&frame);
            frame.GetEventHandler()->ProcessEvent(command);
            return;
        }
    });
}

}  // namespace plotvane
