// The style menu's option dialogs: the value axis's range and number format, and the chart's
// size. Each change is one undo step and regenerates the preview without its animation.
#include <cstdint>
#include <limits>

#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/window/main_window.h"

namespace plotvane {

namespace {
constexpr wxWindowID kIdAxesValuesDialog = 10042;
constexpr wxWindowID kIdChartOptionsDialog = 10078;
constexpr wxWindowID kIdFormatValueAxisDialog = 10084;
}  // namespace

void MainWindowClass::OnSetAxesValues(wxCommandEvent&) {
    axesValuesDialog dialog(this, kIdAxesValuesDialog, _("Set Axes Values"));
    std::int32_t value = 0;
    if (m_document->GetAxisMinimum(value)) dialog.SetMinimum(value);
    if (m_document->GetAxisMaximum(value)) dialog.SetMaximum(value);
    if (dialog.ShowModal() != wxID_OK) return;
    TakeUndoSnapshot();
    if (dialog.IsAutomatic()) {
        m_document->ClearAxisMaximum();
        m_document->ClearAxisMinimum();
    } else {
        m_document->SetAxisMaximum(dialog.GetMaximum());
        // An empty minimum field reads as the smallest integer: no minimum.
        const int minimum = dialog.GetMinimum();
        if (minimum == std::numeric_limits<std::int32_t>::min()) {
            m_document->ClearAxisMinimum();
        } else {
            m_document->SetAxisMinimum(minimum);
        }
    }
    SetStatus(_("Axes values successfully changed"));
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnFormatValueAxis(wxCommandEvent&) {
    formatValueAxisDialog dialog(this, kIdFormatValueAxisDialog, _("Value Axis Number Format"));
    dialog.SetPrecision(m_document->GetPrecision());
    dialog.SetThousandsSeparator(m_document->GetThousandsSeparator());
    dialog.SetDecimalSeparator(m_document->GetDecimalSeparator());
    dialog.SetPrefix(FromU16(m_document->GetPrefix().c_str()));
    dialog.SetSuffix(FromU16(m_document->GetSuffix().c_str()));
    if (dialog.ShowModal() != wxID_OK) return;
    TakeUndoSnapshot();
    const int precision = dialog.GetPrecision();
    if (precision == -1) {
        m_document->ClearPrecision();
    } else {
        m_document->SetPrecision(static_cast<std::uint16_t>(precision));
    }
    m_document->SetThousandsSeparator(static_cast<char16_t>(dialog.GetThousandsSeparator()));
    m_document->SetDecimalSeparator(static_cast<char16_t>(dialog.GetDecimalSeparator()));
    m_document->SetPrefix(ToU16(dialog.GetPrefix()).c_str());
    m_document->SetSuffix(ToU16(dialog.GetSuffix()).c_str());
    SetStatus(_("Value Axis successfully formatted"));
    // The Axes tab shows the precision.
    RefreshStylePanel();
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
}

void MainWindowClass::OnResizeChart(wxCommandEvent&) {
    ResizeChart();
}

bool MainWindowClass::ResizeChart() {
    chartOptionsDialog dialog(nullptr, kIdChartOptionsDialog, _("Resize Chart"), wxDefaultPosition,
                              wxSize(400, 300));
    dialog.SetWidth(static_cast<int>(m_document->GetChartWidth()));
    dialog.SetHeight(static_cast<int>(m_document->GetChartHeight()));
    if (dialog.ShowModal() != wxID_OK) return false;
    TakeUndoSnapshot();
    m_document->SetChartWidth(static_cast<std::uint32_t>(dialog.GetWidth()));
    m_document->SetChartHeight(static_cast<std::uint32_t>(dialog.GetHeight()));
    m_document->SetFeatureFlags(kFeatureSound);
    RefreshPreview();
    // A layout with a size of its own keeps it whatever the chart's size; say so, since the
    // preview then does not change its size.
    std::uint32_t width = 0, height = 0;
    m_document->GetMovieSize(width, height);
    if (width != m_document->GetChartWidth() || height != m_document->GetChartHeight()) {
        SetStatus(wxString::Format(
            _("The layout keeps its size of %u x %u: the chart is fitted into it"), width, height));
    }
    return true;
}

}  // namespace plotvane
