// Every dialog of the window, made as the window makes it, for the tests that check them all
// alike: each maker takes the window the dialog opens over (null for none).
#pragma once

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/start_dialogs.h"
#include "app/publish/flash_dialog.h"
#include "app/publish/image_dialog.h"
#include "app/publish/pdf_dialog.h"
#include "app/publish/powerpoint_dialog.h"
#include "app/window/chart_messages_dialog.h"
#include "app/window/tests/window_test_support.h"

namespace plotvane::testing {

using DialogMaker = std::function<wxDialog*(wxWindow* parent)>;

inline std::vector<DialogMaker> EveryDialog() {
    static constexpr long kBox = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
    return {
        [](wxWindow* parent) {
            return new aboutDialog(parent, 10029, "About", wxDefaultPosition, wxSize(600, 350),
                                   wxBORDER_SIMPLE | wxSYSTEM_MENU);
        },
        [](wxWindow* parent) { return new axesValuesDialog(parent, wxID_ANY, "Set Axes Values"); },
        [](wxWindow* parent) {
            return new formatValueAxisDialog(parent, wxID_ANY, "Value Axis Number Format");
        },
        [](wxWindow* parent) {
            return new chartOptionsDialog(parent, wxID_ANY, "Resize Chart", wxDefaultPosition,
                                          wxSize(400, 300));
        },
        [](wxWindow* parent) {
            return new importOptionsDialog(parent, wxID_ANY, "Import Options", wxDefaultPosition,
                                           wxSize(400, 300), kBox);
        },
        [](wxWindow* parent) {
            auto* dialog = new kvTextEntryDialog(parent, wxID_ANY, "Change Series Name",
                                                 wxDefaultPosition, wxSize(400, 150), kBox);
            // As the window fills it: a prompt longer than the one it is made with.
            dialog->SetPrompt("Please enter the new series name:");
            dialog->SetValue(wxString::FromUTF8("Gr\xC3\xBCn"));
            return dialog;
        },
        [](wxWindow* parent) {
            return new newDialog(nullptr, parent, wxID_ANY, "Create New Project", wxDefaultPosition,
                                 wxDefaultSize, kDialogCaption | kBox);
        },
        [](wxWindow* parent) {
            return new openTemplateDialog(nullptr, parent, wxID_ANY, "Open Chart Template",
                                          wxDefaultPosition, wxDefaultSize, kBox);
        },
        [](wxWindow* parent) { return new startDialog(nullptr, parent); },
        [](wxWindow* parent) {
            return new publishToFlashDialog(parent, wxID_ANY, "Publish to Flash");
        },
        [](wxWindow* parent) {
            return new publishToImageDialog(parent, wxID_ANY, "Publish to Image");
        },
        [](wxWindow* parent) { return new publishToPDFDialog(parent, wxID_ANY, "Publish to PDF"); },
        [](wxWindow* parent) {
            return new publishToPowerpointDialog(parent, wxID_ANY, "Publish to PowerPoint");
        },
        [](wxWindow* parent) {
            return new ChartMessagesDialog(parent, {"Error: Unknown metatype 'spiral' at line 3"});
        },
        [](wxWindow* parent) { return new ChartMessagesDialog(parent, {}); },
    };
}

// Shows each dialog of `EveryDialog` alone, with no window under it, lets it lay itself out and
// hands it to `check` before it goes.
inline void CheckEveryDialogShown(const std::function<void(wxDialog&)>& check) {
    for (const DialogMaker& make : EveryDialog()) {
        const std::unique_ptr<wxDialog, void (*)(wxDialog*)> dialog(
            make(nullptr), [](wxDialog* d) { d->Destroy(); });
        SCOPED_TRACE(dialog->GetTitle().utf8_string());
        dialog->Show();
        Pump(100);
        check(*dialog);
    }
    Pump(50);
}

}  // namespace plotvane::testing
