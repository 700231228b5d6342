#include "app/dialogs/list_keys.h"

#include <wx/listctrl.h>

#include <algorithm>

namespace plotvane {

void StepAlongTheRow(wxListCtrl& list) {
    // The list's own item area hands its keys to the list before it acts on them.
    list.Bind(wxEVT_KEY_DOWN, [&list](wxKeyEvent& key) {
        const int code = key.GetKeyCode();
        const bool left = code == WXK_LEFT || code == WXK_NUMPAD_LEFT;
        const bool right = code == WXK_RIGHT || code == WXK_NUMPAD_RIGHT;
        if ((!left && !right) || key.HasAnyModifiers() || list.GetItemCount() == 0) {
            key.Skip();
            return;
        }
        const bool forward = right != (list.GetLayoutDirection() == wxLayout_RightToLeft);
        long item = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        if (item < 0) item = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (item < 0) {
            item = 0;
        } else if (forward) {
            item = std::min(item + 1, static_cast<long>(list.GetItemCount()) - 1);
        } else {
            item = std::max(item - 1, 0L);
        }
        const long both = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
        if ((list.GetItemState(item, both) & both) != both) list.SetItemState(item, both, both);
        list.EnsureVisible(item);
    });
}

void PickOnSpaceOrReturn(wxListCtrl& list) {
    // The toolkit's list moves its focus frame without picking (in a list with none picked),
    // and Space or Return then only tell of the item, where the list tells at all.
    list.Bind(wxEVT_KEY_DOWN, [&list](wxKeyEvent& key) {
        const int code = key.GetKeyCode();
        if ((code == WXK_SPACE || code == WXK_RETURN || code == WXK_NUMPAD_ENTER) &&
            !key.HasAnyModifiers()) {
            const long item = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
            if (item >= 0 &&
                (list.GetItemState(item, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) == 0) {
                list.SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            }
        }
        key.Skip();
    });
}

}  // namespace plotvane
