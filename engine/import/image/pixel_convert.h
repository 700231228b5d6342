// Converters between the pixel layouts of image files, SWF bitmap bodies and the 24-bit RGB rows
// of BitmapPixels. Each works on n pixels; the in-place forms change 3-byte pixels where they are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quenvar {

// Bytes 0 and 2 of each 3-byte pixel exchanged (BGR rows of BMP files and DIBs).
void SwapRedBlue(std::uint8_t* pixels, std::size_t n);
// 4-byte {B, G, R, x} to 3-byte {R, G, B}.
void BgrxToRgb(const std::uint8_t* input, std::uint8_t* output, std::size_t n);
// {Y, Cb, Cr} to {R, G, B} in place, each clamped to 0-255 and truncated.
void YCbCrToRgb(std::uint8_t* pixels, std::size_t n);
// Byte 0 copied into bytes 1 and 2 (grey of YCbCr rows).
void GreyToRgb(std::uint8_t* pixels, std::size_t n);
// 0.299 R + 0.587 G + 0.114 B, clamped and truncated, into all three bytes.
void RgbToGrey(std::uint8_t* pixels, std::size_t n);
// All three bytes 255 when byte 0 >= threshold, else 0 (black-and-white of YCbCr rows).
void ThresholdRed(std::uint8_t* pixels, std::size_t n, std::uint8_t threshold);
// All three bytes 255 when the grey value of RgbToGrey >= threshold, else 0.
void ThresholdLuma(std::uint8_t* pixels, std::size_t n, std::uint8_t threshold);
// 2-byte 0RRRRRGG GGGBBBBB pixels (SWF lossless format 4) to {R, G, B}, 5-bit values shifted
// left by 3.
void Pix15BigEndianToRgb(const std::uint8_t* input, std::uint8_t* output, std::size_t n);
// The same with each pixel's two bytes stored low byte first (BMP 16-bit rows).
void Pix15LittleEndianToRgb(const std::uint8_t* input, std::uint8_t* output, std::size_t n);
// 4-byte {x, R, G, B} to 3-byte {R, G, B}.
void XrgbToRgb(const std::uint8_t* input, std::uint8_t* output, std::size_t n);
// 4-byte {A, R, G, B} to 3-byte {R, G, B} and one alpha byte each.
void ArgbToRgbAndAlpha(const std::uint8_t* input, std::uint8_t* rgbOutput,
                       std::uint8_t* alphaOutput, std::size_t n);

}  // namespace quenvar
