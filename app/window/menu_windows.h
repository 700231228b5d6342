// Menus that stay sound when they cannot open.
#pragma once

class wxMenu;
class wxMenuBar;

namespace plotvane {

// A menu opens by taking the pointer and the keyboard. When another program still holds them (a
// window manager that has not yet passed a click on, say), the menu stays closed, yet the
// toolkit sends it every later event. A menu that never opened has no window, and each of those
// events fails an assertion of the toolkit: the menus' windows are made at once.
void MakeMenuWindows(wxMenu& menu);

// The same for every menu of the bar; and where a menu of the bar could not open, the bar lets
// go of the keys again instead of sending them to a menu nobody sees.
void MakeMenuBarSound(wxMenuBar& bar);

}  // namespace plotvane
