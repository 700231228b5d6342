#include "app/render/render_color.h"

#include <algorithm>

namespace plotvane {

std::uint32_t ApplyClamped(const quenvar::ColorTransform& transform, std::uint32_t argb) {
    // Channel shifts in the word, in the order of the transform's terms (red, green, blue, alpha).
    constexpr int kShifts[4] = {16, 8, 0, 24};
    std::uint32_t result = 0;
    for (int channel = 0; channel < 4; ++channel) {
        const int value = static_cast<int>((argb >> kShifts[channel]) & 0xff);
        const quenvar::ColorTerm& term = transform.terms[static_cast<std::size_t>(channel)];
        const int mapped = value * term.multiply / 256 + term.add;
        result |= static_cast<std::uint32_t>(std::clamp(mapped, 0, 255)) << kShifts[channel];
    }
    return result;
}

RenderColor ToRenderColor(std::uint32_t argb) {
    return {((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0,
            ((argb >> 24) & 0xff) / 255.0};
}

}  // namespace plotvane
