// Handlers and operations still to be written: each one says so in the status bar. Whoever
// writes one defines it in a file of its own and deletes it here.
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include "app/document/chart_document.h"
#include "app/window/main_window.h"
#include "app/window/wx_text.h"

namespace plotvane {

namespace {

void Pending(MainWindowClass& window) {
    // While the window sets its own controls, their events are not the user's.
    if (window.m_uiEventsEnabled) window.SetStatus("Not available yet");
}

}  // namespace

// Grid editing and data import.
// Update events arrive on every idle moment: these stubs stay silent.


// Animation and audio.

// Publishing.
int MainWindowClass::PublishToFlash() {
    Pending(*this);
    return 0;
}
int MainWindowClass::PublishToPdf() {
    Pending(*this);
    return 0;
}
int MainWindowClass::PublishToImage() {
    Pending(*this);
    return 0;
}
int MainWindowClass::PublishToPowerpoint() {
    Pending(*this);
    return 0;
}

// Start, new-project, template and about dialogs.

// Project commands, undo and redo, window settings.

// Layouts, layout properties and templates.
// Until the templates list exists: only the entry that opens any template file.

}  // namespace plotvane
