// Compound drawing operations of ShapeBin: rectangles, ellipses and arcs made of lines and
// quadratic curves.
#include <cmath>

#include "engine/core/math_util.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {
namespace {

// 22.5 degrees: an ellipse is eight curves of 45 degrees each.
constexpr float kEllipseStep = 0.3926991f;
constexpr float kDegreesToRadians = 0.017453292f;
// Arc sweeps are kept within these magnitudes (degrees).
constexpr float kMinSweep = 0.06f;
constexpr float kMaxSweep = 360.0f;
// About seven segments per full turn: 7 / 360.
constexpr float kSegmentsPerDegree = 0.019444445f;

struct ArcAngles {
    float start;  // degrees
    float sweep;  // degrees, magnitude within kMinSweep..kMaxSweep
};

float NormalizeDegrees(float angle) {
    if (angle >= 0.0f && angle <= 360.0f) return angle;
    double rest = Fmod(angle, 360.0);
    if (rest < 0.0) rest += 360.0;
    return static_cast<float>(rest);
}

// The sweep widened or cut into its range, and the start angle brought near 0..360 (for a
// negative sweep through the end angle) without moving any point. Angles must be finite.
ArcAngles NormalizeArc(float start, float end) {
    float sweep = end - start;
    if (std::fabs(sweep) < kMinSweep) {
        sweep = sweep < 0.0f ? -kMinSweep : kMinSweep;
    } else if (std::fabs(sweep) > kMaxSweep) {
        sweep = sweep < 0.0f ? -kMaxSweep : kMaxSweep;
    }
    if (sweep > 0.0f) {
        start = NormalizeDegrees(start);
    } else if (end < 0.0f || end > 360.0f) {
        start = NormalizeDegrees(end) - sweep;
    }
    return {start, sweep};
}

std::int32_t Offset(std::int32_t centre, double delta) {
    return SaturateToInt32(std::int64_t{centre} + TruncateToInt32(delta));
}

}  // namespace

int ShapeBin::RectRelative(std::int32_t width, std::int32_t height, int clockwise) {
    // 64-bit steps: the negated side of INT32_MIN does not fit 32 bits.
    const auto step = [this](std::int64_t dx, std::int64_t dy) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        ClampWide(penX_ + dx, penY_ + dy, x, y);
        return LineTo(x, y);
    };
    const std::int64_t w = width;
    const std::int64_t h = height;
    int result = 1;
    if (clockwise != 0) {
        result &= step(w, 0);
        result &= step(0, h);
        result &= step(-w, 0);
        result &= step(0, -h);
    } else {
        result &= step(0, h);
        result &= step(w, 0);
        result &= step(0, -h);
        result &= step(-w, 0);
    }
    return result;
}

int ShapeBin::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                        int clockwise) {
    int result = MoveTo(x1, y1);
    if (clockwise != 0) {
        result &= LineTo(x2, y1);
        result &= LineTo(x2, y2);
        result &= LineTo(x1, y2);
    } else {
        result &= LineTo(x1, y2);
        result &= LineTo(x2, y2);
        result &= LineTo(x2, y1);
    }
    result &= LineTo(x1, y1);
    return result;
}

int ShapeBin::Ellipse(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry,
                      int clockwise) {
    ClampPoint(cx, cy);
    const std::int32_t startX = SaturateToInt32(std::int64_t{cx} + rx);
    int result = MoveTo(startX, cy);
    const float step = clockwise != 0 ? kEllipseStep : -kEllipseStep;
    const double cosStep = Cos(step);
    float angle = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const float middle = angle + step;
        const float next = angle + 2.0f * step;
        const std::int32_t controlX = Offset(cx, rx * Cos(middle) / cosStep);
        const std::int32_t controlY = Offset(cy, ry * Sin(middle) / cosStep);
        const bool last = i == 7;
        const std::int32_t endX = last ? startX : Offset(cx, rx * Cos(next));
        const std::int32_t endY = last ? cy : Offset(cy, ry * Sin(next));
        result &= CurveTo(controlX, controlY, endX, endY);
        angle = next;
    }
    return result;
}

int ShapeBin::Arc(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry, float start,
                  float end) {
    if (!std::isfinite(start) || !std::isfinite(end)) return 0;
    ClampPoint(cx, cy);
    const ArcAngles angles = NormalizeArc(start, end);
    const int segments = static_cast<int>(FloorF(std::fabs(angles.sweep) * kSegmentsPerDegree)) + 1;
    const float half = angles.sweep / static_cast<float>(segments) / 2.0f * kDegreesToRadians;
    const double cosHalf = Cos(half);
    float angle = angles.start * kDegreesToRadians;
    int result = 1;
    for (int i = 0; i < segments; ++i) {
        const float middle = angle + half;
        const float next = angle + 2.0f * half;
        result &=
            CurveTo(Offset(cx, rx * Cos(middle) / cosHalf), Offset(cy, ry * Sin(middle) / cosHalf),
                    Offset(cx, rx * Cos(next)), Offset(cy, ry * Sin(next)));
        angle = next;
    }
    return result;
}

int ShapeBin::ArcPath(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry,
                      float start, float end, int slice) {
    if (!std::isfinite(start) || !std::isfinite(end)) return 0;
    ClampPoint(cx, cy);
    // The same start angle as Arc uses, so that the arc begins exactly at the pen.
    const float startRadians = NormalizeArc(start, end).start * kDegreesToRadians;
    const std::int32_t startX = Offset(cx, rx * Cos(startRadians));
    const std::int32_t startY = Offset(cy, ry * Sin(startRadians));
    int result = 1;
    if (slice != 0) {
        result &= MoveTo(cx, cy);
        result &= LineTo(startX, startY);
    } else {
        result &= MoveTo(startX, startY);
    }
    result &= Arc(cx, cy, rx, ry, start, end);
    if (slice != 0) result &= LineTo(cx, cy);
    return result;
}

}  // namespace quenvar
