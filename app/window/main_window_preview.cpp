// The live preview: after every change the chart's movie is generated, compiled, written to
// the private temporary folder and loaded into the player again; what the compile reported is
// kept for Chart Messages, and its first error (else a warning of letters the font lacks) shown.
#include <wx/statusbr.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/publish/compile_messages.h"
#include "app/window/chart_compile_progress.h"
#include "app/window/chart_messages_dialog.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"
#include "app/window/preview_player.h"
#include "engine/core/compile_state.h"
#include "engine/core/file_replace.h"
#include "engine/core/session/engine_session.h"
#include "engine/movie/font_bin.h"

namespace plotvane {

wxString MainWindowClass::PreviewFilePath() const {
    return wxGetApp().TempDirectory() + "/out.swf";
}

int MainWindowClass::LoadPreview(const wxString& path) {
    if (m_player != nullptr) {
        // Pointing the player elsewhere first makes it restart a movie loaded again.
        m_player->LoadMovie(0, "dummy.swf");
        m_player->LoadMovie(0, path);
    }
    return 1;
}

int MainWindowClass::RefreshPreview() {
    if (!m_uiEventsEnabled || !m_previewRefreshEnabled) return 1;
    if (!m_previewReady) return 0;
    m_modified = true;
    // The progress of a large chart lets timers run while the engine compiles; one that asks for
    // the chart then would compile inside the running compile, and the movie would hold both.
    if (m_makingChart) {
        m_chartAgain = true;
        return 1;
    }
    m_makingChart = true;
    const struct Done {
        bool& making;
        ~Done() { making = false; }
    } done{m_makingChart};
    int made = 0;
    do {
        m_chartAgain = false;
        made = MakePreview();
    } while (m_chartAgain);
    return made;
}

int MainWindowClass::MakePreview() {
    std::uint32_t width = 0, height = 0;
    m_document->GetMovieSize(width, height);
    m_document->SetMediaWidth(width);
    m_document->SetMediaHeight(height);
    m_document->PrepareMovie();
    const char16_t* markup = m_document->BuildMovieMarkup(0);
    if (markup == nullptr) return 0;
    // A large chart shows its progress and may be cancelled; the preview then keeps the chart
    // it showed.
    ChartCompileProgress progress(
        this, static_cast<std::size_t>(m_document->GetRowCount()) * m_document->GetSeriesCount());
    quenvar::CompileState& state = m_engine->GetCompileState();
    state.SetProgressCheck([&progress](int thousandths) { return progress.Check(thousandths); });
    // A failed compile still shows what the engine made of the markup, and says what failed.
    m_engine->CompileMarkup(markup, nullptr);
    state.SetProgressCheck({});
    if (progress.Cancelled()) {
        NoteChartCancelled();
        return 0;
    }
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    const int produced = m_engine->ProduceOutput(0, &bytes, &length);
    NoteChartMessages(true);
    if (produced != 1 || bytes == nullptr || length == 0) return 0;
    const wxString path = PreviewFilePath();
    const int error =
        wxGetApp().TempDirectory().empty()
            ? ENOENT
            : quenvar::ReplaceFileContents(PathOf(path).c_str(), std::span(bytes, length));
    if (error != 0) {
        NotePreviewNotWritten(error);
        return 0;
    }
    LoadPreview(path);
    return 1;
}

void MainWindowClass::NotePreviewNotWritten(int error) {
    // The player keeps the last movie it could show: the user is told why it stays.
    const wxString why = wxString::Format(
        _("The preview cannot be shown: the temporary folder '%s' cannot take the chart's movie: "
          "%s"),
        ShownName(wxGetApp().TempDirectory()), wxString::FromUTF8(std::strerror(error)));
    m_chartMessages.push_back("Error: " + why.utf8_string());
    m_chartStatus = why;
    SetStatus(m_chartStatus);
}

void MainWindowClass::NoteChartCancelled() {
    // What was asked for meanwhile is cancelled with it.
    m_chartAgain = false;
    const wxString why = _("Making the chart was cancelled: the preview shows the chart as it was");
    m_chartMessages = {"Error: " + why.utf8_string()};
    m_chartStatus = why;
    SetStatus(m_chartStatus);
}

void MainWindowClass::NoteChartMessages(bool showFirstError) {
    const quenvar::CompileState& state = m_engine->GetCompileState();
    m_chartMessages = CompileMessageLines(state);
    if (!showFirstError) return;
    // An error goes before any warning. Of the warnings only letters the font lacks are shown:
    // they vanish from the chart, while the empty cells of a grid being filled warn every time.
    wxString status;
    if (const std::optional<std::string> error = FirstCompileError(state)) {
        status = _("Chart error: ") + wxString::FromUTF8(*error);
    } else if (const std::optional<std::string> warning =
                   FirstCompileWarning(state, quenvar::kFontMissingLettersWarningCode)) {
        status = _("Chart warning: ") + wxString::FromUTF8(*warning);
    }
    if (!status.empty()) {
        m_chartStatus = status;
        SetStatus(m_chartStatus);
    } else if (!m_chartStatus.empty()) {
        if (m_statusBar != nullptr && m_statusBar->GetStatusText(0) == m_chartStatus)
            SetStatus(wxString());
        m_chartStatus.clear();
    }
}

void MainWindowClass::OnChartMessages(wxCommandEvent&) {
    ChartMessagesDialog dialog(this, m_chartMessages);
    dialog.ShowModal();
}

}  // namespace plotvane
