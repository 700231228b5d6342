/*
 * Recolours pure red pixels directly in the caller's cairo surface and then encodes that same
 * surface as PNG, so the caller's image stays changed after a save.
 */
#include "app/installation/list_picture.h"

namespace plotvane {

void AvoidMaskColor(cairo_surface_t* surface) {
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 &&
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24) {
        return;
    }
    // Pending drawing must reach the memory before it is edited directly; the closing mark_dirty
    // tells cairo that its cached copies are stale.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const bool opaqueFormat = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    for (int y = 0; y < height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // RGB24 leaves the top byte undefined, so it is filled in for the comparison alone;
            // the write keeps it as found: 0x00FF0000 becomes 0x00FE0000.
            const std::uint32_t pixel = opaqueFormat ? (row[x] | 0xFF000000u) : row[x];
            // Premultiplied: only a fully opaque pixel can carry red 255.
            if (pixel == 0xFFFF0000u) row[x] = (row[x] & 0xFF000000u) | 0x00FE0000u;
        }
    }
    cairo_surface_mark_dirty(surface);
}

bool WriteListPicture(cairo_surface_t* surface, const std::string& path) {
    AvoidMaskColor(surface);
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace plotvane
