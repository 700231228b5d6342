// The parts of a one-slide OOXML presentation that shows one picture, filled in from templates
// compiled into the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plotvane {

struct SlidePicture {
    std::vector<std::uint8_t> png;
    // Pixels; a pixel is 9525 EMU (96 to the inch). The slide is width × height, the picture
    // lies at (left, top) on it.
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    // The picture appears on the first click (or key) of the slide show.
    bool appearOnClick = false;
};

struct PackagePart {
    std::string name;
    std::string bytes;
    bool compress = true;
};

// Every part of the package, "[Content_Types].xml" first.
std::vector<PackagePart> PresentationParts(const SlidePicture& picture);

}  // namespace plotvane
