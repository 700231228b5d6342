/*
 * Renders rectangles, matrices and colour transforms as short text. Each function formats straight
 * into a fresh fixed-size array and returns it by value, so callers share no buffer. SNPrintfA is
 * given the array's size, which bounds the text and keeps it terminated.
 */
#include "engine/core/geometry_text.h"

#include "engine/core/formatter.h"

namespace quenvar {

GeometryText RectText(const Rect& rect) {
    GeometryText text;
    SNPrintfA(text.chars.data(), text.chars.size(), "(%i %i %i %i)", rect.xmin, rect.ymin,
              rect.xmax, rect.ymax);
    return text;
}

GeometryText MatrixText(const Matrix& matrix) {
    GeometryText text;
    // An a of 98304 prints as 1.500000. The casts of tx and ty are needed because "%g" reads a
    // double from the variable arguments.
    SNPrintfA(text.chars.data(), text.chars.size(), "[%g %g %g %g %g %g]", matrix.a / 65536.0,
              matrix.b / 65536.0, matrix.c / 65536.0, matrix.d / 65536.0,
              static_cast<double>(matrix.tx), static_cast<double>(matrix.ty));
    return text;
}

GeometryText ColorTransformText(const ColorTransform& transform) {
    const auto& t = transform.terms;
    const std::uint32_t flags = transform.flags;
    GeometryText text;
    // The flags only choose the labels; all eight terms print regardless. With the multiply flag
    // alone the label is "Mul(A)/", slash included, and a multiply term of 128 prints as 0.500000.
    SNPrintfA(text.chars.data(), text.chars.size(),
              "[(%s%s%s) A(rgba)=(%g %g %g %g) B(rgba)=(%g %g %g %g)]",
              (flags & kColorTransformMultiply) ? "Mul(A)/" : "",
              (flags & kColorTransformAdd) ? "Add(B)/" : "",
              (flags & kColorTransformAlpha) ? "Alpha" : "", t[0].multiply / 256.0,
              t[1].multiply / 256.0, t[2].multiply / 256.0, t[3].multiply / 256.0,
              static_cast<double>(t[0].add), static_cast<double>(t[1].add),
              static_cast<double>(t[2].add), static_cast<double>(t[3].add));
    return text;
}

}  // namespace quenvar
