// The Help menu's web links: addresses from the "/help" settings group, opened in the browser.
#include <wx/config.h>

#include <filesystem>
#include <string>

#include "app/publish/publish_flow.h"
#include "app/window/list_helpers.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"

namespace plotvane {

namespace {

// The installation's help pages stand in for the web site. The address names the page's bytes,
// each name percent-encoded, so that a folder whose name is not text still opens.
wxString HelpPageUrl(const wxString& page, const wxString& query = wxString()) {
    std::string url = "file://";
    for (const std::filesystem::path& name : wxGetApp().InstallationFile("help/" + page)) {
        if (name != "/") url += "/" + RelativeUrl(name.native());
    }
    return wxString::FromUTF8(url) + query;
}

wxString DefaultAddress(const wxString& key) {
    if (key == "CHECKUPDATES_URL") return HelpPageUrl("updates.html", "?from=app");
    if (key == "SUPPORT_URL") return HelpPageUrl("support.html");
    if (key == "KVHOME_URL") return HelpPageUrl("maker.html");
    return HelpPageUrl("home.html");
}

}  // namespace

void MainWindowClass::OpenHelpLink(const wxString& key, const wxString& query) {
    wxString address = DefaultAddress(key);
    if (wxConfigBase* config = wxConfigBase::Get()) {
        const wxString group = config->GetPath();
        config->SetPath("/help");
        address = config->Read(key, address);
        config->SetPath(group);
    }
    LaunchBrowser(address + query);
}

void MainWindowClass::OnProductHome(wxCommandEvent&) {
    OpenHelpLink("HOME_URL", wxString());
}

void MainWindowClass::OnCheckForNewVersion(wxCommandEvent&) {
    OpenHelpLink("CHECKUPDATES_URL", wxString("&version=") + kProgramVersion);
}

void MainWindowClass::OnOnlineSupport(wxCommandEvent&) {
    OpenHelpLink("SUPPORT_URL", wxString());
}

void MainWindowClass::OnMakerHome(wxCommandEvent&) {
    OpenHelpLink("KVHOME_URL", wxString());
}

}  // namespace plotvane
