#include "app/window/menu_windows.h"

#include <gtk/gtk.h>
#include <wx/menu.h>

namespace plotvane {

namespace {

// Once the toolkit is idle after a title of the bar was chosen, its menu is open unless taking
// the pointer failed; the bar is then closed, as Escape would.
gboolean CloseUnopenedMenu(gpointer data) {
    GtkWidget* title = GTK_WIDGET(data);
    GtkWidget* bar = gtk_widget_get_parent(title);
    GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title));
    if (bar != nullptr && menu != nullptr && !gtk_widget_get_mapped(menu) &&
        gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(bar)) == title) {
        gtk_menu_shell_cancel(GTK_MENU_SHELL(bar));
    }
    return G_SOURCE_REMOVE;
}

void OnTitleChosen(GtkMenuItem* title, gpointer) {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, CloseUnopenedMenu, g_object_ref(title),
                    g_object_unref);
}

}  // namespace

void MakeMenuWindows(wxMenu& menu) {
    // The menu's popup window is made with it.
    gtk_widget_realize(menu.m_menu);
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (wxMenu* sub = item->GetSubMenu()) MakeMenuWindows(*sub);
    }
}

void MakeMenuBarSound(wxMenuBar& bar) {
    for (std::size_t i = 0; i < bar.GetMenuCount(); ++i) {
        wxMenu& menu = *bar.GetMenu(i);
        MakeMenuWindows(menu);
        if (GtkWidget* title = gtk_menu_get_attach_widget(GTK_MENU(menu.m_menu))) {
            g_signal_connect(title, "select", G_CALLBACK(OnTitleChosen), nullptr);
        }
    }
}

}  // namespace plotvane
