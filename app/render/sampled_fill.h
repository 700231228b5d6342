// Glyphs filled as the player covers their edges: a few fixed sample points in each pixel,
// each inside the outline or not, so that an edge pixel takes one of a few grey levels (small
// text would look lighter or darker than the player's with finer smoothing).
#pragma once

#include <cairo.h>

namespace plotvane {

// Fills the current path of `cr` (in device coordinates: its matrix is the identity) with its
// source, and clears the path. Without anti-aliasing on `cr` it is an ordinary fill.
void FillSampled(cairo_t* cr);

}  // namespace plotvane
