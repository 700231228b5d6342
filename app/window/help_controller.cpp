#include "app/window/help_controller.h"

#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/notebook.h>

#include <algorithm>

#include "app/dialogs/accessibility.h"
#include "app/dialogs/text_room.h"

namespace plotvane {

namespace {

// Calls `visit` with every notebook under `window`.
template <typename Visit>
void ForEachNotebook(wxWindow* window, const Visit& visit) {
    if (auto* notebook = dynamic_cast<wxNotebook*>(window)) visit(*notebook);
    for (wxWindow* child : window->GetChildren()) ForEachNotebook(child, visit);
}

// Gives every page of the notebook its page area and lays it out.
void LayOutPages(wxNotebook& notebook) {
    const wxSize tabs = notebook.CalcSizeFromPage(wxSize(0, 0));
    const wxSize area(std::max(0, notebook.GetClientSize().x - tabs.x),
                      std::max(0, notebook.GetClientSize().y - tabs.y));
    for (std::size_t page = 0; page < notebook.GetPageCount(); ++page) {
        notebook.GetPage(page)->SetSize(area);
        notebook.GetPage(page)->Layout();
    }
}

}  // namespace

wxHtmlHelpFrame* HelpController::CreateHelpFrame(wxHtmlHelpData* data) {
    wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
    // The toolkit lays the frame out only once it shows; until then its pages keep a size of
    // 20 x 20, and the index page's filled list, placed in that, gets a scroll bar of negative
    // length, which GTK complains of.
    frame->Layout();
    ForEachNotebook(frame, [](wxNotebook& notebook) {
        LayOutPages(notebook);
        HideTabsWhenTheWindowGoes(notebook);
    });
    LayOutAtLeastContent(*frame);
    return frame;
}

}  // namespace plotvane
