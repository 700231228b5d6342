// The chart builder's only top-level window. It owns the engine session and the chart project,
// holds every control of the interface and the live preview, and routes every menu command and
// control event through one event table (main_window.cpp) to its handler. Handlers live in
// several files, one per area of work; the fields below are shared by all of them.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editing/file_stamp.h"
#include "app/window/help_controller.h"

class wxBitmapButton;
class wxBookCtrlEvent;
class wxBoxSizer;
class wxButton;
class wxChoice;
class wxGridEvent;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxMenuItem;
class wxNotebook;
class wxPanel;
class wxSlider;
class wxStaticText;
class wxStatusBar;
class wxTextCtrl;
class wxTreeCtrl;
class wxTreeEvent;

namespace quenvar {
class EngineSession;
}

namespace plotvane {

class ChartDocument;
struct GridTable;
class ImageButton;
struct KeptFile;
struct LayoutPropertyItem;
class PreviewPlayer;
class kvGrid;

class MainWindowClass : public wxFrame {
public:
    // Members only (creation by class name); makes no window.
    MainWindowClass();
    MainWindowClass(wxWindow* parent, wxWindowID id, const wxString& title,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxDEFAULT_FRAME_STYLE);
    ~MainWindowClass() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                const wxSize& size, long style);
    void BuildInterface();
    // Sizes the lists, pages and window to what their content needs at the toolkit's font.
    void FitControlsToContent(wxWindow* editingPanel);
    bool ChooseInterfaceFont();
    static bool ShowToolTips() { return true; }

    // Live preview.
    int LoadPreview(const wxString& path);
    // Makes the chart again and shows it; a refresh asked for while a chart is being made (a
    // timer that ran while its progress showed) is made once that chart is done.
    int RefreshPreview();
    // Keeps what the last compile reported for Chart Messages. With `showFirstError` its first
    // error takes the status bar (in place of a success text); a compile without errors then
    // clears that text again.
    void NoteChartMessages(bool showFirstError);
    // A preview movie that could not be written (the errno): said in Chart Messages and the
    // status bar, in place of the compile's verdict.
    void NotePreviewNotWritten(int error);
    // A compile the user cancelled: said in Chart Messages and the status bar.
    void NoteChartCancelled();
    // One making of the chart: markup, compile, movie written and loaded.
    int MakePreview();
    // Open Audio's file: decoded first, and refused with the reason in the status bar when it
    // cannot go into the movie. Whether it was added.
    bool AddAudioFile(const wxString& path);
    // The Rich Media tab names the project's sound, or says that it has none.
    void ShowAttachedSound();
    // The file every regeneration writes ("out.swf" in the private temporary folder).
    wxString PreviewFilePath() const;
    // Replaces the preview player (tests use a fake); the window does not own it.
    void UsePreviewPlayer(PreviewPlayer* player) { m_player = player; }

    // Projects, undo and window settings.
    bool OpenProject(const wxString& path, bool checkExtension);
    bool AskSaveChanges(const wxString& question);
    bool SaveProject();
    bool SaveProjectAs();
    bool Undo();
    bool Redo();
    bool TakeUndoSnapshot();
    void LoadWindowSettings();
    void SaveWindowSettings();
    // The start dialog, shown modally at start-up when no project is named.
    void ShowStartDialog();
    // Fills the Layout tab's list from the installed layouts.
    void FillLayoutList();
    bool NewSampleProject();
    bool NewBlankProject();
    bool ApplyTemplate(const wxString& path);
    void SetProjectPath(const wxString& path);
    bool ReloadFromSnapshot(const std::string& text);
    // The files the open project is made of, which no Save As or publish may replace: its sound
    // file, and with `withProject` the project file (Save As onto it is a plain save).
    std::vector<KeptFile> ProjectsOwnFiles(bool withProject) const;

    // The Data tab's grid and the chart project kept in step.
    int AddSeriesColumn(int rowsToClear);
    void RemoveSeriesColumn(int column);
    bool AddRow();
    void RemoveRow(int row);
    bool SetSeriesLabel(int column, const wxString& text);
    bool SetRowLabel(int row, const wxString& text);
    // The grid made again from the project; false when `filled`, told the cells done of all,
    // stopped it part way (the grid then holds part of the project).
    bool LoadGridFromDocument(
        const std::function<bool(std::size_t done, std::size_t total)>& filled = {});
    bool ApplyGridToDocument();
    bool ApplyLabelsToDocument();
    bool ApplyTooltipsAndLinksToDocument();
    bool ImportData(bool withOptions);
    bool ImportCsvFile();
    bool LoadGridTable(const wxString& text, wxChar separator, bool replace, bool firstRowTitles,
                       bool firstColumnTitles);
    // The text split into a table and placed in the grid, then in the project. A large one
    // shows its progress and may be cancelled until the chart is being made; cancelled, the
    // grid and the project stay as they were.
    bool LoadGridText(std::u16string_view text, char16_t separator, bool replace,
                      bool firstRowTitles, bool firstColumnTitles);
    // The table placed in the grid (in place of its series with `replace`, else at the
    // cursor); false when `filled`, told the rows done of all, stopped it part way.
    bool FillGrid(const GridTable& table, bool replace, bool firstColumnTitles,
                  const std::function<bool(std::size_t done, std::size_t total)>& filled);
    bool CopySelection();
    bool CutSelection();
    bool PasteIntoGrid();
    bool ChangeRowName();
    bool ChangeSeriesName();
    bool ChangeRowColor();
    bool ChangeSeriesColor();
    // Series columns of the grid (all but the Tooltip and Link columns).
    int SeriesColumnCount() const;
    // Pops up one of the grid's context menus at `at` (the pointer by default), its items enabled
    // and checked as the update handlers of the Series and Rows menus leave them.
    void PopUpGridMenu(wxMenu& menu, const wxPoint& at = wxDefaultPosition);
    // The cell's menu, at the current cell: what Shift+F10 and the Menu key open.
    void PopUpCellMenuAtCursor();
    // The items of `id` in the menu bar and in the grid's context menus.
    std::vector<wxMenuItem*> DataMenuItems(int id) const;
    // The colour of element `index` of the chart project.
    wxColour ElementColour(int index) const;
    // The Layout tab's property tree and editor (the layout's settings file by name).
    bool ShowLayoutProperties(const wxString& fileName);
    void BuildPropertyEditor(const LayoutPropertyItem& item);
    void ClearPropertyEditor();
    bool SetLayoutPropertyValue(const wxString& text);
    bool UseLayoutFile(const wxString& path);
    // Shows the project's values of the top-level properties in the tree.
    void ShowLayoutValues();
    // What the colour chooser of a colour property does after OK.
    void SetPropertyColour(const wxColour& colour);
    // Fills a templates list: the installed templates, then "Open External Template...";
    // `names` gets each item's path (the last one its label), item data the index or -1.
    bool FillTemplateList(wxListCtrl* list, wxArrayString& names);

    // Publishing: 1 when the output was written, 0 when cancelled or failed.
    int PublishToFlash();
    int PublishToPdf();
    int PublishToImage();
    int PublishToPowerpoint();
    bool ChangeFont();
    bool ResizeChart();
    // The style panel (Series and Axes tabs) from the project, and its parts.
    void RefreshStylePanel();
    bool FillSeriesStyleList(std::int32_t typeId, std::int32_t subTypeId);
    void FillAxesStyleList(std::int32_t typeId);
    void ApplySeriesStyle(std::int32_t elementId);
    void SetValueLabels(bool show);
    // What the axes colour chooser does after OK.
    void SetAxesColour(const wxColour& colour);
    // Grid colours: rows for pies, else series columns; Tooltip and Link kept in their colour.
    void RecolourGrid();
    // The "Apply Style to" target: a series, or -1 for all.
    std::int32_t TargetSeries() const;
    // Stops the preview player; false only when the preview is not ready.
    bool StopPreview();

    // Help and links.
    HelpController& Help() { return m_help; }
    void OpenHelpLink(const wxString& key, const wxString& query);

    // Moves a small dialog to the mouse pointer, keeping it on the screen.
    static void PlaceAtMouse(wxWindow* window);

    // Status bar field 0.
    void SetStatus(const wxString& text);
    // Refuses a command or a value: the reason in the status bar, with the system beep.
    void Complain(const wxString& reason);

    // Event handlers, in the order of the event table.
    void OnCloseWindow(wxCloseEvent& event);
    void OnNewProject(wxCommandEvent& event);
    void OnOpenProject(wxCommandEvent& event);
    void OnSaveProject(wxCommandEvent& event);
    void OnSaveProjectAs(wxCommandEvent& event);
    void OnImportFromFile(wxCommandEvent& event);
    void OnOpenTemplate(wxCommandEvent& event);
    void OnExitMenu(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnUpdateUndo(wxUpdateUIEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnUpdateRedo(wxUpdateUIEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnCut(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnPasteSpecial(wxCommandEvent& event);
    // Ctrl+C, Ctrl+X and Ctrl+V in the grid: the Edit menu's commands, not the grid's own.
    void OnGridKeyDown(wxKeyEvent& event);
    void OnAppendSeries(wxCommandEvent& event);
    void OnRemoveSeries(wxCommandEvent& event);
    void OnChangeSeriesName(wxCommandEvent& event);
    void OnChangeSeriesColor(wxCommandEvent& event);
    void OnIsolateSeries(wxCommandEvent& event);
    void OnUpdateSeriesMenu(wxUpdateUIEvent& event);
    void OnUpdateRowsMenu(wxUpdateUIEvent& event);
    void OnAppendRow(wxCommandEvent& event);
    void OnRemoveRow(wxCommandEvent& event);
    void OnChangeRowName(wxCommandEvent& event);
    void OnChangeRowColor(wxCommandEvent& event);
    void OnPasteFromClipboard(wxCommandEvent& event);
    void OnDisplayValueLabels(wxCommandEvent& event);
    void OnSetAxesValues(wxCommandEvent& event);
    void OnFormatValueAxis(wxCommandEvent& event);
    void OnResizeChart(wxCommandEvent& event);
    void OnChangeFont(wxCommandEvent& event);
    void OnPublishToFlash(wxCommandEvent& event);
    void OnPublishToPdf(wxCommandEvent& event);
    void OnPublishToImage(wxCommandEvent& event);
    void OnPublishToPowerpoint(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);
    void OnChartMessages(wxCommandEvent& event);
    void OnHelpContents(wxCommandEvent& event);
    void OnCheckForNewVersion(wxCommandEvent& event);
    void OnOnlineSupport(wxCommandEvent& event);
    void OnProductHome(wxCommandEvent& event);
    void OnMakerHome(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void ShowTabHelp(wxBookCtrlEvent& event);
    // The window's width at which the status bar shows each tab's help whole.
    int WidthForTabHelp() const;
    void OnGridCellRightClick(wxGridEvent& event);
    void OnGridLabelLeftClick(wxGridEvent& event);
    void OnGridLabelRightClick(wxGridEvent& event);
    void OnGridCellChange(wxGridEvent& event);
    void OnPasteButton(wxCommandEvent& event);
    void OnInsertSeriesButton(wxCommandEvent& event);
    void OnInsertRowButton(wxCommandEvent& event);
    void OnSeriesTypeSelected(wxListEvent& event);
    void OnSubTypeChoice(wxCommandEvent& event);
    void OnApplyStyleToChoice(wxCommandEvent& event);
    void OnSeriesStyleChoice(wxCommandEvent& event);
    void OnSeriesStyleSelected(wxListEvent& event);
    void OnPaletteSelected(wxListEvent& event);
    void OnValueLabelsChoice(wxCommandEvent& event);
    void OnAxesTypeSelected(wxListEvent& event);
    void OnAxesStyleSelected(wxListEvent& event);
    void OnAxesColorButton(wxCommandEvent& event);
    void OnLegendChoice(wxCommandEvent& event);
    void OnBackgroundChoice(wxCommandEvent& event);
    void OnAxesChoice(wxCommandEvent& event);
    void OnPrecisionChoice(wxCommandEvent& event);
    void OnLabelAngleSlider(wxCommandEvent& event);
    void OnSliderRelease(wxScrollEvent& event);
    void OnAnimationSelected(wxListEvent& event);
    void OnSpeedSlider(wxCommandEvent& event);
    void RecordAudio(wxCommandEvent& event);
    void OnOpenAudio(wxCommandEvent& event);
    void OnRemoveAudio(wxCommandEvent& event);
    void OnAudioPlayChoice(wxCommandEvent& event);
    void OnLayoutSelected(wxListEvent& event);
    void OnLayoutDeselected(wxListEvent& event);
    void OnPropertySelected(wxTreeEvent& event);
    // Return or Space on a property: the keyboard goes on to its value.
    void OnPropertyActivated(wxTreeEvent& event);
    void OnPropertyColorButton(wxCommandEvent& event);
    void OnPropertyChoice(wxCommandEvent& event);
    void OnPropertyApplyButton(wxCommandEvent& event);
    void OnPropertyTextEnter(wxCommandEvent& event);
    void OnPropertyOpenFileButton(wxCommandEvent& event);
    void OnPropertyRemoveButton(wxCommandEvent& event);
    void OnLabelAngleTimer(wxTimerEvent& event);
    void OnSpeedTimer(wxTimerEvent& event);

    // Controls (created by BuildInterface, owned by the window tree).
    wxStatusBar* m_statusBar = nullptr;
    wxPanel* m_previewPanel = nullptr;
    wxBoxSizer* m_previewSizer = nullptr;
    wxNotebook* m_notebook = nullptr;
    kvGrid* m_grid = nullptr;
    ImageButton* m_pasteButton = nullptr;
    ImageButton* m_importButton = nullptr;
    ImageButton* m_appendSeriesButton = nullptr;
    ImageButton* m_renameSeriesButton = nullptr;
    ImageButton* m_appendRowButton = nullptr;
    ImageButton* m_renameRowButton = nullptr;
    wxListCtrl* m_seriesTypeList = nullptr;
    wxStaticText* m_subTypeLabel = nullptr;
    wxChoice* m_subTypeChoice = nullptr;
    wxChoice* m_applyStyleChoice = nullptr;
    wxChoice* m_viewChoice = nullptr;
    wxListCtrl* m_seriesStyleList = nullptr;
    wxListCtrl* m_paletteList = nullptr;
    wxChoice* m_valueLabelsChoice = nullptr;
    wxListCtrl* m_axesTypeList = nullptr;
    wxListCtrl* m_axesStyleList = nullptr;
    wxBitmapButton* m_axesColorButton = nullptr;
    wxChoice* m_legendChoice = nullptr;
    wxChoice* m_backgroundChoice = nullptr;
    wxStaticText* m_axesLabel = nullptr;
    wxChoice* m_axesChoice = nullptr;
    wxStaticText* m_precisionLabel = nullptr;
    wxChoice* m_precisionChoice = nullptr;
    wxStaticText* m_angleLabel = nullptr;
    wxSlider* m_angleSlider = nullptr;
    wxStaticText* m_angleMinLabel = nullptr;
    wxStaticText* m_angleMaxLabel = nullptr;
    wxListCtrl* m_animationList = nullptr;
    wxSlider* m_speedSlider = nullptr;
    ImageButton* m_recordButton = nullptr;
    ImageButton* m_openAudioButton = nullptr;
    ImageButton* m_removeAudioButton = nullptr;
    wxChoice* m_audioPlayChoice = nullptr;
    wxStaticText* m_soundLabel = nullptr;
    wxPanel* m_layoutPage = nullptr;
    wxListCtrl* m_layoutList = nullptr;
    wxTreeCtrl* m_propertyTree = nullptr;
    wxBoxSizer* m_propertyValueSizer = nullptr;
    wxBitmapButton* m_propertyColorButton = nullptr;
    wxTextCtrl* m_propertyText = nullptr;
    wxChoice* m_propertyChoice = nullptr;
    wxButton* m_propertySetButton = nullptr;
    wxButton* m_propertyBrowseButton = nullptr;
    wxButton* m_propertyRemoveButton = nullptr;
    wxTextCtrl* m_propertyDescription = nullptr;
    ImageButton* m_publishFlashButton = nullptr;
    ImageButton* m_publishPdfButton = nullptr;
    ImageButton* m_publishImageButton = nullptr;
    ImageButton* m_publishPptButton = nullptr;
    // The grid's context menus, each with the items of its menu of the menu bar: the Data menu
    // for cells, the Series menu for series headings, the Rows menu for row headings.
    std::unique_ptr<wxMenu> m_cellMenu;
    std::unique_ptr<wxMenu> m_seriesMenu;
    std::unique_ptr<wxMenu> m_rowsMenu;
    // The preview player (a child window of the preview panel, or a test's fake).
    PreviewPlayer* m_player = nullptr;

    // The engine session and the project on it. The project is destroyed first: it uses the
    // session until its end.
    std::unique_ptr<quenvar::EngineSession> m_engine;
    std::unique_ptr<ChartDocument> m_document;

    // Switches that keep edits, snapshots and preview refreshes from feeding back.
    bool m_previewReady = false;
    bool m_uiEventsEnabled = false;
    bool m_previewRefreshEnabled = false;
    // A chart is being made, and another was asked for meanwhile.
    bool m_makingChart = false;
    bool m_chartAgain = false;
    bool m_undoEnabled = false;
    bool m_styleRefresh = false;
    wxArrayString m_layoutNames;
    wxString m_projectPath;
    // The project file as this window last opened or saved it, and its path: Save asks before
    // replacing a file that changed since.
    std::optional<FileStamp> m_projectStamp;
    wxString m_stampedPath;
    wxString m_lastProject;
    wxString m_workingDir;
    // The size the settings gave the window, applied again once the window manager has framed
    // it (until then the frame's border is not known); empty after that.
    wxSize m_placedSize;
    bool m_applyLayoutDefaults = true;
    bool m_modified = false;
    HelpController m_help;
    wxTimer m_angleTimer;
    wxTimer m_speedTimer;
    // What the last compile of the chart reported, and the status text its first error (else
    // its warning of letters the font lacks) left.
    std::vector<std::string> m_chartMessages;
    wxString m_chartStatus;
    // Project texts of the one undo and one redo step.
    std::optional<std::string> m_undoText;
    std::optional<std::string> m_redoText;

private:
    wxDECLARE_DYNAMIC_CLASS(MainWindowClass);
    wxDECLARE_EVENT_TABLE();
};

}  // namespace plotvane
