/*
 * Combines colour transforms and applies them to packed 32-bit colours. Each channel is multiplied
 * by an 8.8 fixed-point factor, then gets its add term; the flags say which steps Apply performs
 * and whether alpha takes part. Concat relies on neutral terms wherever a flag is clear and sets
 * the result's flags from the composed values.
 */
#include "engine/core/color_transform.h"

#include "engine/core/math_util.h"

namespace quenvar {
namespace {

// The term that applies `second`'s term, then `first`'s.
ColorTerm ComposeTerm(const ColorTerm& first, const ColorTerm& second) {
    // The add of `second` passes through the multiply of `first`. With first {128, 10} and second
    // {128, 20} the result is {64, 20}: 128 * 128 >> 8 and (20 * 128 >> 8) + 10.
    return ColorTerm{SaturateToInt16((second.multiply * first.multiply) >> 8),
                     SaturateToInt16(((second.add * first.multiply) >> 8) + first.add)};
}

}  // namespace

void ColorTransform::Init(bool withAlpha) {
    flags = withAlpha ? kColorTransformAlpha : 0;
    terms.fill(ColorTerm{});
}

int ColorTransform::IsIdentity() const {
    const int channels = (flags & kColorTransformAlpha) ? 4 : 3;
    for (int i = 0; i < channels; ++i) {
        if ((flags & kColorTransformMultiply) && terms[i].multiply != kNeutralMultiply) return 0;
        if ((flags & kColorTransformAdd) && terms[i].add != 0) return 0;
    }
    return 1;
}

void ColorTransform::Concat(const ColorTransform& first, const ColorTransform& second,
                            ColorTransform& out) {
    if (second.flags == 0) {
        out = first;
        return;
    }
    if (first.flags == 0) {
        out = second;
        return;
    }
    // Built apart from `out`, which may be one of the inputs still being read.
    ColorTransform result;
    for (int i = kRedChannel; i <= kBlueChannel; ++i) {
        result.terms[i] = ComposeTerm(first.terms[i], second.terms[i]);
        if (result.terms[i].multiply != kNeutralMultiply) result.flags |= kColorTransformMultiply;
        if (result.terms[i].add != 0) result.flags |= kColorTransformAdd;
    }
    if ((first.flags | second.flags) & kColorTransformAlpha) {
        const ColorTerm alpha =
            ComposeTerm(first.terms[kAlphaChannel], second.terms[kAlphaChannel]);
        result.terms[kAlphaChannel] = alpha;
        result.flags |= kColorTransformAlpha;
        if (alpha.multiply != kNeutralMultiply) result.flags |= kColorTransformMultiply;
        if (alpha.add != 0) result.flags |= kColorTransformAdd;
    }
    out = result;
}

std::uint32_t ColorTransform::Apply(std::uint32_t colour) const {
    // Channel order of the word from the top byte down: alpha, red, green, blue.
    constexpr int kShift[4] = {16, 8, 0, 24};
    const int channels = (flags & kColorTransformAlpha) ? 4 : 3;
    std::uint32_t result = colour;
    for (int i = 0; i < channels; ++i) {
        std::int32_t value = static_cast<std::int32_t>((colour >> kShift[i]) & 0xff);
        // Masking wraps and does not clamp: 200 * 512 >> 8 is 400, which becomes 144.
        if (flags & kColorTransformMultiply) value = ((value * terms[i].multiply) >> 8) & 0xff;
        if (flags & kColorTransformAdd) value = (value + terms[i].add) & 0xff;
        result = (result & ~(std::uint32_t{0xff} << kShift[i])) |
                 (static_cast<std::uint32_t>(value) << kShift[i]);
    }
    return result;
}

}  // namespace quenvar
