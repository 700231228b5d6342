#include "app/window/window_keys.h"

#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbox.h>

#include <algorithm>
#include <vector>

namespace plotvane {

namespace {

// Windows that only hold controls: the focus passes through them to their children.
bool HoldsControls(const wxWindow& window) {
    return window.IsTopLevel() || dynamic_cast<const wxPanel*>(&window) != nullptr ||
           dynamic_cast<const wxStaticBox*>(&window) != nullptr;
}

// The controls under `window` that the keyboard can reach, in the order of Tab: children in
// their order, a notebook's shown page only.
void CollectControls(wxWindow& window, std::vector<wxWindow*>& controls) {
    if (auto* book = dynamic_cast<wxNotebook*>(&window)) {
        if (wxWindow* page = book->GetCurrentPage()) CollectControls(*page, controls);
        return;
    }
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled()) continue;
        if (HoldsControls(*child) || dynamic_cast<wxNotebook*>(child) != nullptr) {
            CollectControls(*child, controls);
        } else if (child->CanAcceptFocusFromKeyboard()) {
            controls.push_back(child);
        }
    }
}

// Gives the focus to the control after (or before) the one that holds `from`, or to the first
// (last) when none does.
void FocusNextControl(wxFrame& frame, wxWindow* from, bool forward) {
    std::vector<wxWindow*> controls;
    CollectControls(frame, controls);
    if (controls.empty()) return;
    auto at = controls.end();
    // `from` may be a part of a control (the grid's cell area, a list's item area).
    for (wxWindow* w = from; w != nullptr && at == controls.end(); w = w->GetParent()) {
        at = std::find(controls.begin(), controls.end(), w);
    }
    wxWindow* next = nullptr;
    if (at == controls.end()) {
        next = forward ? controls.front() : controls.back();
    } else if (forward) {
        next = std::next(at) == controls.end() ? controls.front() : *std::next(at);
    } else {
        next = at == controls.begin() ? controls.back() : *std::prev(at);
    }
    next->SetFocusFromKbd();
}

void ShowNextPage(wxNotebook& notebook, bool forward) {
    if (notebook.GetPageCount() == 0) return;
    notebook.AdvanceSelection(forward);
    // The focus must not stay on a page that is no longer shown.
    if (wxWindow* page = notebook.GetCurrentPage()) page->SetFocus();
}

}  // namespace

void RouteFocusKeys(wxFrame& frame, wxNotebook& notebook) {
    frame.Bind(wxEVT_CHAR_HOOK, [&frame, &notebook](wxKeyEvent& key) {
        const int code = key.GetKeyCode();
        const int modifiers = key.GetModifiers();
        if (code == WXK_TAB &&
            (modifiers == wxMOD_CONTROL || modifiers == (wxMOD_CONTROL | wxMOD_SHIFT))) {
            // The window the key came to: the toolkit knows no focus inside some controls.
            FocusNextControl(frame, dynamic_cast<wxWindow*>(key.GetEventObject()),
                             !key.ShiftDown());
            return;
        }
        if ((code == WXK_PAGEDOWN || code == WXK_PAGEUP) && modifiers == wxMOD_CONTROL) {
            ShowNextPage(notebook, code == WXK_PAGEDOWN);
            return;
        }
        key.Skip();
    });
}

}  // namespace plotvane
