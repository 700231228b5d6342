// The text forms of rectangles, matrices and colour transforms that every dump and listing of
// the engine shares. Numbers go through the engine formatter, so reals print fixed-point with six
// decimals whatever the process locale.
#pragma once

#include <array>
#include <cstddef>

#include "engine/core/color_transform.h"
#include "engine/core/matrix.h"
#include "engine/core/rect.h"

namespace quenvar {

// Room for the longest text form with every field at its extreme.
inline constexpr std::size_t kGeometryTextSize = 160;

// A terminated text form held by value, for use as a "%s" argument.
struct GeometryText {
    std::array<char, kGeometryTextSize> chars{};
    const char* Get() const { return chars.data(); }
};

// "(%i %i %i %i)" with xmin, ymin, xmax, ymax.
GeometryText RectText(const Rect& rect);
// "[%g %g %g %g %g %g]" with a..d divided by 65536, then tx and ty.
GeometryText MatrixText(const Matrix& matrix);
// "[(%s%s%s) A(rgba)=(%g %g %g %g) B(rgba)=(%g %g %g %g)]": "Mul(A)/", "Add(B)/" and "Alpha"
// for the flags 1, 2 and 4, the multiply terms divided by 256, then the add terms.
GeometryText ColorTransformText(const ColorTransform& transform);

}  // namespace quenvar
