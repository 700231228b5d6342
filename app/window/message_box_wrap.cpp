#include "app/window/message_box_wrap.h"

#include <glib-object.h>

#include <cstddef>

namespace plotvane {

namespace {

// PangoWrapMode's PANGO_WRAP_WORD_CHAR: at word ends, and between characters where a word does
// not fit.
constexpr int kWrapWordChar = 2;

// A message box's line holds about this many characters (GTK's own width for its labels).
constexpr std::size_t kLineCharacters = 50;

bool IsA(GObject* object, const char* typeName) {
    const GType type = g_type_from_name(typeName);
    return type != 0 && g_type_is_a(G_OBJECT_TYPE(object), type);
}

// Whether a widget lies inside a GTK message box (the "parent" chain up to its window).
bool InMessageBox(GObject* widget) {
    GObject* parent = nullptr;
    g_object_get(widget, "parent", &parent, nullptr);
    while (parent != nullptr) {
        if (IsA(parent, "GtkMessageDialog")) {
            g_object_unref(parent);
            return true;
        }
        GObject* next = nullptr;
        g_object_get(parent, "parent", &next, nullptr);
        g_object_unref(parent);
        parent = next;
    }
    return false;
}

// Whether the label's text has a word longer than a line (in bytes of UTF-8, near enough).
bool HasOverlongWord(GObject* label) {
    gchar* text = nullptr;
    g_object_get(label, "label", &text, nullptr);
    std::size_t run = 0, longest = 0;
    for (const gchar* unit = text; unit != nullptr && *unit != 0; ++unit) {
        run = (*unit == ' ' || *unit == '\n' || *unit == '\t') ? 0 : run + 1;
        longest = run > longest ? run : longest;
    }
    g_free(text);
    return longest > kLineCharacters;
}

// Each realized label of a message box that holds a word longer than a line: realized before
// the box is mapped, and the box, which the user cannot resize, takes the size its labels then
// ask for. Other labels are left as GTK made them.
gboolean OnRealize(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count == 0 || !G_VALUE_HOLDS_OBJECT(&values[0])) return TRUE;
    auto* widget = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (widget != nullptr && IsA(widget, "GtkLabel") && HasOverlongWord(widget) &&
        InMessageBox(widget))
        g_object_set(widget, "wrap-mode", kWrapWordChar, nullptr);
    return TRUE;
}

}  // namespace

void WrapLongWordsInMessageBoxes() {
    static bool installed = false;
    const GType widget = g_type_from_name("GtkWidget");
    if (installed || widget == 0) return;
    const guint realize = g_signal_lookup("realize", widget);
    if (realize == 0) return;
    g_signal_add_emission_hook(realize, 0, &OnRealize, nullptr, nullptr);
    installed = true;
}

}  // namespace plotvane
