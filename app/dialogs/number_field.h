// A whole-number field of a dialog. The toolkit's spin control drops the keys that are no digits
// ("50,5" became 505) and clamps what is out of its range (6405 became 1024) without a word; this
// one takes every key, reads the text whole as the layout's number fields do, and refuses what
// is no whole number in its range: the value stays, the refused text stays shown for mending and
// the dialog says why when it is asked to take the value.
#pragma once

#include <wx/spinctrl.h>

#include <functional>
#include <optional>

namespace plotvane {

// Why `text` is no whole number from `least` to `most` ("\"50,5\" is not a whole number, such as
// 640" with `example` 640); nothing when it is one.
std::optional<wxString> WholeNumberProblem(const wxString& text, int least, int most, int example);

class NumberField : public wxSpinCtrl {
public:
    // `name` begins the refusal ("Width"). A field that may be left blank (`blankAllowed`) keeps
    // the toolkit's reading of a blank.
    NumberField(wxWindow* parent, wxWindowID id, const wxString& name, int least, int most,
                int initial, bool blankAllowed = false);

    // The refusal of the text shown ("Width was not set: \"640,5\" is not a whole number, such
    // as 640; it stays 640"); nothing when it reads or the field is disabled.
    std::optional<wxString> Refusal() const;
    // Shows the refusal through `box`, then gives the field the focus with its text selected;
    // whether there was none.
    bool Check(const std::function<void(const wxString& message)>& box);

    // Sets the value and shows it, dropping a refused text.
    void SetValue(int value);
    using wxSpinCtrl::SetValue;

    GTKInputResult GTKInput(double* value) const override;
    bool GTKOutput(wxString* text) const override;

private:
    double ShownValue() const;

    wxString name_;
    bool blankAllowed_;
    // The text last refused, shown over the value it kept until that value changes.
    mutable std::optional<wxString> refused_;
    mutable double refusedOver_ = 0;
};

// Checks the number fields inside `top` in their order (NumberField::Check) up to the first
// refused; whether none was.
bool CheckNumberFields(wxWindow& top, const std::function<void(const wxString& message)>& box);

}  // namespace plotvane
