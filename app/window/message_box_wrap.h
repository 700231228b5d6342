// GTK's message boxes wrap their text at spaces only: a long path, which has none, made a box
// wider than the screen with its buttons out of sight. Their labels are made to break inside a
// word too where one does not fit on its line.
#pragma once

namespace plotvane {

// Once the toolkit has made a window; a second call does nothing.
void WrapLongWordsInMessageBoxes();

}  // namespace plotvane
