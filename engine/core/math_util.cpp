/*
 * Supplies the engine's scalar maths: calls passed straight to the standard library, rounding
 * built on floor, rotation in degrees, and conversions that clamp before they narrow.
 */
#include "engine/core/math_util.h"

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace quenvar {

double Floor(double x) {
    return std::floor(x);
}
float FloorF(float x) {
    return std::floor(x);
}
double Round(double x) {
    // Round(-2.5) is floor(-2.0) = -2, where std::round would give -3.
    return std::floor(x + 0.5);
}
float RoundF(float x) {
    return std::floor(x + 0.5f);
}
double Fmod(double a, double b) {
    return std::fmod(a, b);
}
double Sqrt(double x) {
    return std::sqrt(x);
}
double Pow(double a, double b) {
    return std::pow(a, b);
}
float FabsF(float x) {
    return std::fabs(x);
}
double Cos(double x) {
    return std::cos(x);
}
double Sin(double x) {
    return std::sin(x);
}
double Tan(double x) {
    return std::tan(x);
}
double Acos(double x) {
    return std::acos(x);
}
double Asin(double x) {
    return std::asin(x);
}
double Atan(double x) {
    return std::atan(x);
}

void RotatePoint(double angleDegrees, double& x, double& y) {
    const double radians = angleDegrees * (std::numbers::pi / 180.0);
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // The line for y still needs the old x, so the new one waits in newX until y is written.
    const double newX = x * c - y * s;
    y = x * s + y * c;
    x = newX;
}

std::int32_t TruncateToInt32(double x) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(x)) return 0;
    // Casting a double outside the int32 range is undefined, so both ends are settled first: 3e9
    // returns 2147483647.
    if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

std::int16_t SaturateToInt16(std::int32_t value) {
    if (value > std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    if (value < std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    return static_cast<std::int16_t>(value);
}

}  // namespace quenvar
