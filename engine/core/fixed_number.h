// Fixed-point reals written without a format string: the numbers of PDF content streams (a
// coordinate, a colour channel or a matrix term each), many thousands a page.
#pragma once

#include <cstddef>

namespace quenvar {

// Room that FixedToChars may need: a sign, the 309 integer digits of the largest double, the
// point and 9 decimals.
inline constexpr std::size_t kFixedCharsRoom = 328;

// Writes `value` with `decimals` decimals (clamped to 0 to 9) exactly as the engine formatter's
// "%.Nf" (and its "%.Ng") prints it: the fraction scaled and rounded half up, the whole part in
// full and never an exponent, a '-' for every value below zero (so -0.001 at two decimals is
// "-0.00" while -0.0 is "0.00"), "nan", "inf" and "-inf". `out` must hold kFixedCharsRoom
// chars; returns how many were written.
std::size_t FixedToChars(char* out, double value, int decimals);

}  // namespace quenvar
