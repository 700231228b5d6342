// How much of its attributes' texts a chart tag reads: what lies beyond is left out.
#pragma once

#include <cstddef>

namespace quenvar {

// Longest column and data-set name, series title and short texts, in UTF-16 units.
inline constexpr std::size_t kChartNameUnits = 51;
inline constexpr std::size_t kChartTitleUnits = 255;

}  // namespace quenvar
