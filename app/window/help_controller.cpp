#include "app/window/help_controller.h"

#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/notebook.h>

#include <algorithm>

#include "app/dialogs/text_room.h"

namespace plotvane {

namespace {

// Gives every notebook page under `window` the page area of its notebook and lays it out.
void LayOutNotebookPages(wxWindow* window) {
    if (auto* notebook = dynamic_cast<wxNotebook*>(window)) {
        const wxSize tabs = notebook->CalcSizeFromPage(wxSize(0, 0));
        const wxSize area(std::max(0, notebook->GetClientSize().x - tabs.x),
                          std::max(0, notebook->GetClientSize().y - tabs.y));
        for (std::size_t page = 0; page < notebook->GetPageCount(); ++page) {
            notebook->GetPage(page)->SetSize(area);
            notebook->GetPage(page)->Layout();
        }
    }
    for (wxWindow* child : window->GetChildren()) LayOutNotebookPages(child);
}

}  // namespace

wxHtmlHelpFrame* HelpController::CreateHelpFrame(wxHtmlHelpData* data) {
    wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
    // The toolkit lays the frame out only once it shows; until then its pages keep a size of
    // 20 x 20, and the index page's filled list, placed in that, gets a scroll bar of negative
    // length, which GTK complains of.
    frame->Layout();
    LayOutNotebookPages(frame);
    LayOutAtLeastContent(*frame);
    return frame;
}

}  // namespace plotvane
