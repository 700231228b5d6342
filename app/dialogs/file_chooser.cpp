#include "app/dialogs/file_chooser.h"

#include <fnmatch.h>
#include <gtk/gtk.h>
#include <wx/filedlg.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "app/dialogs/wx_text.h"
#include "engine/core/code_pages.h"

namespace plotvane {

namespace {

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};

bool IsText(const std::string& bytes) {
    return quenvar::IsWellFormedUTF8(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Whether the file's own name matches one of the filter's patterns (a null-ended array).
gboolean MatchesNameBytes(const GtkFileFilterInfo* info, gpointer data) {
    if (info->filename == nullptr) return FALSE;
    const char* slash = std::strrchr(info->filename, '/');
    const char* name = slash != nullptr ? slash + 1 : info->filename;
    for (gchar** pattern = static_cast<gchar**>(data); *pattern != nullptr; ++pattern) {
        if (fnmatch(g_strstrip(*pattern), name, FNM_CASEFOLD) == 0) return TRUE;
    }
    return FALSE;
}

// GTK matches a filter's patterns against the name as shown, which for a name that is not UTF-8
// reads "bad\uFFFD.pvp (invalid encoding)" and so would hide it: each of the toolkit's filters
// also matches the name's own bytes.
void MatchNameBytesToo(GtkFileChooser* chooser, const wxString& wildcard) {
    wxArrayString descriptions, patterns;
    const int count = wxParseCommonDialogsFilter(wildcard, descriptions, patterns);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    int index = 0;
    for (GSList* item = filters; item != nullptr && index < count; item = item->next, ++index) {
        gchar** split = g_strsplit(patterns[static_cast<std::size_t>(index)].utf8_str(), ";", -1);
        gtk_file_filter_add_custom(GTK_FILE_FILTER(item->data), GTK_FILE_FILTER_FILENAME,
                                   &MatchesNameBytes, split,
                                   reinterpret_cast<GDestroyNotify>(&g_strfreev));
    }
    g_slist_free(filters);
}

}  // namespace

std::optional<ChosenFile> RunFileDialog(wxWindow* parent, const wxString& message,
                                        const wxString& folder, const wxString& name,
                                        const wxString& wildcard, long style) {
    const std::string folderBytes = PathOf(folder).native();
    const std::string nameBytes = PathOf(name).native();
    const bool save = (style & wxFD_SAVE) != 0;
    // The toolkit takes text only; what is not text is set on GTK's chooser, which takes bytes.
    wxFileDialog dialog(parent, message, IsText(folderBytes) ? folder : wxString(),
                        IsText(nameBytes) ? name : wxString(), wildcard, style);
    auto* chooser = GTK_FILE_CHOOSER(dialog.GetHandle());
    MatchNameBytesToo(chooser, wildcard);
    if (!folderBytes.empty() && !IsText(folderBytes))
        gtk_file_chooser_set_current_folder(chooser, folderBytes.c_str());
    // The name field holds text: stray bytes are shown as "\xFF".
    const std::string shownName = quenvar::ShownBytes(nameBytes);
    if (save && !IsText(nameBytes)) gtk_file_chooser_set_current_name(chooser, shownName.c_str());

    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    const std::unique_ptr<gchar, GFreeDeleter> chosen(gtk_file_chooser_get_filename(chooser));
    // A wxID_OK without GTK's choice comes from a test's stand-in for the dialog.
    std::filesystem::path path =
        chosen ? std::filesystem::path(chosen.get()) : PathOf(dialog.GetPath());
    if (path.empty()) return std::nullopt;
    if (save && !IsText(nameBytes) && path.filename() == shownName)
        path.replace_filename(nameBytes);
    return ChosenFile{std::move(path), dialog.GetFilterIndex()};
}

}  // namespace plotvane
