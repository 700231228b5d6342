// Resampling of BitmapPixels to a new size: nearest, box, quadratic and cubic, with the B-spline
// kernels they weigh by.
#include <algorithm>
#include <cmath>

#include "engine/import/image/bitmap_pixels.h"

namespace quenvar {

namespace {

// Clamped before the cast because a float outside the byte's range has no defined conversion.
std::uint8_t ClampToByte(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

// size must be at least 1, otherwise the upper bound falls below the lower. Positions outside map
// to the nearest edge: -1 to 0, and size to size - 1.
std::uint32_t ClampIndex(std::int64_t value, std::uint32_t size) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, std::int64_t{size} - 1));
}

// Source cells [first, last] covered by a target cell that starts at `position` (a running sum
// of steps): at least one cell, inside the bitmap.
void SourceSpan(float position, float step, std::uint32_t size, std::uint32_t& first,
                std::uint32_t& last) {
    // Shrinking 10 cells to 4 has step 2.5: position 0 covers cells 0-1 and position 2.5 covers
    // 2-4. When enlarging, the end can fall before the beginning, as for position 0 and step 0.5
    // where it is -1; the max below then keeps one cell.
    const std::int64_t begin = static_cast<std::int64_t>(std::floor(position));
    const std::int64_t end = static_cast<std::int64_t>(std::floor(position + step)) - 1;
    first = ClampIndex(begin, size);
    last = std::max(first, ClampIndex(end, size));
}

enum class Method { kNearest, kBox, kQuadratic, kCubic };

}  // namespace

// Three parabola pieces that meet without a jump, for instance at 0.5 where both sides give 0.5.
// The peak is 0.75 at 0.
float QuadraticBSpline(float x) {
    if (x < -1.5f) return 0.0f;
    if (x < -0.5f) return (x + 1.5f) * (x + 1.5f) / 2.0f;
    if (x < 0.5f) return 0.75f - x * x;
    if (x < 1.5f) return (x - 1.5f) * (x - 1.5f) / 2.0f;
    return 0.0f;
}

// Four cubic pieces, worth 4/6 at 0, 1/6 at -1 and 1, and 0 from 2 outwards on both sides.
float CubicBSpline(float x) {
    constexpr float kSixth = 0.16666667f;
    if (x < -2.0f) return 0.0f;
    if (x < -1.0f) return (x + 2.0f) * (x + 2.0f) * (x + 2.0f) * kSixth;
    if (x < 0.0f) return (-3.0f * x * x * x - 6.0f * x * x + 4.0f) * kSixth;
    if (x < 1.0f) return (3.0f * x * x * x - 6.0f * x * x + 4.0f) * kSixth;
    if (x < 2.0f) return (2.0f - x) * (2.0f - x) * (2.0f - x) * kSixth;
    return 0.0f;
}

// The curve of CubicBSpline as one sum instead of separate pieces; at 0 it is (8 - 4) / 6 = 4/6. x
// has to stay at or below 2, where the four terms cancel. ResampleJob::Pixel keeps to that, as its
// arguments lie between -2 and 2.
float CubicBSplineTruncatedPower(float x) {
    auto cube = [](float t) { return t > 0.0f ? t * t * t : 0.0f; };
    return (cube(x + 2.0f) - 4.0f * cube(x + 1.0f) + 6.0f * cube(x) - 4.0f * cube(x - 1.0f)) *
           0.16666667f;
}

namespace {

// The shared frame of the four methods: pixels, target, steps, and one call per target pixel.
struct ResampleJob {
    // Not const: reading it may first decode its pixels, and the averaging methods set its current
    // regions.
    BitmapPixels& source;
    BitmapPixels& target;
    std::uint32_t newWidth;
    std::uint32_t newHeight;
    Method method;

    int Run(bool createTarget);
    void Pixel(std::uint32_t i, std::uint32_t j, float x, float y, float dx, float dy,
               std::uint8_t* rgb, std::uint8_t* alpha);
    // Neighbours past an edge repeat the border pixel, so the interpolation below needs no special
    // case there.
    const std::uint8_t* At(std::int64_t column, std::int64_t row) const {
        return source.Rows() + ClampIndex(row, source.Height()) * source.Stride() +
               std::size_t{ClampIndex(column, source.Width())} * 3;
    }
};

// Checks or creates the target, then fills it pixel by pixel. Source and target must differ,
// because source pixels are still read after target pixels have been written. A target that is not
// created here must already have exactly the new size.
int ResampleJob::Run(bool createTarget) {
    if (source.EnsurePixels() <= 0 || &target == &source) return 0;
    if (createTarget) {
        // The new target gets an alpha plane only when the source has one.
        const int created = source.AlphaPlane()
                                ? target.CreateFilledWithAlpha(newWidth, newHeight, nullptr, 255)
                                : target.CreateFilled(newWidth, newHeight, nullptr);
        if (!created) return 0;
    } else if (target.EnsurePixels() <= 0 || target.Width() != newWidth ||
               target.Height() != newHeight) {
        return 0;
    }
    // When just one side has an alpha plane, alpha is left out and a supplied target keeps its own
    // values.
    const bool withAlpha = target.AlphaPlane() && source.AlphaPlane();
    // Source cells per target pixel: above 1 when shrinking (10 to 4 gives 2.5), below 1 when
    // enlarging.
    const float dx = static_cast<float>(source.Width()) / static_cast<float>(newWidth);
    const float dy = static_cast<float>(source.Height()) / static_cast<float>(newHeight);
    float y = 0.0f;
    for (std::uint32_t i = 0; i < newHeight; ++i, y += dy) {
        std::uint8_t* rgb = target.Rows() + i * target.Stride();
        std::uint8_t* alpha = withAlpha ? target.AlphaPlane() + std::size_t{i} * newWidth : nullptr;
        float x = 0.0f;
        for (std::uint32_t j = 0; j < newWidth; ++j, x += dx, rgb += 3) {
            Pixel(i, j, x, y, dx, dy, rgb, alpha ? alpha + j : nullptr);
        }
    }
    return 1;
}

void ResampleJob::Pixel(std::uint32_t i, std::uint32_t j, float x, float y, float dx, float dy,
                        std::uint8_t* rgb, std::uint8_t* alpha) {
    const std::uint32_t width = source.Width();
    const std::uint32_t height = source.Height();
    // Takes the cell in which the position falls, without averaging: 10 columns shrunk to 4 read
    // columns 0, 2, 5 and 7.
    if (method == Method::kNearest) {
        const std::uint8_t* pixel =
            At(static_cast<std::int64_t>(std::floor(x)), static_cast<std::int64_t>(std::floor(y)));
        std::copy(pixel, pixel + 3, rgb);
        if (alpha) {
            const std::uint32_t column =
                ClampIndex(static_cast<std::int64_t>(std::floor(x)), width);
            const std::uint32_t row = ClampIndex(static_cast<std::int64_t>(std::floor(y)), height);
            *alpha = source.AlphaPlane()[std::size_t{row} * width + column];
        }
        return;
    }
    std::uint32_t x0, x1, y0, y1;
    SourceSpan(x, dx, width, x0, x1);
    SourceSpan(y, dy, height, y0, y1);
    const int regionWidth = static_cast<int>(x1 - x0 + 1);
    const int regionHeight = static_cast<int>(y1 - y0 + 1);
    // The averages further down work on the source's current region, so it must be set anew for
    // each target pixel. Any region the caller had set on the source is lost.
    source.BeginRgbRegion(static_cast<int>(x0), static_cast<int>(y0), regionWidth, regionHeight);
    // Alpha is a plain box mean for all three remaining methods, whatever kernel the colours use.
    // When enlarging, the span is a single cell, so its alpha is simply repeated.
    if (alpha && source.BeginAlphaRegion(static_cast<int>(x0), static_cast<int>(y0), regionWidth,
                                         regionHeight)) {
        source.AverageAlphaBox(*alpha);
    }
    // True only when neither side shrinks. A job that shrinks even one side uses the weighted
    // region averages, since a fixed set of neighbours would skip source cells.
    const bool enlarging = newWidth >= width && newHeight >= height;
    if (method == Method::kBox) {
        source.AverageRgbBox(rgb);
    } else if (method == Method::kQuadratic && !enlarging) {
        source.AverageRgbQuadratic(rgb);
    } else if (method == Method::kCubic && !enlarging) {
        source.AverageRgbCubic(rgb);
    } else if (method == Method::kQuadratic) {
        // Bilinear between the four neighbours.
        const double sy = static_cast<double>(i) * static_cast<double>(dy);
        // Computed from the index and not taken from the running sum x, so rounding errors of the
        // additions do not build up along the row.
        const double sx = static_cast<double>(j) * static_cast<double>(dx);
        const double t = std::floor(sy), u = std::floor(sx);
        const double fy = sy - t, fx = sx - u;
        const auto row = static_cast<std::int64_t>(t);
        const auto column = static_cast<std::int64_t>(u);
        const std::uint8_t* p00 = At(column, row);
        // The first digit is the step to the right, the second the step down.
        const std::uint8_t* p10 = At(column + 1, row);
        const std::uint8_t* p01 = At(column, row + 1);
        const std::uint8_t* p11 = At(column + 1, row + 1);
        for (int c = 0; c < 3; ++c) {
            // fx and fy are the distances from the upper left neighbour: with fx = 0.5, values 100
            // and 200 give 150. At a whole position the source pixel comes through unchanged.
            const double top = (1.0 - fx) * p00[c] + fx * p10[c];
            const double bottom = (1.0 - fx) * p01[c] + fx * p11[c];
            rgb[c] =
                static_cast<std::uint8_t>(std::clamp(top * (1.0 - fy) + bottom * fy, 0.0, 255.0));
        }
    } else {
        // Cubic B-spline over the 4 x 4 neighbours; the weights sum to 1.
        const float sy =
            static_cast<float>(i) / (static_cast<float>(newHeight) / static_cast<float>(height));
        const float sx =
            static_cast<float>(j) / (static_cast<float>(newWidth) / static_cast<float>(width));
        // Enlarging width 5 to 10, column 3 lies at 1.5: tx is 1, fx is 0.5, and columns 0 to 3
        // weigh 1/48, 23/48, 23/48 and 1/48.
        const float ty = std::floor(sy), tx = std::floor(sx);
        const float fy = sy - ty, fx = sx - tx;
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (int n = -1; n <= 2; ++n) {
            // The kernel is symmetric, so it makes no difference that the offset is taken as n -
            // fy here and as fx - m below.
            const float v = CubicBSplineTruncatedPower(static_cast<float>(n) - fy);
            for (int m = -1; m <= 2; ++m) {
                const float w = CubicBSplineTruncatedPower(fx - static_cast<float>(m));
                const std::uint8_t* p =
                    At(static_cast<std::int64_t>(tx) + m, static_cast<std::int64_t>(ty) + n);
                for (int c = 0; c < 3; ++c) sum[c] += v * w * p[c];
            }
        }
        // No division is needed with weights that sum to 1. The result is smoothed even at whole
        // positions, where a pixel keeps only 4/6 of its weight in each direction.
        for (int c = 0; c < 3; ++c) rgb[c] = ClampToByte(sum[c]);
    }
}

}  // namespace

// This and the next three methods differ only in the Method they hand to ResampleJob. They return
// 1 when the target is filled and 0 when the job refuses it.
int BitmapPixels::ResampleNearest(BitmapPixels& target, std::uint32_t newWidth,
                                  std::uint32_t newHeight, bool createTarget) {
    return ResampleJob{*this, target, newWidth, newHeight, Method::kNearest}.Run(createTarget);
}

int BitmapPixels::ResampleBox(BitmapPixels& target, std::uint32_t newWidth, std::uint32_t newHeight,
                              bool createTarget) {
    return ResampleJob{*this, target, newWidth, newHeight, Method::kBox}.Run(createTarget);
}

int BitmapPixels::ResampleQuadratic(BitmapPixels& target, std::uint32_t newWidth,
                                    std::uint32_t newHeight, bool createTarget) {
    return ResampleJob{*this, target, newWidth, newHeight, Method::kQuadratic}.Run(createTarget);
}

int BitmapPixels::ResampleCubic(BitmapPixels& target, std::uint32_t newWidth,
                                std::uint32_t newHeight, bool createTarget) {
    return ResampleJob{*this, target, newWidth, newHeight, Method::kCubic}.Run(createTarget);
}

// Resizes the bitmap itself by way of a temporary one, since a job cannot write into its own
// source. An unchanged size returns 1 at once, and a failed resampling returns 0 before the pixels
// are replaced. Method numbers other than 1 to 3 mean nearest.
int BitmapPixels::ResampleBitmap(std::uint32_t newWidth, std::uint32_t newHeight, int method) {
    if (newWidth == width_ && newHeight == height_) return 1;
    BitmapPixels result;
    int done = 0;
    switch (method) {
        case 1:
            done = ResampleBox(result, newWidth, newHeight, true);
            break;
        case 2:
            done = ResampleQuadratic(result, newWidth, newHeight, true);
            break;
        case 3:
            done = ResampleCubic(result, newWidth, newHeight, true);
            break;
        default:
            done = ResampleNearest(result, newWidth, newHeight, true);
            break;
    }
    if (!done) return 0;
    // The planes passed here belong to result, which lives until this function returns.
    return SetPixels(newWidth, newHeight, result.Rows(), nullptr, result.AlphaPlane() != nullptr,
                     result.AlphaPlane(), nullptr);
}

}  // namespace quenvar
