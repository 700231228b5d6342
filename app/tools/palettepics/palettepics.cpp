// palettepics: draws the pictures of the window's palette list, "sequence0.png" to
// "sequence15.png" (the built-in palettes) and "default.png", into a folder (a build-time tool).
//
//   palettepics FOLDER
//
// Each picture is a strip of the palette's first colours, one swatch each, on a thin frame.
// Exit codes: 0 written, 1 a picture cannot be written, 2 usage.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "app/document/chart_palettes.h"
#include "app/installation/list_picture.h"
#include "app/render/bitmap_surface.h"

namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 16;
constexpr int kSwatches = 8;
constexpr std::uint32_t kFrameColor = 0x5A6478;

void SetColor(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
}

// The swatches of `colors` (up to kSwatches, all of them when fewer) side by side; an empty
// palette gives a plain grey strip.
plotvane::SurfacePtr DrawStrip(std::span<const std::uint32_t> colors) {
    plotvane::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
    cairo_t* cr = cairo_create(surface.get());
    SetColor(cr, kFrameColor);
    cairo_paint(cr);
    const int count = std::min<int>(kSwatches, static_cast<int>(colors.size()));
    const int inner = kWidth - 2;
    if (count == 0) {
        SetColor(cr, 0xC8C8C8);
        cairo_rectangle(cr, 1, 1, inner, kHeight - 2);
        cairo_fill(cr);
    }
    for (int i = 0; i < count; ++i) {
        // Whole pixels: the swatches meet without blended seams.
        const int left = 1 + inner * i / count;
        const int right = 1 + inner * (i + 1) / count;
        SetColor(cr, colors[static_cast<std::size_t>(i)]);
        cairo_rectangle(cr, left, 1, right - left, kHeight - 2);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return surface;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: palettepics FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    for (int palette = 0; palette <= plotvane::kPaletteCount; ++palette) {
        // The last picture, "default.png", stands in for any picture that is missing.
        const bool fallback = palette == plotvane::kPaletteCount;
        const std::string path =
            folder + (fallback ? std::string("default") : "sequence" + std::to_string(palette)) +
            ".png";
        const plotvane::SurfacePtr strip = DrawStrip(fallback ? std::span<const std::uint32_t>{}
                                                              : plotvane::BuiltInPalette(palette));
        if (!plotvane::WriteListPicture(strip.get(), path)) {
            std::fprintf(stderr, "palettepics: cannot write '%s'\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
