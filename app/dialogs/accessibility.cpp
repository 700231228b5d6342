#include "app/dialogs/accessibility.h"

#include <gtk/gtk.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menuitem.h>
#include <wx/notebook.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace plotvane {

namespace {

// The words a screen reader says: no mnemonic, no trailing colon.
wxString Spoken(const wxString& text) {
    wxString words = wxMenuItem::GetLabelText(text);
    words.Trim().Trim(false);
    while (words.EndsWith(":")) words.RemoveLast().Trim();
    return words;
}

void NameWidget(GtkWidget* widget, const wxString& name, AtkRole role) {
    if (widget == nullptr) return;
    AtkObject* account = gtk_widget_get_accessible(widget);
    if (account == nullptr) return;
    atk_object_set_name(account, name.utf8_str());
    if (role != ATK_ROLE_INVALID) atk_object_set_role(account, role);
}

// The window's outer widget, the one that takes the focus (a text view inside its scrolled
// window, the drawing area of a window wx draws) and a drop-down list's text field.
void NameWindow(wxWindow& window, const wxString& name, AtkRole role) {
    GtkWidget* outer = window.GetHandle();
    NameWidget(outer, name, ATK_ROLE_INVALID);
    if (GtkWidget* focus = window.GetConnectWidget(); focus != outer || role != ATK_ROLE_INVALID) {
        NameWidget(focus, name, role);
    }
    if (outer != nullptr && GTK_IS_COMBO_BOX(outer) &&
        gtk_combo_box_get_has_entry(GTK_COMBO_BOX(outer))) {
        NameWidget(gtk_bin_get_child(GTK_BIN(outer)), name, ATK_ROLE_INVALID);
    }
}

void Name(wxWindow& control, const wxString& text, AtkRole role) {
    const wxString name = Spoken(text);
    NameWindow(control, name, role);
    // The grid and the lists are drawn in windows of their own inside, the cells' and the
    // headings'; the toolkit counts each among the controls that may take the focus.
    if (dynamic_cast<wxGrid*>(&control) != nullptr || dynamic_cast<wxListCtrl*>(&control)) {
        for (wxWindow* part : control.GetChildren()) NameWindow(*part, name, role);
    }
}

}  // namespace

void SetAccessibleName(wxWindow& control, const wxString& text) {
    Name(control, text, ATK_ROLE_INVALID);
}

void SetAccessibleButtonName(wxWindow& button, const wxString& text) {
    Name(button, text, ATK_ROLE_PUSH_BUTTON);
}

void SetTabNames(wxNotebook& notebook, std::initializer_list<wxString> titles) {
    AtkObject* tabs = gtk_widget_get_accessible(notebook.GetHandle());
    int page = 0;
    for (const wxString& title : titles) {
        AtkObject* tab = atk_object_ref_accessible_child(tabs, page++);
        if (tab == nullptr) return;
        atk_object_set_name(tab, Spoken(title).utf8_str());
        g_object_unref(tab);
    }
}

void HideTabsWhenTheWindowGoes(wxNotebook& notebook) {
    wxWindow* top = wxGetTopLevelParent(&notebook);
    if (top == nullptr) return;
    // The window's own destruction comes before its children's.
    top->Bind(wxEVT_DESTROY,
              [top, book = wxWeakRef<wxNotebook>(&notebook)](wxWindowDestroyEvent& event) {
                  if (event.GetEventObject() == top && book) {
                      gtk_notebook_set_show_tabs(GTK_NOTEBOOK(book->GetHandle()), FALSE);
                  }
                  event.Skip();
              });
}

}  // namespace plotvane
