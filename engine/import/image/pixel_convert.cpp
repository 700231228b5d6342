/*
 * Rewrites runs of pixels from one byte layout to another, knowing nothing of rows, strides or
 * padding, so a caller passes one row's worth of pixels at a time. Results worked out in float go
 * through ClampToByte, and the two conversions that need a brightness from RGB share GreyOf, which
 * keeps grey and black-and-white output consistent. The little-endian 15-bit form swaps each
 * pixel's bytes and hands it to the big-endian one, so the bit layout is written down once.
 */
#include "engine/import/image/pixel_convert.h"

#include <algorithm>

namespace quenvar {

namespace {

// The clamp has to come before the cast, since converting a float outside the byte's range is
// undefined. The fraction is dropped: 254.9 gives 254.
std::uint8_t ClampToByte(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

std::uint8_t GreyOf(const std::uint8_t* pixel) {
    return ClampToByte(0.299f * pixel[0] + 0.587f * pixel[1] + 0.114f * pixel[2]);
}

}  // namespace

void SwapRedBlue(std::uint8_t* pixels, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, pixels += 3) std::swap(pixels[0], pixels[2]);
}

void BgrxToRgb(const std::uint8_t* input, std::uint8_t* output, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, input += 4, output += 3) {
        // All three bytes are read before one is written, so output may equal input: the write
        // position 3i does not overtake the read position 4i.
        const std::uint8_t blue = input[0];
        const std::uint8_t green = input[1];
        const std::uint8_t red = input[2];
        output[0] = red;
        output[1] = green;
        output[2] = blue;
    }
}

void YCbCrToRgb(std::uint8_t* pixels, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, pixels += 3) {
        // All three inputs are saved first because the results overwrite them. {100, 128, 228} has
        // cb 0 and cr 100, which gives red 240.2, green 28.586 and blue 100, stored as 240, 28,
        // 100.
        const float y = pixels[0];
        const float cb = pixels[1] - 128.0f;
        const float cr = pixels[2] - 128.0f;
        pixels[0] = ClampToByte(y + 1.402f * cr);
        pixels[1] = ClampToByte(y - 0.34414f * cb - 0.71414f * cr);
        pixels[2] = ClampToByte(y + 1.772f * cb);
    }
}

void GreyToRgb(std::uint8_t* pixels, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, pixels += 3) pixels[1] = pixels[2] = pixels[0];
}

void RgbToGrey(std::uint8_t* pixels, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, pixels += 3) {
        pixels[0] = pixels[1] = pixels[2] = GreyOf(pixels);
    }
}

void ThresholdRed(std::uint8_t* pixels, std::size_t n, std::uint8_t threshold) {
    for (std::size_t i = 0; i < n; ++i, pixels += 3) {
        pixels[0] = pixels[1] = pixels[2] = pixels[0] >= threshold ? 255 : 0;
    }
}

void ThresholdLuma(std::uint8_t* pixels, std::size_t n, std::uint8_t threshold) {
    for (std::size_t i = 0; i < n; ++i, pixels += 3) {
        pixels[0] = pixels[1] = pixels[2] = GreyOf(pixels) >= threshold ? 255 : 0;
    }
}

void Pix15BigEndianToRgb(const std::uint8_t* input, std::uint8_t* output, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, input += 2, output += 3) {
        const unsigned b0 = input[0];
        const unsigned b1 = input[1];
        // Each 5-bit value lands in the top five bits of its byte, so full intensity 31 becomes
        // 248, not 255. Green straddles the two bytes: for 0x03 0xE0, b1 supplies 0x38 and b0
        // supplies 0xC0, together 0xF8.
        output[0] = static_cast<std::uint8_t>((b0 & 0x7C) << 1);
        output[1] = static_cast<std::uint8_t>(((b1 >> 2) & 0x38) | ((b0 << 6) & 0xC0));
        output[2] = static_cast<std::uint8_t>((b1 << 3) & 0xF8);
    }
}

void Pix15LittleEndianToRgb(const std::uint8_t* input, std::uint8_t* output, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, input += 2, output += 3) {
        const std::uint8_t swapped[2] = {input[1], input[0]};
        Pix15BigEndianToRgb(swapped, output, 1);
    }
}

void XrgbToRgb(const std::uint8_t* input, std::uint8_t* output, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, input += 4, output += 3) {
        output[0] = input[1];
        output[1] = input[2];
        output[2] = input[3];
    }
}

void ArgbToRgbAndAlpha(const std::uint8_t* input, std::uint8_t* rgbOutput,
                       std::uint8_t* alphaOutput, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, input += 4, rgbOutput += 3) {
        alphaOutput[i] = input[0];
        rgbOutput[0] = input[1];
        rgbOutput[1] = input[2];
        rgbOutput[2] = input[3];
    }
}

}  // namespace quenvar
