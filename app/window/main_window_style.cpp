// The Series and Axes tabs and the Options menu: chart type, sub-type and element style,
// palette, value labels, frame, axes colour, legend, background, axes lines, precision, label
// angle and font. Each edit takes an undo snapshot, changes the project and refreshes the
// preview.
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/filename.h>
#include <wx/fontdlg.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
#include <wx/treectrl.h>

#include <vector>

#include "app/dialogs/wx_text.h"
#include "app/document/animation_speed.h"
#include "app/document/chart_document.h"
#include "app/document/chart_registry.h"
#include "app/window/kv_grid.h"
#include "app/window/list_helpers.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"
#include "app/window/window_ids.h"

namespace plotvane {
namespace {

constexpr int kSliderDelayMs = 250;
const wxColour kNoteColumnColour(239, 233, 233);

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x3366CC gives 51, 102,
// 204. Higher bits are ignored.
wxColour ColourOf(std::uint32_t rgb) {
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The entry's client data is the id itself stored in the pointer value, so it must not be
// dereferenced. Callers rule out wxNOT_FOUND first, since -1 would turn into a huge unsigned
// index.
std::int32_t ChoiceEntryId(wxChoice* choice, int selection) {
    return static_cast<std::int32_t>(
        reinterpret_cast<std::intptr_t>(choice->GetClientData(static_cast<unsigned>(selection))));
}

long SelectedItem(wxListCtrl* list) {
    return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// Deselects and selects the item, so that its selection event comes even when it was selected.
void ReselectItem(wxListCtrl* list, long item) {
    list->SetItemState(item, 0, wxLIST_STATE_SELECTED);
    list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->EnsureVisible(item);
}

// The entries a query of the project's catalogue found, in order.
std::vector<const ChartRegistryEntry*> Collect(ChartDocument& document,
                                               const ChartRegistryEntry* first, int kind) {
    // NextFrame and NextElement take no argument, so the place in the walk is kept by the
    // document. Draining the query here lets callers start another one or change the document
    // afterwards. A null first entry gives an empty list.
    std::vector<const ChartRegistryEntry*> entries;
    for (const ChartRegistryEntry* entry = first; entry != nullptr;
         entry = kind == kFrameKind ? document.NextFrame() : document.NextElement()) {
        entries.push_back(entry);
    }
    return entries;
}

// The pictures of a style list: sized by the first, red as the mask colour.
void AddStylePicture(wxListCtrl* list, const wxString& path, bool first) {
    wxImage image;
    wxString file = path;
    LoadListImage(image, file);
    // AssignImageList hands the new list to the control, which deletes it, so a refill starts
    // again at picture 0. Callers use one counter for items and pictures; a skipped call would
    // shift the later icons.
    if (first) list->AssignImageList(MakeImageList(image, 1), wxIMAGE_LIST_NORMAL);
    wxImageList* images = list->GetImageList(wxIMAGE_LIST_NORMAL);
    if (image.IsOk()) image.SetMaskColour(255, 0, 0);
    AddPicture(images, image);
}

}  // namespace

// For kMetatypeOther each row has its own colour and the last two columns get the note colour; for
// other kinds each column has a colour and the last two are left out. With 5 columns, that is
// notes in 3 and 4, or document colours in 0 to 2. The max keeps the start at 0 when there is only
// one column.
void MainWindowClass::RecolourGrid() {
    const int columns = m_grid->GetNumberCols();
    if (m_document->GetMetatypeKind() == kMetatypeOther) {
        for (int row = 0; row < m_grid->GetNumberRows(); ++row) {
            m_grid->ColourRow(row, ColourOf(m_document->GetColor(static_cast<std::size_t>(row))));
        }
        for (int column = std::max(columns - 2, 0); column < columns; ++column) {
            m_grid->ColourColumn(column, kNoteColumnColour);
        }
    } else {
        for (int column = 0; column < columns - 2; ++column) {
            m_grid->ColourColumn(column,
                                 ColourOf(m_document->GetColor(static_cast<std::size_t>(column))));
        }
    }
    m_grid->ForceRefresh();
}

// Entry 0 stands for all series and gives -1; entry 3 gives series 2. No selection gives -2, so
// callers test for a negative value rather than for -1.
std::int32_t MainWindowClass::TargetSeries() const {
    return m_applyStyleChoice->GetSelection() - 1;
}

void MainWindowClass::OnSeriesTypeSelected(wxListEvent& event) {
    const int subType = m_subTypeChoice->GetSelection();
    if (subType == wxNOT_FOUND) return;
    // Read before the fill, because FillSeriesStyleList selects a style and its event can change
    // the chart kind through ApplySeriesStyle. Comparing both words shows whether the grid needs
    // new colours.
    const wxString before = FromU16(m_document->GetMetatype()).Lower();
    FillSeriesStyleList(ItemId(m_seriesTypeList, event), ChoiceEntryId(m_subTypeChoice, subType));
    const wxString after = FromU16(m_document->GetMetatype()).Lower();
    const bool enable = after != "pie";
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             m_subTypeChoice, m_subTypeLabel, m_axesChoice, m_axesLabel, m_precisionChoice,
             m_precisionLabel, m_angleSlider, m_angleLabel, m_angleMinLabel, m_angleMaxLabel}) {
        control->Enable(enable);
    }
    if (after != before) RecolourGrid();
    m_grid->ForceRefresh();
}

void MainWindowClass::OnSubTypeChoice(wxCommandEvent&) {
    const long item = SelectedItem(m_seriesTypeList);
    if (item < 0 || m_subTypeChoice->GetSelection() == wxNOT_FOUND) return;
    FillSeriesStyleList(static_cast<std::int32_t>(m_seriesTypeList->GetItemData(item)),
                        ChoiceEntryId(m_subTypeChoice, m_subTypeChoice->GetSelection()));
}

// FillSeriesStyleList reads the chosen keyword before it rebuilds the choice, so a plain refill
// applies the new filter.
void MainWindowClass::OnSeriesStyleChoice(wxCommandEvent& event) {
    OnSubTypeChoice(event);
}

void MainWindowClass::OnApplyStyleToChoice(wxCommandEvent&) {
    RefreshStylePanel();
}

// Looks up the elements of a type and sub-type, rebuilds the keyword filter from them, then lists
// those that pass. With the preview ready it ends by selecting a style, which applies it to the
// target series through OnSeriesStyleSelected unless m_styleRefresh is set. False means that
// nothing was found; the style list is then empty and the filter holds just All.
bool MainWindowClass::FillSeriesStyleList(std::int32_t typeId, std::int32_t subTypeId) {
    const wxString remembered = m_viewChoice->GetStringSelection();
    m_seriesStyleList->DeleteAllItems();
    m_viewChoice->Clear();
    m_viewChoice->Append(_("All"));
    std::vector<const ChartRegistryEntry*> entries =
        Collect(*m_document, m_document->QueryElementsLike(typeId, subTypeId, true), kElementKind);
    // Nothing fits this sub-type: the search falls back to the type alone, so that there are still
    // styles to choose from.
    if (entries.empty()) {
        entries =
            Collect(*m_document, m_document->QueryElementsMatching(typeId, true), kElementKind);
    }
    if (entries.empty()) return false;
    // A change of chart kind applies to every series.
    if (FromU16(entries.front()->metatype.value_or(u"")).Lower() !=
        FromU16(m_document->GetMetatype()).Lower()) {
        // Must come before the selection at the end, where TargetSeries decides which series
        // receive the style. SetSelection sends no event, so the panel is not refreshed from here.
        m_applyStyleChoice->SetSelection(0);
    }
    for (const ChartRegistryEntry* entry : entries) {
        wxStringTokenizer words(FromU16(entry->keywords.value_or(u"")), ",", wxTOKEN_RET_EMPTY_ALL);
        while (words.HasMoreTokens()) {
            wxString word = words.GetNextToken();
            // Empty tokens are returned, and the first one ends the entry's keywords: "bar,,wide"
            // adds just bar.
            if (word.empty()) break;
            DisplayNameFromFile(word);
            if (m_viewChoice->FindString(word, true) == wxNOT_FOUND) m_viewChoice->Append(word);
        }
    }
    const int kept = m_viewChoice->FindString(remembered, true);
    m_viewChoice->SetSelection(kept != wxNOT_FOUND ? kept : 0);
    // As wide as its longest word, which differs from one series type to the next.
    m_viewChoice->InvalidateBestSize();
    m_viewChoice->GetParent()->Layout();
    const bool all = m_viewChoice->GetSelection() == 0;
    const wxString filter = m_viewChoice->GetStringSelection().Lower();

    const wxString pictures = wxGetApp().AppDirectory() + "/imgs/seriestypes/styles/";
    long item = 0;
    for (const ChartRegistryEntry* entry : entries) {
        // The filter is searched for in the whole keyword text, so a word that merely contains it
        // also passes. All is entry 0 and skips the test, as it is no keyword.
        if (!all && !FromU16(entry->keywords.value_or(u"")).Lower().Contains(filter)) continue;
        // Without an icon of its own, an entry's picture is named from metatype, category and
        // name: bar, plain and soft give bar.plain.soft.png.
        const wxString picture =
            !entry->icon.empty()
                ? FromU16(entry->icon)
                : FromU16(entry->metatype.value_or(u"") + u"." + entry->category.value_or(u"") +
                          u"." + entry->name.value_or(u"") + u".png");
        AddStylePicture(m_seriesStyleList, pictures + picture, item == 0);
        wxString label = FromU16(entry->name.value_or(u""));
        DisplayNameFromFile(label);
        m_seriesStyleList->InsertItem(item, label, static_cast<int>(item));
        m_seriesStyleList->SetItemData(item, entry->id);
        ++item;
    }
    if (m_previewReady && item > 0) {
        // When the style goes to all series, series 0 stands for them in finding the style to
        // select. If no listed element belongs to the series, item 0 is chosen.
        const auto series = static_cast<std::uint16_t>(std::max(TargetSeries(), 0));
        long chosen = 0;
        for (long i = 0; i < item; ++i) {
            if (m_document->IsSeriesElement(
                    series, static_cast<std::int32_t>(m_seriesStyleList->GetItemData(i)))) {
                chosen = i;
                break;
            }
        }
        ReselectItem(m_seriesStyleList, chosen);
    }
    return true;
}

void MainWindowClass::OnSeriesStyleSelected(wxListEvent& event) {
    ApplySeriesStyle(ItemId(m_seriesStyleList, event));
}

void MainWindowClass::ApplySeriesStyle(std::int32_t elementId) {
    // While RefreshStylePanel reselects the series type, the events that follow only mirror the
    // document; going on would write a style back to it.
    if (m_styleRefresh) return;
    TakeUndoSnapshot();
    const std::int32_t target = TargetSeries();
    if (target < 0) {
        for (std::size_t series = 0; series < m_document->GetSeriesCount(); ++series) {
            m_document->SetSeriesElement(static_cast<std::uint16_t>(series), elementId, false);
        }
    } else {
        m_document->SetSeriesElement(static_cast<std::uint16_t>(target), elementId, false);
    }
    if (const ChartRegistryEntry* entry = m_document->FindElement(elementId)) {
        SetStatus(FromU16(entry->description.value_or(u"")));
    }
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnPaletteSelected(wxListEvent& event) {
    TakeUndoSnapshot();
    m_document->SelectPalette(ItemId(m_paletteList, event));
    // Comes after SelectPalette, because the grid takes its colours from the document.
    RecolourGrid();
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::SetValueLabels(bool show) {
    TakeUndoSnapshot();
    // Series 0 supplies the starting flags, and the result is written to each series, so they end
    // with the same flags. RefreshStylePanel likewise reads the setting from series 0.
    std::uint8_t flags = m_document->GetSeriesShowFlags(0);
    flags = show ? (flags | kShowValueLabel) : (flags & ~kShowValueLabel);
    for (std::size_t series = 0; series < m_document->GetSeriesCount(); ++series) {
        m_document->SetSeriesShowFlags(static_cast<std::uint16_t>(series), flags);
    }
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnValueLabelsChoice(wxCommandEvent&) {
    const bool show = m_valueLabelsChoice->GetSelection() == 0;
    SetValueLabels(show);
    if (wxMenuBar* bar = GetMenuBar()) bar->Check(kIdDisplayValueLabels, show);
}

void MainWindowClass::OnDisplayValueLabels(wxCommandEvent& event) {
    const bool show = event.IsChecked();
    SetValueLabels(show);
    m_valueLabelsChoice->SetSelection(show ? 0 : 1);
}

void MainWindowClass::OnAxesTypeSelected(wxListEvent& event) {
    FillAxesStyleList(ItemId(m_axesTypeList, event));
}

// Works as FillSeriesStyleList does, for frames and without a keyword filter. With the preview
// ready it selects an item, and that event reaches OnAxesStyleSelected, so filling the list also
// selects a frame in the document.
void MainWindowClass::FillAxesStyleList(std::int32_t typeId) {
    m_axesStyleList->DeleteAllItems();
    const std::vector<const ChartRegistryEntry*> frames =
        Collect(*m_document, m_document->QueryFramesMatching(typeId, true), kFrameKind);
    const wxString pictures = wxGetApp().AppDirectory() + "/imgs/axistypes/styles/";
    long item = 0;
    for (const ChartRegistryEntry* frame : frames) {
        const wxString picture = !frame->icon.empty()
                                     ? FromU16(frame->icon)
                                     : FromU16(frame->name.value_or(u"") + u".png");
        AddStylePicture(m_axesStyleList, pictures + picture, item == 0);
        wxString label = FromU16(frame->name.value_or(u""));
        DisplayNameFromFile(label);
        m_axesStyleList->InsertItem(item, label, static_cast<int>(item));
        m_axesStyleList->SetItemData(item, frame->id);
        ++item;
    }
    if (!m_previewReady || item == 0) return;
    bool any = false;
    for (long i = 0; i < item; ++i) {
        if (m_document->IsFrameSelected(
                static_cast<std::int32_t>(m_axesStyleList->GetItemData(i)))) {
            ReselectItem(m_axesStyleList, i);
            any = true;
        }
    }
    if (!any) ReselectItem(m_axesStyleList, 0);
}

void MainWindowClass::OnAxesStyleSelected(wxListEvent& event) {
    TakeUndoSnapshot();
    m_document->SelectFrame(ItemId(m_axesStyleList, event), false);
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnAxesColorButton(wxCommandEvent&) {
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(wxColour(m_document->GetFrameBaseRed(), m_document->GetFrameBaseGreen(),
                            m_document->GetFrameBaseBlue()));
    wxColourDialog dialog(this, &data);
    dialog.SetTitle(_("Choose Axes and Background Color"));
    PlaceAtMouse(&dialog);
    if (dialog.ShowModal() == wxID_OK) SetAxesColour(dialog.GetColourData().GetColour());
}

void MainWindowClass::SetAxesColour(const wxColour& colour) {
    TakeUndoSnapshot();
    m_axesColorButton->SetBackgroundColour(colour);
    // Written as six hex digits without a prefix, two for each part: 255, 128, 0 becomes ff8000.
    m_document->SetFrameBaseColor(
        ToU16(wxString::Format("%02x%02x%02x", colour.Red(), colour.Green(), colour.Blue()))
            .c_str());
    SetStatus(_("Color changed"));
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnLegendChoice(wxCommandEvent&) {
    TakeUndoSnapshot();
    // The order must match the entries of the choice, because the selection is used as the index.
    // No selection leaves the legend as it is.
    static constexpr const char16_t* kLegends[] = {u"right", u"bottom", u"top", u"left", u"none"};
    const int selection = m_legendChoice->GetSelection();
    if (selection >= 0 && selection < 5) m_document->SetLegend(kLegends[selection]);
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnBackgroundChoice(wxCommandEvent&) {
    TakeUndoSnapshot();
    // The three bits are switched together; flags outside this mask are kept.
    constexpr std::uint8_t kBackground = kFrameBase | kFrameBackground | kFrameGrid;
    const std::uint8_t flags = m_document->GetFrameFlags();
    m_document->SetFrameFlags(m_backgroundChoice->GetSelection() == 0 ? (flags | kBackground)
                                                                      : (flags & ~kBackground));
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnAxesChoice(wxCommandEvent&) {
    TakeUndoSnapshot();
    constexpr std::uint8_t kAxes = kFrameAxis | kFrameIndepAxis | kFrameValueAxis;
    static constexpr std::uint8_t kChosen[] = {kFrameAxis, kFrameIndepAxis, kFrameValueAxis, 0};
    const int selection = m_axesChoice->GetSelection();
    if (selection >= 0 && selection < 4) {
        // The three axes bits are cleared before one is set, so the entries exclude each other;
        // the last entry sets none. Flags outside the mask survive.
        m_document->SetFrameFlags(
            static_cast<std::uint8_t>((m_document->GetFrameFlags() & ~kAxes) | kChosen[selection]));
    }
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnPrecisionChoice(wxCommandEvent&) {
    TakeUndoSnapshot();
    const int selection = m_precisionChoice->GetSelection();
    // Entry 0 clears the precision, and entry n sets n - 1, so entry 3 means 2. No selection (-1)
    // also clears it.
    if (selection <= 0) {
        m_document->ClearPrecision();
    } else {
        m_document->SetPrecision(static_cast<std::uint16_t>(selection - 1));
    }
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnLabelAngleSlider(wxCommandEvent&) {
    // One drag is one undo step; the preview follows each pause of the slider.
    if (!m_angleTimer.IsRunning()) {
        TakeUndoSnapshot();
        // The timer can run out in the middle of a drag, and the next movement then passes the
        // test above again. The cleared flag keeps that from adding a second undo step;
        // OnSliderRelease sets it again.
        m_undoEnabled = false;
    }
    m_angleTimer.StartOnce(kSliderDelayMs);
}

void MainWindowClass::OnLabelAngleTimer(wxTimerEvent&) {
    m_document->SetHorizontalAngle(static_cast<std::uint16_t>(m_angleSlider->GetValue()));
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

// Ends the drag for which the slider handlers cleared m_undoEnabled; without this, later edits
// would leave no undo step. Skip lets the event go on to further handlers.
void MainWindowClass::OnSliderRelease(wxScrollEvent& event) {
    m_undoEnabled = true;
    event.Skip();
}

bool MainWindowClass::ChangeFont() {
    const char16_t* face = m_document->GetFont();
    // An unset face falls back to the default font; if that is missing too, no face name is given
    // and the toolkit chooses one.
    if (face == nullptr || *face == 0) face = m_document->GetDefaultFont();
    const std::uint32_t style = m_document->GetFontStyle();
    wxFontInfo info(static_cast<double>(m_document->GetFontSize()));
    if (face != nullptr && *face != 0) info.FaceName(FromU16(face));
    wxFontData data;
    // Bit 0 of the style is bold and bit 1 italic, so 3 is both. The write below uses the same
    // bits and counts weights above bold as bold.
    data.SetInitialFont(wxFont(info.Italic((style & 2) != 0).Bold((style & 1) != 0)));
    // GTK's chooser offers no choice about symbol fonts or effects.
    data.SetAllowSymbols(false);
    data.EnableEffects(false);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) return false;
    const wxFont font = dialog.GetFontData().GetChosenFont();
    TakeUndoSnapshot();
    m_document->SetFont(ToU16(font.GetFaceName()).c_str());
    m_document->SetFontSize(static_cast<std::uint16_t>(font.GetPointSize()));
    m_document->SetFontStyle((font.GetStyle() == wxFONTSTYLE_ITALIC ? 2u : 0u) |
                             (font.GetWeight() >= wxFONTWEIGHT_BOLD ? 1u : 0u));
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
    return true;
}

// Brings the controls into line with the document. Reselecting list items sends the same events as
// a user's click, so m_undoEnabled and m_uiEventsEnabled are off meanwhile. The old undo flag is
// put back rather than set, because a slider drag may have cleared it; an early return would leave
// both off.
void MainWindowClass::RefreshStylePanel() {
    const bool undoEnabled = m_undoEnabled;
    m_undoEnabled = false;
    m_uiEventsEnabled = false;

    // Layout: the item whose settings file has the name of the project's layout movie.
    const wxString layoutName = wxFileName(FromU16(m_document->GetLayout())).GetName();
    for (long item = 0; item < m_layoutList->GetItemCount(); ++item) {
        const long index = static_cast<long>(m_layoutList->GetItemData(item));
        const bool match =
            !layoutName.empty() && index >= 0 &&
            static_cast<std::size_t>(index) < m_layoutNames.size() &&
            wxFileName(m_layoutNames[static_cast<std::size_t>(index)]).GetName() == layoutName;
        if (!match) {
            m_layoutList->SetItemState(item, 0, wxLIST_STATE_SELECTED);
            m_propertyTree->DeleteChildren(m_propertyTree->GetRootItem());
            ClearPropertyEditor();
            continue;
        }
        // Off just for this selection, so its event can be told from a user's choice of a layout.
        m_applyLayoutDefaults = false;
        ReselectItem(m_layoutList, item);
        m_applyLayoutDefaults = true;
        ShowLayoutValues();
        break;
    }

    // Sub-type from the chart kind word.
    const wxString metatype = FromU16(m_document->GetMetatype()).Lower();
    for (unsigned i = 0; i < m_subTypeChoice->GetCount(); ++i) {
        wxString word = m_subTypeChoice->GetString(i).Lower();
        // Two entries are worded differently from the document's kind: Stacked 100% is stacked%
        // there, and Clustered is cluster.
        if (word == "stacked 100%") word = "stacked%";
        if (word == "clustered") word = "cluster";
        if (word == metatype) m_subTypeChoice->SetSelection(static_cast<int>(i));
    }

    const auto series = static_cast<std::uint16_t>(std::max(TargetSeries(), 0));
    // The sub-type was set first because OnSeriesTypeSelected reads it and returns when there is
    // none. The flag covers the whole chain of events from the type list to the style list, where
    // ApplySeriesStyle tests it.
    m_styleRefresh = true;
    for (long item = 0; item < m_seriesTypeList->GetItemCount(); ++item) {
        if (m_document->IsSeriesElementCategory(
                series, static_cast<std::int32_t>(m_seriesTypeList->GetItemData(item)))) {
            ReselectItem(m_seriesTypeList, item);
            break;
        }
    }
    m_styleRefresh = false;
    for (long item = 0; item < m_axesTypeList->GetItemCount(); ++item) {
        if (m_document->IsFrameCategorySelected(
                static_cast<std::int32_t>(m_axesTypeList->GetItemData(item)))) {
            ReselectItem(m_axesTypeList, item);
            break;
        }
    }

    m_speedSlider->SetValue(
        static_cast<int>(SliderFromSpeed(static_cast<float>(m_document->GetAnimationSpeed()))));
    for (long item = 0; item < m_animationList->GetItemCount(); ++item) {
        if (m_document->IsPluginSelected(
                static_cast<std::int32_t>(m_animationList->GetItemData(item)))) {
            ReselectItem(m_animationList, item);
            break;
        }
        m_animationList->SetItemState(item, 0, wxLIST_STATE_SELECTED);
    }

    const bool labels = (m_document->GetSeriesShowFlags(0) & kShowValueLabel) != 0;
    m_valueLabelsChoice->SetSelection(labels ? 0 : 1);
    if (wxMenuBar* bar = GetMenuBar()) bar->Check(kIdDisplayValueLabels, labels);
    m_axesColorButton->SetBackgroundColour(wxColour(m_document->GetFrameBaseRed(),
                                                    m_document->GetFrameBaseGreen(),
                                                    m_document->GetFrameBaseBlue()));
    const int legend = m_legendChoice->FindString(FromU16(m_document->GetLegend()).Lower(), false);
    if (legend != wxNOT_FOUND) m_legendChoice->SetSelection(legend);
    const std::uint8_t frame = m_document->GetFrameFlags();
    // The first bit that is set wins, in the order of kChosen in OnAxesChoice; none of them gives
    // the last entry.
    m_axesChoice->SetSelection((frame & kFrameAxis)        ? 0
                               : (frame & kFrameIndepAxis) ? 1
                               : (frame & kFrameValueAxis) ? 2
                                                           : 3);
    m_backgroundChoice->SetSelection((frame & kFrameBackground) ? 0 : 1);
    const int precision = m_document->GetPrecision();
    // Reverse of OnPrecisionChoice: a negative value gives entry 0, 2 gives entry 3, and values
    // above 9 stop at entry 10.
    m_precisionChoice->SetSelection(precision < 0 ? 0 : precision > 9 ? 10 : precision + 1);
    m_angleSlider->SetValue(m_document->GetHorizontalAngle());
    int autostart = 0;
    // Called only for its second result; ShowAttachedSound reads the sound's path again.
    m_document->GetAudioFile(&autostart);
    m_audioPlayChoice->SetSelection(autostart ? 0 : 1);
    ShowAttachedSound();

    m_uiEventsEnabled = true;
    m_undoEnabled = undoEnabled;
}

}  // namespace plotvane
