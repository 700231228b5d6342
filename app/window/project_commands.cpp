// Opening, creating, saving and re-theming projects, asking before unsaved work is lost, one
// level of undo and redo, and the window's placement and folders in the configuration.
#include <unistd.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/audio/audio_recorder.h"
#include "app/dialogs/save_file_dialog.h"
#include "app/dialogs/text_room.h"
#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/document/project_text.h"
#include "app/editing/project_history.h"
#include "app/editing/recorded_audio.h"
#include "app/publish/compile_messages.h"
#include "app/window/kv_grid.h"
#include "app/window/load_progress.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"
#include "app/window/working_folder.h"
#include "engine/core/session/engine_session.h"

namespace plotvane {

namespace {

// Project files of at least this many bytes open with a progress dialog that can stop them.
constexpr std::uintmax_t kLargeProjectBytes = 256 * 1024;

// The preview's height in a first window at the usual font.
constexpr int kFirstPreviewHeight = 281;

void ErrorBox(const wxString& text, const wxString& caption) {
    wxMessageBox(text, caption, wxOK | wxICON_ERROR);
}

// Sample.np or New.np of the application folder, opened as an untitled project.
bool NewStartingProject(MainWindowClass& w, const wxString& file) {
    if (!w.AskSaveChanges(wxString())) return false;
    // The project is new: the dialogs keep their folder, not the installation's.
    const wxString folder = w.m_workingDir;
    if (!w.OpenProject(wxGetApp().AppDirectory() + "/" + file, false)) return false;
    w.m_workingDir = folder;
    w.m_modified = false;
    w.m_projectPath.clear();
    w.m_projectStamp.reset();
    w.m_undoText.reset();
    w.m_redoText.reset();
    return true;
}

// The project as reloaded from an undo or redo text.
bool ShowReloadedProject(MainWindowClass& w) {
    w.LoadGridFromDocument();
    w.RefreshStylePanel();
    w.m_document->SetFeatureFlags(4);
    w.RefreshPreview();
    return true;
}

// What failed, where and why.
void ReportSaveFailure(MainWindowClass& w, const wxString& path, const std::u16string& reason) {
    const wxString failed = "Could not save the Project file";
    const wxString why = "'" + ShownName(path) + "': " + FromU16(reason.c_str());
    w.SetStatus(failed + " " + why);
    wxBell();
    ErrorBox(failed + "\n\n" + why, _("Error Saving Project"));
}

// A project saved whose sound could not follow it: it keeps the sound it had, and the user is
// told why.
void ReportSoundLeftBehind(MainWindowClass& w, const std::u16string& problem) {
    const wxString why = FromU16(problem.c_str());
    w.SetStatus("Project saved, but its sound was not copied beside it: " + why);
    wxBell();
    const char16_t* sound = w.m_document->GetAudioFile();
    wxMessageBox("The project was saved, but its sound could not be copied beside it:\n" + why +
                     "\n\nThe project keeps its sound file '" +
                     FromU16(sound != nullptr ? sound : u"") + "'.",
                 _("Sound Not Copied"), wxOK | wxICON_WARNING);
}

// A project file this window may not write: said, with the offer of Save As.
bool RefuseAndOfferSaveAs(MainWindowClass& w, const WriteRefusal& refusal) {
    w.SetStatus(refusal.text);
    wxBell();
    return OfferAnotherName(&w, refusal, "project") && w.SaveProjectAs();
}

enum class ChangedAnswer { kReplace, kSaveAs, kCancel };

// The project file changed on disk since this window opened or saved it (another window or
// program saved it): replacing it would lose that.
ChangedAnswer AskAboutChangedFile(MainWindowClass& w) {
    wxBell();
    wxMessageDialog question(
        &w,
        "The project file '" + ShownName(w.m_projectPath) +
            "' was changed on disk since this window opened or saved it.\n\nReplace it with "
            "this window's project, or save the project under another name?",
        _("Project Changed on Disk"), wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING);
    question.SetYesNoCancelLabels(_("&Replace"), _("Save &As..."), _("Cancel"));
    switch (question.ShowModal()) {
        case wxID_YES:
            return ChangedAnswer::kReplace;
        case wxID_NO:
            return ChangedAnswer::kSaveAs;
        default:
            return ChangedAnswer::kCancel;
    }
}

}  // namespace

bool MainWindowClass::OpenProject(const wxString& path, bool checkExtension) {
    const wxFileName name(path);
    std::u16string reason;
    if (checkExtension && !IsProjectFileName(ToU16(name.GetFullName())))
        reason = u"it is not a \".pvp\" file";
    // A large project shows its progress while it is read and the grid fills, and may be
    // cancelled until its chart is being made: the window answers all along.
    std::error_code unknown;
    const auto bytes = std::filesystem::file_size(PathOf(path), unknown);
    LoadProgress progress(this, !unknown && bytes >= kLargeProjectBytes, _("Opening the Project"),
                          _("Reading the project..."));
    bool cancelled = false;
    const auto goOn = [&cancelled](bool answer) {
        cancelled = !answer;
        return answer;
    };
    std::optional<std::string> replaced;
    // A file that cannot be read leaves the project as it was (grid and document agree).
    if (!reason.empty() || !ReplaceProjectFile(
                               *m_document, ToU16(path), &reason,
                               [&](std::size_t done, std::size_t total) {
                                   return goOn(progress.Reading(done, total));
                               },
                               &replaced)) {
        if (cancelled) {
            SetStatus(_("Opening the project was cancelled"));
            return false;
        }
        const wxString failed =
            "Could not open the project file '" + ShownName(path) + "': " + FromU16(reason.c_str());
        SetStatus(failed);
        wxBell();
        ErrorBox(failed, _("Error Opening Project"));
        return false;
    }
    if (!LoadGridFromDocument([&](std::size_t done, std::size_t total) {
            return goOn(progress.Filling(done, total));
        })) {
        // The project it replaced comes back, and the grid shows it again.
        if (replaced) ReplaceProjectText(*m_document, *replaced);
        LoadGridFromDocument();
        SetStatus(_("Opening the project was cancelled"));
        return false;
    }
    progress.MakingChart();
    m_workingDir = name.GetPath();
    // A warning of the read is said in place of the success, also after the chart's warnings;
    // a chart error goes before it.
    const std::vector<std::u16string>& warnings = m_document->ReadWarnings();
    const wxString opened = warnings.empty()
                                ? wxString(wxS("Project successfully opened"))
                                : _("Project opened with a warning: ") + FromU16(warnings.front());
    SetStatus(opened);
    SetProjectPath(path);
    RefreshStylePanel();
    m_document->SetFeatureFlags(kFeatureAll);
    RefreshPreview();
    if (!warnings.empty() && !FirstCompileError(m_engine->GetCompileState())) SetStatus(opened);
    m_modified = false;
    m_undoText.reset();
    m_redoText.reset();
    return true;
}

bool MainWindowClass::NewSampleProject() {
    return NewStartingProject(*this, "Sample.np");
}
bool MainWindowClass::NewBlankProject() {
    return NewStartingProject(*this, "New.np");
}

bool MainWindowClass::ApplyTemplate(const wxString& path) {
    if (!IsProjectFileName(ToU16(wxFileName(path).GetFullName()))) return false;
    // The user's data, kept while the template's project replaces the document.
    const int rows = m_grid->GetNumberRows();
    const int columns = m_grid->GetNumberCols();
    const int series = SeriesColumnCount();
    std::vector<std::vector<wxString>> cells(rows, std::vector<wxString>(columns));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            cells[row][column] = m_grid->GetCellValue(row, column);
    std::vector<wxString> seriesLabels, rowLabels;
    for (int column = 0; column < series; ++column)
        seriesLabels.push_back(m_grid->GetColLabelValue(column));
    for (int row = 0; row < rows; ++row) rowLabels.push_back(m_grid->GetRowLabelValue(row));

    std::u16string reason;
    if (!ReplaceProjectFile(*m_document, ToU16(path), &reason)) {
        ErrorBox(wxS("Could not open the template: ") + FromU16(reason.c_str()),
                 _("Error Opening Template"));
        return false;
    }
    for (int row = m_grid->GetNumberRows(); row > 0; --row) RemoveRow(0);
    for (int column = SeriesColumnCount(); column > 0; --column) RemoveSeriesColumn(0);
    m_grid->ClearGrid();
    for (int row = 0; row < rows; ++row) AddRow();
    for (int column = 0; column < series; ++column) AddSeriesColumn(0);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            m_grid->SetCellValue(row, column, cells[row][column]);
    for (int column = 0; column < series; ++column) SetSeriesLabel(column, seriesLabels[column]);
    for (int row = 0; row < rows; ++row) SetRowLabel(row, rowLabels[row]);
    for (const int column : {series, series + 1})
        m_grid->ColourColumn(column, wxColour(239, 233, 233));
    RefreshStylePanel();
    m_document->SetFeatureFlags(kFeatureAll);
    ApplyGridToDocument();
    m_modified = true;
    return true;
}

bool MainWindowClass::AskSaveChanges(const wxString& message) {
    if (!m_modified) return true;
    const int answer = wxMessageBox(
        message.empty() ? _("Do you want to save changes made to the current project?") : message,
        _("Save Project?"), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxNO) return true;
    if (answer == wxYES) return SaveProject();
    return false;
}

bool MainWindowClass::SaveProject() {
    if (m_projectPath.empty()) return SaveProjectAs();
    const std::u16string path = ToU16(m_projectPath);
    // A file set read-only, or a folder that takes no new file, is kept; the work can still go
    // under another name.
    if (const auto refusal = RefusedWrite("project", m_projectPath))
        return RefuseAndOfferSaveAs(*this, *refusal);
    if (m_projectStamp && m_stampedPath == m_projectPath && StampOfFile(path) != m_projectStamp) {
        switch (AskAboutChangedFile(*this)) {
            case ChangedAnswer::kReplace:
                break;
            case ChangedAnswer::kSaveAs:
                return SaveProjectAs();
            case ChangedAnswer::kCancel:
                return false;
        }
    }
    if (m_document->WriteProject(path.c_str()) == nullptr) {
        if (const auto refusal = RefusedWrite("project", m_projectPath, true))
            return RefuseAndOfferSaveAs(*this, *refusal);
        ReportSaveFailure(*this, m_projectPath, m_document->FailureReason());
        return false;
    }
    m_projectStamp = StampOfFile(path);
    m_stampedPath = m_projectPath;
    SetStatus(wxS("Project successfully saved"));
    m_modified = false;
    return true;
}

std::vector<KeptFile> MainWindowClass::ProjectsOwnFiles(bool withProject) const {
    std::vector<KeptFile> files;
    if (withProject && !m_projectPath.empty())
        files.push_back({m_projectPath, "the open project", _("Same File as the Project")});
    const char16_t* sound = m_document->GetAudioFile();
    std::u16string found;
    if (sound != nullptr && m_document->ResolvePath(sound, found) && !found.empty() &&
        found.find(u"://") == std::u16string::npos) {
        files.push_back({FromU16(found), "the project's sound", _("Same File as the Sound")});
    }
    return files;
}

bool MainWindowClass::SaveProjectAs() {
    const wxString path = AskSavePath(this, _("Save Project As"), m_workingDir, wxEmptyString,
                                      _("Plotvane Project Files (*.pvp)|*.pvp"),
                                      {.kind = "project", .kept = ProjectsOwnFiles(false)});
    if (path.empty()) return false;
    m_workingDir = wxFileName(path).GetPath();
    // An untitled project's recording lies in the private folder under the process's name.
    const SavedAs saved =
        SaveProjectWithSound(*m_document, ToU16(path),
                             RecordingFilePath(u"", ToU16(wxGetApp().TempDirectory()),
                                               static_cast<unsigned long>(::getpid())));
    if (!saved.saved) {
        if (const auto refusal = RefusedWrite("project", path, true))
            return RefuseAndOfferSaveAs(*this, *refusal);
        ReportSaveFailure(*this, path, saved.failure);
        return false;
    }
    SetProjectPath(path);
    m_modified = false;
    if (!saved.soundProblem.empty()) {
        ReportSoundLeftBehind(*this, saved.soundProblem);
    } else {
        SetStatus(wxS("Project successfully saved"));
    }
    return true;
}

void MainWindowClass::SetProjectPath(const wxString& path) {
    m_engine->SetDocumentPath(ToU16(path).c_str());
    m_projectPath = path;
    // Called once the file was read or written.
    m_projectStamp = StampOfFile(ToU16(path));
    m_stampedPath = path;
    const wxFileName name(path);
    SetTitle(_("Plotvane Builder") + wxS(" - ") +
             ShownName(IsProjectFileName(ToU16(name.GetFullName())) ? name.GetFullName()
                                                                    : name.GetName()));
}

bool MainWindowClass::TakeUndoSnapshot() {
    if (!m_undoEnabled) return false;
    m_undoText = CurrentProjectText(*m_document);
    m_redoText.reset();
    return true;
}

bool MainWindowClass::Undo() {
    return StepProjectHistory(*m_document, m_undoText, m_redoText) && ShowReloadedProject(*this);
}

bool MainWindowClass::Redo() {
    return StepProjectHistory(*m_document, m_redoText, m_undoText) && ShowReloadedProject(*this);
}

bool MainWindowClass::ReloadFromSnapshot(const std::string& text) {
    return ReplaceProjectText(*m_document, text) && ShowReloadedProject(*this);
}

void MainWindowClass::SaveWindowSettings() {
    wxConfigBase* config = wxConfigBase::Get();
    const wxString group = config->GetPath();
    config->SetPath(wxS("/main"));
    const wxRect rect = GetRect();
    config->Write(wxS("width"), rect.width);
    config->Write(wxS("height"), rect.height);
    config->Write(wxS("x"), rect.x);
    config->Write(wxS("y"), rect.y);
    config->Write(wxS("cwd"), m_workingDir);
    if (!m_projectPath.empty()) config->Write(wxS("last project"), m_projectPath);
    config->SetPath(group);
}

void MainWindowClass::LoadWindowSettings() {
    wxConfigBase* config = wxConfigBase::Get();
    const wxString group = config->GetPath();
    config->SetPath(wxS("/main"));
    const wxRect now = GetRect();
    // A first window is as tall as the tabs at the toolkit's font need beside the preview's
    // usual height, and as wide as the tabs' help in the status bar needs: a larger font would
    // otherwise take that height from the preview and cut the help (the fit to the screen below
    // keeps the window on a screen without the room).
    const int previewHeight = GetSize().y - GetClientSize().y + GetMinClientSize().y -
                              m_previewPanel->GetEffectiveMinSize().y + kFirstPreviewHeight;
    const int width = config->ReadLong(wxS("width"), std::max(now.width, WidthForTabHelp()) + 1);
    const int height = config->ReadLong(wxS("height"), std::max(now.height, previewHeight) + 1);
    const int x = config->ReadLong(wxS("x"), now.x);
    const int y = config->ReadLong(wxS("y"), now.y);
    // The folder last used, unless it is gone or lies in the installation (as an older version
    // could store); else where the user started the program.
    const std::filesystem::path program = PathOf(wxGetApp().AppDirectory());
    const wxString stored = config->Read(wxS("cwd"), wxString());
    std::error_code unreadable;
    m_workingDir =
        !stored.empty() && std::filesystem::is_directory(PathOf(stored), unreadable) &&
                !LiesInInstallation(PathOf(stored), program)
            ? stored
            : TextOf(StartingFolder(PathOf(wxGetCwd()), program, PathOf(wxFileName::GetHomeDir())));
    m_lastProject = config->Read(wxS("last project"), wxString());
    config->SetPath(group);
    const int screenWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    const int screenHeight = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    if (x + width > 0 && x < screenWidth && y + height > 0 && y < screenHeight) {
        Move(x, y);
        SetSize(width, height);
    } else {
        SetSize(690, 680);
        Centre(wxBOTH);
    }
    // A small screen, or one whose pixels count double, may have less room than either size.
    FitToDisplay(*this);
    m_placedSize = GetSize();
}

}  // namespace plotvane
