// A push button that shows only a picture, one per state (normal, hover, pressed, disabled),
// and sends a button click when a mouse button is released inside its first size. It takes the
// keyboard focus, shows it with a dotted frame and clicks on Space or Return, as
// the toolkit's buttons do.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/window.h>

#include <array>
#include <memory>

namespace plotvane {

class ImageButton : public wxWindow {
public:
    enum State : int { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

    ImageButton(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    virtual wxSize GetDefaultSize() const { return wxSize(100, 20); }
    virtual void GetDefaultSize(int* width, int* height) const;
    // Each given picture replaces its state's; null ones are kept.
    virtual void SetBitmaps(const wxImage* normal, const wxImage* hover = nullptr,
                            const wxImage* pressed = nullptr, const wxImage* disabled = nullptr);
    virtual void SetBitmap(const wxImage& image);
    virtual void SetPressedBitmap(const wxImage& image);
    virtual void SetHoverBitmap(const wxImage& image);
    virtual void SetDisabledBitmap(const wxImage& image);
    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnFocusChange(wxFocusEvent& event);

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    State GetState() const { return state_; }
    bool IsButtonEnabled() const { return enabled_; }
    bool HasBitmap(State state) const { return bitmaps_[state] != nullptr; }
    // The button's own switch, without the window's flag argument: the window's
    // Enable(bool) stays reachable through wxWindow.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    virtual void Disable();
    virtual void Enable();
#pragma GCC diagnostic pop

private:
    void Store(State state, const wxImage& image);
    // Queues the click a release inside the button sends.
    void QueueClick();

    int width_;
    int height_;
    bool enabled_ = true;
    State state_ = kNormal;
    std::array<std::unique_ptr<wxBitmap>, 4> bitmaps_;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace plotvane
