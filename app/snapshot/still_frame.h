// The still picture the snapshot programs take of a movie: the frame the movie settles on,
// scaled to show all of the stage in width × height pixels on white, and its file forms.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "app/render/bitmap_surface.h"

namespace plotvane {

struct PlayableMovie;

// The largest side either program draws; larger requests are refused (no chart needs them and
// the surface would take gigabytes).
inline constexpr int kMaxSnapshotSide = 4096;

// Draws the items of the frame the player shows now. Null when the size is out of range or
// the surface cannot be made.
SurfacePtr DrawCurrentFrame(PlayableMovie& playable, int width, int height);

// The surface as a 24-bit BMP file: a 14-byte file header, a 40-byte info header, then
// bottom-up rows of blue, green, red bytes, each row padded to a multiple of 4 bytes.
std::vector<std::uint8_t> EncodeBmp24(cairo_surface_t* surface);

// The surface as PNG file bytes; empty when encoding fails.
std::vector<std::uint8_t> EncodePng(cairo_surface_t* surface);

}  // namespace plotvane
