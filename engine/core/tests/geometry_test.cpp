/*
 * Pins the arithmetic of the integer geometry types: helpers for rounding and conversion,
 * rectangles, matrices, colour transforms and their text dumps. The Make functions build operands,
 * the operation runs in place or into an output, and the Expect helpers compare the fields. Most
 * cases concern the edges: which way fractions go, results that saturate instead of wrapping,
 * empty rectangles that must stay empty, and outputs that are also operands. The rounding differs
 * between operations, so a shared helper cannot be swapped in without checking these numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/color_transform.h"
#include "engine/core/geometry_text.h"
#include "engine/core/math_util.h"
#include "engine/core/matrix.h"
#include "engine/core/rect.h"

namespace quenvar {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Takes both x bounds before the y bounds, unlike RectText, which prints xmin, ymin, xmax, ymax.
Rect MakeRect(std::int32_t xmin, std::int32_t xmax, std::int32_t ymin, std::int32_t ymax) {
    return Rect{xmin, xmax, ymin, ymax};
}

void ExpectRect(const Rect& r, std::int32_t xmin, std::int32_t xmax, std::int32_t ymin,
                std::int32_t ymax) {
    EXPECT_EQ(r.xmin, xmin);
    EXPECT_EQ(r.xmax, xmax);
    EXPECT_EQ(r.ymin, ymin);
    EXPECT_EQ(r.ymax, ymax);
}

// The four factors a to d are fixed-point with 16 fraction bits, so 0x10000 is 1.0 and 0x8000 is
// 0.5. The translations tx and ty are plain integers.
Matrix MakeMatrix(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t tx,
                  std::int32_t ty) {
    return Matrix{a, b, c, d, tx, ty};
}

TEST(GeometryMath, BitWidthAndMagnitude) {
    // The width is the position of the highest set bit: 15 needs 4 bits, 16 needs 5, and zero
    // needs none.
    const struct {
        std::uint32_t value;
        int bits;
    } widths[] = {{0, 0}, {1, 1}, {15, 4}, {16, 5}, {0x7fffffff, 31}, {0xffffffff, 32}};
    for (const auto& row : widths) EXPECT_EQ(BitWidth(row.value), row.bits) << row.value;

    EXPECT_EQ(MaxMagnitude(-7, 5), 7u);
    EXPECT_EQ(MaxMagnitude(3, 5), 5u);
    // The magnitude of the smallest int32 is 2^31, which only an unsigned result can hold.
    EXPECT_EQ(MaxMagnitude(kMin, 0), 0x80000000u);
}

TEST(GeometryMath, RoundingAndRotation) {
    // Halves go up towards positive infinity, so -2.5 gives -2, where std::round would give -3.
    EXPECT_EQ(Round(-2.5), -2.0);
    EXPECT_EQ(RoundF(2.5f), 3.0f);
    // The remainder takes the sign of the dividend: -7 is -2 * 3 - 1.
    EXPECT_EQ(Fmod(-7.0, 3.0), -1.0);

    double x = 10.0;
    double y = 0.0;
    // The angle is in degrees and the point is changed in place. The checks allow a tolerance
    // because the cosine of 90 degrees does not come out as an exact zero in floating point.
    RotatePoint(90.0, x, y);
    EXPECT_NEAR(x, 0.0, 1e-9);
    EXPECT_NEAR(y, 10.0, 1e-9);
}

TEST(GeometryMath, ConversionsSaturate) {
    EXPECT_EQ(TruncateToInt32(-7.9), -7);
    // A plain cast of an out-of-range double is undefined in C++, so the conversion has to clamp
    // first and give NaN a fixed result of 0.
    EXPECT_EQ(TruncateToInt32(1e20), kMax);
    EXPECT_EQ(TruncateToInt32(-1e20), kMin);
    EXPECT_EQ(TruncateToInt32(std::nan("")), 0);
    EXPECT_EQ(SaturateToInt16(40000), 32767);
    EXPECT_EQ(SaturateToInt16(-40000), -32768);
}

TEST(Rect, EmptyRectangleAndExtension) {
    // A default rectangle holds the empty marker. The first point replaces all four bounds, giving
    // a zero-size rectangle at (5, -7) that is no longer empty.
    Rect r;
    EXPECT_EQ(IsRectEmpty(r), 1);
    ExtendRectByPoint(r, 5, -7);
    ExpectRect(r, 5, 5, -7, -7);
    EXPECT_EQ(IsRectEmpty(r), 0);

    ExtendRectByPoint(r, 2, 3);  // bounds only move outward
    ExtendRectByPoint(r, 4, 0);
    ExpectRect(r, 2, 5, -7, 3);

    ExtendRectByRect(r, MakeRect(-10, 0, 0, 20));
    ExpectRect(r, -10, 5, -7, 20);

    // Extending by nothing changes nothing, also when the target is empty itself.
    ExtendRectByRect(r, Rect{});
    ExpectRect(r, -10, 5, -7, 20);
    Rect empty;
    ExtendRectByRect(empty, Rect{});
    EXPECT_EQ(IsRectEmpty(empty), 1);

    // Only the exact marker values are empty; a zero-size rectangle is not.
    r.Clear();
    ExpectRect(r, 0, 0, 0, 0);
    EXPECT_EQ(IsRectEmpty(r), 0);
    // All four bounds must hold their marker values; here ymax is 0, and that alone makes the
    // rectangle count as not empty.
    EXPECT_EQ(IsRectEmpty(MakeRect(kEmptyRectMin, kEmptyRectMax, kEmptyRectMin, 0)), 0);
    SetRectEmpty(r);
    EXPECT_EQ(IsRectEmpty(r), 1);
}

TEST(Rect, OffsetAndScaleTruncateAndSaturate) {
    Rect r = MakeRect(-15, 15, 3, 7);
    // The first factor applies to x and the second to y: -15 * 0.5 = -7.5 becomes -7, and 7 * 2 =
    // 14.
    r.Scale(0.5, 2.0);
    ExpectRect(r, -7, 7, 6, 14);  // toward zero, not down
    // A negative factor does not swap the bounds, so xmin ends up greater than xmax.
    r.ScaleF(-1.0f, 0.5f);
    ExpectRect(r, 7, -7, 3, 7);

    r = MakeRect(-100, 100, -100, 100);
    // Each bound is clamped by itself: kMax + 100 stays at kMax while the other side moves to kMax
    // - 100, so the width shrinks from 200 to 100.
    r.Offset(kMax, kMin);
    ExpectRect(r, kMax - 100, kMax, kMin, kMin + 100);

    r = MakeRect(-100, 100, -100, 100);
    r.Scale(1e12, -1e12);
    ExpectRect(r, kMin, kMax, kMax, kMin);
    r.ScaleF(std::numeric_limits<float>::infinity(), 0.0f);
    ExpectRect(r, kMin, kMax, 0, 0);

    // Moving or scaling nothing keeps it empty.
    Rect empty;
    // Arithmetic on the marker values would turn them into ordinary bounds, and the rectangle
    // would no longer be recognised as empty.
    empty.Offset(10, 10);
    empty.Scale(2.0, 2.0);
    empty.ScaleF(0.5f, 0.5f);
    EXPECT_EQ(IsRectEmpty(empty), 1);
}

TEST(Matrix, ConcatAppliesFirstThenSecond) {
    const Matrix scale2 = MakeMatrix(0x20000, 0, 0, 0x20000, 0, 0);
    const Matrix move = MakeMatrix(0x10000, 0, 0, 0x10000, 100, 0);
    const Matrix rotate90 = MakeMatrix(0, 0x10000, -0x10000, 0, 0, 0);
    // The order shows in tx: moving by 100 and then doubling gives 200, while doubling first
    // leaves 100. Products here round down, so half of -3 becomes -2 and half of 5 becomes 2,
    // unlike Matrix::Scale, which truncates towards zero.
    const struct {
        const char* name;
        Matrix first;
        Matrix second;
        Matrix expected;
    } rows[] = {
        {"scale then move", scale2, move, MakeMatrix(0x20000, 0, 0, 0x20000, 100, 0)},
        {"move then scale", move, scale2, MakeMatrix(0x20000, 0, 0, 0x20000, 200, 0)},
        {"rotate twice", rotate90, rotate90, MakeMatrix(-0x10000, 0, 0, -0x10000, 0, 0)},
        {"move then rotate", move, rotate90, MakeMatrix(0, 0x10000, -0x10000, 0, 0, 100)},
        {"half of odd tx", MakeMatrix(0x10000, 0, 0, 0x10000, -3, 5),
         MakeMatrix(0x8000, 0, 0, 0x8000, 0, 0), MakeMatrix(0x8000, 0, 0, 0x8000, -2, 2)},
        {"huge factors saturate", MakeMatrix(0x7fffffff, 0, 0, kMin, kMax, 0),
         MakeMatrix(0x7fffffff, 0x7fffffff, 0, 0x7fffffff, kMax, 0),
         MakeMatrix(kMax, kMax, 0, kMin, kMax, kMax)},
    };
    for (const auto& row : rows) {
        Matrix out;
        Matrix::Concat(row.first, row.second, out);
        EXPECT_EQ(out.Equals(row.expected), 1)
            << row.name << ": " << out.a << " " << out.b << " " << out.c << " " << out.d << " "
            << out.tx << " " << out.ty;
    }

    // The result may overwrite an operand.
    Matrix m = move;
    // Concat must finish reading both operands before it stores a result, since `m` is the first
    // operand and the output at once.
    Matrix::Concat(m, scale2, m);
    EXPECT_EQ(m.tx, 200);
    EXPECT_EQ(m.a, 0x20000);
}

TEST(Matrix, IdentityScaleAndEquality) {
    Matrix m;
    EXPECT_EQ(m.IsIdentity(), 1);
    m.ty = 1;
    EXPECT_EQ(m.IsIdentity(), 0);
    EXPECT_EQ(m.Equals(MakeMatrix(0x10000, 0, 0, 0x10000, 0, 1)), 1);
    m.SetIdentity();
    EXPECT_EQ(m.IsIdentity(), 1);

    m = MakeMatrix(0x10000, -3, 5, 0x10000, 7, 9);
    // The first factor scales a and b, the second c and d, and the translation stays as it is.
    // Fractions truncate towards zero: -3 * 1.5 = -4.5 becomes -4, and 5 * -0.5 = -2.5 becomes -2.
    m.Scale(1.5f, -0.5f);
    EXPECT_EQ(m.Equals(MakeMatrix(0x18000, -4, -2, -0x8000, 7, 9)), 1);
    // Overflow clamps by sign, so the negative b goes to kMin, and a NaN factor turns c and d into
    // 0.
    m.Scale(1e30f, std::nanf(""));
    EXPECT_EQ(m.Equals(MakeMatrix(kMax, kMin, 0, 0, 7, 9)), 1);
}

TEST(Matrix, TransformRectGivesBoundingBox) {
    Rect r = MakeRect(0, 100, 0, 50);
    // The quarter turn sends corner (100, 50) to (-50, 100), so the box spans x from -50 to 0 and
    // y from 0 to 100.
    MakeMatrix(0, 0x10000, -0x10000, 0, 0, 0).TransformRect(r);
    ExpectRect(r, -50, 0, 0, 100);

    // Scale 0.5 with a translation: corners truncate toward zero.
    r = MakeRect(-5, 5, -3, 3);
    // The translation is added before truncating: -5 * 0.5 + 10 = 7.5 becomes 7, and -3 * 0.5 - 10
    // = -11.5 becomes -11.
    MakeMatrix(0x8000, 0, 0, 0x8000, 10, -10).TransformRect(r);
    ExpectRect(r, 7, 12, -11, -8);

    // 45 degrees: the box of a rotated square grows.
    MatrixF rotate45;
    rotate45.a = rotate45.d = static_cast<float>(std::sqrt(0.5));
    rotate45.b = rotate45.a;
    rotate45.c = -rotate45.a;
    r = MakeRect(0, 100, 0, 100);
    // The corners reach 70.71 to either side and 141.42 up, and these truncate to 70 and 141.
    rotate45.TransformRect(r);
    ExpectRect(r, -70, 70, 0, 141);

    // A huge scale saturates instead of wrapping.
    r = MakeRect(-100000, 100000, 1, 2);
    // The factor is just under 32768, so 100000 maps to about 3.3 billion, beyond the int32 range.
    MakeMatrix(0x7fffffff, 0, 0, 0x10000, 0, 0).TransformRect(r);
    ExpectRect(r, kMin, kMax, 1, 2);

    Rect empty;
    MakeMatrix(0x20000, 0, 0, 0x20000, 5, 5).TransformRect(empty);
    EXPECT_EQ(IsRectEmpty(empty), 1);
}

TEST(Matrix, TransformPointTruncatesTowardZero) {
    const MatrixF m{0.5f, 0.0f, 0.25f, -1.0f, 0.0f, 3.0f};
    std::int32_t x = -3;
    std::int32_t y = 2;
    m.TransformPoint(x, y);
    EXPECT_EQ(x, -1);  // -1.5 + 0.5
    EXPECT_EQ(y, 1);   // -2 + 3
}

// The assignment to `flags` replaces whatever Init set, so a caller that wants alpha must pass
// flag 4 as well as alphaToo. Only terms whose flag is given are changed; the others keep their
// values from Init.
ColorTransform MakeTransform(std::uint32_t flags, std::int16_t multiply, std::int16_t add,
                             bool alphaToo = false) {
    ColorTransform t;
    t.Init(alphaToo);
    t.flags = flags;
    for (int i = 0; i < (alphaToo ? 4 : 3); ++i) {
        if (flags & kColorTransformMultiply) t.terms[i].multiply = multiply;
        if (flags & kColorTransformAdd) t.terms[i].add = add;
    }
    return t;
}

void ExpectTerms(const ColorTransform& t, int channels, std::int16_t multiply, std::int16_t add) {
    for (int i = 0; i < channels; ++i) {
        EXPECT_EQ(t.terms[i].multiply, multiply) << "channel " << i;
        EXPECT_EQ(t.terms[i].add, add) << "channel " << i;
    }
}

TEST(ColorTransform, ConcatComposesTermsAndFlags) {
    // second applies first: (x + 20) * 0.5 + 10
    ColorTransform out;
    // A multiply term of 256 means 1.0, so 128 is one half. The combined add term is 20 * 0.5 + 10
    // = 20.
    ColorTransform::Concat(MakeTransform(3, 128, 10), MakeTransform(2, 256, 20), out);
    EXPECT_EQ(out.flags, 3u);
    ExpectTerms(out, 3, 128, 20);
    EXPECT_EQ(out.terms[kAlphaChannel].multiply, 256);
    EXPECT_EQ(out.terms[kAlphaChannel].add, 0);

    // Either side without flags: the other side comes back unchanged.
    const ColorTransform halve = MakeTransform(1, 128, 0);
    ColorTransform::Concat(ColorTransform{}, halve, out);
    EXPECT_EQ(out.flags, 1u);
    ExpectTerms(out, 3, 128, 0);
    ColorTransform junk;
    junk.terms[0].add = 99;  // flags 0: a plain copy, whatever the terms hold
    ColorTransform::Concat(junk, ColorTransform{}, out);
    EXPECT_EQ(out.flags, 0u);
    EXPECT_EQ(out.terms[0].add, 99);

    // Terms that cancel out leave no flags behind.
    ColorTransform::Concat(MakeTransform(1, 512, 0), halve, out);
    // The factors 512 and 128 stand for 2 and 0.5; their product is 256, the neutral value, so the
    // multiply flag is dropped.
    EXPECT_EQ(out.flags, 0u);
    EXPECT_EQ(out.IsIdentity(), 1);

    // Alpha on either side carries flag 4; its terms decide flags 1 and 2 too.
    ColorTransform fade;
    // Only alpha gets a factor here, so the multiply flag expected in the result can come from the
    // alpha channel alone.
    fade.Init(true);
    fade.terms[kAlphaChannel].multiply = 64;
    fade.flags |= kColorTransformMultiply;
    ColorTransform::Concat(MakeTransform(2, 256, 5), fade, out);
    EXPECT_EQ(out.flags, kColorTransformAlpha | kColorTransformMultiply | kColorTransformAdd);
    ExpectTerms(out, 3, 256, 5);
    EXPECT_EQ(out.terms[kAlphaChannel].multiply, 64);
    EXPECT_EQ(out.terms[kAlphaChannel].add, 0);

    // Huge terms saturate instead of wrapping into the wrong sign.
    ColorTransform::Concat(MakeTransform(3, 32767, 32767), MakeTransform(3, 32767, 32767), out);
    // 32767 * 32767 / 256 is over four million, far outside int16, so both terms clamp to 32767.
    ExpectTerms(out, 3, 32767, 32767);
    ColorTransform::Concat(MakeTransform(3, -32768, 0), MakeTransform(3, 32767, 0), out);
    ExpectTerms(out, 3, -32768, 0);

    // The result may overwrite an operand.
    ColorTransform t = MakeTransform(3, 128, 10);
    ColorTransform::Concat(t, t, t);
    // With t as both operands, the factor is 128 * 128 / 256 = 64 and the add term is 10 * 0.5 +
    // 10 = 15.
    ExpectTerms(t, 3, 64, 15);
}

TEST(ColorTransform, IdentityLooksOnlyAtFlaggedTerms) {
    ColorTransform t;
    t.terms[0].multiply = 5;
    t.terms[1].add = 5;
    EXPECT_EQ(t.IsIdentity(), 1);  // flags 0
    t.flags = kColorTransformAdd;
    EXPECT_EQ(t.IsIdentity(), 0);
    t.terms[1].add = 0;
    EXPECT_EQ(t.IsIdentity(), 1);  // the multiply terms do not count without flag 1

    t.Init(false);
    t.flags = kColorTransformMultiply;
    t.terms[kAlphaChannel].multiply = 0;
    EXPECT_EQ(t.IsIdentity(), 1);  // alpha counts only with flag 4
    t.flags |= kColorTransformAlpha;
    EXPECT_EQ(t.IsIdentity(), 0);
}

TEST(ColorTransform, ApplyTransformsEachChannel) {
    // Alpha sits in the top byte. Unlike Concat, Apply keeps the low eight bits of each channel:
    // 0x80 * 2 + 1 = 0x101 becomes 0x01, and 0x10 - 0x20 becomes 0xf0.
    const std::uint32_t colour = 0x80402010;
    EXPECT_EQ(ColorTransform{}.Apply(colour), colour);
    EXPECT_EQ(MakeTransform(1, 128, 0).Apply(colour), 0x80201008u);        // alpha untouched
    EXPECT_EQ(MakeTransform(7, 512, 1, true).Apply(colour), 0x01814121u);  // 0x80*2 wraps to 0
    EXPECT_EQ(MakeTransform(2, 256, -0x20).Apply(colour), 0x802000f0u);    // 0x10-0x20 wraps
}

TEST(GeometryText, DumpForms) {
    EXPECT_STREQ(RectText(MakeRect(1, 2, 3, 4)).Get(), "(1 3 2 4)");
    EXPECT_STREQ(MatrixText(Matrix{}).Get(),
                 "[1.000000 0.000000 0.000000 1.000000 0.000000 0.000000]");
    // Factors are divided by 65536 for printing, so the smallest step, 1, shows as 0.000015. The
    // translations print undivided.
    EXPECT_STREQ(MatrixText(MakeMatrix(-0x8000, 1, 0x18000, 0, 100, -200)).Get(),
                 "[-0.500000 0.000015 1.500000 0.000000 100.000000 -200.000000]");

    ColorTransform t;
    EXPECT_STREQ(ColorTransformText(t).Get(),
                 "[() A(rgba)=(1.000000 1.000000 1.000000 1.000000) "
                 "B(rgba)=(0.000000 0.000000 0.000000 0.000000)]");
    // Multiply terms print divided by 256, so 128 shows as 0.5 and alpha's 64 as 0.25, while add
    // terms print as stored.
    t = MakeTransform(7, 128, -5, true);
    t.terms[kAlphaChannel].multiply = 64;
    EXPECT_STREQ(ColorTransformText(t).Get(),
                 "[(Mul(A)/Add(B)/Alpha) A(rgba)=(0.500000 0.500000 0.500000 0.250000) "
                 "B(rgba)=(-5.000000 -5.000000 -5.000000 -5.000000)]");

    // The widest values still fit whole.
    EXPECT_STREQ(MatrixText(MakeMatrix(kMin, kMin, kMin, kMin, kMin, kMin)).Get(),
                 "[-32768.000000 -32768.000000 -32768.000000 -32768.000000 "
                 "-2147483648.000000 -2147483648.000000]");
    EXPECT_STREQ(RectText(MakeRect(kMin, kMin, kMin, kMin)).Get(),
                 "(-2147483648 -2147483648 -2147483648 -2147483648)");
    // The lowest int16 gives the longest text for both kinds of term: -128.000000 after the
    // division and -32768.000000 without it.
    t = MakeTransform(7, -32768, -32768, true);
    EXPECT_STREQ(ColorTransformText(t).Get(),
                 "[(Mul(A)/Add(B)/Alpha) A(rgba)=(-128.000000 -128.000000 -128.000000 "
                 "-128.000000) B(rgba)=(-32768.000000 -32768.000000 -32768.000000 "
                 "-32768.000000)]");
}

}  // namespace
}  // namespace quenvar
