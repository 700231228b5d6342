#include "app/render/sampled_fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "app/render/bitmap_surface.h"

namespace plotvane {
namespace {

// The four sample points of a pixel, from its top left corner: the rotated grid of four-sample
// multisampling, in rising rows.
struct SamplePoint {
    double x;
    double y;
};
constexpr std::array<SamplePoint, 4> kSamples = {
    {{0.375, 0.125}, {0.875, 0.375}, {0.125, 0.625}, {0.625, 0.875}}};
// Curves become lines this close to them, in pixels.
constexpr double kFlatness = 0.01;
// Larger areas are filled as they are (the coverage would take too much memory).
constexpr double kMaxSide = 8192;

struct Edge {
    double x0, y0, x1, y1;  // y0 < y1
    int winding;            // +1 downwards, -1 upwards
};

struct PathDeleter {
    void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
};

// The path's edges, every contour closed, horizontal ones left out.
std::vector<Edge> EdgesOf(const cairo_path_t& path) {
    std::vector<Edge> edges;
    double startX = 0, startY = 0, x = 0, y = 0;
    bool open = false;
    const auto add = [&](double toX, double toY) {
        if (toY != y) {
            edges.push_back(toY > y ? Edge{x, y, toX, toY, 1} : Edge{toX, toY, x, y, -1});
        }
        x = toX;
        y = toY;
    };
    for (int i = 0; i < path.num_data; i += path.data[i].header.length) {
        const cairo_path_data_t& header = path.data[i];
        switch (header.header.type) {
            case CAIRO_PATH_MOVE_TO:
                if (open) add(startX, startY);
                startX = x = path.data[i + 1].point.x;
                startY = y = path.data[i + 1].point.y;
                open = true;
                break;
            case CAIRO_PATH_LINE_TO:
                add(path.data[i + 1].point.x, path.data[i + 1].point.y);
                break;
            case CAIRO_PATH_CLOSE_PATH:
                add(startX, startY);
                open = false;
                break;
            default:
                break;  // a flattened path has no curves
        }
    }
    if (open) add(startX, startY);
    return edges;
}

}  // namespace

void FillSampled(cairo_t* cr) {
    if (cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE) {
        cairo_fill(cr);
        return;
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    const double left = std::floor(std::max(x0, cx0));
    const double top = std::floor(std::max(y0, cy0));
    const double right = std::ceil(std::min(x1, cx1));
    const double bottom = std::ceil(std::min(y1, cy1));
    if (!(right > left && bottom > top)) {
        cairo_new_path(cr);
        return;
    }
    if (right - left > kMaxSide || bottom - top > kMaxSide) {
        cairo_fill(cr);
        return;
    }
    const double tolerance = cairo_get_tolerance(cr);
    cairo_set_tolerance(cr, kFlatness);
    const std::unique_ptr<cairo_path_t, PathDeleter> path(cairo_copy_path_flat(cr));
    cairo_set_tolerance(cr, tolerance);
    cairo_new_path(cr);
    if (path->status != CAIRO_STATUS_SUCCESS) return;
    std::vector<Edge> edges = EdgesOf(*path);
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

    const int width = static_cast<int>(right - left);
    const int height = static_cast<int>(bottom - top);
    SurfacePtr coverage(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    if (cairo_surface_status(coverage.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(coverage.get());
    unsigned char* pixels = cairo_image_surface_get_data(coverage.get());
    const int stride = cairo_image_surface_get_stride(coverage.get());
    const bool evenOdd = cairo_get_fill_rule(cr) == CAIRO_FILL_RULE_EVEN_ODD;

    // Each sample row: the edges it crosses (from their top, inclusive, to their bottom,
    // exclusive), the spans inside the path from there, and the samples in them (from a span's
    // left end, inclusive, to its right end, exclusive): a point on an edge counts for the
    // fill on its right or below, as graphics hardware decides.
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> crossings;
    std::vector<int> inside(static_cast<std::size_t>(width));
    std::size_t next = 0;
    for (int row = 0; row < height; ++row) {
        std::fill(inside.begin(), inside.end(), 0);
        for (const SamplePoint& sample : kSamples) {
            const double sy = top + row + sample.y;
            while (next < edges.size() && edges[next].y0 <= sy) active.push_back(&edges[next++]);
            std::erase_if(active, [sy](const Edge* e) { return e->y1 <= sy; });
            crossings.clear();
            for (const Edge* e : active) {
                crossings.emplace_back(e->x0 + (sy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0),
                                       e->winding);
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].second;
                const bool filled = evenOdd ? (winding & 1) != 0 : winding != 0;
                if (!filled) continue;
                // Pixels whose sample lies in [from, to).
                const double from = std::ceil(crossings[i].first - left - sample.x);
                const double to = std::ceil(crossings[i + 1].first - left - sample.x);
                const int first = static_cast<int>(std::clamp(from, 0.0, double(width)));
                const int end = static_cast<int>(std::clamp(to, 0.0, double(width)));
                for (int x = first; x < end; ++x) ++inside[static_cast<std::size_t>(x)];
            }
        }
        unsigned char* out = pixels + static_cast<std::ptrdiff_t>(row) * stride;
        for (int x = 0; x < width; ++x) {
            // The player's levels: 255 · inside / 4, rounded down.
            out[x] = static_cast<unsigned char>(255 * inside[static_cast<std::size_t>(x)] /
                                                static_cast<int>(kSamples.size()));
        }
    }
    cairo_surface_mark_dirty(coverage.get());
    cairo_mask_surface(cr, coverage.get(), left, top);
}

}  // namespace plotvane
