/*
 * Paints the picture of the current state and turns mouse releases and key presses into queued
 * button clicks. The setters fill one picture slot per state, and the mouse handler and the enable
 * switch pick the state, asking for a repaint at each change. Painting reads only that state's
 * slot, with no fallback to another. Setters ask for no repaint, so a new picture shows at the
 * next one.
 */
#include "app/window/image_button.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

namespace plotvane {

wxBEGIN_EVENT_TABLE(ImageButton, wxWindow)
    EVT_PAINT(ImageButton::OnPaint)
    EVT_MOUSE_EVENTS(ImageButton::OnMouse)
    EVT_KEY_DOWN(ImageButton::OnKeyDown)
    EVT_SET_FOCUS(ImageButton::OnFocusChange)
    EVT_KILL_FOCUS(ImageButton::OnFocusChange)
wxEND_EVENT_TABLE()

ImageButton::ImageButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, 0) {
    // The parent shows through the transparent parts of the pictures.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Taken once: a later resize does not change the area in which a release counts as a click.
    GetClientSize(&width_, &height_);
}

void ImageButton::GetDefaultSize(int* width, int* height) const {
    *width = 100;
    *height = 20;
}

// An invalid image empties the slot, and that state then paints as bare background.
void ImageButton::Store(State state, const wxImage& image) {
    bitmaps_[state] = image.IsOk() ? std::make_unique<wxBitmap>(image) : nullptr;
}

void ImageButton::SetBitmaps(const wxImage* normal, const wxImage* hover, const wxImage* pressed,
                             const wxImage* disabled) {
    if (normal != nullptr) Store(kNormal, *normal);
    if (hover != nullptr) Store(kHover, *hover);
    if (pressed != nullptr) Store(kPressed, *pressed);
    if (disabled != nullptr) Store(kDisabled, *disabled);
}

void ImageButton::SetBitmap(const wxImage& image) {
    Store(kNormal, image);
}
void ImageButton::SetPressedBitmap(const wxImage& image) {
    Store(kPressed, image);
}
void ImageButton::SetHoverBitmap(const wxImage& image) {
    Store(kHover, image);
}
void ImageButton::SetDisabledBitmap(const wxImage& image) {
    Store(kDisabled, image);
}

void ImageButton::Enable() {
    enabled_ = true;
    state_ = kNormal;
    // No erase is needed, since OnPaint clears the whole area itself.
    Refresh(false);
}

void ImageButton::Disable() {
    enabled_ = false;
    state_ = kDisabled;
    if (HasCapture()) ReleaseMouse();
    Refresh(false);
}

void ImageButton::OnPaint(wxPaintEvent&) {
    // The buffered context relies on the paint background style set in the constructor.
    wxAutoBufferedPaintDC dc(this);
    // The parent's colour under the picture, so that its transparent parts match the page.
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (const auto& bitmap = bitmaps_[state_]) dc.DrawBitmap(*bitmap, 0, 0, true);
    // A keyboard user must see which button Space would press.
    // (The theme's own focus frame is not drawn on a window of ours.)
    if (HasFocus()) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT), 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(GetClientRect());
    }
}

void ImageButton::QueueClick() {
    // Queued rather than handled at once, so the click's handler runs after the mouse or key
    // handler has returned.
    QueueEvent(new wxCommandEvent(wxEVT_BUTTON, GetId()));
}

void ImageButton::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool press = key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
    if (!press || event.HasAnyModifiers() || !enabled_) {
        // Passed on so that other keys, such as Tab, keep their usual effect.
        event.Skip();
        return;
    }
    QueueClick();
}

void ImageButton::OnFocusChange(wxFocusEvent& event) {
    Refresh(false);
    event.Skip();
}

void ImageButton::OnMouse(wxMouseEvent& event) {
    if (event.ButtonDown()) {
        state_ = kPressed;
        Refresh(false);
    } else if (event.ButtonUp()) {
        state_ = kNormal;
        Refresh(false);
        const wxPoint at = event.GetPosition();
        // The far edges are outside: at 100 x 20, a release at x = 99 clicks and one at x = 100
        // does not.
        if (at.x >= 0 && at.x < width_ && at.y >= 0 && at.y < height_) QueueClick();
    } else if (event.Entering()) {
        state_ = kHover;
        Refresh(false);
    } else if (event.Leaving()) {
        state_ = kNormal;
        Refresh(false);
    }
    event.Skip();
}

}  // namespace plotvane
