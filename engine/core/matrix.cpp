/*
 * Combines and applies affine transforms. Composition stays in integers: each 16.16 product is
 * formed in 64 bits, shifted back, then added with saturation. Points and rectangles go through a
 * MatrixF made from the fixed-point fields, and the results return to int32 through
 * TruncateToInt32.
 */
#include "engine/core/matrix.h"

#include <limits>

#include "engine/core/math_util.h"

namespace quenvar {
namespace {

// One 16.16 product: a signed 64-bit product shifted right by 16.
std::int64_t FixedProduct(std::int32_t x, std::int32_t y) {
    // 1.5 times 2.0 is 98304 * 131072 >> 16 = 196608, which is 3.0. The shift rounds toward
    // negative infinity, so -1 times 1 gives -1, not 0.
    return (std::int64_t{x} * y) >> 16;
}

// The sum of two products, each cut to 32 bits on its own, plus an unshifted term.
std::int32_t FixedSum(std::int64_t p, std::int64_t q, std::int32_t unshifted = 0) {
    // Cutting each product first matters near the limit: 2147483648 and -1 give 2147483646, not
    // 2147483647. The first operand is 64-bit, so the three terms cannot overflow before the last
    // cut.
    return SaturateToInt32(std::int64_t{SaturateToInt32(p)} + SaturateToInt32(q) + unshifted);
}

}  // namespace

void Matrix::SetIdentity() {
    *this = Matrix{};
}

int Matrix::IsIdentity() const {
    return Equals(Matrix{});
}

int Matrix::Equals(const Matrix& other) const {
    return a == other.a && b == other.b && c == other.c && d == other.d && tx == other.tx &&
           ty == other.ty;
}

void Matrix::Concat(const Matrix& first, const Matrix& second, Matrix& out) {
    const Matrix& f = first;
    const Matrix& s = second;
    Matrix result;
    result.a = FixedSum(FixedProduct(f.a, s.a), FixedProduct(f.b, s.c));
    result.b = FixedSum(FixedProduct(f.a, s.b), FixedProduct(f.b, s.d));
    result.c = FixedSum(FixedProduct(f.c, s.a), FixedProduct(f.d, s.c));
    result.d = FixedSum(FixedProduct(f.c, s.b), FixedProduct(f.d, s.d));
    // The first translation passes through the second matrix's linear part, then s.tx is added in
    // twips. With f.tx = 100, f.ty = 0, s.a = 2.0 and s.tx = 10 the result is 210.
    result.tx = FixedSum(FixedProduct(f.tx, s.a), FixedProduct(f.ty, s.c), s.tx);
    result.ty = FixedSum(FixedProduct(f.tx, s.b), FixedProduct(f.ty, s.d), s.ty);
    out = result;
}

void Matrix::Scale(float sx, float sy) {
    a = TruncateToInt32(static_cast<float>(a) * sx);
    b = TruncateToInt32(static_cast<float>(b) * sx);
    c = TruncateToInt32(static_cast<float>(c) * sy);
    d = TruncateToInt32(static_cast<float>(d) * sy);
}

void Matrix::TransformRect(Rect& rect) const {
    MatrixF::FromMatrix(*this).TransformRect(rect);
}

MatrixF MatrixF::FromMatrix(const Matrix& matrix) {
    constexpr float kScale = 1.0f / 65536.0f;
    return MatrixF{static_cast<float>(matrix.a) * kScale, static_cast<float>(matrix.b) * kScale,
                   static_cast<float>(matrix.c) * kScale, static_cast<float>(matrix.d) * kScale,
                   static_cast<float>(matrix.tx),         static_cast<float>(matrix.ty)};
}

void MatrixF::TransformPoint(std::int32_t& x, std::int32_t& y) const {
    // Summed in double so that twips far from the origin keep their precision.
    const double px = x;
    // Both inputs are copied because x is overwritten before y is computed from it.
    const double py = y;
    x = TruncateToInt32(double{a} * px + double{c} * py + double{tx});
    y = TruncateToInt32(double{b} * px + double{d} * py + double{ty});
}

void MatrixF::TransformRect(Rect& rect) const {
    if (IsRectEmpty(rect)) return;
    const std::int32_t corners[4][2] = {{rect.xmin, rect.ymin},
                                        {rect.xmax, rect.ymin},
                                        {rect.xmax, rect.ymax},
                                        {rect.xmin, rect.ymax}};
    // The box starts inside out, so the first corner replaces every side. A quarter turn (x' = -y,
    // y' = x) takes x 0..10, y 0..20 to x -20..0, y 0..10, which is why all four corners are
    // mapped.
    Rect bounds{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
                std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
    for (const auto& corner : corners) {
        std::int32_t x = corner[0];
        std::int32_t y = corner[1];
        TransformPoint(x, y);
        ExtendRectByPoint(bounds, x, y);
    }
    rect = bounds;
}

}  // namespace quenvar
