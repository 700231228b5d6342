/*
 * Builds the menus afresh on each call, so that a caller gets items no other menu shares. The
 * items carry an id and a label but no handler or state: the window finds them by id to enable or
 * check them, which is why the same id may stand in several menus at once.
 */
#include "app/window/data_menus.h"

#include <wx/intl.h>
#include <wx/menu.h>

#include "app/window/window_ids.h"

namespace plotvane {

std::unique_ptr<wxMenu> MakeSeriesMenu() {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kIdAppendSeries, _("&Append Series"), wxString());
    menu->Append(kIdRemoveSeries, _("&Remove Series"), wxString());
    menu->AppendSeparator();
    menu->Append(kIdChangeSeriesName, _("Change Series &Name..."), wxString());
    menu->Append(kIdChangeSeriesColor, _("Change Series &Color..."), wxString());
    menu->AppendSeparator();
    // A check item, since the window's OnUpdateSeriesMenu calls Check on it to show whether the
    // series under the cursor is isolated.
    menu->AppendCheckItem(kIdIsolateSeries, _("&Isolate Series"), wxString());
    return menu;
}

std::unique_ptr<wxMenu> MakeRowsMenu() {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kIdAppendRow, _("&Append Row"), wxString());
    menu->Append(kIdRemoveRow, _("&Remove Row"), wxString());
    menu->AppendSeparator();
    menu->Append(kIdChangeRowName, _("Change Row &Name..."), wxString());
    menu->Append(kIdChangeRowColor, _("Change Row &Color..."), wxString());
    return menu;
}

std::unique_ptr<wxMenu> MakeDataMenu() {
    auto menu = std::make_unique<wxMenu>();
    // The menu takes its submenus.
    menu->Append(kIdSeriesMenu, _("&Series"), MakeSeriesMenu().release());
    menu->Append(kIdRowsMenu, _("&Rows"), MakeRowsMenu().release());
    menu->AppendSeparator();
    menu->Append(kIdImportFromFile, _("&Import from File..."), wxString());
    menu->Append(kIdPasteFromClipboard, _("Paste from &Clipboard"), wxString());
    return menu;
}

}  // namespace plotvane
