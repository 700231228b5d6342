// The pixel model of a bitmap: 24-bit RGB rows with an optional alpha plane, or the source the
// pixels come from until they are first needed (an image file, colour-mapped data, JPEG streams,
// zlib-compressed lossless data).
//
// RGB rows hold 3 bytes a pixel {R, G, B} (or {Y, Cb, Cr} in colour space 2), top to bottom,
// each row padded to a multiple of 4 bytes. The alpha plane holds one byte a pixel (0
// transparent, 255 opaque) without padding; colours are never premultiplied in memory. Every
// block is a MemAlloc block. Sizes are computed in 64 bits and refused above kMaxBitmapPixels, so
// a size field from a file never drives a wrapped or huge allocation.
//
// The movie model's bitmap character holds one BitmapPixels and forwards to it; the image file
// readers, the pixel operations and the JPEG and lossless sources all work on this class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/memory.h"

namespace quenvar {

class ByteBuffer;

// Result codes of the image readers and the sources.
inline constexpr int kImageOk = 1;
inline constexpr int kImageCannotOpen = -1;
inline constexpr int kImageBadData = -2;
inline constexpr int kImageUnsupportedKind = -3;
inline constexpr int kImageOutOfMemory = -4;
inline constexpr int kImageUnsupportedVariant = -5;
inline constexpr int kImageJpegNotKept = -6;  // a JPEG that cannot be adopted unchanged

// Largest side of a bitmap, and the most pixels any bitmap or decoder work buffer may hold
// (64 Mi pixels, 8192 x 8192); larger images are refused as out of memory.
inline constexpr std::uint32_t kMaxBitmapSide = 0xFFFF;
inline constexpr std::uint64_t kMaxBitmapPixels = std::uint64_t{1} << 26;

// 1 when a bitmap of that size may be made; kImageBadData for a side of 0 or above
// kMaxBitmapSide; kImageOutOfMemory above kMaxBitmapPixels.
int CheckBitmapSize(std::uint64_t width, std::uint64_t height);
// Bytes of one RGB row: (width * 3 + 3) & ~3.
inline std::size_t RgbStride(std::uint32_t width) {
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
}
// Bytes of one row of palette indexes: (width + 3) & ~3.
inline std::size_t IndexStride(std::uint32_t width) {
    return (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
}

enum class BitmapSourceKind : std::uint32_t {
    kPixels = 0,     // pixels only, no source kept
    kImageFile = 1,  // an image file not yet read
    kPalette = 2,    // colour-mapped pixels
    kJpeg = 3,       // JPEG tables and image streams
    kZlib = 4,       // SWF lossless data
};

inline constexpr std::uint32_t kColorSpaceRgb = 1;
inline constexpr std::uint32_t kColorSpaceYCbCr = 2;

// Lossless formats of a kind-4 source, as SWF DefineBitsLossless numbers them.
inline constexpr std::uint8_t kLosslessColorMapped = 3;
inline constexpr std::uint8_t kLosslessPix15 = 4;
inline constexpr std::uint8_t kLosslessPix32 = 5;

// A rectangle of the RGB rows or of the alpha plane being walked: `start` is its first byte,
// `rowSkip` the bytes from the end of one region row to the start of the next.
struct PixelRegion {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t* start = nullptr;
    std::size_t rowSkip = 0;
    std::size_t count = 0;
};

// Palette entry of a kind-2 source: {red, green, blue, alpha}.
struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
};

// Histogram record of CollectColors.
struct ColorCount {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t unused = 0;
    std::uint32_t count = 0;
};

using OwnedBytes = std::unique_ptr<std::uint8_t[], MemDeleter>;

class BitmapPixels {
public:
    BitmapPixels();
    ~BitmapPixels();
    BitmapPixels(const BitmapPixels&) = delete;
    BitmapPixels& operator=(const BitmapPixels&) = delete;

    // ---- State ----
    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }
    std::size_t Stride() const { return stride_; }
    // 1 when the bitmap has (or its source will give) an alpha plane.
    std::uint32_t AlphaFlag() const { return alphaFlag_; }
    std::uint8_t* Rows() const { return rows_.get(); }
    std::uint8_t* AlphaPlane() const { return alpha_.get(); }
    std::uint32_t ColorSpace() const { return colorSpace_; }
    void SetColorSpace(std::uint32_t colorSpace) { colorSpace_ = colorSpace; }
    BitmapSourceKind SourceKind() const { return sourceKind_; }
    const PixelRegion& RgbRegion() const { return rgbRegion_; }
    const PixelRegion& AlphaRegion() const { return alphaRegion_; }

    // ---- Ownership ----
    // Frees pixels and source and returns to empty (size 0); the colour space is kept.
    void Clear();
    // Frees the RGB rows and the alpha plane (alpha flag 0), then the source; the size stays.
    void FreePixels();
    // Frees the data of the current source and sets the kind to kPixels.
    void FreeSource();

    // ---- Setting pixels: 1, or 0 when memory runs out or the size is refused ----
    // Allocates rows (and a plane with alpha) first, then clears the bitmap and installs them.
    // Rows come from `fillRgb` ({R, G, B}, padding zeroed), else `rows` (height * stride bytes),
    // else zero; the plane from `alphaFill`, else `alphaPlane`, else zero.
    int SetPixels(std::uint32_t width, std::uint32_t height, const std::uint8_t* rows,
                  const std::uint8_t* fillRgb, bool withAlpha, const std::uint8_t* alphaPlane,
                  const std::uint8_t* alphaFill);
    int CreateFilled(std::uint32_t width, std::uint32_t height, const std::uint8_t* fillRgb);
    int CreateFilledWithAlpha(std::uint32_t width, std::uint32_t height,
                              const std::uint8_t* fillRgb, std::uint8_t alpha);
    // Zeroed rows (and plane) of the size without clearing the bitmap or touching its source;
    // decoders write into them. The alpha flag follows `withAlpha`.
    int AllocPixels(std::uint32_t width, std::uint32_t height, bool withAlpha);
    // Rows of width * 3 bytes at `sourceStride` (the last one first when bottom-up), each passed
    // through SwapRedBlue when asked.
    int SetPixelsFromDib(std::uint32_t width, std::uint32_t height, std::size_t sourceStride,
                         const std::uint8_t* rows, bool bottomUp, bool swapRedBlue);
    // Clears the bitmap, then installs a kind-2 source: zeroed index rows of IndexStride(width)
    // bytes (filled from `indexRows`, rows of padded or plain width, the last first when
    // bottom-up) and `paletteSize` entries (copied from `palette` when given, else black and
    // opaque). The alpha flag follows `paletteHasAlpha`.
    int SetPalettePixels(std::uint32_t width, std::uint32_t height, const std::uint8_t* indexRows,
                         bool rowsPadded, bool bottomUp, const PaletteEntry* palette,
                         std::uint32_t paletteSize, bool paletteHasAlpha);
    // Pixels first; the plane filled with `fill` or copied from `plane`; alpha flag 1.
    int SetAlphaPlane(std::uint8_t fill, const std::uint8_t* plane);
    // Pixels first; a new plane where each pixel of a key colour (0xRRGGBB) gets that key's
    // alpha (first match wins) and every other pixel `defaultAlpha`.
    int AlphaFromColorKeys(std::uint8_t defaultAlpha, std::span<const std::uint32_t> keyColors,
                           std::span<const std::uint8_t> keyAlphas);
    // Pixels first; the target receives a copy of the rows and of the plane.
    int CopyTo(BitmapPixels& target);
    // Installs a kind-1 source: the size, colour space and alpha flag a probe found, and a copy
    // of the path. The old source is freed. 1, or kImageOutOfMemory.
    int SetFileSource(const char16_t* path, std::uint32_t width, std::uint32_t height,
                      std::uint32_t colorSpace, bool alpha);

    // ---- Getting pixels ----
    // 1 when the RGB rows exist or could be made from the source, else the failing reader's
    // negative code (kImageUnsupportedKind without any source).
    int EnsurePixels();
    // Expands the kind-2 source into RGB rows (and the plane when the palette has alpha).
    // 1, or kImageOutOfMemory. An empty palette gives black pixels.
    int DecodePalettePixels();
    // Pixels first, then the clipped rectangle becomes the region; 0 when the pixels cannot be
    // made or nothing is left.
    int BeginRgbRegion(int x, int y, int width, int height);
    int BeginRgb();
    int BeginAlphaRegion(int x, int y, int width, int height);

    // ---- Source data ----
    const char16_t* FilePath() const { return filePath_.get(); }
    // Kind 2.
    std::uint8_t* IndexRows() const { return indexRows_.get(); }
    PaletteEntry* Palette() const { return palette_.get(); }
    std::uint32_t PaletteSize() const { return paletteSize_; }
    std::uint32_t PaletteHasAlpha() const { return paletteHasAlpha_; }
    // Kind 3.
    std::uint32_t JpegTablesExternal() const { return jpegTablesExternal_; }
    std::uint8_t JpegTablesQuality() const { return jpegTablesQuality_; }
    std::span<const std::uint8_t> JpegTables() const { return {jpegTables_, jpegTablesSize_}; }
    std::span<const std::uint8_t> JpegBits() const { return {jpegBits_.get(), jpegBitsSize_}; }
    // The compressed alpha plane; empty (null data) without one.
    std::span<const std::uint8_t> ZlibAlphaBin() const {
        return {zlibAlphaBin_.get(), zlibAlphaBinSize_};
    }
    // Kind 4.
    std::uint8_t LosslessFormat() const { return losslessFormat_; }
    std::uint32_t LosslessPalSize() const { return losslessPalSize_; }
    std::uint32_t LosslessHasAlpha() const { return losslessHasAlpha_; }
    std::span<const std::uint8_t> ZlibBits() const { return {zlibBits_.get(), zlibBitsSize_}; }

    // ---- JPEG and lossless sources (jpeg_source.cpp, lossless_source.cpp) ----
    // Installs JPEG streams without decoding them. `tables` and `image` may be the same bytes
    // (one stream with inline tables). Quality at most 100 is taken as given (low byte), 255
    // asks for the estimate. External tables are kept by pointer and must outlive the source.
    // 1, kImageBadData, or kImageJpegNotKept (not 8-bit 3-component baseline or extended
    // sequential). On failure the previous source stays.
    int AdoptJpegData(std::span<const std::uint8_t> tables, int quality, bool tablesExternal,
                      std::span<const std::uint8_t> image, std::span<const std::uint8_t> zlibAlpha);
    // The whole file as one stream with quality 255. `mediaType` -1 sniffs. 1,
    // kImageCannotOpen, kImageUnsupportedKind (not a JPEG) or AdoptJpegData's result.
    int AdoptJpegFile(const char16_t* path, int mediaType);
    // Decodes the kind-3 source into the pixels; the source stays. 1, kImageBadData or
    // kImageOutOfMemory.
    int DecodeJpegData();
    // Installs SWF lossless data (format 3, 4 or 5; `palSize` the real colour-table entry count)
    // without decoding it. 1, kImageBadData (bad size or format) or kImageOutOfMemory.
    int AdoptZlibData(std::uint32_t width, std::uint32_t height, bool hasAlpha, std::uint8_t format,
                      std::uint32_t palSize, std::span<const std::uint8_t> data);
    // Decodes the kind-4 source into the pixels; the source stays. 1, kImageBadData or
    // kImageOutOfMemory.
    int DecodeZlibData();

    // ---- Image file readers (image_file_reader.h) ----
    // Mode 0 probes and installs a kind-1 source; mode 1 reads now, keeping a JPEG file's own
    // bytes when it can. Reader result codes.
    int LoadImageFile(const char16_t* path, int mode);

    // ---- Pixel operations (pixel_ops*.cpp); 1 on success, 0 on failure unless stated ----
    // Clips the rectangle to the bitmap (signed arithmetic); 0 when nothing is left.
    int ClipRect(int& x, int& y, int& width, int& height) const;
    // `rgba` is {R, G, B, A}; the alpha is written only when the bitmap has a plane.
    int FillRect(int x, int y, int width, int height, const std::uint8_t rgba[4]);
    int CopyRect(int x, int y, int width, int height, BitmapPixels& source, int sourceX,
                 int sourceY);
    // Blends the source over this bitmap by the source's alpha; CopyRect when either bitmap has
    // no alpha plane.
    int BlendRect(int x, int y, int width, int height, BitmapPixels& source, int sourceX,
                  int sourceY);
    // Averages over the current RGB or alpha region.
    int AverageRgbBox(std::uint8_t rgbOut[3]) const;
    int AverageAlphaBox(std::uint8_t& alphaOut) const;
    int AverageRgbQuadratic(std::uint8_t rgbOut[3]) const;
    int AverageRgbCubic(std::uint8_t rgbOut[3]) const;
    // Colour effects over the current RGB region.
    int ToGrayScale();
    int ToBlackWhite(std::uint8_t threshold);
    // Method 0 nearest, 1 box, 2 quadratic, 3 cubic, any other nearest. Same size: nothing
    // happens (1). On success the bitmap is re-created at the new size and its source dropped.
    int ResampleBitmap(std::uint32_t newWidth, std::uint32_t newHeight, int method);
    int ResampleNearest(BitmapPixels& target, std::uint32_t newWidth, std::uint32_t newHeight,
                        bool createTarget);
    int ResampleBox(BitmapPixels& target, std::uint32_t newWidth, std::uint32_t newHeight,
                    bool createTarget);
    int ResampleQuadratic(BitmapPixels& target, std::uint32_t newWidth, std::uint32_t newHeight,
                          bool createTarget);
    int ResampleCubic(BitmapPixels& target, std::uint32_t newWidth, std::uint32_t newHeight,
                      bool createTarget);
    // Blurs the RGB rows in place; alpha is never smoothed.
    int Smooth(float amount);
    int SmoothForward(float amount);
    int SmoothBackward(float amount);
    // Counts the distinct colours of an already clipped rectangle into `histogram` (ColorCount
    // records appended in order of first appearance); the number of records, 0 on failure.
    int CollectColors(int x, int y, int width, int height, ByteBuffer& histogram);

private:
    void ResetSize();
    int SetRegion(PixelRegion& region, bool alpha, int x, int y, int width, int height);

    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::size_t stride_ = 0;
    std::uint32_t alphaFlag_ = 0;
    std::uint32_t colorSpace_ = kColorSpaceRgb;
    OwnedBytes rows_;
    OwnedBytes alpha_;
    PixelRegion rgbRegion_;
    PixelRegion alphaRegion_;

    BitmapSourceKind sourceKind_ = BitmapSourceKind::kPixels;
    // Kind 1.
    std::unique_ptr<char16_t[], MemDeleter> filePath_;
    // Kind 2.
    OwnedBytes indexRows_;
    std::unique_ptr<PaletteEntry[], MemDeleter> palette_;
    std::uint32_t paletteSize_ = 0;
    std::uint32_t paletteHasAlpha_ = 0;
    // Kind 3. jpegTables_ points into ownedJpegTables_ unless the tables are external.
    std::uint32_t jpegTablesExternal_ = 0;
    std::uint8_t jpegTablesQuality_ = 0;
    const std::uint8_t* jpegTables_ = nullptr;
    std::size_t jpegTablesSize_ = 0;
    OwnedBytes ownedJpegTables_;
    OwnedBytes jpegBits_;
    std::size_t jpegBitsSize_ = 0;
    OwnedBytes zlibAlphaBin_;
    std::size_t zlibAlphaBinSize_ = 0;
    // Kind 4.
    std::uint8_t losslessFormat_ = 0;
    std::uint32_t losslessPalSize_ = 0;
    std::uint32_t losslessHasAlpha_ = 0;
    OwnedBytes zlibBits_;
    std::size_t zlibBitsSize_ = 0;
};

// ---- Kernels of the weighted averages and the cubic interpolation ----
float QuadraticBSpline(float x);
float CubicBSpline(float x);
float CubicBSplineTruncatedPower(float x);

// ---- Palette choice of the colour-mapped encoder ----
// Takes up to `largest` records of greatest count (the first of equal counts), appending their
// {R, G, B} to `palette` and zeroing their counts; stops at a count of 0. The entries chosen.
int ReducePalette(ColorCount* histogram, std::size_t records, ByteBuffer& palette, int largest);
// Index of the entry of the 3-byte palette nearest to the pixel (squared RGB distance, first of
// equals); 0 for an empty palette.
int NearestPaletteIndex(const std::uint8_t pixel[3], const std::uint8_t* palette, int entries);

}  // namespace quenvar
