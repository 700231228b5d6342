// The texts the grid hands to the chart document: a column of cells, the row labels, tooltips
// and links. Each field is enclosed in U+001F (a U+001F inside is doubled), so that commas,
// quotes, line breaks and leading blanks come through as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plotvane {

// The fields enclosed and joined with ',' (none after the last).
std::u16string EnclosedFields(const std::vector<std::u16string>& fields);

// Each unit of a colour as "%02x%02x%02x", red first.
std::u16string HexColorText(unsigned red, unsigned green, unsigned blue);

}  // namespace plotvane
