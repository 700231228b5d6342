/*
 * Makes a spin control keep its value when the typed text is no whole number in range, and tells
 * the user so. The toolkit calls GTKInput to turn text into a value and GTKOutput to turn the
 * value back into text; both are const, so they share what was refused through the mutable
 * refused_ and refusedOver_. Refusal judges the shown text afresh instead of reading those two.
 * Check and CheckNumberFields report it, so a dialog runs them before it takes its values.
 */
#include "app/dialogs/number_field.h"

#include <gtk/gtk.h>
#include <wx/intl.h>

#include <cmath>

#include "app/dialogs/wx_text.h"
#include "app/document/layout_properties.h"

namespace plotvane {

namespace {

wxString Trimmed(const wxString& text) {
    return wxString(text).Trim(true).Trim(false);
}

// The text as the layout's number fields read it; nothing when it is no number.
std::optional<double> NumberOf(const wxString& text) {
    double number = 0;
    if (!IsLayoutNumber(ToU16(text)) || !Trimmed(text).ToCDouble(&number)) return std::nullopt;
    return number;
}

std::optional<int> WholeNumber(const wxString& text, int least, int most) {
    const std::optional<double> number = NumberOf(text);
    // The range test comes before the cast, so only a number between the two int limits reaches
    // it.
    if (!number || *number != std::floor(*number) || *number < least || *number > most)
        return std::nullopt;
    return static_cast<int>(*number);
}

}  // namespace

std::optional<wxString> WholeNumberProblem(const wxString& text, int least, int most, int example) {
    const std::optional<double> number = NumberOf(text);
    if (!number || *number != std::floor(*number))
        return wxString::Format(_("\"%s\" is not a whole number, such as %d"), text, example);
    if (*number < least || *number > most)
        return wxString::Format(_("%s is not from %d to %d"), Trimmed(text), least, most);
    return std::nullopt;
}

NumberField::NumberField(wxWindow* parent, wxWindowID id, const wxString& name, int least, int most,
                         int initial, bool blankAllowed)
    : wxSpinCtrl(parent, id, wxString::Format(wxS("%d"), initial), wxDefaultPosition, wxDefaultSize,
                 wxSP_ARROW_KEYS, least, most, initial),
      name_(name),
      blankAllowed_(blankAllowed) {
    // Every key typed reaches the text, so that the text is read whole.
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(GetHandle()), FALSE);
}

// Reads the stored value without parsing the text, so GTKInput and GTKOutput can call it while the
// toolkit is parsing or showing.
double NumberField::ShownValue() const {
    return gtk_spin_button_get_value(GTK_SPIN_BUTTON(GetHandle()));
}

std::optional<wxString> NumberField::Refusal() const {
    if (!IsEnabled()) return std::nullopt;
    const wxString text = GetTextValue();
    if (blankAllowed_ && Trimmed(text).empty()) return std::nullopt;
    const int kept = static_cast<int>(ShownValue());
    const std::optional<wxString> problem = WholeNumberProblem(text, GetMin(), GetMax(), kept);
    if (!problem) return std::nullopt;
    return wxString::Format(_("%s was not set: %s; it stays %d"), name_, *problem, kept);
}

bool NumberField::Check(const std::function<void(const wxString& message)>& box) {
    const std::optional<wxString> refusal = Refusal();
    if (!refusal) return true;
    wxBell();
    // The box comes first, so that the focus is set once it has returned.
    box(*refusal);
    SetFocus();
    SetSelection(-1, -1);
    return false;
}

void NumberField::SetValue(int value) {
    // Dropped first: setting 640 over a refused "640,5" kept at 640 would otherwise show "640,5"
    // again.
    refused_.reset();
    wxSpinCtrl::SetValue(value);
}

wxSpinCtrl::GTKInputResult NumberField::GTKInput(double* value) const {
    const wxString text = GetTextValue();
    if (const std::optional<int> number = WholeNumber(text, GetMin(), GetMax())) {
        refused_.reset();
        *value = *number;
        return GTKInput_Converted;
    }
    if (blankAllowed_ && Trimmed(text).empty()) return wxSpinCtrl::GTKInput(value);
    // The value stays; the text stays shown (GTKOutput) until the value changes.
    refused_ = text;
    refusedOver_ = ShownValue();
    *value = refusedOver_;
    return GTKInput_Converted;
}

bool NumberField::GTKOutput(wxString* text) const {
    // With 640 kept and 6405 refused, the text stays 6405; an arrow to 641 ends the match and the
    // number shows again.
    if (refused_ && ShownValue() == refusedOver_) {
        *text = *refused_;
        return true;
    }
    refused_.reset();
    return wxSpinCtrl::GTKOutput(text);
}

bool CheckNumberFields(wxWindow& top, const std::function<void(const wxString& message)>& box) {
    for (wxWindow* child : top.GetChildren()) {
        auto* field = dynamic_cast<NumberField*>(child);
        // A number field is checked itself; any other child is searched for fields inside it.
        if (field != nullptr ? !field->Check(box) : !CheckNumberFields(*child, box)) return false;
    }
    return true;
}

}  // namespace plotvane
