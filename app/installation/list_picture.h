// Pictures of the window's lists (chart types, palettes, layouts, templates), written as PNG
// files at build time.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

namespace plotvane {

// The lists load their pictures into image lists masked with pure red (255, 0, 0): such a
// pixel would show as a hole. Every opaque pure red pixel of the surface becomes (254, 0, 0).
void AvoidMaskColor(cairo_surface_t* surface);

// Writes the surface (an ARGB32 image) as a PNG file after AvoidMaskColor. False when the file
// cannot be written.
bool WriteListPicture(cairo_surface_t* surface, const std::string& path);

}  // namespace plotvane
