// The Data menu and its Series and Rows submenus. The menu bar takes one set; the grid's context
// menus are sets of their own, with the same items, since the toolkit cannot pop up a menu that
// belongs to the menu bar.
#pragma once

#include <memory>

class wxMenu;

namespace plotvane {

// "&Append Series" ... "&Isolate Series".
std::unique_ptr<wxMenu> MakeSeriesMenu();
// "&Append Row" ... "Change Row &Color...".
std::unique_ptr<wxMenu> MakeRowsMenu();
// The "&Series" and "&Rows" submenus, then "&Import from File..." and "Paste from &Clipboard".
std::unique_ptr<wxMenu> MakeDataMenu();

}  // namespace plotvane
