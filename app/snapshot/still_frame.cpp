/*
 * Draws the current frame of a movie on white and encodes a drawn surface in memory as a 24-bit
 * BMP or a PNG. DrawCurrentFrame makes the surface and either encoder can then read it. It returns
 * null for a size it refuses, and the encoders do not test for that, so the caller has to do so in
 * between.
 */
#include "app/snapshot/still_frame.h"

#include "app/render/frame_renderer.h"
#include "app/render/playable_movie.h"

namespace plotvane {
namespace {

constexpr std::uint32_t kWhite = 0xffffff;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

// Writes the low byte first whatever the host's byte order, as BMP requires; bits above the 16th
// are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(value & 0xff);
    out.push_back((value >> 8) & 0xff);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

}  // namespace

SurfacePtr DrawCurrentFrame(PlayableMovie& playable, int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSnapshotSide || height > kMaxSnapshotSide) {
        return nullptr;
    }
    // The items have to be built before Items() is read for drawing.
    playable.player.BuildFrameItems();
    FrameRenderer renderer(playable.dictionary);
    return RenderItems(renderer, playable.player.Items(), playable.Stage(), width, height, kWhite);
}

std::vector<std::uint8_t> EncodeBmp24(cairo_surface_t* surface) {
    // Cairo requires a flush before the pixels are read directly, so that pending drawing reaches
    // them.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    // Sizes stay far below 2^32: both sides are at most kMaxSnapshotSide.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 24 + 31) / 32 * 4;
    const std::uint32_t imageSize = rowBytes * static_cast<std::uint32_t>(height);
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;

    std::vector<std::uint8_t> out;
    out.reserve(offset + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageSize);
    Put32(out, 0);  // two reserved words
    Put32(out, offset);
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));  // positive: bottom-up rows
    Put16(out, 1);                                   // planes
    Put16(out, 24);                                  // bits per pixel
    Put32(out, 0);                                   // BI_RGB
    Put32(out, imageSize);
    for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution and colour counts
    // Starts with the last row, to agree with the positive height in the header.
    for (int y = height - 1; y >= 0; --y) {
        // ARGB32 words in native order; the pictures are opaque (painted on white).
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + y * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = row[x];
            // Blue, green, red is the order BMP stores; the alpha byte is left out.
            out.push_back(argb & 0xff);
            out.push_back((argb >> 8) & 0xff);
            out.push_back((argb >> 16) & 0xff);
        }
        out.resize(out.size() + (rowBytes - static_cast<std::uint32_t>(width) * 3), 0);
    }
    return out;
}

std::vector<std::uint8_t> EncodePng(cairo_surface_t* surface) {
    std::vector<std::uint8_t> out;
    // Captures nothing, so that it converts to the plain function pointer cairo takes; the vector
    // comes in through the closure argument.
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
        bytes->insert(bytes->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(surface, append, &out) != CAIRO_STATUS_SUCCESS) {
        // Drops what was written before the failure, so an empty result means that encoding
        // failed.
        out.clear();
    }
    return out;
}

}  // namespace plotvane
