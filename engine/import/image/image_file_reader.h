// Readers of image files into BitmapPixels: BMP, PNG, JPEG, GIF, TIFF and the engine's chunked
// bitmap format. The kind is taken from the file's first bytes, never from its name.
// BitmapPixels::LoadImageFile probes (mode 0) or reads (mode 1) through these.
//
// Every reader and probe returns kImageOk or a negative code of bitmap_pixels.h: cannot open,
// bad data (also any libpng or libjpeg error), unsupported kind, out of memory (also an image
// above kMaxBitmapPixels), unsupported variant (a JPEG coding process beyond progressive). A
// reader that fails leaves the bitmap cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "engine/import/image/bitmap_pixels.h"

namespace quenvar {

// What a probe finds out without decoding pixels.
struct ImageProbeInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // 8 for colour-mapped and grey images, 24 otherwise; JPEG: components x precision.
    std::uint32_t bits = 0;
    std::uint32_t colorSpace = kColorSpaceRgb;
    bool alpha = false;
    int mediaType = 0;
    // 3: a JPEG that can be adopted unchanged; 2: at most 8 bits a pixel; else 0.
    int nativeKind = 0;
    // The JPEG quality estimate; 255 for other kinds.
    int quality = 255;
    std::uint32_t extra = 0;
};

inline constexpr int kNativeKindNone = 0;
inline constexpr int kNativeKindColorMapped = 2;
inline constexpr int kNativeKindJpeg = 3;

int ProbeImageFile(const char16_t* path, ImageProbeInfo& info);

// Per kind. The probes fill width, height, bits and alpha (JPEG also native kind and quality).
int LoadBmp(BitmapPixels& bitmap, const char16_t* path);
int ProbeBmpFile(const char16_t* path, ImageProbeInfo& info);
int LoadPng(BitmapPixels& bitmap, const char16_t* path);
int ProbePngFile(const char16_t* path, ImageProbeInfo& info);
int LoadJpeg(BitmapPixels& bitmap, const char16_t* path);
int ProbeJpegFile(const char16_t* path, ImageProbeInfo& info);
// Only the first frame, at its own size, as colour-mapped pixels.
int LoadGif(BitmapPixels& bitmap, const char16_t* path);
int ProbeGifFile(const char16_t* path, ImageProbeInfo& info);
int LoadTiff(BitmapPixels& bitmap, const char16_t* path);
int ProbeTiffFile(const char16_t* path, ImageProbeInfo& info);
int LoadBag(BitmapPixels& bitmap, const char16_t* path);
int ProbeBagFile(const char16_t* path, ImageProbeInfo& info);

// Copies 4-byte {R, G, B, A} rows of `sourceStride` bytes into the bitmap's RGB rows and, when
// `withAlpha` and the bitmap has a plane, its alpha plane; from the last source row upwards when
// bottom-up. The bitmap's pixels must exist at the source's size.
void SetPixelsFromRgba(BitmapPixels& bitmap, const std::uint8_t* rgba, std::size_t sourceStride,
                       bool withAlpha, bool bottomUp);

// Inflates one zlib payload holding `rowCount` RGB rows into the bitmap's rows from `firstRow`
// on. 1, or 0 when the rows would pass the bitmap's height or the payload does not inflate to
// that many rows.
int InflateRows(BitmapPixels& bitmap, std::span<const std::uint8_t> payload, std::uint32_t firstRow,
                std::uint32_t rowCount);

}  // namespace quenvar
