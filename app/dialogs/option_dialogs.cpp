/*
 * Builds the small modal or modeless boxes that ask for options: axis range, chart size, number
 * format, import choices and a line of text, and the about box besides. Each Create goes through
 * CreateDialog, which makes the window, calls back the class's CreateControls and then sizes the
 * result to its content and title. The controls themselves hold the values, so setters and getters
 * work only once Create has succeeded. OK handlers finish through EndDialogWith; the axis range
 * and chart size dialogs first run CheckNumberFields and stay open when a field refuses its text.
 */
#include "app/dialogs/option_dialogs.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "app/dialogs/accessibility.h"
#include "app/dialogs/image_file.h"
#include "app/dialogs/number_field.h"
#include "app/dialogs/program_folder.h"
#include "app/dialogs/text_room.h"

namespace plotvane {

namespace {

// Control ids of these dialogs.
enum {
    // Ids need to be unique only within one dialog: 10000 is the width field of the chart size
    // dialog and the OK button of two others. Each dialog has its own event table, and
    // CreateDialog blocks command events from passing on to the parent, so the same number there
    // is not triggered.
    kIdAboutPicture = 10030,
    kIdAxesMaximum = 10043,
    kIdAxesMinimum = 10117,
    kIdAxesOK = 10128,
    kIdAxesAutomatic = 10130,
    kIdChartWidth = 10000,
    kIdChartHeight = 10001,
    kIdChartOK = 10004,
    kIdChartAspect = 10079,
    kIdFormatOK = 10000,
    kIdFormatPrecision = 10001,
    kIdFormatDecimal = 10099,
    kIdFormatPrefix = 10118,
    kIdFormatThousands = 10120,
    kIdFormatSuffix = 10131,
    kIdImportOK = 10000,
    kIdImportFirstRow = 10126,
    kIdImportFirstColumn = 10127,
    kIdTextField = 10122,
    kIdTextOK = 10123,
};

// The steps every dialog here shares: events kept inside, the window named "dialog", the
// controls, the sizer's size and hints, as wide as the title needs, centred.
bool CreateDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                  const wxPoint& pos, const wxSize& size, long style,
                  void (*createControls)(wxDialog&)) {
    dialog.SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // The base class is named so that the call cannot come back into the dialog's own Create,
    // which is what called this function.
    if (!dialog.wxDialog::Create(parent, id, caption, pos, size, style, wxS("dialog")))
        return false;
    // The order matters from here on: the controls must exist before they are grown to their text,
    // and be grown before the sizer measures them for the window's size.
    createControls(dialog);
    GrowControlsToText(dialog);
    LayOutAtLeastContent(dialog);
    // The about box sets no sizer; it places its controls and, where needed, sizes itself in
    // CreateControls.
    if (wxSizer* sizer = dialog.GetSizer()) {
        sizer->Fit(&dialog);
        sizer->SetSizeHints(&dialog);
    }
    // After Fit, which may have made the window narrower than its title needs. Centring comes
    // last, as it depends on the final size.
    FitTitle(dialog);
    dialog.Centre(wxBOTH);
    return true;
}

// Lets CreateDialog, which knows only wxDialog, reach the CreateControls of the real class through
// a plain function pointer. The cast is right only while each Create passes its own class as the
// template argument.
template <typename Dialog>
void CallCreateControls(wxDialog& dialog) {
    static_cast<Dialog&>(dialog).CreateControls();
}

// "OK" (the default button) and "Cancel".
wxSizer* ButtonRow(wxWindow* parent, wxWindowID okId) {
    // The dialog's event table ties `okId` to its own OK handler. Cancel uses the toolkit's
    // standard id, so a dialog without a handler for it still gets wxDialog's own cancelling, and
    // Escape works as well.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(parent, okId, _("OK"));
    ok->SetDefault();
    row->Add(ok, 0, wxALL, 5);
    row->Add(new wxButton(parent, wxID_CANCEL, _("Cancel")), 0, wxALL, 5);
    return row;
}

// The first character of a combo text, 0 for "None" (any case) or an empty text.
wxChar CharOrNone(const wxString& text) {
    return text.empty() || text.CmpNoCase(wxS("none")) == 0 ? wxChar(0) : wxChar(text[0]);
}

// Where the about box's text lies on its picture: the blank panel's inside.
const wxPoint kAboutTextAt(296, 120);
// From (296, 120) this reaches to x 584 and y 320, inside the 600 by 350 box below.
const wxSize kAboutTextRoom(288, 200);
// The box's size at the picture's.
const wxSize kAboutBox(600, 350);

// The about picture with its blank panel made `extra` wider and higher: a column and a row
// that cross the panel (and nothing drawn but the background beside it) are repeated.
wxImage StretchedAboutPicture(const wxImage& picture, const wxSize& extra) {
    // Column 500 lies within the text's span of 296 to 584, and row 325 just under its end at 320.
    // A new picture with another panel needs these and the text's place and room changed together.
    constexpr int kRepeatedColumn = 500, kRepeatedRow = 325;
    const int width = picture.GetWidth(), height = picture.GetHeight();
    // A picture too small to contain the repeated column and row comes back as it was.
    if (width <= kRepeatedColumn || height <= kRepeatedRow) return picture;
    // The false leaves the new pixels uncleared; the loops below set every one of them.
    wxImage stretched(width + extra.x, height + extra.y, false);
    for (int y = 0; y < stretched.GetHeight(); ++y) {
        // With 40 extra rows, rows 0 to 324 are copied straight, rows 325 to 365 all read row 325,
        // and row 366 reads row 326. The last new row thus reads the picture's last one. Columns
        // work the same way around column 500.
        const int fromY = y < kRepeatedRow ? y : std::max(kRepeatedRow, y - extra.y);
        for (int x = 0; x < stretched.GetWidth(); ++x) {
            const int fromX = x < kRepeatedColumn ? x : std::max(kRepeatedColumn, x - extra.x);
            stretched.SetRGB(x, y, picture.GetRed(fromX, fromY), picture.GetGreen(fromX, fromY),
                             picture.GetBlue(fromX, fromY));
        }
    }
    return stretched;
}

}  // namespace

void EndDialogWith(wxDialog& dialog, int code) {
    // EndModal may be called only on a dialog that is being shown modally. Otherwise the code is
    // stored for GetReturnCode and the dialog is hidden, not destroyed, so its controls can still
    // be read.
    if (dialog.IsModal()) {
        dialog.EndModal(code);
    } else {
        dialog.SetReturnCode(code);
        dialog.Hide();
    }
}

// --- about box --------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(aboutDialog, wxDialog);
wxBEGIN_EVENT_TABLE(aboutDialog, wxDialog)
    EVT_BUTTON(kIdAboutPicture, aboutDialog::OnPictureClicked)
wxEND_EVENT_TABLE()

aboutDialog::aboutDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                         const wxPoint& pos, const wxSize& size, long style) {
    // A constructor cannot return Create's result. A caller who needs to know whether the window
    // was made uses the default constructor and then Create, as with the other dialogs here.
    Create(parent, id, caption, pos, size, style);
}

bool aboutDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                         const wxPoint& pos, const wxSize& size, long style) {
    return CreateDialog(*this, parent, id, caption, pos, size, style,
                        &CallCreateControls<aboutDialog>);
}

wxString aboutDialog::AboutText() {
    // The first line must stay the product's name alone: CreateControls cuts it off at the first
    // line break for the picture's accessible name.
    return _(
        "Plotvane Builder\n"
        "Version 1.0.130\n\n"
        "Charts from your data, as movies, documents and pictures.\n\n"
        "Built on the Quenvar engine.");
}

void aboutDialog::CreateControls() {
    SetBackgroundColour(*wxWHITE);
    // Both lie where the box is drawn: the picture fills it, the text sits in its blank panel,
    // wrapped at the panel's width. A text that needs more room (a large system font) widens and
    // lengthens the panel instead of losing its last lines.
    const wxBitmap picture = GetBitmapResource(wxS("imgs/static/about.jpg"));
    picture_ = new wxBitmapButton(this, kIdAboutPicture, picture, wxPoint(0, 0), wxDefaultSize,
                                  wxBORDER_NONE);
    // The picture shows the product's name; a click on it closes the box.
    SetAccessibleName(*picture_, AboutText().BeforeFirst('\n'));
    text_ = new wxStaticText(this, wxID_STATIC, AboutText(), kAboutTextAt);
    text_->SetForegroundColour(wxColour(0, 64, 0));
    text_->SetBackgroundColour(*wxWHITE);
    // Wrapped before it is measured, so that the height below counts the wrapped lines. Wrapping
    // breaks between words, so one word wider than the room can still make the text too wide.
    text_->Wrap(kAboutTextRoom.x);
    const wxSize needed = text_->GetBestSize();
    // How far the text exceeds its room, never less than zero: a text of 300 by 230 gives 12 by
    // 30, and one of 250 by 180 gives nothing, so the panel is never made smaller.
    const wxSize extra(std::max(0, needed.x - kAboutTextRoom.x),
                       std::max(0, needed.y - kAboutTextRoom.y));
    text_->SetSize(kAboutTextRoom + extra);
    if (extra != wxSize(0, 0)) {
        if (picture.IsOk()) {
            // The stretching works pixel by pixel, which needs a wxImage; the button then gets a
            // bitmap again and is resized to it.
            picture_->SetBitmap(wxBitmap(StretchedAboutPicture(picture.ConvertToImage(), extra)));
            picture_->SetSize(picture_->GetBestSize());
        }
        // Without a picture the box's usual size stands in: 12 by 30 extra gives a client area of
        // 612 by 380.
        SetClientSize((picture.IsOk() ? picture.GetSize() : kAboutBox) + extra);
    }
    SetCursor(wxCursor(wxCURSOR_HAND));
    // The box has no Cancel button for Escape to press: Escape closes it as a click does.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            Close();
            return;
        }
        // Other keys must be passed on; a hook that does not skip them would swallow them before
        // the focused control sees them.
        event.Skip();
    });
}

wxBitmap aboutDialog::GetBitmapResource(const wxString& name) {
    if (name != wxS("imgs/static/about.jpg")) return wxNullBitmap;
    // Looked up first so that opening the box again does not register a second handler. wxImage
    // owns the handler from then on and deletes it at its cleanup.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
    // From the program's folder, wherever the program was started from.
    const wxImage image = ReadImageFile(ProgramFolder() / name.utf8_string(), wxBITMAP_TYPE_JPEG);
    // A file that cannot be read gives a null bitmap instead of a failure; CreateControls tests
    // for it with IsOk before stretching.
    return image.IsOk() ? wxBitmap(image) : wxNullBitmap;
}

void aboutDialog::OnPictureClicked(wxCommandEvent&) {
    Close();
}

// --- value axis range -------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(axesValuesDialog, wxDialog);
wxBEGIN_EVENT_TABLE(axesValuesDialog, wxDialog)
    EVT_CHECKBOX(kIdAxesAutomatic, axesValuesDialog::OnAutomaticClicked)
    EVT_BUTTON(kIdAxesOK, axesValuesDialog::OnOK)
wxEND_EVENT_TABLE()

axesValuesDialog::axesValuesDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, caption, pos, size, style);
}

bool axesValuesDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                              const wxPoint& pos, const wxSize& size, long style) {
    // Set anew by each Create, so a box put in before that call would be replaced. OnOK uses it
    // both for refused fields and for its own complaints.
    errorBox_ = [](const wxString& message) {
        wxMessageBox(message, _("Error"), wxOK | wxICON_ERROR);
    };
    return CreateDialog(*this, parent, id, caption, pos, size, style,
                        &CallCreateControls<axesValuesDialog>);
}

void axesValuesDialog::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(new wxStaticText(this, wxID_STATIC, _("Set Axes Maximum/Minimum:")), 0, wxALL, 5);
    automatic_ = new wxCheckBox(this, kIdAxesAutomatic, _("Automatic Maximum/Minimum"));
    automatic_->SetValue(true);
    top->Add(automatic_, 0, wxALL, 5);
    top->Add(new wxStaticLine(this, wxID_STATIC), 0, wxGROW | wxALL, 5);
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    maximumLabel_ = new wxStaticText(this, wxID_STATIC, _("Indicative Maximum:"));
    maximum_ = new NumberField(this, kIdAxesMaximum, _("Maximum"), -100000, 100000, 0);
    minimumLabel_ = new wxStaticText(this, wxID_STATIC, _("Indicative Minimum:"));
    // A blank minimum is no minimum.
    minimum_ = new NumberField(this, kIdAxesMinimum, _("Minimum"), -100000, 100000, 0, true);
    grid->Add(maximumLabel_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(maximum_, 0, wxALL, 5);
    grid->Add(minimumLabel_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(minimum_, 0, wxALL, 5);
    SetAccessibleName(*maximum_, maximumLabel_->GetLabel());
    SetAccessibleName(*minimum_, minimumLabel_->GetLabel());
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    top->Add(new wxStaticLine(this, wxID_STATIC), 0, wxGROW | wxALL, 5);
    top->Add(new wxStaticText(this, wxID_STATIC,
                              _("Note: Plotvane Builder may adjust the above minimum/maximum\n"
                                "values in order to display uniform values across the axis.")),
             0, wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, kIdAxesOK, _("OK"));
    ok->SetDefault();
    row->Add(ok, 0, wxALL, 5);
    row->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxALL, 5);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // This is the toolkit's text overload, which NumberField brings in with its using declaration;
    // the fields start blank instead of showing 0.
    maximum_->SetValue(wxString());
    minimum_->SetValue(wxString());
    // Matches the ticked check box above. It also lets OK pass with a blank maximum: that field
    // does not allow a blank, but a disabled field is never refused.
    EnableValueControls(false);
}

int axesValuesDialog::GetMaximum() const {
    return maximum_->GetValue();
}
int axesValuesDialog::GetMinimum() const {
    return minimum_->GetValue();
}
bool axesValuesDialog::IsAutomatic() const {
    return automatic_->GetValue();
}

// Giving either bound means the range is no longer automatic, so the box is unticked and both
// fields are enabled. Setting a check box from code sends no click event, so OnAutomaticClicked
// does not run and the fields have to be enabled here.
void axesValuesDialog::SetMaximum(int value) {
    maximum_->SetValue(value);
    automatic_->SetValue(false);
    EnableValueControls(true);
}

// Called without SetMaximum, this leaves the maximum blank but enabled, and OK refuses it until a
// number is entered. The other way round passes that check, since the minimum may be blank.
void axesValuesDialog::SetMinimum(int value) {
    minimum_->SetValue(value);
    automatic_->SetValue(false);
    EnableValueControls(true);
}

void axesValuesDialog::EnableValueControls(bool enable) {
    maximumLabel_->Enable(enable);
    minimumLabel_->Enable(enable);
    maximum_->Enable(enable);
    minimum_->Enable(enable);
}

void axesValuesDialog::OnAutomaticClicked(wxCommandEvent&) {
    EnableValueControls(!automatic_->GetValue());
}

void axesValuesDialog::OnOK(wxCommandEvent&) {
    // Before the values are read: a refused text leaves the old value in place, and that value
    // would otherwise be accepted while the field shows something else.
    if (!CheckNumberFields(*this, errorBox_)) return;
    const int maximum = GetMaximum();
    const int minimum = GetMinimum();
    // An automatic range skips the comparison; with both values at 0 it would fail for bounds that
    // are not in use.
    if (!IsAutomatic()) {
        // The first complaint that fits is shown: 10 and 10 fail as not greater, -5 over -10
        // passes that test but fails as not above zero, and 10 over -5 is accepted. A maximum of 0
        // is refused too.
        const wxString problem =
            maximum <= minimum ? _("Please enter a Maximum value greater than Minimum")
            : maximum <= 0     ? _("Please enter a Maximum value greater than zero")
                               : wxString();
        if (!problem.empty()) {
            wxBell();
            errorBox_(problem);
            return;
        }
    }
    EndDialogWith(*this, wxID_OK);
}

// --- chart size -------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(chartOptionsDialog, wxDialog);
// Each field reports through two events, one for a changed value and one for changed text, so the
// other field follows typing as well as the arrows. Both can share a handler because it takes the
// common base, wxCommandEvent.
wxBEGIN_EVENT_TABLE(chartOptionsDialog, wxDialog)
    EVT_COMMAND(kIdChartWidth, wxEVT_SPINCTRL, chartOptionsDialog::OnWidthChanged)
    EVT_TEXT(kIdChartWidth, chartOptionsDialog::OnWidthChanged)
    EVT_COMMAND(kIdChartHeight, wxEVT_SPINCTRL, chartOptionsDialog::OnHeightChanged)
    EVT_TEXT(kIdChartHeight, chartOptionsDialog::OnHeightChanged)
    EVT_BUTTON(kIdChartOK, chartOptionsDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, chartOptionsDialog::OnCancel)
wxEND_EVENT_TABLE()

chartOptionsDialog::chartOptionsDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                       const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, caption, pos, size, style);
}

bool chartOptionsDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                const wxPoint& pos, const wxSize& size, long style) {
    errorBox_ = [this](const wxString& message) {
        wxMessageBox(message, _("Error"), wxOK | wxICON_ERROR, this);
    };
    // Off while the controls are made, since making them may already raise change events. Follow
    // tests this flag before it touches aspect_, which is created last. After a failed creation it
    // stays off.
    linked_ = false;
    if (!CreateDialog(*this, parent, id, caption, pos, size, style,
                      &CallCreateControls<chartOptionsDialog>))
        return false;
    linked_ = true;
    return true;
}

void chartOptionsDialog::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Chart Size"));
    top->Add(box, 0, wxGROW | wxALL, 5);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    width_ = new NumberField(this, kIdChartWidth, _("Width"), 0, 1024, 640);
    height_ = new NumberField(this, kIdChartHeight, _("Height"), 0, 1024, 480);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Width:")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    grid->Add(width_, 0, wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Height:")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    grid->Add(height_, 0, wxALL, 5);
    SetAccessibleName(*width_, _("Width:"));
    SetAccessibleName(*height_, _("Height:"));
    box->Add(grid, 0, wxALL, 5);
    aspect_ = new wxCheckBox(this, kIdChartAspect, _("Maintain Aspect Ratio"));
    box->Add(aspect_, 0, wxALL, 5);
    top->Add(ButtonRow(this, kIdChartOK), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Unlinked while it sets the value, so that a width from code does not move the height even with
// the aspect box ticked. The ratio is taken again afterwards: from 640 by 480, SetWidth(800) gives
// about 1.67, and SetHeight(600) then gives 1.33. Either order of the two calls ends with the same
// ratio.
void chartOptionsDialog::SetWidth(int pixels) {
    linked_ = false;
    // Only the low 16 bits are kept, so 66176 comes out as 640.
    width_->SetValue(static_cast<std::uint16_t>(pixels));
    UpdateRatio();
    linked_ = true;
}

void chartOptionsDialog::SetHeight(int pixels) {
    linked_ = false;
    height_->SetValue(static_cast<std::uint16_t>(pixels));
    UpdateRatio();
    linked_ = true;
}

int chartOptionsDialog::GetWidth() const {
    return width_->GetValue();
}
int chartOptionsDialog::GetHeight() const {
    return height_->GetValue();
}

// Width over height, taken only when a size is set from code. Typing does not update it, so
// rounding in Follow cannot build up from one edit to the next. A height of 0 keeps the earlier
// ratio instead of dividing by zero.
void chartOptionsDialog::UpdateRatio() {
    const int height = height_->GetValue();
    if (height != 0) ratio_ = static_cast<float>(width_->GetValue()) / static_cast<float>(height);
}

void chartOptionsDialog::Follow(wxSpinCtrl* from, wxSpinCtrl* to, bool fromWidth) {
    if (!linked_ || !aspect_->GetValue()) return;
    const float value = static_cast<float>(from->GetValue());
    // At 640 by 480 the ratio is 1.33: a width of 800 gives a height of 600, and a height of 300
    // gives a width of 400.
    const float other = fromWidth ? value / ratio_ : value * ratio_;
    // Adding a half before floor rounds to the nearest pixel: a width of 641 gives 480.75 and so a
    // height of 481.
    const auto pixels =
        static_cast<std::int16_t>(static_cast<std::int32_t>(std::floor(other + 0.5f)));
    if (pixels < 0) return;
    // Setting the other field raises its own change event, which would call Follow back in the
    // other direction. At 1000 by 100, typing a width of 1004 sets the height to 100, and that
    // would turn the width back into 1000 under the user's hands.
    linked_ = false;
    to->SetValue(pixels);
    linked_ = true;
}

void chartOptionsDialog::OnWidthChanged(wxCommandEvent&) {
    Follow(width_, height_, true);
}
void chartOptionsDialog::OnHeightChanged(wxCommandEvent&) {
    Follow(height_, width_, false);
}
void chartOptionsDialog::OnOK(wxCommandEvent&) {
    // A refused field keeps the dialog open, with the message box over it and the focus in that
    // field afterwards.
    if (!CheckNumberFields(*this, errorBox_)) return;
    EndDialogWith(*this, wxID_OK);
}
void chartOptionsDialog::OnCancel(wxCommandEvent&) {
    EndDialogWith(*this, wxID_CANCEL);
}

// --- value axis number format -----------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(formatValueAxisDialog, wxDialog);
wxBEGIN_EVENT_TABLE(formatValueAxisDialog, wxDialog)
    EVT_BUTTON(kIdFormatOK, formatValueAxisDialog::OnOK)
wxEND_EVENT_TABLE()

formatValueAxisDialog::formatValueAxisDialog(wxWindow* parent, wxWindowID id,
                                             const wxString& caption, const wxPoint& pos,
                                             const wxSize& size, long style) {
    Create(parent, id, caption, pos, size, style);
}

bool formatValueAxisDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos, const wxSize& size, long style) {
    return CreateDialog(*this, parent, id, caption, pos, size, style,
                        &CallCreateControls<formatValueAxisDialog>);
}

void formatValueAxisDialog::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableCol(1);
    // The label serves twice, as the visible text and as the control's accessible name, so the two
    // cannot drift apart. Controls land in the second column, the one that grows with the dialog.
    const auto addRow = [&](const wxString& label, wxWindow* control) {
        grid->Add(new wxStaticText(this, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                  5);
        grid->Add(control, 1, wxGROW | wxALL, 5);
        SetAccessibleName(*control, label);
    };
    // The style has no read-only flag, so the list only suggests values and the user can type
    // others; the getters below must cope with free text.
    const auto combo = [&](wxWindowID id, const wxString& value,
                           std::initializer_list<wxString> list) {
        const wxArrayString items(list.size(), list.begin());
        return new wxComboBox(this, id, value, wxDefaultPosition, wxDefaultSize, items,
                              wxCB_DROPDOWN);
    };
    wxArrayString digits;
    digits.Add(_("Auto"));
    // Auto comes first, so the entry for n digits sits at index n + 1. SetPrecision and
    // GetPrecision rely on that shift.
    for (int n = 0; n <= 9; ++n) digits.Add(wxString::Format(wxS("%d"), n));
    precision_ = new wxChoice(this, kIdFormatPrecision, wxDefaultPosition, wxDefaultSize, digits);
    precision_->SetSelection(0);
    addRow(_("Precision:"), precision_);
    const wxString none = _("None");
    thousands_ = combo(kIdFormatThousands, wxS(","), {none, wxS(","), wxS(".")});
    addRow(_("1000 Separator:"), thousands_);
    decimal_ = combo(kIdFormatDecimal, wxS("."), {wxS(","), wxS(".")});
    addRow(_("Decimal Separator:"), decimal_);
    prefix_ =
        combo(kIdFormatPrefix, none,
              {none, wxS("$"), wxString(L"\u20AC"), wxString(L"\u00A3"), wxString(L"\u00A5")});
    addRow(_("Prefix:"), prefix_);
    suffix_ = combo(kIdFormatSuffix, none, {none, wxS("%")});
    addRow(_("Suffix:"), suffix_);
    top->Add(grid, 1, wxGROW | wxALL, 5);
    top->Add(new wxStaticLine(this, wxID_STATIC), 0, wxGROW | wxALL, 5);
    top->Add(ButtonRow(this, kIdFormatOK), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Any negative number selects Auto and anything above 9 selects the last entry: -1 gives index 0,
// 2 gives index 3, and 12 gives index 10, which is 9 digits.
void formatValueAxisDialog::SetPrecision(int digits) {
    precision_->SetSelection(digits < 0 ? 0 : digits > 9 ? 10 : digits + 1);
}

int formatValueAxisDialog::GetPrecision() const {
    // Undoes the shift: index 3 is 2 digits, and Auto at index 0 comes back as -1.
    return precision_->GetSelection() - 1;
}

void formatValueAxisDialog::SetThousandsSeparator(wxChar unit) {
    thousands_->SetValue(unit == 0 ? _("None") : wxString(unit));
}

wxChar formatValueAxisDialog::GetThousandsSeparator() const {
    return CharOrNone(thousands_->GetValue());
}

// The decimal list offers no entry for none, so unlike the thousands separator a 0 gets no special
// treatment here.
void formatValueAxisDialog::SetDecimalSeparator(wxChar unit) {
    decimal_->SetValue(wxString(unit));
}

wxChar formatValueAxisDialog::GetDecimalSeparator() const {
    const wxString text = decimal_->GetValue();
    // Only the first character typed counts; an emptied field gives 0, which also avoids indexing
    // into an empty text.
    return text.empty() ? wxChar(0) : wxChar(text[0]);
}

void formatValueAxisDialog::SetPrefix(const wxString& text) {
    prefix_->SetValue(text.empty() ? _("None") : text);
}

wxString formatValueAxisDialog::GetPrefix() const {
    // Unlike a separator, the text counts whole: a typed "US$ " is returned with all its
    // characters, the blank included. The suffix is read the same way.
    const wxString text = prefix_->GetValue();
    return text.CmpNoCase(wxS("none")) == 0 ? wxString() : text;
}

void formatValueAxisDialog::SetSuffix(const wxString& text) {
    suffix_->SetValue(text.empty() ? _("None") : text);
}

wxString formatValueAxisDialog::GetSuffix() const {
    const wxString text = suffix_->GetValue();
    return text.CmpNoCase(wxS("none")) == 0 ? wxString() : text;
}

void formatValueAxisDialog::OnOK(wxCommandEvent&) {
    EndDialogWith(*this, wxID_OK);
}

// --- import options ---------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(importOptionsDialog, wxDialog);
wxBEGIN_EVENT_TABLE(importOptionsDialog, wxDialog)
    EVT_BUTTON(kIdImportOK, importOptionsDialog::OnOK)
wxEND_EVENT_TABLE()

importOptionsDialog::importOptionsDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                         const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, caption, pos, size, style);
}

bool importOptionsDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                 const wxPoint& pos, const wxSize& size, long style) {
    return CreateDialog(*this, parent, id, caption, pos, size, style,
                        &CallCreateControls<importOptionsDialog>);
}

void importOptionsDialog::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(new wxStaticText(this, wxID_STATIC, _("Please choose your import options:")), 0, wxALL,
             5);
    firstRow_ = new wxCheckBox(this, kIdImportFirstRow, _("Use first row as series titles"));
    top->Add(firstRow_, 0, wxALL, 5);
    firstColumn_ = new wxCheckBox(this, kIdImportFirstColumn, _("Use first column as row titles"));
    top->Add(firstColumn_, 0, wxALL, 5);
    top->Add(new wxStaticLine(this, wxID_STATIC), 0, wxGROW | wxALL, 5);
    top->Add(ButtonRow(this, kIdImportOK), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // A focused check box would take Return as a toggle; Return imports, unless a button has
    // the focus.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        // FindFocus may return null, and the cast then gives null too, so Return also imports when
        // nothing has the focus. On a focused button the key is passed on, so Return on Cancel
        // still cancels.
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
            dynamic_cast<wxButton*>(FindFocus()) == nullptr) {
            EndDialogWith(*this, wxID_OK);
            return;
        }
        event.Skip();
    });
}

bool importOptionsDialog::GetFirstRowTitles() const {
    return firstRow_->GetValue();
}
bool importOptionsDialog::GetFirstColumnTitles() const {
    return firstColumn_->GetValue();
}
void importOptionsDialog::OnOK(wxCommandEvent&) {
    EndDialogWith(*this, wxID_OK);
}

// --- text prompt ------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kvTextEntryDialog, wxDialog);
wxBEGIN_EVENT_TABLE(kvTextEntryDialog, wxDialog)
    EVT_BUTTON(kIdTextOK, kvTextEntryDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, kvTextEntryDialog::OnCancel)
wxEND_EVENT_TABLE()

kvTextEntryDialog::kvTextEntryDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                     const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, caption, pos, size, style);
}

bool kvTextEntryDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                               const wxPoint& pos, const wxSize& size, long style) {
    return CreateDialog(*this, parent, id, caption, pos, size, style,
                        &CallCreateControls<kvTextEntryDialog>);
}

void kvTextEntryDialog::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    prompt_ = new wxStaticText(this, wxID_STATIC, _("Please enter some text"));
    top->Add(prompt_, 0, wxGROW | wxALL, 5);
    // The width of 350 sets how wide the whole prompt starts out; -1 leaves the height to the
    // toolkit.
    field_ = new wxTextCtrl(this, kIdTextField, wxEmptyString, wxDefaultPosition, wxSize(350, -1));
    top->Add(field_, 0, wxGROW | wxALL, 5);
    SetAccessibleName(*field_, prompt_->GetLabel());
    top->Add(new wxStaticLine(this, wxID_STATIC), 0, wxGROW | wxALL, 5);
    top->Add(ButtonRow(this, kIdTextOK), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void kvTextEntryDialog::SetPrompt(const wxString& text) {
    prompt_->SetLabel(text);
    // The field is announced by its prompt, so the name given in CreateControls has to change
    // along with the label.
    SetAccessibleName(*field_, text);
    // The dialog was laid out for the prompt it was made with: a longer one widens it.
    prompt_->InvalidateBestSize();
    // SetSizeHints takes the new least size from the content and fits the window to it. That can
    // leave the window narrower than its title, so FitTitle has to run again after it.
    if (wxSizer* sizer = GetSizer()) sizer->SetSizeHints(this);
    FitTitle(*this);
}

void kvTextEntryDialog::SetValue(const wxString& text) {
    field_->SetValue(text);
    // With the whole text selected, the first key typed replaces the suggested value.
    field_->SelectAll();
}

wxString kvTextEntryDialog::GetValue() const {
    return field_->GetValue();
}
void kvTextEntryDialog::OnOK(wxCommandEvent&) {
    EndDialogWith(*this, wxID_OK);
}
void kvTextEntryDialog::OnCancel(wxCommandEvent&) {
    EndDialogWith(*this, wxID_CANCEL);
}

// An estimate, measured in the window's own font made bold, since the title bar is not drawn by
// the toolkit here. A title 240 pixels wide asks for 340.
int TitleWidth(const wxWindow& window, const wxString& title) {
    // Title bars draw their text in bold; the window manager's icon and buttons take the rest.
    constexpr int kTitleBarControls = 100;
    const wxFont bold = window.GetFont().Bold();
    int width = 0, height = 0;
    window.GetTextExtent(title, &width, &height, nullptr, nullptr, &bold);
    return width + kTitleBarControls;
}

void FitTitle(wxTopLevelWindow& window) {
    const int least = TitleWidth(window, window.GetTitle());
    // A window already wide enough keeps both its size and its least size.
    if (window.GetSize().x >= least) return;
    // The least width is raised along with the size, so the user cannot shrink the window until
    // the title is cut off. A window 300 wide that needs 340 gets 340 for both; the heights stay
    // as they were.
    window.SetMinSize(wxSize(least, window.GetMinSize().y));
    window.SetSize(wxSize(least, window.GetSize().y));
}

}  // namespace plotvane
