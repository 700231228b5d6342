// SWF-style colour transforms: 8.8 fixed-point multiply terms and add terms per channel.
#pragma once

#include <array>
#include <cstdint>

namespace quenvar {

inline constexpr std::uint32_t kColorTransformMultiply = 1;
inline constexpr std::uint32_t kColorTransformAdd = 2;
inline constexpr std::uint32_t kColorTransformAlpha = 4;

inline constexpr std::int16_t kNeutralMultiply = 256;

enum ColorChannel { kRedChannel = 0, kGreenChannel = 1, kBlueChannel = 2, kAlphaChannel = 3 };

struct ColorTerm {
    std::int16_t multiply = kNeutralMultiply;
    std::int16_t add = 0;
};

// Terms whose flag is clear always hold the neutral values: the composition reads the terms of
// a side without looking at its flags.
struct ColorTransform {
    std::uint32_t flags = 0;
    std::array<ColorTerm, 4> terms{};  // red, green, blue, alpha

    // Flags 4 when alpha is asked for, else 0; every term neutral.
    void Init(bool withAlpha);
    // 1 when every term whose flag is set is neutral (alpha only with flag 4), else 0.
    int IsIdentity() const;
    // The transform that applies `second`, then `first`; `out` may be either of them. Terms
    // saturate at the int16 range.
    static void Concat(const ColorTransform& first, const ColorTransform& second,
                       ColorTransform& out);
    // Transforms a 0xAARRGGBB colour; every channel keeps its low 8 bits.
    std::uint32_t Apply(std::uint32_t colour) const;
};

}  // namespace quenvar
