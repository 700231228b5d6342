// Builds everything the user sees in the main window: status bar, preview, the notebook with
// its six tabs and their controls, menus, list and button pictures, icons and timers.
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/iconbndl.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <utility>

#include "app/dialogs/accessibility.h"
#include "app/dialogs/colour_pairs.h"
#include "app/dialogs/image_file.h"
#include "app/dialogs/list_keys.h"
#include "app/dialogs/text_room.h"
#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/document/chart_registry.h"
#include "app/window/data_menus.h"
#include "app/window/image_button.h"
#include "app/window/kv_grid.h"
#include "app/window/list_helpers.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"
#include "app/window/menu_shortcuts.h"
#include "app/window/menu_windows.h"
#include "app/window/swf_preview_panel.h"
#include "app/window/window_icons.h"
#include "app/window/window_ids.h"
#include "app/window/window_keys.h"

namespace plotvane {

namespace {

// Builds the main window once, from empty frame to final minimum sizes. The controls and sizers of
// the preview and the six tabs come first, then the menus, then the list contents, which are read
// from the chart document and the picture folders. Controls needed later are kept in the window's
// members, while wx parents own and free them. Each registry list is read by a Query call followed
// by Next calls until null. FitControlsToContent comes near the end because it measures controls
// that must already hold their texts, rows and pictures.
constexpr std::uint32_t kPanelRgb = 0xA2AEC8;

// Ends in a slash, so callers append a subfolder and a file name directly.
wxString ImagesFolder() {
    return wxGetApp().AppDirectory() + "/imgs/";
}

// A picture of the installation; empty (and no message) when it is missing or unreadable.
wxImage LoadStaticImage(const wxString& name) {
    // The name comes without folder or extension: "rec" is looked up as imgs/static/rec.png.
    return ReadImageFile(wxGetApp().InstallationFile("imgs/static/" + name + ".png"));
}

// A list picture, with the folder's "default.png" standing in for a missing one.
wxImage LoadListPicture(const wxString& folder, const wxString& name) {
    wxImage image;
    // The folder must bring its own trailing slash: "colors/" with "sequence3" gives
    // imgs/colors/sequence3.png under the application's directory.
    wxString path = ImagesFolder() + folder + name + ".png";
    LoadListImage(image, path);
    return image;
}

// Makes a square button with no pictures yet; those are set near the end of BuildInterface through
// SetButtonPictures. The parent window owns the button.
ImageButton* MakeImageButton(wxWindow* parent, wxWindowID id, int side) {
    return new ImageButton(parent, id, wxDefaultPosition, wxSize(side, side));
}

// Reads three files for one name, for example rec.png, rec_on.png and rec_hi.png. SetBitmaps takes
// hover before pressed, which differs from the order of loading here, so keep the two apart when
// editing. The images are locals, so the pointers hold only for the length of the call.
void SetButtonPictures(ImageButton* button, const wxString& name) {
    const wxImage normal = LoadStaticImage(name);
    const wxImage pressed = LoadStaticImage(name + "_on");
    const wxImage hover = LoadStaticImage(name + "_hi");
    button->SetBitmaps(&normal, &hover, &pressed, nullptr);
}

// The labels share the id wxID_STATIC and cannot be told apart by it; a label that must change
// later has to be kept through the returned pointer.
wxStaticText* Label(wxWindow* parent, const wxString& text, long style = 0) {
    return new wxStaticText(parent, wxID_STATIC, text, wxDefaultPosition, wxDefaultSize, style);
}

// Decodes a PNG held in memory, so the window icon needs no file on disk. The stream reads the
// caller's bytes in place, and the PNG image handler must be registered with wxImage before this
// runs.
wxIcon IconFromPng(const unsigned char* bytes, std::size_t size) {
    wxMemoryInputStream stream(bytes, size);
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(wxImage(stream, wxBITMAP_TYPE_PNG)));
    return icon;
}

}  // namespace

// Must run once, with m_document already set, because the sub-type, series, axes and animation
// lists are read from it. A second call would build a second set of controls and leave the members
// pointing at the new ones. Windows made with new belong to their parent window, and a sizer
// belongs to the window or sizer it is given to.
void MainWindowClass::BuildInterface() {
    // A line longer than a narrow window has room for ends in an ellipsis and shows whole as
    // the bar's tip.
    m_statusBar = new wxStatusBar(
        this, kIdStatusBar, wxSTB_SIZEGRIP | wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END | wxNO_BORDER);
    m_statusBar->SetFieldsCount(1);
    // Handing the bar to the frame makes the frame place it at the bottom edge, which is why it is
    // not added to the frame's sizer.
    SetStatusBar(m_statusBar);
    // The toolkit sizes the bar once the window shows; a text set before that (a project opened
    // at start) would otherwise redraw a field of negative width.
    m_statusBar->SetSize(m_statusBar->GetBestSize());

    // Stacks the preview above the editing panel. The preview has proportion 1 and the panel 0, so
    // height gained by enlarging the window goes to the preview alone.
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(frameSizer);

    m_previewPanel = new wxPanel(this, kIdPreviewPanel, wxDefaultPosition, wxSize(300, 200),
                                 wxSIMPLE_BORDER | wxCLIP_CHILDREN | wxTAB_TRAVERSAL);
    frameSizer->Add(m_previewPanel, 1, wxEXPAND, 0);
    // Left empty here; the player panel is added once the menus are done.
    m_previewSizer = new wxBoxSizer(wxHORIZONTAL);
    m_previewPanel->SetSizer(m_previewSizer);

    // The 300 by 260 given here returns in FitControlsToContent as the panel's lower limit, so
    // change both together.
    auto* editingPanel =
        new wxPanel(this, kIdEditingPanel, wxDefaultPosition, wxSize(300, 260), wxNO_BORDER);
    frameSizer->Add(editingPanel, 0, wxEXPAND, 0);
    auto* editingSizer = new wxBoxSizer(wxHORIZONTAL);
    editingPanel->SetSizer(editingSizer);
    m_notebook = new wxNotebook(editingPanel, kIdNotebook, wxDefaultPosition, wxSize(300, -1));

    // Data tab.
    auto* dataPage = new wxPanel(m_notebook, kIdDataPage, wxDefaultPosition, wxDefaultSize,
                                 wxNO_BORDER | wxCLIP_CHILDREN);
    auto* dataSizer = new wxBoxSizer(wxHORIZONTAL);
    dataPage->SetSizer(dataSizer);
    m_grid = new kvGrid(dataPage, kIdGrid, wxDefaultPosition, wxSize(200, -1),
                        wxHSCROLL | wxVSCROLL | wxSIMPLE_BORDER);
    // Tips are set only when the ShowToolTips setting allows them, so a change of that setting
    // after this point does not reach this control by itself.
    if (ShowToolTips()) {
        m_grid->SetToolTip(_("Edit chart data. Use right-mouse button to other operations"));
    }
    SetAccessibleName(*m_grid, _("Chart data"));
    m_grid->SetForegroundColour(wxColour(192, 192, 192));
    m_grid->SetDefaultColSize(80);
    m_grid->SetRowLabelSize(100);
    // Starts with five rows and two columns. Column labels 0 and 1 are set further down, so at
    // least two columns have to exist by then.
    m_grid->CreateFittingGrid(5, 2, wxGrid::wxGridSelectCells);
    m_grid->FitLinesToText(20);
    // Ahead of the grid's own key handling (bound handlers come before its event table).
    m_grid->Bind(wxEVT_KEY_DOWN, &MainWindowClass::OnGridKeyDown, this);
    dataSizer->Add(m_grid, 1, wxEXPAND | wxALL, 10);

    auto* groupsSizer = new wxBoxSizer(wxVERTICAL);
    dataSizer->Add(groupsSizer, 0, wxEXPAND, 0);
    // One row of the table below. The first and second fields hold the addresses of window
    // members, so the loop can store each new button straight into its member. Titles and captions
    // are kept untranslated and go through wxGetTranslation when used.
    struct ButtonGroup {
        const char* title;
        int firstId, secondId;
        ImageButton** first;
        ImageButton** second;
        const char* firstCaption;
        const char* secondCaption;
    };
    const ButtonGroup groups[] = {
        {"Data", kIdPasteButton, kIdImportButton, &m_pasteButton, &m_importButton, "Paste",
         "Import"},
        {"Series", kIdAppendSeriesButton, kIdRenameSeriesButton, &m_appendSeriesButton,
         &m_renameSeriesButton, "Append", "Name"},
        {"Rows", kIdAppendRowButton, kIdRenameRowButton, &m_appendRowButton, &m_renameRowButton,
         "Append", "Name"},
    };
    // Only the top box gets a border above it; repeating it would add a gap between the boxes.
    bool firstGroup = true;
    for (const ButtonGroup& group : groups) {
        // The buttons and labels of the group are children of this box rather than of the page, so
        // the box has to be made before them.
        auto* box = new wxStaticBox(dataPage, wxID_ANY, wxGetTranslation(group.title));
        auto* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);
        groupsSizer->Add(boxSizer, 0, wxEXPAND | wxRIGHT | (firstGroup ? wxTOP : 0), 5);
        firstGroup = false;
        // Labels stand apart from each other and clear of the group's border.
        auto* cells = new wxFlexGridSizer(2, 2, 0, 10);
        // Both columns grow alike, which keeps each caption centred under its button when the box
        // is wider than its content.
        cells->AddGrowableCol(0);
        cells->AddGrowableCol(1);
        boxSizer->Add(cells, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
        *group.first = MakeImageButton(box, group.firstId, 32);
        *group.second = MakeImageButton(box, group.secondId, 32);
        // The sizer fills row by row, so both buttons go in before both captions. Adding a caption
        // straight after its button would put it beside the button instead of below.
        cells->Add(*group.first, 0, wxALIGN_CENTER, 0);
        cells->Add(*group.second, 0, wxALIGN_CENTER, 0);
        cells->Add(Label(box, wxGetTranslation(group.firstCaption), wxALIGN_CENTRE_HORIZONTAL), 0,
                   wxALIGN_CENTER, 0);
        cells->Add(Label(box, wxGetTranslation(group.secondCaption), wxALIGN_CENTRE_HORIZONTAL), 0,
                   wxALIGN_CENTER, 0);
        // The group's frame, which holds them, tells the two Append buttons apart.
        SetAccessibleButtonName(**group.first, wxGetTranslation(group.firstCaption));
        SetAccessibleButtonName(**group.second, wxGetTranslation(group.secondCaption));
    }
    // Pages are added without text; SetTabNames receives the names once all six exist. The order
    // of the AddPage calls fixes the page numbers, and the name list and the tab pictures depend
    // on that same order.
    m_notebook->AddPage(dataPage, wxString(), false);

    // Series tab.
    auto* seriesPage = new wxPanel(m_notebook, kIdSeriesPage, wxDefaultPosition, wxDefaultSize,
                                   wxNO_BORDER | wxTAB_TRAVERSAL);
    auto* seriesSizer = new wxBoxSizer(wxHORIZONTAL);
    seriesPage->SetSizer(seriesSizer);
    // The tab has three columns. Only the middle one, with the styles, has proportion 1, so it
    // takes the width gained when the window is enlarged.
    auto* column1 = new wxBoxSizer(wxVERTICAL);
    seriesSizer->Add(column1, 0, wxEXPAND | wxALL, 5);
    column1->Add(Label(seriesPage, _("Series Type:")));
    m_seriesTypeList =
        new wxListCtrl(seriesPage, kIdSeriesTypeList, wxDefaultPosition, wxDefaultSize,
                       wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxSIMPLE_BORDER);
    column1->Add(m_seriesTypeList, 1, wxEXPAND);
    SetAccessibleName(*m_seriesTypeList, _("Series Type:"));
    // Kept in a member, unlike most labels here, and its own text then serves as the accessible
    // name of the choice.
    m_subTypeLabel = Label(seriesPage, _("Sub-Type:"));
    column1->Add(m_subTypeLabel);
    m_subTypeChoice =
        new wxChoice(seriesPage, kIdSubTypeChoice, wxDefaultPosition, wxSize(113, -1));
    column1->Add(m_subTypeChoice);
    SetAccessibleName(*m_subTypeChoice, m_subTypeLabel->GetLabel());
    column1->Add(Label(seriesPage, _("Apply Style to:")));
    m_applyStyleChoice =
        new wxChoice(seriesPage, kIdApplyStyleChoice, wxDefaultPosition, wxSize(113, -1));
    column1->Add(m_applyStyleChoice, 0, wxALIGN_CENTER_HORIZONTAL);
    SetAccessibleName(*m_applyStyleChoice, _("Apply Style to:"));

    auto* column2 = new wxBoxSizer(wxVERTICAL);
    seriesSizer->Add(column2, 1, wxEXPAND | wxALL, 5);
    auto* styleHeader = new wxFlexGridSizer(1, 2, 0, 0);
    // The second column takes the spare width and its content is aligned right, which pushes the
    // View choice to the far edge while the heading stays left.
    styleHeader->AddGrowableCol(1);
    column2->Add(styleHeader, 0, wxEXPAND);
    styleHeader->Add(Label(seriesPage, _("Series Style:")));
    auto* viewSizer = new wxBoxSizer(wxHORIZONTAL);
    styleHeader->Add(viewSizer, 0, wxALIGN_RIGHT);
    viewSizer->Add(Label(seriesPage, _("View: ")), 0, wxALIGN_CENTER_VERTICAL);
    m_viewChoice = new wxChoice(seriesPage, kIdViewChoice);
    viewSizer->Add(m_viewChoice);
    SetAccessibleName(*m_viewChoice, _("View: "));
    m_seriesStyleList = new wxListCtrl(
        seriesPage, kIdSeriesStyleList, wxDefaultPosition, wxSize(100, 100),
        wxLC_ICON | wxLC_ALIGN_LEFT | wxLC_AUTOARRANGE | wxLC_SINGLE_SEL | wxSIMPLE_BORDER);
    column2->Add(m_seriesStyleList, 1, wxEXPAND);
    SetAccessibleName(*m_seriesStyleList, _("Series Style:"));
    StepAlongTheRow(*m_seriesStyleList);

    auto* column3 = new wxBoxSizer(wxVERTICAL);
    seriesSizer->Add(column3, 0, wxEXPAND | wxALL, 5);
    column3->Add(Label(seriesPage, _("Color Palette:")));
    m_paletteList =
        new wxListCtrl(seriesPage, kIdPaletteList, wxDefaultPosition, wxSize(97, -1),
                       wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxSIMPLE_BORDER);
    column3->Add(m_paletteList, 1, wxEXPAND);
    SetAccessibleName(*m_paletteList, _("Color Palette:"));
    column3->Add(Label(seriesPage, _("Value Labels:")));
    // Index 0 means that labels are displayed. It is the starting choice, and the check item in
    // the Options menu starts checked to agree with it.
    const wxString valueLabels[] = {_("Display Labels"), _("Hide Labels")};
    m_valueLabelsChoice = new wxChoice(seriesPage, kIdValueLabelsChoice, wxDefaultPosition,
                                       wxDefaultSize, 2, valueLabels);
    m_valueLabelsChoice->SetSelection(0);
    column3->Add(m_valueLabelsChoice);
    SetAccessibleName(*m_valueLabelsChoice, _("Value Labels:"));
    m_notebook->AddPage(seriesPage, wxString(), false);

    // Axes tab.
    auto* axesPage = new wxPanel(m_notebook, kIdAxesPage, wxDefaultPosition, wxDefaultSize,
                                 wxNO_BORDER | wxTAB_TRAVERSAL);
    auto* axesSizer = new wxBoxSizer(wxHORIZONTAL);
    axesPage->SetSizer(axesSizer);
    auto* axesColumn1 = new wxBoxSizer(wxVERTICAL);
    axesSizer->Add(axesColumn1, 0, wxEXPAND | wxALL, 5);
    axesColumn1->Add(Label(axesPage, _("Axes Type:")));
    m_axesTypeList =
        new wxListCtrl(axesPage, kIdAxesTypeList, wxDefaultPosition, wxSize(120, -1),
                       wxLC_ICON | wxLC_AUTOARRANGE | wxLC_SINGLE_SEL | wxSIMPLE_BORDER);
    axesColumn1->Add(m_axesTypeList, 1, wxEXPAND);
    SetAccessibleName(*m_axesTypeList, _("Axes Type:"));
    auto* axesColumn2 = new wxBoxSizer(wxVERTICAL);
    axesSizer->Add(axesColumn2, 2, wxEXPAND | wxALL, 5);
    axesColumn2->Add(Label(axesPage, _("Axes Style:")));
    m_axesStyleList = new wxListCtrl(
        axesPage, kIdAxesStyleList, wxDefaultPosition, wxDefaultSize,
        wxLC_ICON | wxLC_ALIGN_LEFT | wxLC_AUTOARRANGE | wxLC_SINGLE_SEL | wxSIMPLE_BORDER);
    axesColumn2->Add(m_axesStyleList, 1, wxEXPAND);
    SetAccessibleName(*m_axesStyleList, _("Axes Style:"));
    StepAlongTheRow(*m_axesStyleList);

    // Two columns and as many rows as needed. Cells are filled in the order they are added, so
    // each row must add exactly two; a single extra cell would shift every later label into the
    // control column.
    auto* axesOptions = new wxFlexGridSizer(2, 0, 0);
    axesOptions->AddGrowableCol(1);
    axesSizer->Add(axesOptions, 0, wxEXPAND | wxALL, 5);
    // Adds one label and control pair and gives the control the label's text as its accessible
    // name. The label is returned so that a caller can keep it, as is done for the axes, precision
    // and label angle rows.
    const auto addOption = [&](const wxString& label, wxWindow* control) {
        wxStaticText* text = Label(axesPage, label);
        axesOptions->Add(text, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        axesOptions->Add(control, 0, wxEXPAND);
        SetAccessibleName(*control, label);
        return text;
    };
    // The button sits in a white panel with a margin of 2 pixels, which shows as a thin white
    // frame around the colour. It is the panel, not the button, that takes the cell in the options
    // grid.
    auto* colorPanel = new wxPanel(axesPage, kIdAxesColorPanel, wxDefaultPosition, wxDefaultSize,
                                   wxNO_BORDER | wxTAB_TRAVERSAL);
    colorPanel->SetBackgroundColour(*wxWHITE);
    auto* colorSizer = new wxBoxSizer(wxHORIZONTAL);
    colorPanel->SetSizer(colorSizer);
    // Has no picture: the chosen colour is shown as the button's background, black to begin with.
    m_axesColorButton = new wxBitmapButton(colorPanel, kIdAxesColorButton, wxNullBitmap,
                                           wxDefaultPosition, wxDefaultSize);
    m_axesColorButton->SetBackgroundColour(*wxBLACK);
    if (ShowToolTips()) m_axesColorButton->SetToolTip(_("Click here to change axis color"));
    colorSizer->Add(m_axesColorButton, 1, wxEXPAND | wxALL, 2);
    addOption(_("Color:"), colorPanel);
    // The call above named only the surrounding panel; the button inside is the control the user
    // reaches, so it needs the name as well.
    SetAccessibleName(*m_axesColorButton, _("Color:"));
    // Code that reads these choices by index depends on the order of the entries. Index 0,
    // "Right", is the one selected at start.
    const wxString legends[] = {_("Right"), _("Bottom"), _("Top"), _("Left"), _("None")};
    m_legendChoice =
        new wxChoice(axesPage, kIdLegendChoice, wxDefaultPosition, wxDefaultSize, 5, legends);
    m_legendChoice->SetSelection(0);
    addOption(_("Legend:"), m_legendChoice);
    const wxString backgrounds[] = {_("On"), _("Off")};
    m_backgroundChoice = new wxChoice(axesPage, kIdBackgroundChoice, wxDefaultPosition,
                                      wxDefaultSize, 2, backgrounds);
    m_backgroundChoice->SetSelection(0);
    addOption(_("Background:"), m_backgroundChoice);
    const wxString axes[] = {_("Both"), _("Horizontal"), _("Vertical"), _("None")};
    m_axesChoice = new wxChoice(axesPage, kIdAxesChoice, wxDefaultPosition, wxDefaultSize, 4, axes);
    m_axesChoice->SetSelection(0);
    m_axesLabel = addOption(_("Axes:"), m_axesChoice);
    wxArrayString precisions;
    precisions.Add(_("Auto"));
    // "Auto" holds index 0, so a number of digits sits at index digits + 1: two digits is index 3,
    // and the last entry, nine digits, is index 10.
    for (int digits = 0; digits <= 9; ++digits) precisions.Add(wxString::Format("%d", digits));
    m_precisionChoice =
        new wxChoice(axesPage, kIdPrecisionChoice, wxDefaultPosition, wxDefaultSize, precisions);
    m_precisionChoice->SetSelection(0);
    m_precisionLabel = addOption(_("Precision:"), m_precisionChoice);
    // The arguments after the id are value, minimum and maximum: it starts at 0 and runs to 90,
    // the two numbers shown below it.
    m_angleSlider = new wxSlider(axesPage, kIdLabelAngleSlider, 0, 0, 90, wxDefaultPosition,
                                 wxSize(110, -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    m_angleLabel = addOption(_("Label Angle:"), m_angleSlider);
    // An empty cell for the label column, so that the row with 0 and 90 lands under the slider and
    // not under the text "Label Angle:".
    axesOptions->Add(5, 5);
    auto* angleRange = new wxFlexGridSizer(1, 2, 0, 0);
    angleRange->AddGrowableCol(1);
    axesOptions->Add(angleRange, 0, wxEXPAND);
    m_angleMinLabel = Label(axesPage, _("0"));
    m_angleMaxLabel = Label(axesPage, _("90"));
    angleRange->Add(m_angleMinLabel);
    angleRange->Add(m_angleMaxLabel, 0, wxALIGN_RIGHT);
    m_notebook->AddPage(axesPage, wxString(), false);

    // Rich Media tab.
    auto* mediaPage = new wxPanel(m_notebook, kIdRichMediaPage, wxDefaultPosition, wxDefaultSize,
                                  wxNO_BORDER | wxTAB_TRAVERSAL);
    auto* mediaSizer = new wxBoxSizer(wxHORIZONTAL);
    mediaPage->SetSizer(mediaSizer);
    auto* animationBox = new wxStaticBox(mediaPage, wxID_ANY, _("Animation"));
    auto* animationSizer = new wxStaticBoxSizer(animationBox, wxVERTICAL);
    mediaSizer->Add(animationSizer, 0, wxEXPAND | wxALL, 5);
    m_animationList =
        new wxListCtrl(animationBox, kIdAnimationList, wxDefaultPosition, wxSize(180, 100),
                       wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxSIMPLE_BORDER);
    animationSizer->Add(m_animationList, 1, wxEXPAND);
    SetAccessibleName(*m_animationList, _("Animation"));
    animationSizer->Add(Label(animationBox, _("Speed:")));
    // Starts in the middle, at 50 of 0 to 100. The left end is labelled slow and the right end
    // fast, so a larger value stands for a higher speed.
    m_speedSlider = new wxSlider(animationBox, kIdSpeedSlider, 50, 0, 100, wxDefaultPosition,
                                 wxSize(100, -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    animationSizer->Add(m_speedSlider, 0, wxEXPAND);
    SetAccessibleName(*m_speedSlider, _("Speed:"));
    auto* speedRange = new wxFlexGridSizer(1, 2, 0, 0);
    speedRange->AddGrowableCol(1);
    animationSizer->Add(speedRange, 0, wxEXPAND);
    speedRange->Add(Label(animationBox, _("Slow")));
    speedRange->Add(Label(animationBox, _("Fast")), 0, wxALIGN_RIGHT);

    auto* audioColumn = new wxBoxSizer(wxVERTICAL);
    mediaSizer->Add(audioColumn, 1, wxEXPAND | wxALL, 5);
    auto* audioBox = new wxStaticBox(mediaPage, wxID_ANY, _("Audio"));
    auto* audioSizer = new wxStaticBoxSizer(audioBox, wxVERTICAL);
    audioColumn->Add(audioSizer, 0, wxEXPAND);
    // Two rows of three cells with 15 pixels between the columns: buttons on the first row,
    // captions on the second.
    auto* audioButtons = new wxFlexGridSizer(2, 3, 0, 15);
    audioSizer->Add(audioButtons, 0, wxALIGN_CENTER_HORIZONTAL);
    m_recordButton = MakeImageButton(audioBox, kIdRecordButton, 48);
    m_openAudioButton = MakeImageButton(audioBox, kIdOpenAudioButton, 48);
    m_removeAudioButton = MakeImageButton(audioBox, kIdRemoveAudioButton, 48);
    // The table copies the button pointers, so it has to come after the three buttons are made.
    // The Data tab's table holds addresses of members instead and can be written before its
    // buttons exist.
    const std::pair<ImageButton*, wxString> audioCaptions[] = {
        {m_recordButton, _("Record Audio...")},
        {m_openAudioButton, _("Open Audio...")},
        {m_removeAudioButton, _("Remove Audio")},
    };
    // Two passes over the same table: all three buttons must be added first to fill the upper row,
    // and then the captions fall below them in the same order.
    for (const auto& [button, caption] : audioCaptions) {
        audioButtons->Add(button, 0, wxALIGN_CENTER | wxALL, 10);
        SetAccessibleButtonName(*button, caption);
    }
    for (const auto& [button, caption] : audioCaptions) {
        audioButtons->Add(Label(audioBox, caption, wxALIGN_CENTRE_HORIZONTAL), 0,
                          wxALIGN_CENTER | wxBOTTOM, 20);
    }
    // A long file name is cut in its middle rather than widening the tab.
    m_soundLabel =
        new wxStaticText(audioBox, wxID_STATIC, _("No sound attached"), wxDefaultPosition,
                         wxDefaultSize, wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    // The label does not resize itself to its text, so wxEXPAND has to give it the width of the
    // box; that width decides where a long name is cut.
    audioSizer->Add(m_soundLabel, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    auto* playRow = new wxBoxSizer(wxHORIZONTAL);
    audioSizer->Add(playRow, 0, wxALL, 5);
    playRow->Add(Label(audioBox, _("Audio Play:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // Index 0, selected at start, means that the sound starts automatically.
    const wxString plays[] = {_("Start Automatically"), _("Don't Start Automatically")};
    m_audioPlayChoice =
        new wxChoice(audioBox, kIdAudioPlayChoice, wxDefaultPosition, wxDefaultSize, 2, plays);
    m_audioPlayChoice->SetSelection(0);
    playRow->Add(m_audioPlayChoice);
    SetAccessibleName(*m_audioPlayChoice, _("Audio Play:"));
    m_notebook->AddPage(mediaPage, wxString(), false);

    // Layout tab.
    m_layoutPage = new wxPanel(m_notebook, kIdLayoutPage, wxDefaultPosition, wxDefaultSize,
                               wxNO_BORDER | wxTAB_TRAVERSAL);
    auto* layoutSizer = new wxBoxSizer(wxHORIZONTAL);
    m_layoutPage->SetSizer(layoutSizer);
    auto* layoutColumn1 = new wxBoxSizer(wxVERTICAL);
    layoutSizer->Add(layoutColumn1, 0, wxEXPAND | wxALL, 5);
    layoutColumn1->Add(Label(m_layoutPage, _("Layout:")));
    m_layoutList = new wxListCtrl(m_layoutPage, kIdLayoutList, wxDefaultPosition, wxSize(140, -1),
                                  wxLC_ICON | wxLC_AUTOARRANGE | wxLC_SINGLE_SEL | wxSIMPLE_BORDER);
    layoutColumn1->Add(m_layoutList, 1, wxEXPAND);
    SetAccessibleName(*m_layoutList, _("Layout:"));
    auto* layoutColumn2 = new wxBoxSizer(wxVERTICAL);
    layoutSizer->Add(layoutColumn2, 0, wxEXPAND | wxALL, 5);
    layoutColumn2->Add(Label(m_layoutPage, _("Properties:")));
    m_propertyTree =
        new wxTreeCtrl(m_layoutPage, kIdPropertyTree, wxDefaultPosition, wxSize(150, 100),
                       wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxSIMPLE_BORDER);
    layoutColumn2->Add(m_propertyTree, 1, wxALIGN_CENTER_HORIZONTAL);
    SetAccessibleName(*m_propertyTree, _("Properties:"));
    auto* layoutColumn3 = new wxBoxSizer(wxVERTICAL);
    // The only column of this tab with proportion 1, so the property value and its description get
    // the spare width.
    layoutSizer->Add(layoutColumn3, 1, wxEXPAND | wxALL, 5);
    layoutColumn3->Add(Label(m_layoutPage, _("Property Value:")));
    // One row holds the colour button, the text field, the choice and the three buttons. Each
    // editor has proportion 1, so whichever of them are visible share the width left by the
    // buttons.
    m_propertyValueSizer = new wxBoxSizer(wxHORIZONTAL);
    layoutColumn3->Add(m_propertyValueSizer, 0, wxEXPAND);
    m_propertyColorButton = new wxBitmapButton(m_layoutPage, kIdPropertyColorButton, wxNullBitmap,
                                               wxDefaultPosition, wxDefaultSize);
    m_propertyColorButton->SetBackgroundColour(*wxBLACK);
    m_propertyValueSizer->Add(m_propertyColorButton, 1, wxEXPAND | wxALL, 2);
    // Enter sets the value itself: the window's default button is lost whenever GTK hides the
    // page (another tab shown).
    m_propertyText = new wxTextCtrl(m_layoutPage, kIdPropertyText, wxString(), wxDefaultPosition,
                                    wxDefaultSize, wxTE_PROCESS_ENTER);
    m_propertyValueSizer->Add(m_propertyText, 1, wxEXPAND | wxALL, 2);
    m_propertyChoice = new wxChoice(m_layoutPage, kIdPropertyChoice);
    m_propertyValueSizer->Add(m_propertyChoice, 1, wxEXPAND | wxALL, 2);
    // The casts are needed because a braced list in a range loop must have elements of one type,
    // and these are three different control classes.
    for (wxWindow* editor :
         {static_cast<wxWindow*>(m_propertyColorButton), static_cast<wxWindow*>(m_propertyText),
          static_cast<wxWindow*>(m_propertyChoice)}) {
        SetAccessibleName(*editor, _("Property Value:"));
    }
    m_propertySetButton = new wxButton(m_layoutPage, kIdPropertySetButton, _("Set"));
    m_propertySetButton->SetDefault();
    m_propertyBrowseButton = new wxButton(m_layoutPage, kIdPropertyBrowseButton, _("Browse"));
    m_propertyRemoveButton = new wxButton(m_layoutPage, kIdPropertyRemoveButton, _("Remove"));
    // These have proportion 0 and keep their natural width, leaving the rest of the row to the
    // editor.
    for (wxButton* button : {m_propertySetButton, m_propertyBrowseButton, m_propertyRemoveButton}) {
        m_propertyValueSizer->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    }
    layoutColumn3->Add(Label(m_layoutPage, _("Property Description:")));
    m_propertyDescription =
        new wxTextCtrl(m_layoutPage, kIdPropertyDescription, wxString(), wxDefaultPosition,
                       wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE | wxTE_RICH | wxSIMPLE_BORDER);
    layoutColumn3->Add(m_propertyDescription, 1, wxEXPAND);
    SetAccessibleName(*m_propertyDescription, _("Property Description:"));
    m_notebook->AddPage(m_layoutPage, wxString(), false);

    // Publish tab.
    auto* publishPage = new wxPanel(m_notebook, kIdPublishPage, wxDefaultPosition, wxDefaultSize,
                                    wxNO_BORDER | wxTAB_TRAVERSAL);
    // Two columns, filled row by row: Flash and PDF on top, image and PowerPoint below.
    auto* publishSizer = new wxFlexGridSizer(2, 0, 0);
    publishPage->SetSizer(publishSizer);
    // Each entry names the member that receives its button. The first line of a caption is its
    // heading and also becomes the accessible name, so a translation has to keep the line break
    // after it; without one, the whole caption would be used as the name.
    const struct {
        int id;
        ImageButton** field;
        const char* caption;
    } publishButtons[] = {
        {kIdPublishFlashButton, &m_publishFlashButton,
         "Publish to Flash\n\nPress this button to export \nyour project as a\nMacromedia Flash "
         "movie."},
        {kIdPublishPdfButton, &m_publishPdfButton,
         "Publish to PDF\n\nPress this button to export \nyour project as a\nPDF document."},
        {kIdPublishImageButton, &m_publishImageButton,
         "Publish to Image\n\nPress this button to export \nyour project as\nan Image."},
        {kIdPublishPptButton, &m_publishPptButton,
         "Publish to PowerPoint\n\nPress this button to export \nyour project as a\nPowerPoint "
         "presentation.\n"},
    };
    for (const auto& entry : publishButtons) {
        auto* cell = new wxBoxSizer(wxHORIZONTAL);
        publishSizer->Add(cell);
        *entry.field = MakeImageButton(publishPage, entry.id, 48);
        cell->Add(*entry.field, 0, wxALIGN_CENTER_VERTICAL | wxALL, 20);
        const wxString caption = wxGetTranslation(entry.caption);
        cell->Add(Label(publishPage, caption), 0, wxALL, 5);
        // The caption's heading; the rest says what the button does.
        SetAccessibleButtonName(**entry.field, caption.BeforeFirst('\n'));
    }
    m_notebook->AddPage(publishPage, wxString(), false);
    // The notebook joins the sizer only after its pages are filled; nothing is laid out in
    // between, so the order does not show on screen.
    editingSizer->Add(m_notebook, 1, wxEXPAND, 0);
    // The names must follow the order of the AddPage calls above, from page 0 to page 5.
    SetTabNames(*m_notebook,
                {_("Data"), _("Series"), _("Axes"), _("Rich Media"), _("Layout"), _("Publish")});
    HideTabsWhenTheWindowGoes(*m_notebook);
    SetAccessibleName(*m_notebook, _("Chart settings"));

    // Menus.
    auto* fileMenu = new wxMenu;
    // wx reads the part after the tab character as the keyboard shortcut, and the letter after the
    // ampersand as the access key. A translation has to keep the tab and a shortcut in a form wx
    // can parse.
    fileMenu->Append(kIdNewProject, _("&New Project...\tCtrl+N"), wxString());
    fileMenu->Append(kIdOpenProject, _("&Open Project...\tCtrl+O"), wxString());
    fileMenu->AppendSeparator();
    fileMenu->Append(kIdSaveProject, _("&Save Project...\tCtrl+S"), wxString());
    fileMenu->Append(kIdSaveProjectAs, _("Save Project &As..."), wxString());
    fileMenu->AppendSeparator();
    fileMenu->Append(kIdImportDataFromFile, _("&Import Data From File..."), wxString());
    fileMenu->AppendSeparator();
    fileMenu->Append(kIdOpenTemplate, _("Open &Template..."), wxString());
    fileMenu->AppendSeparator();
    fileMenu->Append(kIdExit, _("E&xit\tALT+F4"), wxString());
    auto* editMenu = new wxMenu;
    editMenu->Append(kIdUndo, _("Undo\tCtrl+Z"), wxString());
    editMenu->Append(kIdRedo, _("Redo\tCtrl+Y"), wxString());
    editMenu->AppendSeparator();
    editMenu->Append(kIdCopy, _("&Copy\tCtrl+C"), wxString());
    editMenu->Append(kIdCut, _("Cu&t\tCtrl+X"), wxString());
    editMenu->Append(kIdPaste, _("&Paste\tCtrl+V"), wxString());
    editMenu->Append(kIdPasteSpecial, _("Paste &Special\tShift+Ctrl+V"), wxString());
    auto* optionsMenu = new wxMenu;
    optionsMenu->AppendCheckItem(kIdDisplayValueLabels, _("&Display Value Labels"), wxString());
    // Check finds the item by its id, so it has to follow the Append. It starts checked to match
    // the "Display Labels" entry of the Series tab.
    optionsMenu->Check(kIdDisplayValueLabels, true);
    optionsMenu->AppendSeparator();
    optionsMenu->Append(kIdSetAxesValues, _("Set Value &Axis Min/Max..."), wxString());
    optionsMenu->Append(kIdFormatValueAxis, _("Format &Value Axis..."), wxString());
    optionsMenu->AppendSeparator();
    optionsMenu->Append(kIdResizeChart, _("&Resize Chart..."), wxString());
    optionsMenu->Append(kIdChangeFont, _("Change &Font..."), wxString());
    auto* publishMenu = new wxMenu;
    publishMenu->Append(kIdPublishToFlash, _("Publish to &Flash...\tCtrl+F"), wxString());
    publishMenu->Append(kIdPublishToPdf, _("Publish to &PDF...\tCtrl+P"), wxString());
    publishMenu->Append(kIdPublishToImage, _("Publish to &Image...\tCtrl+I"), wxString());
    publishMenu->Append(kIdPublishToPowerpoint, _("Publish to Po&werPoint...\tCtrl+W"), wxString());
    publishMenu->AppendSeparator();
    publishMenu->Append(kIdPreview, _("Pre&view\tCtrl+R"), wxString());
    publishMenu->Append(kIdChartMessages, _("Chart &Messages..."), wxString());
    auto* helpMenu = new wxMenu;
    helpMenu->Append(kIdHelpContents, _("&Help Contents...\tF1"), wxString());
    helpMenu->AppendSeparator();
    helpMenu->Append(kIdCheckForNewVersion, _("&Check for New Version..."), wxString());
    helpMenu->Append(kIdOnlineSupport, _("Online &Support..."), wxString());
    helpMenu->AppendSeparator();
    helpMenu->Append(kIdProductHome, _("Plotvane &Home..."), wxString());
    helpMenu->Append(kIdMakerHome, _("&Kelvrane Software..."), wxString());
    helpMenu->AppendSeparator();
    helpMenu->Append(kIdAbout, _("&About..."), wxString());
    auto* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, _("&File"));
    menuBar->Append(editMenu, _("&Edit"));
    // MakeDataMenu returns an owning pointer, and the menu bar takes ownership of what it is
    // given. Releasing the pointer here keeps the menu from being deleted twice.
    menuBar->Append(MakeDataMenu().release(), _("&Data"));
    menuBar->Append(optionsMenu, _("&Options"));
    menuBar->Append(publishMenu, _("&Publish"));
    menuBar->Append(helpMenu, _("&Help"));
    SetMenuBar(menuBar);
    MakeMenuBarSound(*menuBar);
    RouteMenuShortcuts(*this);
    RouteFocusKeys(*this, *m_notebook);

    // The grid's context menus are menus of their own: the toolkit refuses to pop up a menu of
    // the menu bar.
    m_cellMenu = MakeDataMenu();
    // The popup menus stay in owning members because wx does not take over a menu shown with
    // PopupMenu, unlike one appended to a menu bar.
    m_seriesMenu = MakeSeriesMenu();
    m_rowsMenu = MakeRowsMenu();
    for (wxMenu* menu : {m_cellMenu.get(), m_seriesMenu.get(), m_rowsMenu.get()})
        MakeMenuWindows(*menu);

    // The preview player.
    auto* player = new SwfPreviewPanel(m_previewPanel, wxID_ANY);
    // The margin of 1 pixel leaves a thin line of the preview panel visible around the player.
    m_previewSizer->Add(player, 1, wxEXPAND | wxALL, 1);
    m_player = player;
    SetAccessibleName(*m_previewPanel, _("Chart preview"));
    SetAccessibleName(*player, _("Chart preview"));
    // The player takes its background as a plain number, while the wx controls below take the
    // colour object kPanelColour. A change to the panel colour has to consider both constants.
    m_player->SetBackgroundColor(kPanelRgb);
    m_player->SetQuality("BEST");
    m_player->SetMenu(false);

    // Grid colours and labels.
    m_grid->SetLabelBackgroundColour(kPanelColour);
    m_grid->SetLabelTextColour(kPanelTextColour);
    m_grid->SetDefaultCellBackgroundColour(kPanelColour);
    m_grid->SetDefaultCellTextColour(kPanelTextColour);
    m_grid->SetLabelValue(wxHORIZONTAL, "Tooltip", 0);
    m_grid->SetLabelValue(wxHORIZONTAL, "Link", 1);
    m_grid->SetColLabelAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    // Row labels read from their start, as the column labels do.
    m_grid->SetRowLabelAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    m_grid->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);

    // A tree needs a root before other items can be added. wxTR_HIDE_ROOT keeps it out of sight,
    // so its text needs no translation.
    m_propertyTree->AddRoot("Root");
    // Activation covers both a double click and the Enter key on a property.
    m_propertyTree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &MainWindowClass::OnPropertyActivated, this);
    PaintAsPanel(*m_propertyTree);

    // Sub-types: those whose chart kind words the catalogue knows, always in this order.
    std::int32_t subTypeIds[3] = {-1, -1, -1};
    // The position of the query is kept in the document, as NextElement takes no argument. This
    // loop therefore runs to its end before the next element query starts, and its body must not
    // start another one.
    for (const ChartRegistryEntry* entry = m_document->QueryElementMetatypes(false);
         entry != nullptr; entry = m_document->NextElement()) {
        // A missing metatype becomes an empty string and matches nothing. Lower case makes the
        // comparisons below independent of how the catalogue writes the word.
        const wxString metatype = FromU16(entry->metatype.value_or(u"")).Lower();
        if (metatype == "pie") continue;
        // Whole words are compared, so "stacked%" is not taken for "stacked". If several entries
        // carry the same word, the last one read supplies the id.
        if (metatype == "cluster") subTypeIds[0] = entry->id;
        if (metatype == "stacked") subTypeIds[1] = entry->id;
        if (metatype == "stacked%") subTypeIds[2] = entry->id;
    }
    const char* const subTypeNames[] = {"Clustered", "Stacked", "Stacked 100%"};
    for (int i = 0; i < 3; ++i) {
        // An id still at -1 means the catalogue had no such kind, and the entry is left out. With
        // cluster as id 4 and stacked% as id 9, the choice holds two entries and index 1 stands
        // for id 9, so the kind must be read from the client data and not from the index.
        if (subTypeIds[i] < 0) continue;
        // The id itself is stored in the pointer value, widened through intptr_t to fit; it points
        // to no memory and must not be dereferenced or deleted.
        m_subTypeChoice->Append(subTypeNames[i],
                                reinterpret_cast<void*>(static_cast<std::intptr_t>(subTypeIds[i])));
    }
    // The choice is empty when the catalogue knows none of the three kinds, and selecting index 0
    // would then be out of range.
    if (!m_subTypeChoice->IsEmpty()) m_subTypeChoice->SetSelection(0);
    // At least as wide as its longest sub-type needs ("Stacked 100%").
    m_subTypeChoice->InvalidateBestSize();
    // The width is measured again now that the entries are in. The 113 it was made with is the
    // lower limit: a best width of 96 leaves it at 113, one of 140 raises it to 140. The minimum
    // height stays as it was.
    m_subTypeChoice->SetMinSize(
        wxSize(std::max(113, m_subTypeChoice->GetBestSize().x), m_subTypeChoice->GetMinSize().y));

    // Series types.
    m_seriesTypeList->InsertColumn(0, "col 0");
    // Row number of the list being filled. The loops for axes types and animations use the same
    // variable, so each has to reset it to 0 first.
    int item = 0;
    for (const ChartRegistryEntry* entry = m_document->QueryElementCategories(true);
         entry != nullptr; entry = m_document->NextElement(), ++item) {
        const wxString category = FromU16(entry->category.value_or(u""));
        // The category as stored in the registry is also the picture's file name, so it is used
        // here before the display name is made from it.
        const wxImage picture = LoadListPicture("seriestypes/", category);
        // The image list is made from the first picture, so it waits for the first row; without
        // any entries the control gets no image list. AssignImageList hands ownership to the
        // control.
        if (item == 0) {
            m_seriesTypeList->AssignImageList(MakeImageList(picture, 1), wxIMAGE_LIST_SMALL);
        }
        const int index = AddPicture(m_seriesTypeList->GetImageList(wxIMAGE_LIST_SMALL), picture);
        // A copy, because DisplayNameFromFile changes its argument and the stored category should
        // stay as it is.
        wxString name = category;
        DisplayNameFromFile(name);
        // The leading space keeps the text clear of the picture. It is part of the item's text, so
        // code that compares or shows that text has to allow for it.
        m_seriesTypeList->InsertItem(item, " " + name, index);
        // The registry id travels with the row, so later code can find the entry without relying
        // on the row number.
        m_seriesTypeList->SetItemData(item, entry->id);
    }
    // Selects the first type if there is one. wx may report this like a selection by the user, so
    // handlers of the event can run while the window is still being built.
    if (m_seriesTypeList->GetItemCount() > 0) {
        m_seriesTypeList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        m_seriesTypeList->EnsureVisible(0);
    }
    PaintAsPanel(*m_seriesTypeList);
    // Autosize measures the rows present at the time of the call, so it has to come after the last
    // insertion.
    m_seriesTypeList->SetColumnWidth(0, wxLIST_AUTOSIZE);
    PaintAsPanel(*m_seriesStyleList);
    PaintAsPanel(*m_axesTypeList);

    // Axes types.
    m_axesTypeList->DeleteAllItems();
    item = 0;
    // Frames have a query and a Next call of their own. As with elements, the loop has to finish
    // before another frame query begins.
    for (const ChartRegistryEntry* entry = m_document->QueryFrameCategories(true); entry != nullptr;
         entry = m_document->NextFrame(), ++item) {
        const wxString category = FromU16(entry->category.value_or(u""));
        const wxImage picture = LoadListPicture("axistypes/", category);
        if (item == 0) {
            // This list is in icon view, which draws from the normal image list; the report lists
            // above and below use the small one. A picture put in the other list would not show.
            m_axesTypeList->AssignImageList(MakeImageList(picture, 1), wxIMAGE_LIST_NORMAL);
        }
        const int index = AddPicture(m_axesTypeList->GetImageList(wxIMAGE_LIST_NORMAL), picture);
        wxString name = category;
        DisplayNameFromFile(name);
        // No leading space here, since in icon view the label stands below the picture.
        m_axesTypeList->InsertItem(item, name, index);
        m_axesTypeList->SetItemData(item, entry->id);
    }
    if (m_axesTypeList->GetItemCount() > 0) {
        m_axesTypeList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        m_axesTypeList->EnsureVisible(0);
    }
    PaintAsPanel(*m_axesStyleList);

    // Animations.
    PaintAsPanel(*m_animationList);
    // A report list needs a column before it can take rows. The header is hidden by
    // wxLC_NO_HEADER, so the title "col 0" is not seen.
    m_animationList->InsertColumn(0, "col 0");
    item = 0;
    for (const ChartRegistryEntry* entry = m_document->QueryPlugins(true); entry != nullptr;
         entry = m_document->NextPlugin(), ++item) {
        // All animations share one picture: it is loaded and added once, on the first row, and
        // each row then refers to index 0.
        if (item == 0) {
            const wxImage picture = LoadStaticImage("icon_animation");
            m_animationList->AssignImageList(MakeImageList(picture, 1), wxIMAGE_LIST_SMALL);
            AddPicture(m_animationList->GetImageList(wxIMAGE_LIST_SMALL), picture);
        }
        // Animations are shown by the entry's name, where series and axes types use its category.
        // A missing name gives a row with just the leading space.
        wxString name = FromU16(entry->name.value_or(u""));
        DisplayNameFromFile(name);
        m_animationList->InsertItem(item, " " + name, 0);
        m_animationList->SetItemData(item, entry->id);
    }
    m_animationList->SetColumnWidth(0, wxLIST_AUTOSIZE);

    PaintAsPanel(*m_layoutList);
    m_propertyDescription->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    FillLayoutList();

    // Image buttons.
    const std::pair<ImageButton*, const char*> pictures[] = {
        {m_publishFlashButton, "flash"},
        {m_publishPdfButton, "pdf"},
        {m_publishImageButton, "image"},
        {m_publishPptButton, "ppt"},
        {m_pasteButton, "clipboard"},
        {m_importButton, "import"},
        {m_appendRowButton, "insert_row"},
        {m_renameRowButton, "change_row"},
        {m_appendSeriesButton, "insert_column"},
        {m_renameSeriesButton, "change_column"},
        {m_removeAudioButton, "audio_remove"},
        {m_recordButton, "rec"},
        {m_openAudioButton, "open_audio"},
    };
    // The table copies the button pointers, so this has to come after every tab is built. Each
    // name stands for three files, which makes 39 pictures to load for the 13 buttons.
    for (const auto& [button, name] : pictures) SetButtonPictures(button, name);

    // Palettes: always sixteen items, whatever pictures exist.
    m_paletteList->InsertColumn(0, "col 0");
    // Reads sequence0 to sequence15. A missing file gets the folder's default picture, so row i is
    // palette i however many files are there.
    for (int i = 0; i < 16; ++i) {
        const wxImage picture = LoadListPicture("colors/", wxString::Format("sequence%d", i));
        if (i == 0) m_paletteList->AssignImageList(MakeImageList(picture, 1), wxIMAGE_LIST_SMALL);
        const int index = AddPicture(m_paletteList->GetImageList(wxIMAGE_LIST_SMALL), picture);
        m_paletteList->InsertItem(i, wxString(), index);
        // Holds the palette number itself, where the other lists filled here hold a registry id.
        m_paletteList->SetItemData(i, i);
    }
    PaintAsPanel(*m_paletteList);
    // The rows have no text, so the pictures alone decide this width.
    m_paletteList->SetColumnWidth(0, wxLIST_AUTOSIZE);

    // Tab pictures: the plain ones 0 to 5, the highlighted ones 6 to 11.
    const char* const tabs[] = {"data", "seriestype", "axis", "animation", "layout", "publish"};
    const wxImage firstTab = LoadStaticImage("data");
    wxImageList* tabImages = MakeImageList(firstTab, 7);
    // The outer loop runs over the suffixes, so the six plain pictures come first and the
    // highlighted picture of page p is at p + 6: "axis" is 2 and "axis_on" is 8. The indexes hold
    // only if each AddPicture call adds one picture, in this order.
    for (const char* suffix : {"", "_on"}) {
        for (const char* tab : tabs) AddPicture(tabImages, LoadStaticImage(wxString(tab) + suffix));
    }
    // The image list has to be in place before SetPageImage refers to its indexes. The notebook
    // owns it from here on.
    m_notebook->AssignImageList(tabImages);
    for (int page = 0; page < 6; ++page) m_notebook->SetPageImage(page, page);
    // Page 0 is the tab in front at start, so it gets its highlighted picture, 0 + 6. Whatever
    // changes the page later has to put the old tab back to p and move the new one to p + 6.
    m_notebook->SetPageImage(0, 6);

    m_applyStyleChoice->Append("All Series");
    m_applyStyleChoice->SetSelection(0);

    // Ticks and page steps have the same size, so Page Up, Page Down or a click beside the thumb
    // moves the slider by one tick.
    m_speedSlider->SetTickFreq(17);
    m_speedSlider->SetPageSize(17);
    // Ten degrees for each tick and page step, which divides the range of 0 to 90 evenly.
    m_angleSlider->SetTickFreq(10);
    m_angleSlider->SetPageSize(10);

    for (wxListCtrl* list : {m_seriesTypeList, m_seriesStyleList, m_paletteList, m_axesTypeList,
                             m_axesStyleList, m_animationList, m_layoutList}) {
        PickOnSpaceOrReturn(*list);
    }

    // Has to follow everything that adds texts, rows or tab pictures, because it measures them. A
    // control filled after this call would not be counted in the minimum sizes.
    FitControlsToContent(editingPanel);

    // Offers two sizes, so the system can pick the nearer one for each place it shows the icon
    // instead of scaling a single picture.
    wxIconBundle icons;
    // sizeof gives the length of the data only because the icon is declared as an array with a
    // known size; through a pointer it would give the size of the pointer.
    icons.AddIcon(IconFromPng(kWindowIcon32, sizeof kWindowIcon32));
    icons.AddIcon(IconFromPng(kWindowIcon16, sizeof kWindowIcon16));
    SetIcons(icons);

    // Only ties the timers to this window and their ids, so their events arrive here; neither of
    // them is started at this point.
    m_angleTimer.SetOwner(this, kIdAngleTimer);
    m_speedTimer.SetOwner(this, kIdSpeedTimer);
}

// Works from the inside out: first the controls, then the pages, the notebook, the editing panel
// and last the window. Each step reads the sizes set by the one before, so a change of order would
// leave an outer minimum based on old inner sizes.
void MainWindowClass::FitControlsToContent(wxWindow* editingPanel) {
    // The property editors show once a property is chosen.
    ClearPropertyEditor();
    // Choices and labels made with a width in pixels as wide as their text at the system font.
    GrowControlsToText(*editingPanel);
    // Lists show their labels and palette strips whole at the toolkit's font, and the series
    // types a few at once.
    FitListToLabels(m_seriesTypeList, -1, 4);
    // The 120, 140 and 97 here are the widths these lists were made with in BuildInterface; a
    // change there needs the same change here.
    FitListToLabels(m_axesTypeList, 120);
    FitListToLabels(m_layoutList, 140);
    FitListToLabels(m_paletteList, 97);

    // Each page is laid out at the size its controls need before the toolkit first places them,
    // so that none is given less room than its content; the tabs are as high as their tallest
    // page needs and the window never smaller than all of it.
    for (std::size_t page = 0; page < m_notebook->GetPageCount(); ++page) {
        wxWindow* panel = m_notebook->GetPage(page);
        // Drops the size remembered from before the lists and labels grew; otherwise GetBestSize
        // could return the old, smaller value.
        panel->InvalidateBestSize();
        panel->SetSize(panel->GetBestSize());
        panel->Layout();
    }
    m_notebook->InvalidateBestSize();
    // Never narrower than the 300 the notebook was made with. The -1 sets no minimum height,
    // leaving that to its best size.
    m_notebook->SetMinSize(wxSize(std::max(300, m_notebook->GetBestSize().x), -1));
    // The sizer includes the notebook's minimum width set just above, so this has to come after
    // it.
    const wxSize pages = editingPanel->GetSizer()->CalcMin();
    // Each direction has its own lower limit: pages needing 280 by 310 give 300 by 310.
    editingPanel->SetMinSize(wxSize(std::max(300, pages.x), std::max(260, pages.y)));
    // The frame's sizer now sees the panel's new minimum. This sets the least client area, and wx
    // adds the window's borders and bars to get the outer size.
    SetMinClientSize(GetSizer()->CalcMin());
    // Reads back the outer size, so the limits below apply to the whole window and not to its
    // client area.
    const wxSize least = GetMinSize();
    // Raises the minimum to at least 600 by 550 but never lowers it: 640 by 500 becomes 640 by
    // 550.
    SetMinSize(wxSize(std::max(least.x, 600), std::max(least.y, 550)));
}

}  // namespace plotvane
