/*
 * Replaces the toolkit's assertion handler with one that formats a failure into one line and
 * appends it to the log under a folder held in a function-local static, as the handler's signature
 * has no parameter for it.
 */
#include "app/window/toolkit_assertions.h"

#include <wx/string.h>

#include <utility>

#include "app/dialogs/wx_text.h"
#include "engine/core/session/engine_session.h"

namespace plotvane {
namespace {

std::u16string& LogBase() {
    static std::u16string base;
    return base;
}

void LogAssertion(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message) {
    const wxString text =
        wxString::Format("Toolkit assertion failed in %s (%s:%d): %s%s%s\n", function, file, line,
                         condition, message.empty() ? "" : ": ", message);
    quenvar::AppendToLog(LogBase(), ToU16(text).c_str());
}

}  // namespace

wxAssertHandler_t LogToolkitAssertions(std::u16string baseDirectory) {
    // Stored before the handler is set, so that an assertion failing right afterwards already
    // finds its folder.
    LogBase() = std::move(baseDirectory);
    return wxSetAssertHandler(&LogAssertion);
}

}  // namespace plotvane
