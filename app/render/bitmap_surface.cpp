/*
 * Turns a decoded bitmap into a cairo image surface and keeps the result for later draws.
 * MakeBitmapSurface works row by row: colours are brought to RGB, joined with the alpha plane, put
 * through the colour transform and premultiplied. BitmapSurfaceCache::Get calls it on a miss only
 * and owns the surface, so callers borrow a raw pointer.
 */
#include "app/render/bitmap_surface.h"

#include <array>
#include <vector>

#include "app/render/render_color.h"
#include "engine/import/image/pixel_convert.h"
#include "engine/movie/bitmap_bin.h"

namespace plotvane {

SurfacePtr MakeBitmapSurface(quenvar::BitmapBin& bitmap, const quenvar::ColorTransform& transform) {
    if (bitmap.EnsurePixels() != 1) return nullptr;
    const quenvar::BitmapPixels& pixels = bitmap.Pixels();
    const int width = static_cast<int>(pixels.Width());
    const int height = static_cast<int>(pixels.Height());
    if (width <= 0 || height <= 0 || pixels.Rows() == nullptr) return nullptr;

    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Cairo requires a flush before its pixel memory is written directly, and
    // cairo_surface_mark_dirty afterwards.
    cairo_surface_flush(surface.get());
    std::uint8_t* target = cairo_image_surface_get_data(surface.get());
    const int targetStride = cairo_image_surface_get_stride(surface.get());
    const bool identity = transform.IsIdentity() != 0;
    const std::uint8_t* alpha = pixels.AlphaPlane();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);

    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = pixels.Rows() + static_cast<std::size_t>(y) * pixels.Stride();
        // The row is copied because YCbCrToRgb converts in place, and the bitmap's own pixels must
        // stay as they are.
        std::copy(source, source + row.size(), row.begin());
        if (pixels.ColorSpace() == quenvar::kColorSpaceYCbCr) {
            quenvar::YCbCrToRgb(row.data(), static_cast<std::size_t>(width));
        }
        auto* out =
            reinterpret_cast<std::uint32_t*>(target + static_cast<std::size_t>(y) * targetStride);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(x);
            std::uint32_t argb =
                (alpha ? std::uint32_t{alpha[static_cast<std::size_t>(y) * width + i]} : 255u)
                    << 24 |
                std::uint32_t{row[i * 3]} << 16 | std::uint32_t{row[i * 3 + 1]} << 8 |
                row[i * 3 + 2];
            // The transform works on straight colours and may change alpha, so it comes before
            // alpha is read for premultiplying.
            if (!identity) argb = ApplyClamped(transform, argb);
            // cairo keeps colours premultiplied by alpha.
            const std::uint32_t a = argb >> 24;
            const auto premultiply = [a](std::uint32_t channel) {
                // Adding 127 rounds to nearest: 255 at alpha 128 gives 32767 / 255 = 128, so no
                // channel exceeds alpha.
                return (channel * a + 127) / 255;
            };
            out[x] = a << 24 | premultiply((argb >> 16) & 0xff) << 16 |
                     premultiply((argb >> 8) & 0xff) << 8 | premultiply(argb & 0xff);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

cairo_surface_t* BitmapSurfaceCache::Get(quenvar::BitmapBin& bitmap,
                                         const quenvar::ColorTransform& transform) {
    Key key{&bitmap, {}};
    for (std::size_t i = 0; i < 4; ++i) {
        key.second[i * 2] = transform.terms[i].multiply;
        key.second[i * 2 + 1] = transform.terms[i].add;
    }
    auto found = surfaces_.find(key);
    if (found == surfaces_.end()) {
        // A null surface is stored too, so a bitmap that failed is not tried again until Clear.
        found = surfaces_.emplace(key, MakeBitmapSurface(bitmap, transform)).first;
    }
    return found->second.get();
}

}  // namespace plotvane
