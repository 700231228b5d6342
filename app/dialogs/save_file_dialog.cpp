#include "app/dialogs/save_file_dialog.h"

#include <wx/arrstr.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/dialogs/file_chooser.h"
#include "app/dialogs/wx_text.h"
#include "app/document/safe_file.h"
#include "engine/core/file_replace.h"
#include "engine/core/file_target.h"

namespace plotvane {

namespace {

// "project file", "PDF file"; "file" without a kind.
wxString KindOrFile(const wxString& kind) {
    return kind.empty() ? wxString("file") : kind + " file";
}

// "Project File", "PDF File"; "File" without a kind.
wxString KindTitle(const wxString& kind) {
    if (kind.empty()) return "File";
    wxString title = kind;
    title[0] = wxToupper(title[0]);
    return title + " File";
}

// Whether the name is taken, also by a link that leads nowhere (the toolkit's test takes the name
// as text).
bool Exists(const wxString& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(PathOf(path), error));
}

// The replace question for the existing files among `files`.
wxString ReplaceQuestion(const std::vector<wxString>& existing) {
    if (existing.size() == 1) {
        return wxString::Format(_("A file named \"%s\" already exists. Do you want to replace it?"),
                                ShownName(wxFileName(existing[0]).GetFullName()));
    }
    wxString names;
    for (std::size_t i = 0; i < existing.size(); ++i) {
        if (i > 0) names += i + 1 == existing.size() ? " and " : ", ";
        names += "\"" + ShownName(wxFileName(existing[i]).GetFullName()) + "\"";
    }
    return wxString::Format(_("Files named %s already exist. Do you want to replace them?"), names);
}

// The refusal of a file that is one of the question's kept files; the kept file is named too
// when the user spelled it otherwise.
std::optional<WriteRefusal> KeptFileRefusal(const SaveQuestion& question, const wxString& path) {
    for (const KeptFile& kept : question.kept) {
        if (kept.path.empty() ||
            !quenvar::NamesOneFile(PathOf(path).native(), PathOf(kept.path).native()))
            continue;
        const wxString which =
            kept.path == path ? kept.name : kept.name + " '" + ShownName(kept.path) + "'";
        return WriteRefusal{"The " + KindOrFile(question.kind) + " '" + ShownName(path) +
                                "' is the same file as " + which + ", so it was not written.",
                            kept.caption};
    }
    return std::nullopt;
}

}  // namespace

wxString WithFilterExtension(const wxString& path, const wxString& wildcard, int filterIndex) {
    const wxArrayString parts = wxSplit(wildcard, '|', '\0');
    const std::size_t at = 2 * static_cast<std::size_t>(std::max(filterIndex, 0)) + 1;
    if (at >= parts.size()) return path;
    // The filter's first pattern, "*.ext".
    const wxString pattern = parts[at].BeforeFirst(';').Trim().Trim(false);
    wxString extension;
    if (!pattern.StartsWith("*.", &extension) || extension.empty() ||
        extension.find_first_of("*?") != wxString::npos) {
        return path;
    }
    const wxFileName name(path);
    if (name.GetFullName().empty() || !name.GetExt().empty()) return path;
    // A trailing dot ("sales.") is a name without an extension too.
    return (path.EndsWith(".") ? path.substr(0, path.length() - 1) : path) + "." + extension;
}

std::optional<WriteRefusal> RefusedWrite(const wxString& kind, const wxString& path,
                                         bool afterFailure) {
    const wxString named = KindOrFile(kind);
    const std::u16string wide = ToU16(path);
    const wxString shown = ShownName(path);
    // Written as a file, a pipe would wait for a reader for good.
    if (const std::string_view what = NonRegularKind(wide); !what.empty()) {
        return WriteRefusal{"The " + named + " '" + shown + "' is " +
                                wxString::FromUTF8(what.data(), what.size()) +
                                ", not a regular file, so nothing was written to it.",
                            _("Not a Regular File")};
    }
    if (const std::optional<std::size_t> most = NameOverLimit(wide)) {
        return WriteRefusal{wxString::Format("The %s '%s' was not written: its name is longer than "
                                             "the %zu bytes a file name may have in its folder.",
                                             named, shown, *most),
                            _("File Name Too Long")};
    }
    if (IsReadOnlyFile(wide)) {
        return WriteRefusal{
            "The " + named + " '" + shown + "' is read-only, so it was not replaced.",
            KindTitle(kind) + " Is Read-Only"};
    }
    if (Exists(path) && !afterFailure) return std::nullopt;
    // A folder that refuses new files to this user; a missing one lets the write say why.
    const int error = quenvar::WriteRefusal(PathOf(wxFileName(path).GetPath()).c_str());
    if (error == 0) return std::nullopt;
    return WriteRefusal{"The " + named + " '" + shown +
                            "' was not written: its folder does not allow new files (" +
                            wxString::FromUTF8(std::strerror(error)) + ").",
                        _("Folder Is Read-Only")};
}

bool OfferAnotherName(wxWindow* parent, const WriteRefusal& refusal, const wxString& kind) {
    return wxMessageBox(refusal.text + "\n\nSave the " + KindOrFile(kind) + " under another name?",
                        refusal.caption, wxYES_NO | wxICON_WARNING, parent) == wxYES;
}

wxString AskSavePath(wxWindow* parent, const wxString& title, const wxString& directory,
                     const wxString& name, const wxString& wildcard, const SaveQuestion& question) {
    wxString folder = directory, fileName = name;
    for (;;) {
        // The toolkit's own overwrite question would ask about the name as typed, not the one
        // written: the question is asked here.
        const std::optional<ChosenFile> chosenFile =
            RunFileDialog(parent, title, folder, fileName, wildcard, wxFD_SAVE);
        if (!chosenFile) return wxString();
        const wxString typed = TextOf(chosenFile->path);
        const wxString path = question.finalName
                                  ? question.finalName(typed, chosenFile->filterIndex)
                                  : WithFilterExtension(typed, wildcard, chosenFile->filterIndex);
        const wxFileName chosen(path);
        folder = chosen.GetPath();
        fileName = chosen.GetFullName();
        std::vector<wxString> files{path};
        if (question.companions) {
            for (const wxString& companion : question.companions(path)) files.push_back(companion);
        }
        const auto refused = [&]() -> std::optional<WriteRefusal> {
            for (const wxString& file : files) {
                if (auto refusal = KeptFileRefusal(question, file)) return refusal;
                if (auto refusal = RefusedWrite(question.kind, file)) return refusal;
            }
            return std::nullopt;
        }();
        if (refused) {
            if (!OfferAnotherName(parent, *refused, question.kind)) return wxString();
            continue;
        }
        std::vector<wxString> existing;
        std::copy_if(files.begin(), files.end(), std::back_inserter(existing),
                     [](const wxString& file) { return Exists(file); });
        if (existing.empty()) return path;
        const int answer = wxMessageBox(ReplaceQuestion(existing), _("Confirm Save As"),
                                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, parent);
        if (answer == wxYES) return path;
    }
}

}  // namespace plotvane
