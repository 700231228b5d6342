// Room for text at the system's font. A control made with a width or height in pixels keeps it
// as its least size, which a larger system font (or a desktop's text scale) outgrows: its text
// would be cut. These raise such least sizes to what the text needs, before a sizer lays out.
#pragma once

class wxWindow;
class wxTopLevelWindow;

namespace plotvane {

// Every text-bearing control inside `top` (labels, buttons, check boxes, radio buttons, choices)
// at least as large as its text needs, and every text field of one line at least as high as
// the toolkit's entry. Labels that shorten their text on purpose (ellipsized) and lists keep
// their size.
void GrowControlsToText(wxWindow& top);

// Lays the window's sizer (or, without one, the one window that fills it) out at no less than
// the least size its controls need, whatever size its inside is given. The toolkit guesses a new
// window's frame from the last window of its kind the window manager reported; after a dialog was
// hidden that is an empty frame, and until the real frame is known the toolkit takes the frame's
// height out of the window's inside: laid out there, a choice or a tool bar would get a few
// pixels (GTK complains of a negative content size) and the text would be cut. The window's own
// fit then gives it its full inside again.
void LayOutAtLeastContent(wxTopLevelWindow& window);

// Keeps a top-level window inside the client area of the display it is on (the screen less
// the desktop's panels): a window larger than it is made smaller, and moved into it.
void FitToDisplay(wxTopLevelWindow& window);

}  // namespace plotvane
