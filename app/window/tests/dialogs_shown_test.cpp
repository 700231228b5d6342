// Every dialog of the window shown as the window makes it: the toolkit has no complaint (its
// complaints fail the test), and each is as wide as its title bar needs to show the title.
#include <wx/dialog.h>

#include <functional>
#include <memory>

#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/start_dialogs.h"
#include "app/publish/flash_dialog.h"
#include "app/publish/image_dialog.h"
#include "app/publish/pdf_dialog.h"
#include "app/publish/powerpoint_dialog.h"
#include "app/window/chart_messages_dialog.h"
#include "app/window/tests/window_test_support.h"

namespace plotvane {
namespace {

using DialogMaker = std::function<wxDialog*()>;

class DialogsShown : public testing::GuiTest {};

TEST_F(DialogsShown, EveryDialogShowsWithoutComplaintAndWithItsTitleWhole) {
    static constexpr long box = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
    const DialogMaker makers[] = {
        [] { return new axesValuesDialog(nullptr, wxID_ANY, "Set Axes Values"); },
        [] { return new formatValueAxisDialog(nullptr, wxID_ANY, "Value Axis Number Format"); },
        [] {
            return new chartOptionsDialog(nullptr, wxID_ANY, "Resize Chart", wxDefaultPosition,
                                          wxSize(400, 300));
        },
        [] {
            return new importOptionsDialog(nullptr, wxID_ANY, "Import Options", wxDefaultPosition,
                                           wxSize(400, 300), box);
        },
        [] {
            return new kvTextEntryDialog(nullptr, wxID_ANY, "Change Series Name", wxDefaultPosition,
                                         wxSize(400, 150), box);
        },
        [] {
            return new newDialog(nullptr, nullptr, wxID_ANY, "Create New Project",
                                 wxDefaultPosition, wxDefaultSize, kDialogCaption | box);
        },
        [] {
            return new openTemplateDialog(nullptr, nullptr, wxID_ANY, "Open Chart Template",
                                          wxDefaultPosition, wxDefaultSize, box);
        },
        [] { return new publishToFlashDialog(nullptr, wxID_ANY, "Publish to Flash"); },
        [] { return new publishToImageDialog(nullptr, wxID_ANY, "Publish to Image"); },
        [] { return new publishToPDFDialog(nullptr, wxID_ANY, "Publish to PDF"); },
        [] { return new publishToPowerpointDialog(nullptr, wxID_ANY, "Publish to PowerPoint"); },
        [] {
            return new ChartMessagesDialog(nullptr, {"Error: Unknown metatype 'spiral' at line 3"});
        },
    };
    for (const DialogMaker& make : makers) {
        std::unique_ptr<wxDialog, void (*)(wxDialog*)> dialog(make(),
                                                              [](wxDialog* d) { d->Destroy(); });
        SCOPED_TRACE(dialog->GetTitle().utf8_string());
        dialog->Show();
        testing::Pump(100);
        if (dialog->HasFlag(wxCAPTION)) {
            EXPECT_GE(dialog->GetSize().x, TitleWidth(*dialog, dialog->GetTitle()));
        }
    }
    testing::Pump(50);
}

}  // namespace
}  // namespace plotvane
