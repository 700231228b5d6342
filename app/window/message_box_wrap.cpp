#include "app/window/message_box_wrap.h"

#include <glib-object.h>

#include <algorithm>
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

bool IsBlank(char unit) {
    return unit == ' ' || unit == '\n' || unit == '\t';
}

// Whether the text has a word longer than a line (in bytes of UTF-8, near enough).
bool HasOverlongWord(std::string_view text) {
    std::size_t run = 0, longest = 0;
    for (const char unit : text) {
        run = IsBlank(unit) ? 0 : run + 1;
        longest = std::max(run, longest);
    }
    return longest > kLineCharacters;
}

// A byte that continues a UTF-8 sequence.
bool Continues(char unit) {
    return (static_cast<unsigned char>(unit) & 0xC0) == 0x80;
}

std::size_t Characters(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char unit) { return !Continues(unit); }));
}

// The byte offset of character `index` (the size at or past the end).
std::size_t OffsetOf(std::string_view text, std::size_t index) {
    for (std::size_t at = 0, seen = 0; at < text.size(); ++at) {
        if (Continues(text[at])) continue;
        if (seen++ == index) return at;
    }
    return text.size();
}

std::string ShortenedName(std::string_view name, std::size_t longest) {
    const std::size_t length = Characters(name);
    if (length <= longest || longest < 3) return std::string(name);
    // The file's own name (from its '/') is kept as far as it fits beside a start to know the
    // place by.
    const std::size_t slash = name.rfind('/');
    const std::size_t own = slash == std::string_view::npos ? 0 : Characters(name.substr(slash));
    const std::size_t tail = std::clamp(own, longest / 2, longest - 1 - longest / 10);
    const std::size_t head = longest - 1 - tail;
    return std::string(name.substr(0, OffsetOf(name, head))) + "\u2026" +
           std::string(name.substr(OffsetOf(name, length - tail)));
}

// Where the quoted name opened at `open` ends: the first same quote followed by the end, a
// blank or a mark that ends a clause; npos when there is none.
std::size_t ClosingQuote(std::string_view text, std::size_t open) {
    for (std::size_t at = text.find(text[open], open + 1); at != std::string_view::npos;
         at = text.find(text[open], at + 1)) {
        if (at + 1 == text.size() || IsBlank(text[at + 1]) ||
            std::string_view(":;,.!?)").find(text[at + 1]) != std::string_view::npos)
            return at;
    }
    return std::string_view::npos;
}

// A message box's label whose text holds a word longer than a line: over-long names shortened,
// wrapped between characters where a word does not fit, and without hyphens added. Labels
// that show markup of their own are left as GTK made them.
void FitLabel(GObject* label) {
    gchar* text = nullptr;
    gboolean markup = FALSE;
    g_object_get(label, "label", &text, "use-markup", &markup, nullptr);
    const std::string original = text != nullptr ? text : "";
    g_free(text);
    if (markup || !HasOverlongWord(original)) return;
    gchar* escaped = g_markup_escape_text(ShortenLongNames(original).c_str(), -1);
    const std::string shown = std::string("<span insert_hyphens=\"false\">") + escaped + "</span>";
    g_free(escaped);
    g_object_set(label, "use-markup", TRUE, "label", shown.c_str(), "wrap-mode", kWrapWordChar,
                 nullptr);
}

// Each label of a message box, as it is realized: before the box is mapped, and the box, which
// the user cannot resize, takes the size its labels then ask for.
gboolean OnRealize(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count == 0 || !G_VALUE_HOLDS_OBJECT(&values[0])) return TRUE;
    auto* widget = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (widget != nullptr && IsA(widget, "GtkLabel") && InMessageBox(widget)) FitLabel(widget);
    return TRUE;
}

}  // namespace

std::string ShortenLongNames(std::string_view text, std::size_t longest) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const char unit = text[at];
        if (IsBlank(unit)) {
            out += unit;
            ++at;
            continue;
        }
        if ((unit == '\'' || unit == '"') &&
            (at == 0 || IsBlank(text[at - 1]) || text[at - 1] == '(')) {
            if (const std::size_t close = ClosingQuote(text, at); close != std::string_view::npos) {
                out += unit;
                out += ShortenedName(text.substr(at + 1, close - at - 1), longest);
                out += unit;
                at = close + 1;
                continue;
            }
        }
        std::size_t end = at;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        out += ShortenedName(text.substr(at, end - at), longest);
        at = end;
    }
    return out;
}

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
