/*
 * Turns doubles into short chart text and back again, and picks the spacing of axis ticks. The
 * number and colour text goes through one printf-style helper with a fixed buffer. An axis label
 * is rounded to text first, and its sign, integer digits and fraction are then taken from that
 * rounded text so that they agree with each other. The setters format a value and hand the text to
 * the variable store, returning the store's result unchanged. Nothing here keeps state between
 * calls.
 */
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

// Bands are tried from the top and the first match wins, so the rows must stay in ascending order
// of upTo.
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

// Yields an empty string when SPrintfW reports a negative result, so callers must cope with empty
// text.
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
        // A separator goes in wherever the digits left are a multiple of three: 1234567 gets one
        // before index 1 (six left) and index 4 (three left), giving 1,234,567. The test on i
        // keeps 123456 from starting with one.
        if (i != 0 && (digits.size() - i) % 3 == 0) grouped.push_back(separator);
        grouped.push_back(digits[i]);
    }
    return grouped;
}

}  // namespace

double NiceAxisStep(double magnitude) {
    for (const StepBand& band : kStepBands) {
        // At 49 exactly the exclusive band fails and the next one gives 10, while 2.5 still gets
        // 0.5. Zero and negative magnitudes fall into the first band.
        if (magnitude < band.upTo || (band.inclusive && magnitude == band.upTo)) return band.step;
    }
    // NaN fails every comparison above and lands here together with infinity.
    if (!std::isfinite(magnitude)) return 1e300;
    // Beyond the table the step is a tenth of the power of ten that covers the magnitude: 25000
    // and 100000 give 10000, 100001 gives 100000. The 1e300 bound keeps power from overflowing to
    // infinity for the largest doubles.
    double power = 100000.0;
    while (magnitude > power && power < 1e300) power *= 10.0;
    return power / 10.0;
}

std::u16string FormatChartNumber(double value, int precision) {
    std::u16string text = precision >= 0 ? Format(u"%.*f", precision, value) : Format(u"%G", value);
    if (text.size() > kChartNumberUnits) text.resize(kChartNumberUnits);
    if (precision >= 0) return text;
    // An exponent below 100 keeps two digits: "1E+005" becomes "1E+05".
    const std::size_t exponent = text.find(u'E');
    if (exponent == std::u16string::npos) return text;
    std::size_t digits = exponent + 1;
    if (digits < text.size() && (text[digits] == u'+' || text[digits] == u'-')) ++digits;
    if (text.compare(digits, 2, u"00") == 0) {
        // For "1E+005" digits is 3 and the search from 4 stops at the 5, so one zero goes. The
        // zero at digits itself stays, which leaves two digits.
        const std::size_t zeros = text.find_first_not_of(u'0', digits + 1);
        text.erase(digits + 1, (zeros == std::u16string::npos ? text.size() : zeros) - digits - 1);
    }
    return text;
}

std::u16string FormatAxisNumber(double value, int precision, std::u16string_view prefix,
                                std::u16string_view suffix, char16_t decimalSeparator,
                                char16_t thousandSeparator) {
    // Rounded first, so that 999.999 at two digits splits as 1000 and .00.
    const std::u16string rounded =
        precision >= 0 ? Format(u"%.*f", precision, value) : Format(u"%f", value);
    const char16_t* cursor = rounded.c_str();
    const double r = CursorReadDoubleW(cursor);
    std::u16string text;
    // The sign comes from the rounded value, so -0.001 at two digits gives 0.00 without a minus.
    if (r < 0) text.push_back(u'-');
    // The integer digits as the rounding wrote them: exact also beyond 32 and 64 bits.
    std::u16string_view whole = rounded;
    if (!whole.empty() && whole[0] == u'-') whole.remove_prefix(1);
    whole = whole.substr(0, whole.find(u'.'));
    // Any 19-digit number fits in 64 unsigned bits, but not every 20-digit one does.
    if (whole.size() <= 19) {
        text +=
            GroupDigits(std::strtoull(std::string(whole.begin(), whole.end()).c_str(), nullptr, 10),
                        thousandSeparator);
    } else {
        text.append(whole);  // beyond 64 bits: the digits as they are, ungrouped
    }
    const double f = std::fabs(r - std::trunc(r));
    if (precision != 0 && decimalSeparator != 0 && std::isfinite(f)) {
        std::u16string fraction = FormatChartNumber(f, precision);
        if (fraction.find(u'E') != std::u16string::npos) {
            // Below 0.0001 "%G" writes an exponent; the rounding kept six decimals, so those.
            fraction = Format(u"%.6f", f);
            while (fraction.back() == u'0') fraction.pop_back();
        }
        // An automatic precision writes a zero fraction as a lone "0", so whole numbers get no
        // decimal separator. Otherwise the leading "0." is skipped: 0.25 adds "25".
        if (fraction.size() > 1) {
            text.push_back(decimalSeparator);
            text.append(fraction, 2);
        }
    }
    std::u16string result(prefix);
    result += text;
    result += suffix;
    // The cut is made at the end, so the suffix is lost before the number.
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
            // Caps the text handed to the parser at 63 units; the rest of a longer number is
            // ignored.
            if (collected.size() >= 63) break;
            collected.push_back(unit);
            digit = digit || isDigit;
        } else if (unit == u',') {
            continue;
        } else if (digit) {
            // Before the first digit, other units are passed over without ending the number, so "-
            // 12 kg" reads as -12: the first space is skipped and the second one stops the loop.
            break;
        }
    }
    if (collected.empty()) return kNoChartNumber;
    const char16_t* cursor = collected.c_str();
    const double value = CursorReadDoubleW(cursor);
    return std::isfinite(value) ? value : kNoChartNumber;
}

std::u16string ChartNumberText(double value) {
    // "%g" switches to an exponent below 0.0001, so this limit also keeps small values out of that
    // notation.
    if (std::fabs(value) < 0.0001) return u"0";
    return Format(u"%.16g", value);
}

std::u16string ChartColorText(std::uint32_t color) {
    return Format(u"#%0.8x", color);
}

int SetChartInteger(VariableStore& store, std::u16string_view name, std::int32_t value) {
    return store.SetText(name, Format(u"%d", value));
}

int SetChartNumber(VariableStore& store, std::u16string_view name, double value) {
    return store.SetText(name, ChartNumberText(value));
}

int SetChartColor(VariableStore& store, std::u16string_view name, std::uint32_t color,
                  bool withAlpha) {
    // The mask is needed because a precision of 6 is only a minimum width: 0x80ff8000 would
    // otherwise print all eight digits instead of "#ff8000".
    return store.SetText(name,
                         withAlpha ? ChartColorText(color) : Format(u"#%0.6x", color & 0xFFFFFFu));
}

}  // namespace quenvar
