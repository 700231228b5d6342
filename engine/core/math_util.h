// Numeric primitives of the engine: thin wrappers of the maths functions, the bit widths used to
// size packed fields, and the conversions that keep geometry arithmetic inside 32 bits.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace quenvar {

// Largest integer value not above x.
double Floor(double x);
float FloorF(float x);
// floor(x + 0.5): halves round up, also for negative values.
double Round(double x);
float RoundF(float x);
// Remainder of a / b with the sign of a.
double Fmod(double a, double b);
double Sqrt(double x);
double Pow(double a, double b);
float FabsF(float x);
double Cos(double x);
double Sin(double x);
double Tan(double x);
double Acos(double x);
double Asin(double x);
double Atan(double x);

// Bits needed to hold an unsigned value: 0 for 0, 1 for 1, 5 for 16, 32 for 0xffffffff.
inline int BitWidth(std::uint32_t value) {
    return static_cast<int>(std::bit_width(value));
}
// max(|value|, currentMax); the magnitude is unsigned so that INT32_MIN has one (0x80000000).
inline std::uint32_t MaxMagnitude(std::int32_t value, std::uint32_t currentMax) {
    // Negating in unsigned arithmetic gives INT32_MIN its true magnitude.
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    return magnitude > currentMax ? magnitude : currentMax;
}
// Turns (x, y) about the origin by an angle in degrees: x' = x cos - y sin, y' = x sin + y cos.
void RotatePoint(double angleDegrees, double& x, double& y);

// x truncated toward zero and clamped into the int32 range; NaN gives 0. Geometry converts every
// real result through this, so huge factors saturate instead of overflowing.
std::int32_t TruncateToInt32(double x);
// The value clamped into the int32 range.
inline std::int32_t SaturateToInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}
// The value clamped into the int16 range.
std::int16_t SaturateToInt16(std::int32_t value);

}  // namespace quenvar
