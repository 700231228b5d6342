// Menu shortcuts that reach the menu from every control of a frame.
#pragma once

class wxFrame;

namespace plotvane {

// The toolkit gives a key to the focused control before the menu's shortcuts, and its lists
// take Ctrl+I as Tab: with the focus in a list, a key that is a shortcut of the frame's menu
// bar runs the menu command instead.
void RouteMenuShortcuts(wxFrame& frame);

}  // namespace plotvane
