#include "engine/chart/chart_number.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/formatter.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"

namespace quenvar {
namespace {

struct StepBand {
    double upTo;     // the band ends at this magnitude
    bool inclusive;  // ... and includes it
    double step;
};

// The boundaries are exactly these numbers (49, not 50; 4875, not 5000).
constexpr std::array<StepBand, 15> kStepBands = {{{0.0001, true, 0.00001},
                                                  {0.001, true, 0.0001},
                                                  {0.01, true, 0.001},
                                                  {0.1, true, 0.01},
                                                  {1.0, true, 0.1},
                                                  {2.5, true, 0.5},
                                                  {10.0, false, 1.0},
                                                  {49.0, false, 5.0},
                                                  {98.0, false, 10.0},
                                                  {197.0, false, 20.0},
                                                  {496.0, false, 50.0},
                                                  {995.0, false, 100.0},
                                                  {1950.0, false, 200.0},
                                                  {4875.0, false, 500.0},
                                                  {10000.0, true, 1000.0}}};

std::u16string Format(const char16_t* format, auto... args) {
    std::array<char16_t, 400> buffer{};
    if (SPrintfW(buffer, format, args...) < 0) return u"";
    return std::u16string(buffer.data());
}

std::u16string GroupDigits(std::uint64_t value, char16_t separator) {
    std::u16string digits = Format(u"%llu", static_cast<unsigned long long>(value));
    if (separator == 0) return digits;
    std::u16string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) grouped.push_back(separator);
        grouped.push_back(digits[i]);
    }
    return grouped;
}

}  // namespace

double NiceAxisStep(double magnitude) {
    for (const StepBand& band : kStepBands) {
        if (magnitude < band.upTo || (band.inclusive && magnitude == band.upTo)) return band.step;
    }
    if (!std::isfinite(magnitude)) return 1e300;
    double power = 100000.0;
    while (magnitude > power && power < 1e300) power *= 10.0;
    return power / 10.0;
}

std::u16string FormatChartNumber(double value, int precision) {
    if (precision >= 0) return Format(u"%.*f", precision, value);
    // Enough digits for a double's significance, then the trailing zeros dropped: "%G" would
    // give an exponent for small fractions, which no label can show.
    std::u16string text = Format(u"%.*f", 15, value);
    if (text.find(u'.') != std::u16string::npos) {
        while (!text.empty() && text.back() == u'0') text.pop_back();
        if (!text.empty() && text.back() == u'.') text.pop_back();
    }
    if (text == u"-0") text = u"0";
    return text;
}

std::u16string FormatAxisNumber(double value, int precision, std::u16string_view prefix,
                                std::u16string_view suffix, char16_t decimalSeparator,
                                char16_t thousandSeparator) {
    // Rounded first, so that 999.999 at two digits splits as 1000 and .00.
    std::u16string rounded = precision >= 0 ? Format(u"%.*f", precision, value)
                                            : FormatChartNumber(value, -1);
    std::u16string text;
    std::u16string_view digits = rounded;
    bool negative = false;
    if (!digits.empty() && digits[0] == u'-') {
        digits.remove_prefix(1);
        negative = digits.find_first_not_of(u"0.") != std::u16string_view::npos;
    }
    const std::size_t point = digits.find(u'.');
    const std::u16string_view whole = digits.substr(0, point);
    if (negative) text.push_back(u'-');
    if (whole.size() <= 19) {
        text += GroupDigits(std::strtoull(std::string(whole.begin(), whole.end()).c_str(),
                                          nullptr, 10),
                            thousandSeparator);
    } else {
        text.append(whole);  // beyond 64 bits: the digits as they are, ungrouped
    }
    if (precision != 0 && point != std::u16string_view::npos && decimalSeparator != 0) {
        text.push_back(decimalSeparator);
        text.append(digits.substr(point + 1));
    }
    std::u16string result(prefix);
    result += text;
    result += suffix;
    if (result.size() > kAxisLabelUnits) result.resize(kAxisLabelUnits);
    return result;
}

double ReadChartNumber(std::u16string_view cell) {
    std::u16string collected;
    bool started = false;
    bool digit = false;
    for (char16_t unit : cell) {
        const bool isDigit = unit >= u'0' && unit <= u'9';
        const bool numeric = isDigit || unit == u'+' || unit == u'-' || unit == u'.';
        if (!started) {
            if (!numeric) continue;
            started = true;
        }
        if (numeric) {
            if (collected.size() >= 63) break;
            collected.push_back(unit);
            digit = digit || isDigit;
        } else if (unit == u',') {
            continue;
        } else if (digit) {
            break;
        }
    }
    if (collected.empty()) return kNoChartNumber;
    const char16_t* cursor = collected.c_str();
    const double value = CursorReadDoubleW(cursor);
    return std::isfinite(value) ? value : kNoChartNumber;
}

std::u16string ChartNumberText(double value) {
    if (std::fabs(value) < 0.0001) return u"0";
    return Format(u"%.16g", value);
}

std::u16string ChartColorText(std::uint32_t color) { return Format(u"#%0.8x", color); }

int SetChartInteger(VariableStore& store, std::u16string_view name, std::int32_t value) {
    return store.SetText(name, Format(u"%d", value));
}

int SetChartNumber(VariableStore& store, std::u16string_view name, double value) {
    return store.SetText(name, ChartNumberText(value));
}

int SetChartColor(VariableStore& store, std::u16string_view name, std::uint32_t color,
                  bool withAlpha) {
    return store.SetText(name, withAlpha ? ChartColorText(color)
                                         : Format(u"#%0.6x", color & 0xFFFFFFu));
}

}  // namespace quenvar
