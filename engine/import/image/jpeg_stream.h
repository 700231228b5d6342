// Marker-level tools over JPEG streams: the header scan with its quality estimate, and the split
// of a stream into a tables-only stream and an image stream. No pixel is decoded here.
#pragma once

#include <cstdint>
#include <span>

namespace quenvar {

class ByteBuffer;

// What JpegScanHeader finds; each output it is asked for is written.
struct JpegHeaderInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;
    int precision = 0;
    // IJG quality 0-100 the quantisation tables were made with, plus 100 when they do not follow
    // the standard scaling; -1 when no table could be judged.
    int quality = -1;
    // Highest start-of-frame type seen (marker - 0xC0): 0 baseline, 1 extended, 2 progressive...
    int sofType = 0;
};

// Scans the markers of `bytes` (every read bounded by the data). `wantSize` asks for width,
// height, components and precision, `wantQuality` for the quality estimate. 1 when every wanted
// output was found (non-zero sizes, quality >= 0), else 0. `info` is written either way.
int JpegScanHeader(std::span<const std::uint8_t> bytes, bool wantSize, bool wantQuality,
                   JpegHeaderInfo& info);

// Appends SOI, then the DQT and DHT segments of `bytes`, then EOI to `tables`, and SOI, every
// other segment and the entropy-coded data, then EOI to `image` (either may be null). The input's
// own SOI and EOI are dropped; a segment whose length runs past the data is cut at its end.
// 1, or 0 when a buffer cannot grow.
int SplitJpegTables(std::span<const std::uint8_t> bytes, ByteBuffer* tables, ByteBuffer* image);

}  // namespace quenvar
