// Helpers of the window's lists and links: list labels made from file and entry names, list
// pictures with a fallback, list sizes that show their labels, and opening an address in the
// user's browser.
#pragma once

#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>

namespace plotvane {

// "the 3d bar of a pie" becomes "the 3D Bar of a Pie": lower case, single blanks, every word
// capitalised except the, a, of, and, or.
void DisplayNameFromFile(wxString& text);

// Loads the picture at `path`; when there is none, the folder's "default.png" instead (and
// `path` names it). A missing fallback leaves the image empty, without a message.
void LoadListImage(wxImage& image, wxString& path);

// A list's image list at the size of its first picture; an empty picture gets 16 x 16.
wxImageList* MakeImageList(const wxImage& first, int room);
// Adds a picture to an image list (scaled to its size), a blank one when the picture is empty,
// so that item indices and picture indices stay equal; the picture's index.
int AddPicture(wxImageList* list, const wxImage& image);

// Gives a filled list the room to show every label whole: at least `width` wide (-1: the
// widest label), and `rows` items high (0: as it is), with margins, border and scroll bar.
void FitListToLabels(wxListCtrl* list, int width, int rows = 0);

// The item data of the item a list event names (read from the list: events that selecting
// an item from code sends may not carry it).
std::int32_t ItemId(const wxListCtrl* list, const wxListEvent& event);

// Starts the browser on `address` in the background; the address is one argument of the
// launcher, never part of a command line. False (with a message box) when it cannot start.
bool LaunchBrowser(const wxString& address);

// The program that opens addresses ("xdg-open" on PATH).
inline constexpr char kBrowserLauncher[] = "xdg-open";

// The program's version text that the update check sends.
inline constexpr char kProgramVersion[] = "1.0.130";

}  // namespace plotvane
