// The small modal dialogs of the chart editor: the about box, the value axis's range and number
// format, the chart size, the import options and a one-line text prompt. The window creates one
// on the stack, fills it through its setters, shows it modally and reads its getters after
// wxID_OK; the dialogs never touch the document.
#pragma once

#include <wx/dialog.h>

#include <functional>

#include "app/dialogs/number_field.h"

// Only pointers and references to these classes are used below, so declarations are enough here. A
// source file that calls a method through one of the accessors has to include that control's own
// header.
class wxBitmapButton;
class wxTopLevelWindow;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

namespace plotvane {

// The width a window needs for its title bar to show `title` whole.
int TitleWidth(const wxWindow& window, const wxString& title);
// Widens a dialog that is narrower than its title needs.
void FitTitle(wxTopLevelWindow& window);

// Shows an error message in a box (tests replace it to see the text).
using ErrorBoxFunction = std::function<void(const wxString& message)>;

// Like the other dialogs here it can be made in one step, with the arguments given to the
// constructor, or in two, with the default constructor followed by Create.
class aboutDialog : public wxDialog {
    // Needs a default constructor and one matching wxIMPLEMENT_DYNAMIC_CLASS in a source file;
    // without the latter the program does not link.
    wxDECLARE_DYNAMIC_CLASS(aboutDialog);
    // Needs its wxBEGIN_EVENT_TABLE block in one source file. The handlers named there must be
    // members of this class.
    wxDECLARE_EVENT_TABLE();

public:
    // Makes only the C++ object: no window exists yet and the control pointers are null, so Create
    // has to succeed before a control is used. wxWidgets also calls this constructor when it makes
    // the class by name.
    aboutDialog() = default;
    // The default style has no wxCLOSE_BOX, unlike the other dialogs in this header.
    aboutDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU);
    void CreateControls();
    // "imgs/static/about.jpg" read from the program's folder; an empty bitmap for other names.
    static wxBitmap GetBitmapResource(const wxString& name);
    // The text shown beside the picture.
    static wxString AboutText();

    // Null until the controls exist. The dialog owns the control as a child window, so the caller
    // must neither delete the pointer nor keep it longer than the dialog.
    wxStaticText* TextControl() const { return text_; }

private:
    void OnPictureClicked(wxCommandEvent& event);

    // Plain pointers to child windows: wxWidgets destroys the children with the dialog, so no
    // destructor has to release them.
    wxBitmapButton* picture_ = nullptr;
    wxStaticText* text_ = nullptr;
};

class axesValuesDialog : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(axesValuesDialog);
    wxDECLARE_EVENT_TABLE();

public:
    axesValuesDialog() = default;
    axesValuesDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    // The limits pass through as whole numbers; an axis limit such as 2.5 has no way through this
    // interface.
    int GetMaximum() const;
    int GetMinimum() const;
    bool IsAutomatic() const;
    void SetMaximum(int value);
    void SetMinimum(int value);
    void EnableValueControls(bool enable);
    // The function is kept for the life of the dialog, so whatever it captures must live as long.
    // It returns nothing, so a test can record the message where a real modal box would wait for a
    // click.
    void SetErrorBox(ErrorBoxFunction box) { errorBox_ = std::move(box); }

    wxCheckBox* AutomaticBox() const { return automatic_; }
    // The conversion compiles because NumberField derives from wxSpinCtrl. The compiler must see
    // that class whole, which is why number_field.h is included and not just declared.
    wxSpinCtrl* MaximumSpin() const { return maximum_; }
    wxSpinCtrl* MinimumSpin() const { return minimum_; }

private:
    void OnAutomaticClicked(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    wxCheckBox* automatic_ = nullptr;
    wxStaticText* maximumLabel_ = nullptr;
    wxStaticText* minimumLabel_ = nullptr;
    NumberField* maximum_ = nullptr;
    NumberField* minimum_ = nullptr;
    ErrorBoxFunction errorBox_;
};

class chartOptionsDialog : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(chartOptionsDialog);
    wxDECLARE_EVENT_TABLE();

public:
    chartOptionsDialog() = default;
    chartOptionsDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    void SetWidth(int pixels);
    void SetHeight(int pixels);
    int GetWidth() const;
    int GetHeight() const;
    // The ratio is kept in ratio_, apart from the two fields, so it can outlast an edit that
    // changes only one of them.
    void UpdateRatio();
    void SetErrorBox(ErrorBoxFunction box) { errorBox_ = std::move(box); }

    wxSpinCtrl* WidthSpin() const { return width_; }
    wxSpinCtrl* HeightSpin() const { return height_; }
    wxCheckBox* AspectBox() const { return aspect_; }

private:
    // A wxSpinEvent is also a wxCommandEvent, so a handler with this signature can serve the
    // arrows as well as typed text.
    void OnWidthChanged(wxCommandEvent& event);
    void OnHeightChanged(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    // The other side follows when linked and the aspect box is ticked.
    void Follow(wxSpinCtrl* from, wxSpinCtrl* to, bool fromWidth);

    NumberField* width_ = nullptr;
    NumberField* height_ = nullptr;
    wxCheckBox* aspect_ = nullptr;
    ErrorBoxFunction errorBox_;
    // 1 means equal sides, whichever side is divided by the other, until a real ratio is stored.
    float ratio_ = 1.0f;
    // Starts false, so by the rule given at Follow, a side set before this turns true leaves the
    // other alone even with the aspect box ticked.
    bool linked_ = false;
};

class formatValueAxisDialog : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(formatValueAxisDialog);
    wxDECLARE_EVENT_TABLE();

public:
    formatValueAxisDialog() = default;
    formatValueAxisDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                          const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize,
                          long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    // The digits are shown by a wxChoice, which can select only an entry of its list and has no
    // free text, unlike the combo boxes of the other settings.
    void SetPrecision(int digits);
    int GetPrecision() const;
    // The combo box holds a string but one wxChar passes here, so a separator of two or more
    // characters cannot go through. The decimal separator has the same limit.
    void SetThousandsSeparator(wxChar unit);
    wxChar GetThousandsSeparator() const;
    void SetDecimalSeparator(wxChar unit);
    wxChar GetDecimalSeparator() const;
    // Prefix and suffix are whole strings, so they may be empty or have several characters, which
    // the separators cannot.
    void SetPrefix(const wxString& text);
    wxString GetPrefix() const;
    void SetSuffix(const wxString& text);
    wxString GetSuffix() const;

    wxChoice* PrecisionChoice() const { return precision_; }
    wxComboBox* ThousandsCombo() const { return thousands_; }
    wxComboBox* PrefixCombo() const { return prefix_; }

private:
    void OnOK(wxCommandEvent& event);

    wxChoice* precision_ = nullptr;
    wxComboBox* thousands_ = nullptr;
    wxComboBox* decimal_ = nullptr;
    wxComboBox* prefix_ = nullptr;
    wxComboBox* suffix_ = nullptr;
};

class importOptionsDialog : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(importOptionsDialog);
    wxDECLARE_EVENT_TABLE();

public:
    importOptionsDialog() = default;
    importOptionsDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    // The two answers come from separate check boxes, so neither excludes the other: both, one or
    // none may be true.
    bool GetFirstRowTitles() const;
    bool GetFirstColumnTitles() const;

    wxCheckBox* FirstRowBox() const { return firstRow_; }
    wxCheckBox* FirstColumnBox() const { return firstColumn_; }

private:
    void OnOK(wxCommandEvent& event);

    wxCheckBox* firstRow_ = nullptr;
    wxCheckBox* firstColumn_ = nullptr;
};

class kvTextEntryDialog : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(kvTextEntryDialog);
    wxDECLARE_EVENT_TABLE();

public:
    kvTextEntryDialog() = default;
    kvTextEntryDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    void SetPrompt(const wxString& text);
    void SetValue(const wxString& text);
    // Returned by value, so the caller can keep the text after the dialog on its stack is gone.
    wxString GetValue() const;

    wxTextCtrl* Field() const { return field_; }

private:
    void OnOK(wxCommandEvent& event);
    // This dialog and chartOptionsDialog declare a handler of their own for Cancel; the other
    // dialogs here declare none.
    void OnCancel(wxCommandEvent& event);

    wxStaticText* prompt_ = nullptr;
    wxTextCtrl* field_ = nullptr;
};

// Ends a dialog with `code`: modally run dialogs return it from ShowModal, others are hidden
// with it as their return code.
void EndDialogWith(wxDialog& dialog, int code);

}  // namespace plotvane
