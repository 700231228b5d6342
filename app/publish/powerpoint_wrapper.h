// The wrapper movie of PowerPoint publishing: the chart behind a click (or key) that starts it,
// or, with the engine variable "PPT.autoPlay" set, the chart at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plotvane {

// Frame 1 shows a play button and waits, frame 2 stops, frame 3 shows the chart markup in a
// clip of its own. The stage is width × height pixels.
std::u16string PowerpointWrapperMarkup(std::uint16_t width, std::uint16_t height,
                                       std::u16string_view chartMarkup);

}  // namespace plotvane
