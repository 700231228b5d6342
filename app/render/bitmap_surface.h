// Bitmap characters as cairo image surfaces (premultiplied ARGB32), made once per bitmap and
// colour transform while a renderer lives.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "engine/core/color_transform.h"

namespace quenvar {
class BitmapBin;
}

namespace plotvane {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The bitmap's pixels through `transform` (channels clamped), or null when the bitmap has no
// pixels to give (a damaged source) or the surface cannot be made.
SurfacePtr MakeBitmapSurface(quenvar::BitmapBin& bitmap, const quenvar::ColorTransform& transform);

class BitmapSurfaceCache {
public:
    // Not owned: valid until the cache is cleared or destroyed. Null as MakeBitmapSurface.
    cairo_surface_t* Get(quenvar::BitmapBin& bitmap, const quenvar::ColorTransform& transform);
    void Clear() { surfaces_.clear(); }

private:
    using Key = std::pair<const quenvar::BitmapBin*, std::array<std::int32_t, 8>>;
    std::map<Key, SurfacePtr> surfaces_;
};

}  // namespace plotvane
