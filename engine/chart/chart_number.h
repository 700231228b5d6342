// Numbers of the chart expansion: the tidy step of a value axis, the text of an axis label or a
// pie percentage, reading a number out of a data-set cell, and the setters that publish values
// as engine variables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenvar {

class VariableStore;

// Longest axis label (prefix, number and suffix), in units.
inline constexpr std::size_t kAxisLabelUnits = 64;
// A cell without a number.
inline constexpr double kNoChartNumber = -1.7976931348623157e308;

// The step of a value axis whose values reach `magnitude`.
double NiceAxisStep(double magnitude);

// Longest text of FormatChartNumber, in units.
inline constexpr std::size_t kChartNumberUnits = 128;

// "%.*f" of the value with a precision of 0 or more; with a negative (automatic) precision "%G",
// its exponent cut to two digits when it is below 100. At most kChartNumberUnits units.
std::u16string FormatChartNumber(double value, int precision);

// Prefix + the value rounded to the precision ("%f" when automatic), its integer digits grouped
// by the thousand separator, its fraction as FormatChartNumber writes it after the decimal
// separator (dropped when that is 0) + suffix, cut to kAxisLabelUnits. A separator of 0 means
// none.
std::u16string FormatAxisNumber(double value, int precision, std::u16string_view prefix,
                                std::u16string_view suffix, char16_t decimalSeparator,
                                char16_t thousandSeparator);

// The number in a cell as the chart reads it: text before the first digit, sign or point is
// skipped, commas are dropped, and the number ends at the first other unit after a digit.
// kNoChartNumber when there is no number.
double ReadChartNumber(std::u16string_view cell);

// The engine variables' value forms: decimal, "%.16g" (or "0" below 0.0001 in magnitude),
// "#aarrggbb" ("#rrggbb" without alpha). 1, 0 when memory runs out.
int SetChartInteger(VariableStore& store, std::u16string_view name, std::int32_t value);
int SetChartNumber(VariableStore& store, std::u16string_view name, double value);
int SetChartColor(VariableStore& store, std::u16string_view name, std::uint32_t color,
                  bool withAlpha = true);
std::u16string ChartNumberText(double value);
std::u16string ChartColorText(std::uint32_t color);

}  // namespace quenvar
