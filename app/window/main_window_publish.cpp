// The publishing commands: each shows its dialog, runs its flow (app/publish) with the
// dialog's choice and shows the outcome.
#include <wx/filename.h>
#include <wx/utils.h>

#include <functional>

#include "app/dialogs/save_file_dialog.h"
#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/publish/flash_dialog.h"
#include "app/publish/image_dialog.h"
#include "app/publish/pdf_dialog.h"
#include "app/publish/powerpoint_dialog.h"
#include "app/publish/publish_flow.h"
#include "app/publish/publish_report.h"
#include "app/window/close_while_busy.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"

namespace plotvane {
namespace {

PublishContext MakeContext(MainWindowClass& window) {
    return PublishContext{
        *window.m_engine, *window.m_document, PathOf(wxGetApp().AppDirectory()).native(),
        PathOf(wxGetApp().TempDirectory()).native(),
        [&window](const std::string& text) { window.SetStatus(wxString::FromUTF8(text)); }};
}

// The project's file name without folder and extension, with the publication's extension;
// empty for a project never saved.
wxString SuggestedName(const wxString& projectPath, const char* extension) {
    return projectPath.empty() ? wxString() : wxFileName(projectPath).GetName() + extension;
}

std::uint16_t LayoutWidth(const ChartDocument& document) {
    return static_cast<std::uint16_t>(document.GetLayoutWidth());
}

std::uint16_t LayoutHeight(const ChartDocument& document) {
    return static_cast<std::uint16_t>(document.GetLayoutHeight());
}

// What the flow's compile reported is kept for Chart Messages; the report has the status bar.
int ShowReport(MainWindowClass& window, const PublishReport& report) {
    window.NoteChartMessages(false);
    return ShowPublishReport(report, [&window](const wxString& text) { window.SetStatus(text); });
}

// Runs the flow under the busy cursor. A close asked for meanwhile stops its child program; the
// window then closes, and the report of the publication cut short is shown only when the close
// is refused (the user keeps the window to save the project).
int Publish(MainWindowClass& window, const std::function<PublishReport(PublishContext&)>& flow) {
    PublishReport report;
    bool closeAsked = false;
    {
        const wxBusyCursor busy;
        PublishContext context = MakeContext(window);
        const CloseWhileBusy closing(window);
        report = flow(context);
        closeAsked = closing.Asked();
    }
    if (closeAsked && window.Close()) return 0;
    return ShowReport(window, report);
}

}  // namespace

int MainWindowClass::PublishToFlash() {
    publishToFlashDialog dialog(this, 10018, _("Publish to Flash"));
    dialog.StartIn(m_workingDir);
    if (!m_projectPath.empty()) dialog.SetFileName(SuggestedName(m_projectPath, ".swf"));
    dialog.SetKeptFiles(ProjectsOwnFiles(true));
    dialog.SetWidth(LayoutWidth(*m_document));
    dialog.SetHeight(LayoutHeight(*m_document));
    if (dialog.ShowModal() != wxID_SAVE) return 0;
    return Publish(*this, [&dialog](PublishContext& context) {
        return PublishFlash(context, dialog.Choice());
    });
}

int MainWindowClass::PublishToImage() {
    publishToImageDialog dialog(nullptr, 10105, _("Publish to Image"));
    dialog.StartIn(m_workingDir);
    if (!m_projectPath.empty()) dialog.SetFileName(SuggestedName(m_projectPath, ".jpg"));
    dialog.SetKeptFiles(ProjectsOwnFiles(true));
    dialog.SetWidth(LayoutWidth(*m_document));
    dialog.SetHeight(LayoutHeight(*m_document));
    if (dialog.ShowModal() != wxID_SAVE) return 0;
    return Publish(*this, [&dialog](PublishContext& context) {
        return PublishImage(context, dialog.Choice());
    });
}

int MainWindowClass::PublishToPdf() {
    publishToPDFDialog dialog(nullptr, 10039, _("Publish to PDF"));
    dialog.StartIn(m_workingDir);
    if (!m_projectPath.empty()) dialog.SetFileName(SuggestedName(m_projectPath, ".pdf"));
    dialog.SetKeptFiles(ProjectsOwnFiles(true));
    dialog.SetWidth(LayoutWidth(*m_document));
    dialog.SetHeight(LayoutHeight(*m_document));
    if (dialog.ShowModal() != wxID_SAVE) return 0;
    return Publish(
        *this, [&dialog](PublishContext& context) { return PublishPdf(context, dialog.Choice()); });
}

int MainWindowClass::PublishToPowerpoint() {
    publishToPowerpointDialog dialog(this, 10132, _("Publish to PowerPoint"));
    dialog.StartIn(m_workingDir);
    if (!m_projectPath.empty()) dialog.SetFileName(SuggestedName(m_projectPath, ".ppt"));
    dialog.SetKeptFiles(ProjectsOwnFiles(true));
    if (dialog.ShowModal() != wxID_SAVE) return 0;
    return Publish(*this, [&dialog](PublishContext& context) {
        return PublishPowerpoint(context, dialog.Choice());
    });
}

}  // namespace plotvane
