// Keys of the window's and the dialogs' lists of pictures (templates, styles, palettes).
#pragma once

class wxListCtrl;

namespace plotvane {

// In `list`, a list of icons laid out in one row, Left and Right step to the neighbouring item
// and pick it, as Up and Down do; the toolkit's list takes them a column of a page at a time,
// which in one row is to its first or last item.
void StepAlongTheRow(wxListCtrl& list);

// In `list`, Space or Return on the item with the focus frame picks it when it is not picked
// yet, so that it acts as a click would; the list's own handling (and its window's Return)
// follows.
void PickOnSpaceOrReturn(wxListCtrl& list);

}  // namespace plotvane
