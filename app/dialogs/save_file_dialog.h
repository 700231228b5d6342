// The save dialog of every command that writes a file the user names: the project's "Save
// Project As" and each publish dialog's "Save...", and the refusal of a file or folder this user
// may not write, with the offer of another name.
#pragma once

#include <wx/string.h>

#include <functional>
#include <optional>
#include <vector>

class wxWindow;

namespace plotvane {

// `path` with the extension of filter `filterIndex` of `wildcard` ("Name|*.ext|...") added when
// its file name has none; unchanged when it has one or the filter names no single extension
// ("*.*").
wxString WithFilterExtension(const wxString& path, const wxString& wildcard, int filterIndex);

// Why this user may not write `path`, in words that name it once. `kind` names the file as a
// sentence does ("project", "PDF"; empty: just "file").
struct WriteRefusal {
    wxString text;     // "The PDF file 'PATH' is read-only, so it was not replaced."
    wxString caption;  // "PDF File Is Read-Only", "Folder Is Read-Only"
};

// A file this user may not write, or a folder that does not let this user add the file. An
// existing file that may be written is refused for its folder only `afterFailure` (its write
// failed): otherwise it takes the new content in place. A target that is not a regular file (a
// pipe, a device, a folder) and a name longer than its folder allows are refused too.
std::optional<WriteRefusal> RefusedWrite(const wxString& kind, const wxString& path,
                                         bool afterFailure = false);

// Shows the refusal with the offer to save the file under another name; true when taken.
bool OfferAnotherName(wxWindow* parent, const WriteRefusal& refusal, const wxString& kind);

// A file a command must never write, whatever name the user gives it: the open project, its
// sound.
struct KeptFile {
    wxString path;
    wxString name;     // as a sentence names it: "the open project"
    wxString caption;  // "Same File as the Project"
};

// How the save dialog settles the file a command writes.
struct SaveQuestion {
    // Names the file in a refusal, as RefusedWrite's `kind`.
    wxString kind = {};
    // The final path of the name chosen under filter `filterIndex`: by default the filter's
    // extension added (WithFilterExtension).
    std::function<wxString(const wxString& path, int filterIndex)> finalName = {};
    // Further files the command writes beside that path; asked about together with it.
    std::function<std::vector<wxString>(const wxString& path)> companions = {};
    // Refused as the final name or a companion when they are one of these files by any name (a
    // link, a hard link, another spelling).
    std::vector<KeptFile> kept = {};
};

// Asks for the file to write: the final name is settled (see SaveQuestion), a file or folder this
// user may not write, or that is a kept file, is refused with the offer of another name ("No"
// gives up), and when the final name or a companion exists the user is asked whether to replace it
// ("No" goes back to the save dialog). The final path, or empty when the user gave up.
wxString AskSavePath(wxWindow* parent, const wxString& title, const wxString& directory,
                     const wxString& name, const wxString& wildcard,
                     const SaveQuestion& question = {});

}  // namespace plotvane
