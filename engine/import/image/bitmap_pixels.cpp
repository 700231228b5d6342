/*
 * Holds a bitmap's RGB rows and alpha plane, and builds them on demand from a kept source. Setters
 * install either finished pixels or a source; EnsurePixels is the gate that turns the source into
 * rows, and the methods that read or change pixels pass through it first. Rows, plane, source and
 * regions share one object, and regions are raw pointers into the pixel blocks, so code that
 * replaces a block must also reset the region over it. New blocks are mostly allocated before
 * members change, which keeps the old content when memory runs out.
 */
#include "engine/import/image/bitmap_pixels.h"

#include <algorithm>

#include "engine/core/text_strings.h"
#include "engine/import/image/pixel_convert.h"

namespace quenvar {

namespace {

OwnedBytes AllocZeroed(std::size_t size) {
    return OwnedBytes(static_cast<std::uint8_t*>(MemAllocZeroed(size)));
}

}  // namespace

// The side check comes first and keeps the 64-bit product from overflowing. The pixel limit itself
// is allowed: 8192 x 8192 passes, while 65535 x 1025 = 67,173,375 is refused as out of memory
// though both sides are valid.
int CheckBitmapSize(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        return kImageBadData;
    }
    return width * height > kMaxBitmapPixels ? kImageOutOfMemory : kImageOk;
}

BitmapPixels::BitmapPixels() = default;

BitmapPixels::~BitmapPixels() = default;

void BitmapPixels::ResetSize() {
    width_ = 0;
    height_ = 0;
    stride_ = 0;
    rgbRegion_ = {};
    alphaRegion_ = {};
}

void BitmapPixels::Clear() {
    FreePixels();
    ResetSize();
}

// Width, height and stride are left alone, so a bitmap can report a size while Rows() is null. The
// regions are emptied because they point into the blocks freed here.
void BitmapPixels::FreePixels() {
    rows_.reset();
    alpha_.reset();
    alphaFlag_ = 0;
    rgbRegion_ = {};
    alphaRegion_ = {};
    FreeSource();
}

// Resets the fields of every source kind, whichever is current, so nothing stale shows when
// another kind is installed. Existing rows and plane are not touched, but without them
// EnsurePixels has nothing left to decode.
void BitmapPixels::FreeSource() {
    filePath_.reset();
    indexRows_.reset();
    palette_.reset();
    paletteSize_ = 0;
    paletteHasAlpha_ = 0;
    jpegTablesExternal_ = 0;
    jpegTablesQuality_ = 0;
    // Only a view: external tables belong to the caller and are not freed, while owned ones go
    // with ownedJpegTables_ below.
    jpegTables_ = nullptr;
    jpegTablesSize_ = 0;
    ownedJpegTables_.reset();
    jpegBits_.reset();
    jpegBitsSize_ = 0;
    zlibAlphaBin_.reset();
    zlibAlphaBinSize_ = 0;
    losslessFormat_ = 0;
    losslessPalSize_ = 0;
    losslessHasAlpha_ = 0;
    zlibBits_.reset();
    zlibBitsSize_ = 0;
    sourceKind_ = BitmapSourceKind::kPixels;
}

// A failure returns before Clear, so the bitmap keeps its old pixels and source. `fillRgb` wins
// over `rows`, and `alphaFill` over `alphaPlane`; the fill is a pointer so that an alpha of 0 can
// be told from no fill.
int BitmapPixels::SetPixels(std::uint32_t width, std::uint32_t height, const std::uint8_t* rows,
                            const std::uint8_t* fillRgb, bool withAlpha,
                            const std::uint8_t* alphaPlane, const std::uint8_t* alphaFill) {
    if (CheckBitmapSize(width, height) != kImageOk) return 0;
    const std::size_t stride = RgbStride(width);
    const std::size_t pixels = std::size_t{width} * height;
    // The new blocks are filled before the old ones go, so `rows` may be this bitmap's own.
    OwnedBytes newRows = AllocZeroed(stride * height);
    if (!newRows) return 0;
    OwnedBytes newAlpha;
    if (withAlpha) {
        newAlpha = AllocZeroed(pixels);
        if (!newAlpha) return 0;
    }
    // Only width * 3 bytes of each row are written; the padding keeps the zeros of the allocation.
    if (fillRgb) {
        for (std::uint32_t row = 0; row < height; ++row) {
            std::uint8_t* pixel = newRows.get() + row * stride;
            for (std::uint32_t column = 0; column < width; ++column, pixel += 3) {
                pixel[0] = fillRgb[0];
                pixel[1] = fillRgb[1];
                pixel[2] = fillRgb[2];
            }
        }
    } else if (rows) {
        MemCopy(newRows.get(), rows, stride * height);
    }
    if (withAlpha) {
        if (alphaFill) {
            MemFill(newAlpha.get(), *alphaFill, pixels);
        } else if (alphaPlane) {
            MemCopy(newAlpha.get(), alphaPlane, pixels);
        }
    }
    // Clear must wait until here, after the last read of `rows` and `alphaPlane`, and must come
    // before the new size is stored, since it zeroes the size.
    Clear();
    width_ = width;
    height_ = height;
    stride_ = stride;
    rows_ = std::move(newRows);
    alpha_ = std::move(newAlpha);
    alphaFlag_ = withAlpha ? 1 : 0;
    return 1;
}

int BitmapPixels::CreateFilled(std::uint32_t width, std::uint32_t height,
                               const std::uint8_t* fillRgb) {
    return SetPixels(width, height, nullptr, fillRgb, false, nullptr, nullptr);
}

int BitmapPixels::CreateFilledWithAlpha(std::uint32_t width, std::uint32_t height,
                                        const std::uint8_t* fillRgb, std::uint8_t alpha) {
    return SetPixels(width, height, nullptr, fillRgb, true, nullptr, &alpha);
}

// Unlike SetPixels this keeps sourceKind_ and the source data, so a decoder can still read its
// source while it fills the rows. Nothing changes on failure.
int BitmapPixels::AllocPixels(std::uint32_t width, std::uint32_t height, bool withAlpha) {
    if (CheckBitmapSize(width, height) != kImageOk) return 0;
    const std::size_t stride = RgbStride(width);
    OwnedBytes newRows = AllocZeroed(stride * height);
    if (!newRows) return 0;
    OwnedBytes newAlpha;
    if (withAlpha) {
        newAlpha = AllocZeroed(std::size_t{width} * height);
        if (!newAlpha) return 0;
    }
    width_ = width;
    height_ = height;
    stride_ = stride;
    rows_ = std::move(newRows);
    alpha_ = std::move(newAlpha);
    alphaFlag_ = withAlpha ? 1 : 0;
    // The old blocks were just freed, and regions over them would dangle.
    rgbRegion_ = {};
    alphaRegion_ = {};
    return 1;
}

// SetPixels frees the old rows before the copy starts, so `rows` must not be this bitmap's own
// block, and a failure in it leaves the bitmap unchanged.
int BitmapPixels::SetPixelsFromDib(std::uint32_t width, std::uint32_t height,
                                   std::size_t sourceStride, const std::uint8_t* rows,
                                   bool bottomUp, bool swapRedBlue) {
    if (!rows || !SetPixels(width, height, nullptr, nullptr, false, nullptr, nullptr)) return 0;
    for (std::uint32_t row = 0; row < height; ++row) {
        // With height 4 and bottom-up data, target row 0 reads source row 3 and target row 3 reads
        // source row 0.
        const std::uint32_t sourceRow = bottomUp ? height - 1 - row : row;
        std::uint8_t* target = rows_.get() + row * stride_;
        // Copies the pixels without padding, so the two strides may differ and the last source row
        // needs no padding bytes.
        MemCopy(target, rows + sourceRow * sourceStride, std::size_t{width} * 3);
        if (swapRedBlue) SwapRedBlue(target, width);
    }
    return 1;
}

// Clear runs first, so a refused call leaves the bitmap empty, and `indexRows` and `palette` must
// not be blocks of this bitmap. Only the source is stored; rows_ stays null until EnsurePixels
// expands it.
int BitmapPixels::SetPalettePixels(std::uint32_t width, std::uint32_t height,
                                   const std::uint8_t* indexRows, bool rowsPadded, bool bottomUp,
                                   const PaletteEntry* palette, std::uint32_t paletteSize,
                                   bool paletteHasAlpha) {
    Clear();
    if (CheckBitmapSize(width, height) != kImageOk || paletteSize > 0xFFFF) return 0;
    const std::size_t indexStride = IndexStride(width);
    OwnedBytes newIndexRows = AllocZeroed(indexStride * height);
    if (!newIndexRows) return 0;
    std::unique_ptr<PaletteEntry[], MemDeleter> newPalette;
    if (paletteSize > 0) {
        newPalette.reset(
            static_cast<PaletteEntry*>(MemAlloc(std::size_t{paletteSize} * sizeof(PaletteEntry))));
        if (!newPalette) return 0;
        for (std::uint32_t i = 0; i < paletteSize; ++i) {
            newPalette[i] = palette ? palette[i] : PaletteEntry{};
        }
    }
    if (indexRows) {
        // Plain rows follow each other at `width` bytes: at width 5 the source steps by 5 and the
        // stored rows by 8.
        const std::size_t sourceStride = rowsPadded ? indexStride : width;
        for (std::uint32_t row = 0; row < height; ++row) {
            const std::uint32_t sourceRow = bottomUp ? height - 1 - row : row;
            MemCopy(newIndexRows.get() + row * indexStride, indexRows + sourceRow * sourceStride,
                    width);
        }
    }
    width_ = width;
    height_ = height;
    stride_ = RgbStride(width);
    // Announces the plane before it exists: AlphaFlag() may be 1 while AlphaPlane() is still null.
    alphaFlag_ = paletteHasAlpha ? 1 : 0;
    indexRows_ = std::move(newIndexRows);
    palette_ = std::move(newPalette);
    paletteSize_ = paletteSize;
    paletteHasAlpha_ = paletteHasAlpha ? 1 : 0;
    sourceKind_ = BitmapSourceKind::kPalette;
    return 1;
}

// An existing plane is overwritten in place, so an alpha region over it stays valid.
int BitmapPixels::SetAlphaPlane(std::uint8_t fill, const std::uint8_t* plane) {
    if (EnsurePixels() <= 0) return 0;
    const std::size_t pixels = std::size_t{width_} * height_;
    if (!alpha_) {
        alpha_.reset(static_cast<std::uint8_t*>(MemAlloc(pixels)));
        if (!alpha_) return 0;
    }
    if (plane) {
        // Passing the bitmap's own plane is allowed and changes no bytes.
        if (plane != alpha_.get()) MemCopy(alpha_.get(), plane, pixels);
    } else {
        MemFill(alpha_.get(), fill, pixels);
    }
    alphaFlag_ = 1;
    return 1;
}

// Builds the plane aside and swaps it in at the end, so the old one survives a failed allocation.
// Keys and alphas pair up by position, and extras in the longer list are ignored.
int BitmapPixels::AlphaFromColorKeys(std::uint8_t defaultAlpha,
                                     std::span<const std::uint32_t> keyColors,
                                     std::span<const std::uint8_t> keyAlphas) {
    if (EnsurePixels() <= 0) return 0;
    OwnedBytes plane(static_cast<std::uint8_t*>(MemAlloc(std::size_t{width_} * height_)));
    if (!plane) return 0;
    const std::size_t keys = std::min(keyColors.size(), keyAlphas.size());
    std::uint8_t* alpha = plane.get();
    for (std::uint32_t row = 0; row < height_; ++row) {
        const std::uint8_t* pixel = rows_.get() + row * stride_;
        for (std::uint32_t column = 0; column < width_; ++column, pixel += 3) {
            // A pixel {0x12, 0x34, 0x56} becomes 0x123456. The top byte is 0, so a key with bits
            // set there matches no pixel.
            const std::uint32_t color =
                std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
            std::uint8_t value = defaultAlpha;
            for (std::size_t k = 0; k < keys; ++k) {
                if (keyColors[k] == color) {
                    value = keyAlphas[k];
                    break;
                }
            }
            *alpha++ = value;
        }
    }
    alpha_ = std::move(plane);
    // The region pointed into the plane that was just replaced.
    alphaRegion_ = {};
    alphaFlag_ = 1;
    return 1;
}

// Copying decodes this bitmap if needed, but gives the target pixels only: its old source is
// dropped by SetPixels and this one's is not passed on. Copying onto itself just makes sure the
// pixels exist.
int BitmapPixels::CopyTo(BitmapPixels& target) {
    if (&target == this) return EnsurePixels() > 0 ? 1 : 0;
    if (EnsurePixels() <= 0) return 0;
    if (!target.SetPixels(width_, height_, rows_.get(), nullptr, alpha_ != nullptr, alpha_.get(),
                          nullptr)) {
        return 0;
    }
    // Rows in YCbCr mean nothing without their colour space.
    target.colorSpace_ = colorSpace_;
    return 1;
}

int BitmapPixels::SetFileSource(const char16_t* path, std::uint32_t width, std::uint32_t height,
                                std::uint32_t colorSpace, bool alpha) {
    // The path is copied before FreePixels releases filePath_, so `path` may be this bitmap's own
    // FilePath(), and a failed copy leaves the bitmap as it was. A null path is stored as an empty
    // one.
    std::unique_ptr<char16_t[], MemDeleter> copy(StrDupW(path ? path : u""));
    if (!copy) return kImageOutOfMemory;
    FreePixels();
    width_ = width;
    height_ = height;
    stride_ = RgbStride(width);
    colorSpace_ = colorSpace;
    alphaFlag_ = alpha ? 1 : 0;
    filePath_ = std::move(copy);
    sourceKind_ = BitmapSourceKind::kImageFile;
    return kImageOk;
}

// Existing rows win over the source, so decoding happens once until the rows are freed. Failures
// are negative, not 0, which is why callers test for a result above 0.
int BitmapPixels::EnsurePixels() {
    if (rows_) return 1;
    if (sourceKind_ == BitmapSourceKind::kImageFile) {
        // The reader drops the path as it goes, so it reads from a copy.
        std::unique_ptr<char16_t[], MemDeleter> path(StrDupW(filePath_.get()));
        if (!path) return kImageOutOfMemory;
        const int result = LoadImageFile(path.get(), 1);
        if (result < 0) return result;
        // Reading a JPEG file may install its streams as the source without making rows. The
        // switch below then sees the new kind and decodes it in the same call.
        if (rows_) return 1;
    }
    int result = kImageUnsupportedKind;
    switch (sourceKind_) {
        case BitmapSourceKind::kPalette:
            result = DecodePalettePixels();
            break;
        case BitmapSourceKind::kJpeg:
            result = DecodeJpegData();
            break;
        case BitmapSourceKind::kZlib:
            result = DecodeZlibData();
            break;
        default:
            break;
    }
    if (result < 0) return result;
    // Success needs rows, not only a decoder's good result, since callers go on to use rows_
    // without a check.
    return rows_ ? 1 : kImageBadData;
}

// Both blocks are complete before they are installed, so a failure leaves the members as they
// were. The index rows and palette are kept, so the colour-mapped form can still be read
// afterwards.
int BitmapPixels::DecodePalettePixels() {
    if (sourceKind_ != BitmapSourceKind::kPalette || !indexRows_) return kImageBadData;
    if (CheckBitmapSize(width_, height_) != kImageOk) return kImageOutOfMemory;
    OwnedBytes newRows = AllocZeroed(stride_ * height_);
    if (!newRows) return kImageOutOfMemory;
    OwnedBytes newAlpha;
    if (paletteHasAlpha_) {
        newAlpha = AllocZeroed(std::size_t{width_} * height_);
        if (!newAlpha) return kImageOutOfMemory;
    }
    // Without any palette entry there are no colours to give: black, opaque pixels.
    const PaletteEntry black{};
    const std::size_t indexStride = IndexStride(width_);
    std::uint8_t* alpha = newAlpha.get();
    for (std::uint32_t row = 0; row < height_; ++row) {
        const std::uint8_t* index = indexRows_.get() + row * indexStride;
        std::uint8_t* pixel = newRows.get() + row * stride_;
        for (std::uint32_t column = 0; column < width_; ++column, pixel += 3) {
            const PaletteEntry& entry =
                paletteSize_ == 0
                    ? black
                    : palette_[std::min<std::uint32_t>(index[column], paletteSize_ - 1)];
            pixel[0] = entry.red;
            pixel[1] = entry.green;
            pixel[2] = entry.blue;
            // The plane has no row padding, so one pointer runs through it while the index and RGB
            // pointers restart at each row.
            if (alpha) *alpha++ = entry.alpha;
        }
    }
    rows_ = std::move(newRows);
    if (newAlpha) {
        alpha_ = std::move(newAlpha);
        alphaFlag_ = 1;
    }
    return kImageOk;
}

// The region is emptied first, so a failed call leaves no old rectangle behind. Pixels are made
// before clipping because loading a file can set the bitmap's size.
int BitmapPixels::SetRegion(PixelRegion& region, bool alpha, int x, int y, int width, int height) {
    region = {};
    if (EnsurePixels() <= 0) return 0;
    if (alpha && !alpha_) return 0;
    // ClipRect adjusts the four values in place and leaves them inside the bitmap, so the casts to
    // unsigned below lose no sign.
    if (!ClipRect(x, y, width, height)) return 0;
    region.x = static_cast<std::uint32_t>(x);
    region.y = static_cast<std::uint32_t>(y);
    region.width = static_cast<std::uint32_t>(width);
    region.height = static_cast<std::uint32_t>(height);
    region.count = std::size_t{region.width} * region.height;
    // For width 5, a region at x 1 and width 2 starts 1 byte into its alpha row and skips 3; in
    // the RGB rows it starts 3 bytes in and skips 16 - 6 = 10, padding included.
    if (alpha) {
        region.start = alpha_.get() + std::size_t{region.y} * width_ + region.x;
        region.rowSkip = width_ - region.width;
    } else {
        region.start = rows_.get() + region.y * stride_ + std::size_t{region.x} * 3;
        region.rowSkip = stride_ - std::size_t{region.width} * 3;
    }
    return 1;
}

int BitmapPixels::BeginRgbRegion(int x, int y, int width, int height) {
    return SetRegion(rgbRegion_, false, x, y, width, height);
}

int BitmapPixels::BeginRgb() {
    // SetRegion makes the pixels too, but width_ and height_ are read as arguments before it runs,
    // so the load that may change them has to come first.
    if (EnsurePixels() <= 0) return 0;
    return BeginRgbRegion(0, 0, static_cast<int>(width_), static_cast<int>(height_));
}

// Fails on a bitmap without an alpha plane; SetAlphaPlane or AlphaFromColorKeys can make one
// beforehand.
int BitmapPixels::BeginAlphaRegion(int x, int y, int width, int height) {
    return SetRegion(alphaRegion_, true, x, y, width, height);
}

}  // namespace quenvar
