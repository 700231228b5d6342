/*
 * Computes the contrast of two colours from their luminances, each channel being made linear
 * before it is weighted.
 */
#include "app/dialogs/colour_pairs.h"

#include <algorithm>
#include <cmath>

namespace plotvane {

namespace {

// The relative luminance of an sRGB colour.
double Luminance(const wxColour& colour) {
    const auto linear = [](unsigned char channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) +
           0.0722 * linear(colour.Blue());
}

}  // namespace

double ContrastRatio(const wxColour& first, const wxColour& second) {
    const double a = Luminance(first), b = Luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter: black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace plotvane
