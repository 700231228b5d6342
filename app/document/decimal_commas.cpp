#include "app/document/decimal_commas.h"

#include "app/document/chart_document.h"
#include "app/document/document_text.h"
#include "engine/chart/chart_number.h"
#include "engine/core/compile_state.h"
#include "engine/core/session/engine_session.h"

namespace plotvane {

namespace {

// The code of the warning about a comma left out of a cell's number.
constexpr std::int32_t kDecimalCommaWarningCode = 2002;
// Cells named one by one; the others are counted, so that a table full of commas is told in a
// few lines.
constexpr std::size_t kNamedCells = 3;
// Units of a cell, label or title a warning shows.
constexpr std::size_t kShownUnits = 40;
// Units the chart reads of a number at most (quenvar::ReadChartNumber).
constexpr std::size_t kNumberUnits = 63;

bool IsDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

}  // namespace

bool HasDecimalComma(std::u16string_view cell) {
    // The units the chart reads: from the first digit, sign or point on, commas passed over,
    // up to the first other unit after a digit.
    bool started = false, digit = false, point = false;
    std::size_t collected = 0;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const char16_t unit = cell[i];
        if (unit == u',') {
            // One the number runs over, or one right before its first digit (",5" is drawn as 5).
            std::size_t digits = 0;
            while (i + 1 + digits < cell.size() && IsDigit(cell[i + 1 + digits])) ++digits;
            // Digits past the units the chart reads are not part of its number.
            if (digits > 0 && collected < kNumberUnits && (point || digits != 3)) return true;
            continue;
        }
        const bool numeric = IsDigit(unit) || unit == u'+' || unit == u'-' || unit == u'.';
        if (!started && !numeric) continue;
        started = true;
        if (numeric) {
            if (++collected > kNumberUnits) return false;
            digit = digit || IsDigit(unit);
            point = point || unit == u'.';
        } else if (digit) {
            return false;
        }
    }
    return false;
}

void ChartDocument::ReportDecimalCommas() {
    const std::int32_t rows = GetRowCount();
    std::size_t found = 0;
    for (std::size_t s = 0; s < series_.size(); ++s) {
        const ChartSeries& series = *series_[s];
        if (series.valueColumn.empty()) continue;
        for (std::int32_t row = 0; row < rows; ++row) {
            const char16_t* cell =
                engine_->GetDataSetItem(dataSetName_.c_str(), series.valueColumn.c_str(), row);
            if (cell == nullptr || !HasDecimalComma(cell) || ++found > kNamedCells) continue;
            const char16_t* label = GetLabel(row);
            std::u16string where = u"row " + Decimal(row + 1);
            if (label != nullptr && *label != 0)
                where += u" '" + ShownPart(label, kShownUnits) + u"'";
            where += u", series " + Decimal(static_cast<std::int64_t>(s) + 1);
            if (series.valueTitle && !series.valueTitle->empty())
                where += u" '" + ShownPart(*series.valueTitle, kShownUnits) + u"'";
            const std::u16string number = quenvar::ChartNumberText(quenvar::ReadChartNumber(cell));
            engine_->GetCompileState().ReportError(
                quenvar::kMessageWarning, -1, kDecimalCommaWarningCode,
                u"Cell '%ls' (%ls) is read as %ls: commas are left out of numbers, which is right "
                u"only for those that separate thousands",
                ShownPart(cell, kShownUnits).c_str(), where.c_str(), number.c_str());
        }
    }
    if (found <= kNamedCells) return;
    const std::size_t more = found - kNamedCells;
    engine_->GetCompileState().ReportError(
        quenvar::kMessageWarning, -1, kDecimalCommaWarningCode,
        more == 1 ? u"%ls more cell holds a comma that does not separate thousands, and is read "
                    u"without it"
                  : u"%ls more cells hold a comma that does not separate thousands, and are read "
                    u"without it",
        Decimal(static_cast<std::int64_t>(more)).c_str());
}

}  // namespace plotvane
