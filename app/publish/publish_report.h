// Showing what a publishing flow left for the user.
#pragma once

#include <wx/string.h>

#include <functional>

#include "app/publish/publish_flow.h"

namespace plotvane {

// The status text; after a failure, or a publication with a part that failed (the Flash
// file's page), also the bell and a modal message box without parent (OK button, error icon).
// The flow's result: 1 published, 0 not.
int ShowPublishReport(const PublishReport& report,
                      const std::function<void(const wxString&)>& setStatus);

}  // namespace plotvane
