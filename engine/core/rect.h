// Integer rectangles in twips, fields in the order of the SWF RECT record.
#pragma once

#include <cstdint>

namespace quenvar {

inline constexpr std::int32_t kEmptyRectMin = 0x1fffffff;
inline constexpr std::int32_t kEmptyRectMax = -0x20000000;

// Bounds that start empty: extending the empty rectangle by a point gives exactly that point.
struct Rect {
    std::int32_t xmin = kEmptyRectMin;
    std::int32_t xmax = kEmptyRectMax;
    std::int32_t ymin = kEmptyRectMin;
    std::int32_t ymax = kEmptyRectMax;

    // A zero-size rectangle at the origin, not the empty one.
    void Clear();
    // Moves both x bounds by dx and both y bounds by dy, saturating at the int32 range.
    void Offset(std::int32_t dx, std::int32_t dy);
    // Multiplies the x bounds by sx and the y bounds by sy, truncating toward zero and saturating.
    void Scale(double sx, double sy);
    void ScaleF(float sx, float sy);
};

void SetRectEmpty(Rect& rect);
// 1 when all four values are exactly those of the empty rectangle, else 0.
int IsRectEmpty(const Rect& rect);
// Moves each bound outward only, so that the point lies inside.
inline void ExtendRectByPoint(Rect& rect, std::int32_t x, std::int32_t y) {
    if (x < rect.xmin) rect.xmin = x;
    if (x > rect.xmax) rect.xmax = x;
    if (y < rect.ymin) rect.ymin = y;
    if (y > rect.ymax) rect.ymax = y;
}
// Includes another rectangle's corners; an empty rectangle adds nothing.
void ExtendRectByRect(Rect& rect, const Rect& other);

}  // namespace quenvar
