// SWF-style affine matrices: a..d in 16.16 fixed point, tx and ty in twips, and a float twin
// used to transform points and rectangles.
#pragma once

#include <cstdint>

#include "engine/core/rect.h"

namespace quenvar {

inline constexpr std::int32_t kFixedOne = 0x10000;

// A point maps as x' = a*x + c*y + tx, y' = b*x + d*y + ty. Starts as the identity.
struct Matrix {
    std::int32_t a = kFixedOne;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = kFixedOne;
    std::int32_t tx = 0;
    std::int32_t ty = 0;

    void SetIdentity();
    // 1 when the matrix equals the identity exactly, else 0.
    int IsIdentity() const;
    // 1 when all six fields are equal, else 0.
    int Equals(const Matrix& other) const;
    // The matrix that applies `first`, then `second`; `out` may be either of them. Products
    // saturate at the int32 range instead of wrapping.
    static void Concat(const Matrix& first, const Matrix& second, Matrix& out);
    // Scales the local coordinates before the transform: a and b by sx, c and d by sy
    // (truncated toward zero, saturating).
    void Scale(float sx, float sy);
    // Replaces a rectangle by the bounding box of its transformed corners (see MatrixF).
    void TransformRect(Rect& rect) const;
};

// a..d as plain reals (the 16.16 value divided by 65536), tx and ty in twips.
struct MatrixF {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    static MatrixF FromMatrix(const Matrix& matrix);
    // Transforms an integer point in place; results truncated toward zero and saturated.
    void TransformPoint(std::int32_t& x, std::int32_t& y) const;
    // Replaces a rectangle by the bounding box of its four transformed corners. The empty
    // rectangle stays empty.
    void TransformRect(Rect& rect) const;
};

}  // namespace quenvar
