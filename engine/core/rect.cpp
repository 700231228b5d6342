#include "engine/core/rect.h"

#include "engine/core/math_util.h"

namespace quenvar {

void Rect::Clear() {
    xmin = xmax = ymin = ymax = 0;
}

// Moving or scaling nothing leaves nothing: the empty rectangle keeps its marker values, which
// would otherwise turn into a huge inverted rectangle that stretches every bounds it joins.
void Rect::Offset(std::int32_t dx, std::int32_t dy) {
    if (IsRectEmpty(*this)) return;
    xmin = SaturateToInt32(std::int64_t{xmin} + dx);
    xmax = SaturateToInt32(std::int64_t{xmax} + dx);
    ymin = SaturateToInt32(std::int64_t{ymin} + dy);
    ymax = SaturateToInt32(std::int64_t{ymax} + dy);
}

void Rect::Scale(double sx, double sy) {
    if (IsRectEmpty(*this)) return;
    xmin = TruncateToInt32(xmin * sx);
    xmax = TruncateToInt32(xmax * sx);
    ymin = TruncateToInt32(ymin * sy);
    ymax = TruncateToInt32(ymax * sy);
}

void Rect::ScaleF(float sx, float sy) {
    if (IsRectEmpty(*this)) return;
    xmin = TruncateToInt32(static_cast<float>(xmin) * sx);
    xmax = TruncateToInt32(static_cast<float>(xmax) * sx);
    ymin = TruncateToInt32(static_cast<float>(ymin) * sy);
    ymax = TruncateToInt32(static_cast<float>(ymax) * sy);
}

void SetRectEmpty(Rect& rect) {
    rect = Rect{};
}

int IsRectEmpty(const Rect& rect) {
    return rect.xmin == kEmptyRectMin && rect.xmax == kEmptyRectMax && rect.ymin == kEmptyRectMin &&
           rect.ymax == kEmptyRectMax;
}

void ExtendRectByRect(Rect& rect, const Rect& other) {
    if (IsRectEmpty(other)) return;
    ExtendRectByPoint(rect, other.xmin, other.ymin);
    ExtendRectByPoint(rect, other.xmax, other.ymax);
}

}  // namespace quenvar
