// The bitmap character: one BitmapPixels (the pixel model and its lazy source), the parameters
// that say how to encode it and which effects to apply once before output, the key under which
// equal requests share one character, and the encoders that turn it into SWF and PDF image
// data (bitmap_jpeg_encoder.cpp, bitmap_lossless_encoder.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "engine/core/byte_buffer.h"
#include "engine/core/memory.h"
#include "engine/import/image/bitmap_pixels.h"
#include "engine/movie/visual_bin.h"

namespace quenvar {

// encodeFlags bits.
inline constexpr std::uint32_t kEncodeJpeg = 1;
inline constexpr std::uint32_t kEncodeLossless = 2;
inline constexpr std::uint32_t kEncodeKeepSource = 4;

// No bound on the length of a lossless body.
inline constexpr std::size_t kNoSizeLimit = SIZE_MAX;
// What a lossless encoder given a size limit returns when the body would take more.
inline constexpr int kEncodedOverLimit = 2;

// How a bitmap is encoded and the effects applied once before output. The source name, which
// belongs to the key as well, is held by the bitmap itself.
struct BitmapParams {
    std::uint32_t encodeFlags = 0;
    std::uint32_t encodeQuality = 0;  // JPEG quality; only the low byte counts
    std::uint32_t fxResizeWidth = 0;  // 0 keeps that side
    std::uint32_t fxResizeHeight = 0;
    std::int32_t fxResizeMethod = 0;    // low byte: 0 nearest, 1 box, 2 quadratic, 3 cubic
    std::int32_t fxHasAlphaColor = -1;  // alpha of key-colour pixels; -1 no key colour
    std::uint32_t fxAlphaColor = 0;     // 0xRRGGBB
    std::int32_t fxBlackWhite = 0;      // threshold in the low byte; 0 off
    std::int32_t fxGrayScale = 0;
    std::uint32_t fxSmooth = 0;

    void Clear() { *this = BitmapParams{}; }
    friend bool operator==(const BitmapParams&, const BitmapParams&) = default;
};

// The key of a bitmap with these values (what BitmapBin::ComputeKey gives for a bin holding
// them), so that a builder can look an equal bitmap up before making one. The name's hash
// ignores case and becomes the third word; without a name the third word is left as it was.
// Returns 1.
int ComputeBitmapKey(BinKey& key, const char16_t* sourceName, const BitmapParams& params,
                     std::uint32_t width, std::uint32_t height, std::uint32_t alphaFlag,
                     std::uint32_t colorSpace);

// The encoding an image request ends up with: `nativeKind` is what a probe found that could be
// kept (0 none). The keep bit is dropped without a native kind; the quality out is written
// only where the request's quality applies.
void ResolveImageEncodeFlags(std::uint32_t requestedFlags, std::uint32_t requestedQuality,
                             int nativeKind, std::uint32_t& flagsOut, std::uint32_t& qualityOut);

inline constexpr std::size_t kBitmapErrorSize = 200;

class BitmapBin : public VisualBin {
public:
    BitmapBin();
    ~BitmapBin() override;

    // The VisualBin clear, then pixels and source; the source name and parameters stay.
    void Clear() override;
    // Name, size, alpha flag, colour space and parameters; always shareable.
    int ComputeKey() override;
    // Applies the effects once: 1 something changed, 0 nothing to do (or already prepared), -1
    // failure (LastError tells why; the bitmap stays unprepared).
    int Prepare() override;
    // Prints stable values only (checksums of source blocks, never addresses).
    void Dump(std::FILE* file, int level) override;
    // Same name (ignoring case), size, alpha, colour space and parameters; without a name the
    // pixels or the source bytes must be equal too.
    bool ContentEquals(const Bin& other) const override;
    // Bounds set by SetBounds stay until the size changes; then they become (0, 0) to
    // (width, height), the pixel rectangle.
    void SetBounds(const Rect& bounds) override;
    const Rect& GetBounds() override;

    BitmapPixels& Pixels() { return pixels_; }
    const BitmapPixels& Pixels() const { return pixels_; }
    std::uint32_t Width() const { return pixels_.Width(); }
    std::uint32_t Height() const { return pixels_.Height(); }
    std::uint32_t AlphaFlag() const { return pixels_.AlphaFlag(); }
    BitmapSourceKind SourceKind() const { return pixels_.SourceKind(); }
    int EnsurePixels() { return pixels_.EnsurePixels(); }
    void FreePixels() { pixels_.FreePixels(); }
    void FreeSource() { pixels_.FreeSource(); }

    // A copy of the name (null: no name). 1, or 0 when out of memory (the old name then stays).
    int SetSourceName(const char16_t* name);
    const char16_t* SourceName() const { return sourceName_.get(); }
    // SetSourceName, then the parameters as given. 1, or 0 when the name cannot be copied.
    int SetParams(const char16_t* name, const BitmapParams& params);
    const BitmapParams& Params() const { return params_; }
    int Prepared() const { return prepared_; }
    // Why the last Prepare failed; empty otherwise.
    const char* LastError() const { return lastError_; }

    // 1 when the output may copy the source's own encoding of `wantedKind` (2 colour-mapped,
    // 3 JPEG, 4 lossless) instead of encoding the pixels. Reads a file source first.
    int CanKeepSourceEncoding(BitmapSourceKind wantedKind, bool withAlpha);

    // ---- Encoders: each writes from position 0 of the caller's buffer (the alpha plane
    // appends at its position) and returns 1, or 0 on any failure (the buffer's contents are
    // then meaningless). Rectangles are clipped to the bitmap; `level` is a zlib level, only
    // the low byte of `quality` counts (above 100: minus 100). `keep` is the caller's
    // CanKeepSourceEncoding answer. ----

    // A complete JPEG stream (tables included).
    int EncodeJpegRegion(ByteBuffer& output, int x, int y, int width, int height,
                         std::uint32_t quality);
    int EncodeJpeg(ByteBuffer& output, std::uint32_t quality);
    // A tables-only stream and an image stream without tables (either output may be null);
    // with keep, the kept JPEG source's streams when its quality matches.
    int EncodeJpegWithTablesRegion(ByteBuffer* tables, ByteBuffer* image, int x, int y, int width,
                                   int height, std::uint32_t quality, bool keep);
    int EncodeJpegWithTables(ByteBuffer* tables, ByteBuffer* image, std::uint32_t quality,
                             bool keep);
    // zlib of {R, G, B} rows without padding (PDF FlateDecode).
    int EncodeRgbZlibRegion(ByteBuffer& output, int x, int y, int width, int height, int level);
    int EncodeRgbZlib(ByteBuffer& output, int level);
    // zlib of {255, R, G, B} pixels. With a size limit, kEncodedOverLimit when the body would
    // take more (see DeflateBufferWithin).
    int EncodeXrgbZlibRegion(ByteBuffer& output, int x, int y, int width, int height, int level,
                             std::size_t sizeLimit = kNoSizeLimit);
    // zlib of premultiplied {A', R', G', B'} pixels; 0 without an alpha plane. The size limit as
    // above.
    int EncodeArgbZlibRegion(ByteBuffer& output, int x, int y, int width, int height, int level,
                             std::size_t sizeLimit = kNoSizeLimit);
    // A DefineBitsLossless body: format 3 (colour-mapped, from a kept source) or 5, and the
    // number of colour-table entries (0 for format 5). A size limit applies to format 5 only.
    int EncodeLosslessRegion(ByteBuffer& output, int x, int y, int width, int height, int level,
                             std::uint8_t& format, std::uint32_t& tableSize, bool keep);
    int EncodeLossless(ByteBuffer& output, int level, std::uint8_t& format,
                       std::uint32_t& tableSize, bool keep, std::size_t sizeLimit = kNoSizeLimit);
    // A DefineBitsLossless2 body; 0 when the bitmap has no alpha.
    int EncodeLosslessAlphaRegion(ByteBuffer& output, int x, int y, int width, int height,
                                  int level, std::uint8_t& format, std::uint32_t& tableSize,
                                  bool keep);
    int EncodeLosslessAlpha(ByteBuffer& output, int level, std::uint8_t& format,
                            std::uint32_t& tableSize, bool keep,
                            std::size_t sizeLimit = kNoSizeLimit);
    // The zlib-compressed alpha plane, appended (DefineBitsJPEG3).
    int EncodeAlphaZlibRegion(ByteBuffer& output, int x, int y, int width, int height, int level,
                              bool keep);
    int EncodeAlphaZlib(ByteBuffer& output, int level, bool keep);
    // zlib of a colour table ({R, G, B}, or premultiplied {R', G', B', A'} with alpha) and index
    // rows padded to 4 bytes. `tableSize` gives the most entries and receives those used.
    // Without a usable source palette the colours are reduced; 0 when there are more than
    // `distinctLimit` of them or a pixel lies farther than `largestError` (squared RGB
    // distance) from its entry. The alpha form needs the source palette.
    int EncodeColorMappedRegion(ByteBuffer& output, int x, int y, int width, int height, int level,
                                float largestError, std::uint32_t& tableSize,
                                std::uint32_t distinctLimit, bool useSourcePalette);
    int EncodeColorMappedAlphaRegion(ByteBuffer& output, int x, int y, int width, int height,
                                     int level, float largestError, std::uint32_t& tableSize,
                                     std::uint32_t distinctLimit, bool useSourcePalette);

private:
    // Notes the failure for LastError and returns -1.
    int Fail(const char* what);
    // The file source read in full, so that a kept encoding can be judged; 0 on a read error.
    int ReadFileSource();
    bool IsWholeBitmap(int x, int y, int width, int height) const;
    // Kept source bytes from the start of `output` (nothing when it is null); 1, or 0.
    static int CopyKeptBytes(ByteBuffer* output, std::span<const std::uint8_t> bytes);
    // Colour-mapped body from the kind-2 source; 0 when the source does not fit.
    int EncodeSourcePalette(ByteBuffer& output, int x, int y, int width, int height, int level,
                            std::uint32_t& tableSize, bool withAlpha);
    // The lossless bodies of both tags: a kept source, else 32-bit pixels, with or without alpha.
    int EncodeLosslessBody(ByteBuffer& output, int x, int y, int width, int height, int level,
                           std::uint8_t& format, std::uint32_t& tableSize, bool keep,
                           bool withAlpha, std::size_t sizeLimit);

    BitmapPixels pixels_;
    std::unique_ptr<char16_t[], MemDeleter> sourceName_;
    BitmapParams params_;
    int prepared_ = 0;
    char lastError_[kBitmapErrorSize] = {};
    // The size the bounds were last made for.
    std::uint32_t boundsWidth_ = 0;
    std::uint32_t boundsHeight_ = 0;
};

}  // namespace quenvar
