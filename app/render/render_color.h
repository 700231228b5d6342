// Colours as the renderer paints them: SWF colour transforms applied with each channel clamped
// to 0..255 (as players show them), and 0xAARRGGBB words split into cairo's 0..1 channels.
#pragma once

#include <cstdint>

#include "engine/core/color_transform.h"

namespace plotvane {

// c * multiply / 256 + add per channel, clamped to 0..255.
std::uint32_t ApplyClamped(const quenvar::ColorTransform& transform, std::uint32_t argb);

struct RenderColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

RenderColor ToRenderColor(std::uint32_t argb);

}  // namespace plotvane
