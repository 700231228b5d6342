// Small helpers the image file readers share: an owning file handle and little-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/core/files.h"
#include "engine/import/image/bitmap_pixels.h"

namespace quenvar {

struct FileCloser {
    void operator()(std::FILE* file) const { FileClose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// True when all `size` bytes were read.
inline bool ReadExact(std::FILE* file, void* buffer, std::size_t size) {
    return FileRead(file, buffer, size) == static_cast<std::ptrdiff_t>(size);
}

inline std::uint16_t LoadU16LE(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t LoadU32LE(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
           (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
}

// Every reader starts from an empty RGB bitmap, so a failure leaves it cleared and no earlier
// source outlives the new pixels.
inline void StartImageRead(BitmapPixels& bitmap) {
    bitmap.Clear();
    bitmap.SetColorSpace(kColorSpaceRgb);
}

}  // namespace quenvar
