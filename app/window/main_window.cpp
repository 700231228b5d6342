// The main window's life from construction to destruction, its event table, and the handlers
// that only forward, open a dialog or update the interface.
#include "app/window/main_window.h"

#include <wx/colordlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/fontenum.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "app/dialogs/file_chooser.h"
#include "app/dialogs/text_room.h"
#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/window/main_app.h"
#include "app/window/message_box_wrap.h"
#include "app/window/shown_text.h"
#include "app/window/window_ids.h"
#include "engine/core/session/engine_session.h"

namespace plotvane {

// Lets the toolkit create the class by name through the default constructor; an object made that
// way has no engine session and no project until Create has run.
wxIMPLEMENT_DYNAMIC_CLASS(MainWindowClass, wxFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(MainWindowClass, wxFrame)
    EVT_CLOSE(MainWindowClass::OnCloseWindow)
    EVT_MENU(kIdNewProject, MainWindowClass::OnNewProject)
    EVT_MENU(kIdOpenProject, MainWindowClass::OnOpenProject)
    EVT_MENU(kIdSaveProject, MainWindowClass::OnSaveProject)
    EVT_MENU(kIdSaveProjectAs, MainWindowClass::OnSaveProjectAs)
    EVT_MENU(kIdImportDataFromFile, MainWindowClass::OnImportFromFile)
    EVT_MENU(kIdOpenTemplate, MainWindowClass::OnOpenTemplate)
    EVT_MENU(kIdExit, MainWindowClass::OnExitMenu)
    EVT_MENU(kIdUndo, MainWindowClass::OnUndo)
    EVT_UPDATE_UI(kIdUndo, MainWindowClass::OnUpdateUndo)
    EVT_MENU(kIdRedo, MainWindowClass::OnRedo)
    EVT_UPDATE_UI(kIdRedo, MainWindowClass::OnUpdateRedo)
    EVT_MENU(kIdCopy, MainWindowClass::OnCopy)
    EVT_MENU(kIdCut, MainWindowClass::OnCut)
    EVT_MENU(kIdPaste, MainWindowClass::OnPaste)
    EVT_MENU(kIdPasteSpecial, MainWindowClass::OnPasteSpecial)
    EVT_MENU(kIdAppendSeries, MainWindowClass::OnAppendSeries)
    EVT_MENU(kIdRemoveSeries, MainWindowClass::OnRemoveSeries)
    EVT_MENU(kIdChangeSeriesName, MainWindowClass::OnChangeSeriesName)
    EVT_MENU(kIdChangeSeriesColor, MainWindowClass::OnChangeSeriesColor)
    EVT_MENU(kIdIsolateSeries, MainWindowClass::OnIsolateSeries)
    EVT_UPDATE_UI(kIdIsolateSeries, MainWindowClass::OnUpdateSeriesMenu)
    EVT_UPDATE_UI(kIdRowsMenu, MainWindowClass::OnUpdateRowsMenu)
    EVT_MENU(kIdAppendRow, MainWindowClass::OnAppendRow)
    EVT_MENU(kIdRemoveRow, MainWindowClass::OnRemoveRow)
    EVT_MENU(kIdChangeRowName, MainWindowClass::OnChangeRowName)
    EVT_MENU(kIdChangeRowColor, MainWindowClass::OnChangeRowColor)
    EVT_MENU(kIdImportFromFile, MainWindowClass::OnImportFromFile)
    EVT_MENU(kIdPasteFromClipboard, MainWindowClass::OnPasteFromClipboard)
    EVT_MENU(kIdDisplayValueLabels, MainWindowClass::OnDisplayValueLabels)
    EVT_MENU(kIdSetAxesValues, MainWindowClass::OnSetAxesValues)
    EVT_MENU(kIdFormatValueAxis, MainWindowClass::OnFormatValueAxis)
    EVT_MENU(kIdResizeChart, MainWindowClass::OnResizeChart)
    EVT_MENU(kIdChangeFont, MainWindowClass::OnChangeFont)
    EVT_MENU(kIdPublishToFlash, MainWindowClass::OnPublishToFlash)
    EVT_MENU(kIdPublishToPdf, MainWindowClass::OnPublishToPdf)
    EVT_MENU(kIdPublishToImage, MainWindowClass::OnPublishToImage)
    EVT_MENU(kIdPublishToPowerpoint, MainWindowClass::OnPublishToPowerpoint)
    EVT_MENU(kIdPreview, MainWindowClass::OnPreview)
    EVT_MENU(kIdChartMessages, MainWindowClass::OnChartMessages)
    EVT_MENU(kIdHelpContents, MainWindowClass::OnHelpContents)
    EVT_MENU(kIdCheckForNewVersion, MainWindowClass::OnCheckForNewVersion)
    EVT_MENU(kIdOnlineSupport, MainWindowClass::OnOnlineSupport)
    EVT_MENU(kIdProductHome, MainWindowClass::OnProductHome)
    EVT_MENU(kIdMakerHome, MainWindowClass::OnMakerHome)
    EVT_MENU(kIdAbout, MainWindowClass::OnAbout)
    EVT_NOTEBOOK_PAGE_CHANGED(kIdNotebook, MainWindowClass::ShowTabHelp)
    EVT_GRID_CELL_RIGHT_CLICK(MainWindowClass::OnGridCellRightClick)
    EVT_GRID_LABEL_LEFT_CLICK(MainWindowClass::OnGridLabelLeftClick)
    EVT_GRID_LABEL_RIGHT_CLICK(MainWindowClass::OnGridLabelRightClick)
    EVT_GRID_CELL_CHANGED(MainWindowClass::OnGridCellChange)
    EVT_BUTTON(kIdPasteButton, MainWindowClass::OnPasteButton)
    EVT_BUTTON(kIdImportButton, MainWindowClass::OnImportFromFile)
    EVT_BUTTON(kIdAppendSeriesButton, MainWindowClass::OnInsertSeriesButton)
    EVT_BUTTON(kIdRenameSeriesButton, MainWindowClass::OnChangeSeriesName)
    EVT_BUTTON(kIdAppendRowButton, MainWindowClass::OnInsertRowButton)
    EVT_BUTTON(kIdRenameRowButton, MainWindowClass::OnChangeRowName)
    EVT_LIST_ITEM_SELECTED(kIdSeriesTypeList, MainWindowClass::OnSeriesTypeSelected)
    EVT_CHOICE(kIdSubTypeChoice, MainWindowClass::OnSubTypeChoice)
    EVT_CHOICE(kIdApplyStyleChoice, MainWindowClass::OnApplyStyleToChoice)
    EVT_CHOICE(kIdViewChoice, MainWindowClass::OnSeriesStyleChoice)
    EVT_LIST_ITEM_SELECTED(kIdSeriesStyleList, MainWindowClass::OnSeriesStyleSelected)
    EVT_LIST_ITEM_SELECTED(kIdPaletteList, MainWindowClass::OnPaletteSelected)
    EVT_CHOICE(kIdValueLabelsChoice, MainWindowClass::OnValueLabelsChoice)
    EVT_LIST_ITEM_SELECTED(kIdAxesTypeList, MainWindowClass::OnAxesTypeSelected)
    EVT_LIST_ITEM_SELECTED(kIdAxesStyleList, MainWindowClass::OnAxesStyleSelected)
    EVT_BUTTON(kIdAxesColorButton, MainWindowClass::OnAxesColorButton)
    EVT_CHOICE(kIdLegendChoice, MainWindowClass::OnLegendChoice)
    EVT_CHOICE(kIdBackgroundChoice, MainWindowClass::OnBackgroundChoice)
    EVT_CHOICE(kIdAxesChoice, MainWindowClass::OnAxesChoice)
    EVT_CHOICE(kIdPrecisionChoice, MainWindowClass::OnPrecisionChoice)
    EVT_SLIDER(kIdLabelAngleSlider, MainWindowClass::OnLabelAngleSlider)
    EVT_COMMAND_SCROLL_CHANGED(kIdLabelAngleSlider, MainWindowClass::OnSliderRelease)
    EVT_LIST_ITEM_SELECTED(kIdAnimationList, MainWindowClass::OnAnimationSelected)
    EVT_SLIDER(kIdSpeedSlider, MainWindowClass::OnSpeedSlider)
    EVT_COMMAND_SCROLL_CHANGED(kIdSpeedSlider, MainWindowClass::OnSliderRelease)
    EVT_BUTTON(kIdRecordButton, MainWindowClass::RecordAudio)
    EVT_BUTTON(kIdOpenAudioButton, MainWindowClass::OnOpenAudio)
    EVT_BUTTON(kIdRemoveAudioButton, MainWindowClass::OnRemoveAudio)
    EVT_CHOICE(kIdAudioPlayChoice, MainWindowClass::OnAudioPlayChoice)
    EVT_LIST_ITEM_SELECTED(kIdLayoutList, MainWindowClass::OnLayoutSelected)
    EVT_LIST_ITEM_DESELECTED(kIdLayoutList, MainWindowClass::OnLayoutDeselected)
    EVT_TREE_SEL_CHANGED(kIdPropertyTree, MainWindowClass::OnPropertySelected)
    EVT_BUTTON(kIdPropertyColorButton, MainWindowClass::OnPropertyColorButton)
    EVT_CHOICE(kIdPropertyChoice, MainWindowClass::OnPropertyChoice)
    EVT_BUTTON(kIdPropertySetButton, MainWindowClass::OnPropertyApplyButton)
    EVT_TEXT_ENTER(kIdPropertyText, MainWindowClass::OnPropertyTextEnter)
    EVT_BUTTON(kIdPropertyBrowseButton, MainWindowClass::OnPropertyOpenFileButton)
    EVT_BUTTON(kIdPropertyRemoveButton, MainWindowClass::OnPropertyRemoveButton)
    EVT_BUTTON(kIdPublishFlashButton, MainWindowClass::OnPublishToFlash)
    EVT_BUTTON(kIdPublishPdfButton, MainWindowClass::OnPublishToPdf)
    EVT_BUTTON(kIdPublishImageButton, MainWindowClass::OnPublishToImage)
    EVT_BUTTON(kIdPublishPptButton, MainWindowClass::OnPublishToPowerpoint)
    EVT_TIMER(kIdAngleTimer, MainWindowClass::OnLabelAngleTimer)
    EVT_TIMER(kIdSpeedTimer, MainWindowClass::OnSpeedTimer)
wxEND_EVENT_TABLE()
// clang-format on

MainWindowClass::MainWindowClass() = default;

// Create comes first, because the settings are applied to a window and controls that must already
// exist.
MainWindowClass::MainWindowClass(wxWindow* parent, wxWindowID id, const wxString& title,
                                 const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style);
    // The toolkit's widget classes exist from the first window on.
    WrapLongWordsInMessageBoxes();
    LoadWindowSettings();
    // The three switches start as false and are raised after the interface is built and the
    // settings are read, so that setting up the controls does not feed back as edits, undo
    // snapshots or preview refreshes.
    m_uiEventsEnabled = true;
    m_previewRefreshEnabled = true;
    m_undoEnabled = true;
}

// The child windows go later, in the base class's destructor, so code that runs while a control is
// being destroyed finds m_document and m_engine already null.
MainWindowClass::~MainWindowClass() {
    // The project uses the session until its end.
    m_document.reset();
    m_engine.reset();
}

// Works in a fixed order: the engine session, the project on it, the project's font, the frame,
// and the controls last. BuildInterface and the event handlers can therefore count on m_engine and
// m_document being set.
bool MainWindowClass::Create(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& pos, const wxSize& size, long style) {
    // AppDirectory() has no trailing slash, so "/opt/plotvane" becomes "/opt/plotvane/" here. The
    // application must have set its folder before it makes this window.
    const std::u16string base = ToU16(wxGetApp().AppDirectory() + "/");
    m_engine = std::make_unique<quenvar::EngineSession>(base.c_str(), 0);
    m_engine->SetDocumentPath(base.c_str());
    // The project gets a plain pointer; m_engine keeps the ownership and has to outlive it.
    m_document = std::make_unique<ChartDocument>(m_engine.get());
    ChooseInterfaceFont();
    m_undoText.reset();
    m_redoText.reset();

    // Command events that nothing here handles stop at this window instead of passing on to a
    // parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // The native window exists from this call on; the steps above must not touch a control.
    wxFrame::Create(parent, id, title, pos, size, style, "frame");
    // Shown at once: a show put off until the window manager tells the frame's size passes
    // the window through a two-pixel allocation first, far below what the menu bar needs.
    m_deferShow = false;
    // The manager's frame, once known, is then added to the window's size; the size the
    // settings gave is the whole window's, so it is given again.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Acts once, on the first size event of the shown window that differs from the settings'
        // size. With 800 x 600 stored, an event of 810 x 637 clears m_placedSize and asks for 800
        // x 600 again; an event of exactly 800 x 600 leaves it waiting.
        if (IsShown() && m_placedSize != wxSize() && event.GetSize() != m_placedSize) {
            const wxSize placed = m_placedSize;
            // Emptied before the size is set again: the size event that SetSize causes then finds
            // nothing to do, and later resizing by the user is left alone.
            m_placedSize = wxSize();
            // Put off until this event has been handled, so that the window is not resized from
            // inside its own size event. The size is captured by value because the member is
            // already empty when this runs.
            CallAfter([this, placed] {
                SetSize(placed);
                // With the frame known, the window is kept inside the screen again.
                FitToDisplay(*this);
            });
        }
        // A bound handler is asked before the frame's own; without Skip the frame would not lay
        // out its content after a resize.
        event.Skip();
    });
    BuildInterface();
    Centre(wxBOTH);
    return true;
}

// Sets the default font of the chart project, not of the window's controls, which is why it can
// run before the frame exists but not before m_document does. "Arial Unicode MS" wins wherever it
// is installed; "MS Gothic" is considered only on a Japanese system without it.
bool MainWindowClass::ChooseInterfaceFont() {
    const wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
    const auto installed = [&faces](const char* face) {
        // The comparison minds upper and lower case, so a face listed as "arial unicode ms" does
        // not count as installed.
        return faces.Index(face, true) != wxNOT_FOUND;
    };
    // The answer when neither of the other two applies; it is not looked up among the installed
    // faces.
    const char16_t* font = u"Arial";
    if (installed("Arial Unicode MS")) {
        font = u"Arial Unicode MS";
    } else if (wxLocale::GetSystemLanguage() == wxLANGUAGE_JAPANESE && installed("MS Gothic")) {
        font = u"MS Gothic";
    }
    m_document->SetDefaultFont(font);
    return true;
}

// Does nothing until BuildInterface has made the status bar, so code that runs during construction
// may call it too.
void MainWindowClass::SetStatus(const wxString& text) {
    if (m_statusBar != nullptr) m_statusBar->SetStatusText(ShownStart(text), 0);
}

void MainWindowClass::Complain(const wxString& reason) {
    SetStatus(reason);
    wxBell();
}

void MainWindowClass::OnCloseWindow(wxCloseEvent& event) {
    // A close that cannot be refused (the session ends, a signal) asks nothing: nobody may be
    // there to answer.
    if (event.CanVeto() && !AskSaveChanges(wxString())) {
        // The veto makes Close() return false, and returning here keeps the settings unsaved and
        // the window as it was.
        event.Veto();
        return;
    }
    // Stored while the controls still exist, since their state can no longer be read once the
    // window is destroyed.
    SaveWindowSettings();
    // A top-level window is not deleted at once but from the event loop later, so this handler and
    // its callers can still finish on a living object.
    Destroy();
}

// False makes the close one that can be refused, so Exit asks about unsaved changes in
// OnCloseWindow just as the frame's close box does; true would skip that question.
void MainWindowClass::OnExitMenu(wxCommandEvent&) {
    Close(false);
}

// The question comes before the file dialog. When it is refused no dialog opens, and when the
// dialog is cancelled `chosen` is empty and the current project stays open.
void MainWindowClass::OnOpenProject(wxCommandEvent&) {
    if (!AskSaveChanges("Save changes to current project before opening a new one?")) return;
    const std::optional<ChosenFile> chosen =
        RunFileDialog(this, _("Open a New Project"), m_workingDir, wxString(),
                      _("Plotvane Project Files (*.pvp)|*.pvp"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chosen) OpenProject(TextOf(chosen->path), true);
}

void MainWindowClass::OnSaveProject(wxCommandEvent&) {
    SaveProject();
}

void MainWindowClass::OnSaveProjectAs(wxCommandEvent&) {
    SaveProjectAs();
}

void MainWindowClass::OnUndo(wxCommandEvent&) {
    Undo();
}

void MainWindowClass::OnRedo(wxCommandEvent&) {
    Redo();
}

// Sets the menu bar's item directly and leaves the event untouched, so the toolkit applies no
// state of its own. The item is enabled exactly while an undo text is held; without a menu bar
// nothing happens.
void MainWindowClass::OnUpdateUndo(wxUpdateUIEvent&) {
    if (wxMenuBar* bar = GetMenuBar()) bar->Enable(kIdUndo, m_undoText.has_value());
}

// The counterpart of OnUpdateUndo for the redo text.
void MainWindowClass::OnUpdateRedo(wxUpdateUIEvent&) {
    if (wxMenuBar* bar = GetMenuBar()) bar->Enable(kIdRedo, m_redoText.has_value());
}

void MainWindowClass::OnPreview(wxCommandEvent&) {
    // Playing the chart again changes nothing in the project.
    const bool modified = m_modified;
    // Set before the refresh, because the chart is made from the project as it stands at that
    // moment. Only m_modified is put back here afterwards, to whatever it was, so unsaved changes
    // still count as unsaved.
    m_document->SetFeatureFlags(kFeatureAll);
    RefreshPreview();
    m_modified = modified;
}

void MainWindowClass::OnHelpContents(wxCommandEvent&) {
    m_help.DisplayContents();
}

// Reached from the menu and from the Publish tab's button alike, as are the three publish handlers
// after it; the 1 or 0 that publishing returns is not used here.
void MainWindowClass::OnPublishToFlash(wxCommandEvent&) {
    PublishToFlash();
}

void MainWindowClass::OnPublishToPdf(wxCommandEvent&) {
    PublishToPdf();
}

void MainWindowClass::OnPublishToImage(wxCommandEvent&) {
    PublishToImage();
}

void MainWindowClass::OnPublishToPowerpoint(wxCommandEvent&) {
    PublishToPowerpoint();
}

void MainWindowClass::OnChangeFont(wxCommandEvent&) {
    ChangeFont();
}

namespace {

// One text for each notebook page, in page order, since ShowTabHelp uses the page number as the
// index. A page added or moved needs the same change here and in the bound of 6 there; a longer
// text also raises the result of WidthForTabHelp.
const char* const kTabHelp[] = {
    " Data Tab: Start your chart by adding series data on this tab.",
    " Series Tab: Select the type, style and colors for the chart series.",
    " Axes Tab: Select the style and color for the chart axis and background.",
    " Rich Media Tab: Select a compelling animation and add an audio explanation to the chart.",
    " Layout Tab: Apply and customize a layout to the chart.",
    " Publish Tab: Publish the complete chart to several file formats.",
};

}  // namespace

// Adds everything that lies around the text to the widest help text. With a widest text of 520, a
// bar of 690 whose field is 660, a window 2 wider than its client area and no display scaling, the
// result is 520 + 30 + 2 + 4 = 556. The status bar must exist already.
int MainWindowClass::WidthForTabHelp() const {
    int widest = 0;
    for (const char* help : kTabHelp) widest = std::max(widest, m_statusBar->GetTextExtent(help).x);
    // Past the field: the bar's borders and its size grip, and the window's own borders.
    wxRect field;
    // When the bar cannot give the field's rectangle, its height serves as an estimate of the
    // width lost beside the field.
    const int past = m_statusBar->GetFieldRect(0, field) ? m_statusBar->GetSize().x - field.width
                                                         : m_statusBar->GetSize().y;
    return widest + past + GetSize().x - GetClientSize().x + FromDIP(4);
}

// Relies on an image list with two pictures per page: picture n for a page that is not selected
// and n + 6 for the selected one. Going from page 0 to page 2 gives tab 0 picture 0 and tab 2
// picture 8.
void MainWindowClass::ShowTabHelp(wxBookCtrlEvent& event) {
    const int previous = event.GetOldSelection();
    // There is no old page when the first one is selected, and then no picture to put back.
    if (previous != wxNOT_FOUND) m_notebook->SetPageImage(previous, previous);
    const int page = m_notebook->GetSelection();
    if (page != wxNOT_FOUND) m_notebook->SetPageImage(page, page + 6);
    // The bounds keep the index inside kTabHelp, also when no page is selected and `page` is -1.
    if (page >= 0 && page < 6) SetStatus(kTabHelp[page]);
    event.Skip();
}

// Puts the window's top left corner at the pointer and shifts it back where it would leave the
// screen. On a 1920 x 1080 screen at the origin, a 400 x 300 window with the pointer at (1800,
// 1000) goes to x = 1920 - 400 = 1520 and y = 1080 - 300 - 50 = 730.
void MainWindowClass::PlaceAtMouse(wxWindow* window) {
    wxPoint at = wxGetMousePosition();
    // The screen that holds the pointer; its whole size as the metrics give it.
    const int display = wxDisplay::GetFromPoint(at);
    // A pointer that lies on no display falls back to the first one. The rectangle is in desktop
    // coordinates, so a second screen may begin at x = 1920 rather than 0.
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetGeometry();
    int width = 0, height = 0;
    window->GetSize(&width, &height);
    // Only the placing counts the colour dialog as wider, not its real size: one of 300 pixels is
    // treated as 605 and kept that far from the right edge.
    if (dynamic_cast<wxColourDialog*>(window) != nullptr) width = 2 * width + 5;
    // GetRight() is the last pixel inside the screen, so the edge itself is one further; the same
    // holds for GetBottom() below.
    if (at.x + width > screen.GetRight() + 1) at.x = screen.GetRight() + 1 - width;
    // Leaves 50 pixels free under the window whenever it has to be moved up.
    if (at.y + height + 50 > screen.GetBottom() + 1) at.y = screen.GetBottom() + 1 - height - 50;
    // Never past the top or left edge, whatever the screen's size.
    at.x = std::max(at.x, screen.GetLeft());
    // Has to follow the shifts above. A window 1200 high on a screen of 1080 gets y = -170 from
    // them and is brought back to 0 here, so that its top stays in reach and the excess hangs over
    // the bottom.
    at.y = std::max(at.y, screen.GetTop());
    window->Move(at);
}

}  // namespace plotvane
