// Helpers of the window's lists and links: list labels made from file and entry names, list
// pictures with a fallback, and opening an address in the user's browser.
#pragma once

#include <wx/image.h>
#include <wx/string.h>

#include <functional>

namespace plotvane {

// "the 3d bar of a pie" becomes "the 3D Bar of a Pie": lower case, single blanks, every word
// capitalised except the, a, of, and, or.
void DisplayNameFromFile(wxString& text);

// Loads the picture at `path`; when there is none, the folder's "default.png" instead (and
// `path` names it). A missing fallback leaves the image empty, without a message.
void LoadListImage(wxImage& image, wxString& path);

// Starts the browser on `address` in the background; the address is one argument of the
// launcher, never part of a command line. False (with a message box) when it cannot start.
bool LaunchBrowser(const wxString& address);

// The program that opens addresses ("xdg-open" on PATH).
inline constexpr char kBrowserLauncher[] = "xdg-open";

// The program's version text that the update check sends.
inline constexpr char kProgramVersion[] = "1.0.130";

}  // namespace plotvane
