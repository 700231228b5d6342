// The help viewer: the toolkit's HTML help controller, whose frame is laid out whole before it
// first shows.
#pragma once

#include <wx/html/helpctrl.h>

namespace plotvane {

class HelpController : public wxHtmlHelpController {
public:
    HelpController() = default;

protected:
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override;
};

}  // namespace plotvane
