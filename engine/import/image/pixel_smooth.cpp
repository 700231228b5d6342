// Smoothing of the RGB rows: alternating passes that mix each pixel with three neighbours.
#include <algorithm>
#include <cmath>

#include "engine/import/image/bitmap_pixels.h"

namespace quenvar {

namespace {

// Each pass walks the whole image, so the count is bounded whatever amount markup asks for;
// from this many passes on the result no longer visibly changes.
constexpr int kMaxSmoothPasses = 256;

// One pass in place. `direction` 1 walks from the top left with the right, lower and lower-right
// neighbours; -1 from the bottom right with the left, upper and upper-left ones.
int SmoothPass(BitmapPixels& bitmap, float amount, int direction) {
    if (bitmap.EnsurePixels() <= 0) return 0;
    const float a = std::min(amount, 100.0f);
    const float k = a * 0.01f * 0.33333334f;
    const float divisor = 1.0f + a / 100.0f;
    const std::int64_t width = bitmap.Width();
    const std::int64_t height = bitmap.Height();
    const std::int64_t stride = static_cast<std::int64_t>(bitmap.Stride());
    std::uint8_t* rows = bitmap.Rows();
    const std::int64_t across = 3 * direction;
    const std::int64_t down = stride * direction;
    for (std::int64_t i = 0; i < height - 1; ++i) {
        const std::int64_t row = direction > 0 ? i : height - 1 - i;
        for (std::int64_t j = 0; j < width - 1; ++j) {
            const std::int64_t column = direction > 0 ? j : width - 1 - j;
            std::uint8_t* pixel = rows + row * stride + column * 3;
            for (int c = 0; c < 3; ++c) {
                const float neighbours = static_cast<float>(pixel[across + c]) +
                                         static_cast<float>(pixel[down + c]) +
                                         static_cast<float>(pixel[down + across + c]);
                const float mixed = std::floor((pixel[c] + k * neighbours) / divisor);
                pixel[c] = static_cast<std::uint8_t>(std::clamp(mixed, 0.0f, 255.0f));
            }
        }
    }
    return 1;
}

}  // namespace

int BitmapPixels::SmoothForward(float amount) {
    return SmoothPass(*this, amount, 1);
}

int BitmapPixels::SmoothBackward(float amount) {
    return SmoothPass(*this, amount, -1);
}

int BitmapPixels::Smooth(float amount) {
    if (!(amount > 0.0f)) return 1;
    const float tenths = std::floor(std::min(amount, 1.0e6f) * 0.1f);
    int passes = std::min(2 * static_cast<int>(tenths), kMaxSmoothPasses);
    if (passes == 0) passes = 1;
    const float a = std::min(amount, 100.0f);
    for (int remaining = passes; remaining >= 1; --remaining) {
        const int result = (remaining % 2 != 0) ? SmoothBackward(a) : SmoothForward(a);
        if (!result) return 0;
    }
    return 1;
}

}  // namespace quenvar
