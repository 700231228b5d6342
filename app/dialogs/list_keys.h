// Keys of the lists of pictures laid out in one row (templates, styles).
#pragma once

class wxListCtrl;

namespace plotvane {

// In `list`, a list of icons laid out in one row, Left and Right step to the neighbouring item
// and pick it, as Up and Down do; the toolkit's list takes them a column of a page at a time,
// which in one row is to its first or last item.
void StepAlongTheRow(wxListCtrl& list);

}  // namespace plotvane
