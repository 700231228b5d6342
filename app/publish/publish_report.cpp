/*
 * Passes a finished flow's report on to the user through the status callback and wxWidgets.
 */
#include "app/publish/publish_report.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace plotvane {

int ShowPublishReport(const PublishReport& report,
                      const std::function<void(const wxString&)>& setStatus) {
    if (setStatus) setStatus(wxString::FromUTF8(report.status));
    // The text decides, not `published`: a movie published without its page still gets a box.
    if (!report.boxMessage.empty()) {
        wxBell();
        wxMessageBox(wxString::FromUTF8(report.boxMessage), wxString::FromUTF8(report.boxCaption),
                     wxOK | wxICON_ERROR, nullptr);
    }
    return report.published ? 1 : 0;
}

}  // namespace plotvane
