/*
 * Builds the generic progress dialog, then relabels its cancel button, which is there only when
 * the style includes wxPD_CAN_ABORT.
 */
#include "app/window/progress_dialog2.h"

#include <wx/button.h>
#include <wx/intl.h>

wxIMPLEMENT_ABSTRACT_CLASS(wxProgressDialog2, wxGenericProgressDialog);

wxProgressDialog2::wxProgressDialog2(const wxString& title, const wxString& message, int maximum,
                                     wxWindow* parent, int style)
    : wxGenericProgressDialog(title, message, maximum, parent, style) {
    if (auto* button = wxDynamicCast(FindWindow(wxID_CANCEL), wxButton)) {
        const wxString padding(wxT(' '), 12);
        button->SetLabel(padding + _("Done") + padding);
        // The base constructor sized the dialog for the old, shorter label.
        Layout();
        Fit();
    }
}
