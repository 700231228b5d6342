#include "app/dialogs/text_room.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cmath>

namespace plotvane {

namespace {

// Whether the control shows text that the user must read whole: a label that does not
// shorten itself, a button with a label, a check box, a radio button or a choice.
bool ShowsWholeText(const wxWindow& window) {
    if (dynamic_cast<const wxStaticText*>(&window) != nullptr) {
        return !window.HasFlag(wxST_ELLIPSIZE_START | wxST_ELLIPSIZE_MIDDLE | wxST_ELLIPSIZE_END);
    }
    if (const auto* button = dynamic_cast<const wxButton*>(&window)) {
        return !button->GetLabel().empty();
    }
    return dynamic_cast<const wxCheckBox*>(&window) != nullptr ||
           dynamic_cast<const wxRadioButton*>(&window) != nullptr ||
           dynamic_cast<const wxChoice*>(&window) != nullptr;
}

// The least height of a text field of one line, as the toolkit's entry needs it for its frame,
// padding and a line of its font. Until the entry is realized, the best size wx gives it falls a
// few pixels short of that (27 of 34 at the usual font): laid out there, the field cuts the dots
// of an umlaut and the tail of a "g". The size asked of the entry so far is left out.
int FieldHeight(wxTextCtrl& field) {
    GtkWidget* entry = field.GetHandle();
    int width = 0, height = 0;
    gtk_widget_get_size_request(entry, &width, &height);
    gtk_widget_set_size_request(entry, -1, -1);
    int least = 0, natural = 0;
    gtk_widget_get_preferred_height(entry, &least, &natural);
    gtk_widget_set_size_request(entry, width, height);
    return least;
}

// The window that a top-level window without a sizer gives its whole inside, as the toolkit
// does: its one child that is neither a top-level window nor one of a frame's bars.
wxWindow* OnlyChild(wxTopLevelWindow& top) {
    const auto* frame = dynamic_cast<const wxFrame*>(&top);
    const auto isBar = [frame](const wxWindow* child) {
        return frame != nullptr && (child == frame->GetStatusBar() ||
                                    child == frame->GetToolBar() || child == frame->GetMenuBar());
    };
    wxWindow* only = nullptr;
    for (wxWindow* child : top.GetChildren()) {
        if (child->IsTopLevel() || isBar(child)) continue;
        if (only != nullptr) return nullptr;
        only = child;
    }
    return only;
}

}  // namespace

void GrowControlsToText(wxWindow& top) {
    for (wxWindow* child : top.GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (ShowsWholeText(*child)) {
            child->InvalidateBestSize();
            const wxSize best = child->GetBestSize();
            // A side without a least size of its own already takes the text's (-1).
            const wxSize least = child->GetMinSize();
            const wxSize grown(least.x < 0 ? -1 : std::max(least.x, best.x),
                               least.y < 0 ? -1 : std::max(least.y, best.y));
            if (grown != least) child->SetMinSize(grown);
        } else if (auto* field = dynamic_cast<wxTextCtrl*>(child);
                   field != nullptr && !field->IsMultiLine()) {
            const int height = FieldHeight(*field);
            const wxSize least = field->GetMinSize();
            if (least.y < height) field->SetMinSize(wxSize(least.x, height));
        }
        GrowControlsToText(*child);
    }
}

void LayOutAtLeastContent(wxTopLevelWindow& window) {
    window.Bind(wxEVT_SIZE, [&window](wxSizeEvent& event) {
        const wxSize inside = window.GetClientSize();
        const auto atLeast = [&inside](const wxSize& least) {
            return wxSize(std::max(inside.x, least.x), std::max(inside.y, least.y));
        };
        if (wxSizer* sizer = window.GetSizer()) {
            sizer->SetDimension(wxPoint(0, 0), atLeast(sizer->GetMinSize()));
        } else if (wxWindow* only = OnlyChild(window)) {
            only->SetSize(wxRect(wxPoint(0, 0), atLeast(only->GetEffectiveMinSize())));
        } else {
            event.Skip();
        }
    });
}

void FitToDisplay(wxTopLevelWindow& window) {
    const int index = wxDisplay::GetFromWindow(&window);
    const wxRect area =
        wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    // The window's size holds the frame the window manager draws around it, which it measures
    // in the screen's pixels: where those are smaller than ours, the frame may be a fraction of
    // a pixel of ours larger than the toolkit says.
    const int slack = static_cast<int>(std::ceil(window.GetContentScaleFactor())) - 1;
    const wxSize room = area.GetSize() - wxSize(slack, slack);
    if (room.x <= 0 || room.y <= 0) return;
    const wxSize least = window.GetMinSize();
    if (least.x > room.x || least.y > room.y) {
        window.SetMinSize(wxSize(std::min(least.x, room.x), std::min(least.y, room.y)));
    }
    const wxSize size = window.GetSize();
    const wxSize fitted(std::min(size.x, room.x), std::min(size.y, room.y));
    if (fitted != size) window.SetSize(fitted);
    wxPoint position = window.GetPosition();
    position.x = std::clamp(position.x, area.x, area.GetRight() + 1 - fitted.x);
    position.y = std::clamp(position.y, area.y, area.GetBottom() + 1 - fitted.y);
    if (position != window.GetPosition()) window.Move(position);
}

}  // namespace plotvane
