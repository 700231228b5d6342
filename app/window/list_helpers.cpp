#include "app/window/list_helpers.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/dialogs/image_file.h"
#include "app/dialogs/wx_text.h"

namespace plotvane {

std::int32_t ItemId(const wxListCtrl* list, const wxListEvent& event) {
    const long item = event.GetIndex();
    return item >= 0 && item < list->GetItemCount()
               ? static_cast<std::int32_t>(list->GetItemData(item))
               : -1;
}

void FitListToLabels(wxListCtrl* list, int width, int rows) {
    // The room the list leaves around an item's label in each mode, and its border.
    constexpr int kIconMargin = 16, kBorder = 2;
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list);
    int needed = 0;
    if (list->InReportView()) {
        needed = list->GetColumnWidth(0);
    } else {
        int picture = 0, pictureHeight = 0;
        if (wxImageList* images = list->GetImageList(wxIMAGE_LIST_NORMAL)) {
            images->GetSize(0, picture, pictureHeight);
        }
        for (long item = 0; item < list->GetItemCount(); ++item) {
            needed = std::max(needed, list->GetTextExtent(list->GetItemText(item)).x);
        }
        needed = std::max(needed, picture) + 2 * kIconMargin;
    }
    wxSize size = list->GetMinSize();
    size.x = std::max(width, needed + scrollBar + 2 * kBorder);
    if (rows > 0 && list->GetItemCount() > 0) {
        wxRect first;
        list->GetItemRect(0, first);
        const int rowHeight = std::max(first.height, list->GetCharHeight() + 4);
        size.y = rows * rowHeight + 2 * kBorder;
    }
    list->SetMinSize(size);
}

// A list's image list at the size of its first picture; an empty picture gets 16 x 16.
wxImageList* MakeImageList(const wxImage& first, int room) {
    const int width = first.IsOk() ? first.GetWidth() : 16;
    const int height = first.IsOk() ? first.GetHeight() : 16;
    return new wxImageList(width, height, true, room);
}

// Adds a picture to an image list, a blank one of the list's size when it is empty, so that
// item indices and picture indices stay equal.
int AddPicture(wxImageList* list, const wxImage& image) {
    int width = 0, height = 0;
    list->GetSize(0, width, height);
    if (image.IsOk() && image.GetWidth() == width && image.GetHeight() == height) {
        return list->Add(wxBitmap(image));
    }
    if (image.IsOk()) return list->Add(wxBitmap(image.Scale(width, height)));
    wxImage blank(width, height);
    blank.InitAlpha();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) blank.SetAlpha(x, y, 0);
    }
    return list->Add(wxBitmap(blank));
}

void DisplayNameFromFile(wxString& text) {
    wxString result;
    wxStringTokenizer words(text.Lower(), " ", wxTOKEN_STRTOK);
    while (words.HasMoreTokens()) {
        wxString word = words.GetNextToken();
        if (word == "3d") {
            word = "3D";
        } else if (word != "the" && word != "a" && word != "of" && word != "and" && word != "or") {
            word[0] = wxToupper(word[0]);
        }
        if (!result.empty()) result += ' ';
        result += word;
    }
    text = result;
}

void LoadListImage(wxImage& image, wxString& path) {
    // By the name's bytes: the installation's folder need not be named in text. A missing
    // picture is an installation matter, not worth a message box per list item.
    std::error_code error;
    if (!std::filesystem::is_regular_file(PathOf(path), error)) {
        path = wxFileName(path).GetPath() + "/default.png";
    }
    image = ReadImageFile(PathOf(path));
}

bool LaunchBrowser(const wxString& address) {
    // The launcher is looked for first: once started, a child that cannot run it is not
    // reported back.
    wxPathList path;
    path.AddEnvList("PATH");
    if (!path.FindAbsoluteValidPath(kBrowserLauncher).empty()) {
        const wxScopedCharBuffer target(address.utf8_str());
        const char* const argv[] = {kBrowserLauncher, target.data(), nullptr};
        if (wxExecute(argv, wxEXEC_ASYNC) > 0) return true;
    }
    wxMessageBox("Could not open URI: " + address + " in default browser.", "Browsing problem",
                 wxOK | wxICON_EXCLAMATION);
    return false;
}

}  // namespace plotvane
