// The sixteen built-in colour palettes of a chart.
#pragma once

#include <cstdint>
#include <span>

namespace plotvane {

inline constexpr int kPaletteCount = 16;

// The colours 0x00RRGGBB of a palette 0..15; empty for any other number.
std::span<const std::uint32_t> BuiltInPalette(int palette);

}  // namespace plotvane
