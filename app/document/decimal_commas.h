// Commas in the numbers of value cells. The chart reads a cell's number leaving its commas out
// (quenvar::ReadChartNumber): right for "1,234", but "62,5" is drawn as 625 and "1.234,5" as
// 1.2345, so such cells are named in a warning.
#pragma once

#include <string_view>

namespace plotvane {

// Whether the number the chart reads from the cell runs over (or starts right after) a comma
// that does not separate thousands: one followed by digits, but not by exactly three, or one
// after the decimal point. Commas elsewhere change nothing and do not count.
bool HasDecimalComma(std::u16string_view cell);

}  // namespace plotvane
