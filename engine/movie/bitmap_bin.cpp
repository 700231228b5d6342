/*
 * Holds the bitmap character: its pixel data or still-encoded source, the parameters for changing
 * and encoding it, and the key and comparison by which equal bitmaps can be recognised. The key
 * hashes name, size and parameters, and ContentEquals settles whether two bitmaps really match.
 * Prepare applies the requested effects to the shared pixel object once, after which a source that
 * no longer fits the pixels is gone. CanKeepSourceEncoding therefore gives an answer that depends
 * on whether Prepare has run. Bounds follow the pixel size and are rebuilt on demand when that
 * size has changed.
 */
#include "engine/movie/bitmap_bin.h"

#include <cstring>
#include <span>

#include "engine/core/checksum.h"
#include "engine/core/code_pages.h"
#include "engine/core/formatter.h"
#include "engine/core/strings.h"
#include "engine/core/text_strings.h"

namespace quenvar {
namespace {

// The empty check keeps memcmp from being given the null pointers an empty span may carry.
bool BytesEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Nameless bitmaps share a key whenever size and parameters agree, so only equal pixels, or
// equal source bytes, make them the same character.
bool PixelDataEqual(const BitmapPixels& a, const BitmapPixels& b) {
    // Both sizes are taken from a alone, so the caller must already have matched width, height and
    // colour space, as ContentEquals does; otherwise memcmp could read past the end of b.
    const std::size_t rowBytes = a.Stride() * a.Height();
    const std::size_t planeBytes = std::size_t{a.Width()} * a.Height();
    // Decoded rows take precedence over sources: if just one side has them the answer is false,
    // even when both came from the same source. Sources are compared only when neither side is
    // decoded.
    if (a.Rows() != nullptr || b.Rows() != nullptr) {
        if (a.Rows() == nullptr || b.Rows() == nullptr) return false;
        if ((a.AlphaPlane() == nullptr) != (b.AlphaPlane() == nullptr)) return false;
        return std::memcmp(a.Rows(), b.Rows(), rowBytes) == 0 &&
               (a.AlphaPlane() == nullptr ||
                std::memcmp(a.AlphaPlane(), b.AlphaPlane(), planeBytes) == 0);
    }
    if (a.SourceKind() != b.SourceKind()) return false;
    switch (a.SourceKind()) {
        case BitmapSourceKind::kImageFile:
            // Files are matched by path without regard to case; their contents are not read.
            return StrEqualNoCaseW(a.FilePath(), b.FilePath()) != 0;
        case BitmapSourceKind::kPalette:
            return a.PaletteSize() == b.PaletteSize() &&
                   a.PaletteHasAlpha() == b.PaletteHasAlpha() &&
                   BytesEqual({a.IndexRows(), IndexStride(a.Width()) * a.Height()},
                              {b.IndexRows(), IndexStride(b.Width()) * b.Height()}) &&
                   BytesEqual({reinterpret_cast<const std::uint8_t*>(a.Palette()),
                               a.PaletteSize() * sizeof(PaletteEntry)},
                              {reinterpret_cast<const std::uint8_t*>(b.Palette()),
                               b.PaletteSize() * sizeof(PaletteEntry)});
        case BitmapSourceKind::kJpeg:
            return BytesEqual(a.JpegTables(), b.JpegTables()) &&
                   BytesEqual(a.JpegBits(), b.JpegBits()) &&
                   BytesEqual(a.ZlibAlphaBin(), b.ZlibAlphaBin());
        case BitmapSourceKind::kZlib:
            return a.LosslessFormat() == b.LosslessFormat() &&
                   a.LosslessPalSize() == b.LosslessPalSize() &&
                   a.LosslessHasAlpha() == b.LosslessHasAlpha() &&
                   BytesEqual(a.ZlibBits(), b.ZlibBits());
        // Two nameless bitmaps with neither rows nor one of the sources above are never equal, not
        // even when both are empty.
        default:
            return false;
    }
}

// Dumps show source blocks by their checksum: stable from run to run, unlike addresses.
std::uint32_t BlockChecksum(std::span<const std::uint8_t> bytes) {
    return bytes.empty() ? 0 : CRC32Update(kCRC32Start, bytes);
}

// Parameters compared as the key sees them: bits that change nothing do not count.
bool KeyedParamsEqual(const BitmapParams& a, const BitmapParams& b) {
    // Must mask the same fields as ComputeBitmapKey, or bitmaps equal here would get different
    // keys. For example, encodeQuality 0x150 and 0x50 both become 0x50, and fxAlphaColor is
    // ignored while fxHasAlphaColor is negative.
    const auto keyed = [](const BitmapParams& p) {
        BitmapParams k = p;
        k.encodeQuality &= 0xFF;
        k.fxBlackWhite &= 0xFF;
        if (k.fxHasAlphaColor < 0) k.fxAlphaColor = 0;
        return k;
    };
    return keyed(a) == keyed(b);
}

// Dumps are 8-bit text: names go out in Windows-1252.
OwnedTextA DumpText(const char16_t* text) {
    return OwnedTextA(WideToCP1252Dup(text));
}

}  // namespace

// Fills all three words of a named bitmap's key. For a nameless one words[2] is an input: it is
// left as the caller set it, and the hash takes from it only whether it is zero.
int ComputeBitmapKey(BinKey& key, const char16_t* sourceName, const BitmapParams& params,
                     std::uint32_t width, std::uint32_t height, std::uint32_t alphaFlag,
                     std::uint32_t colorSpace) {
    std::uint32_t hash = 0;
    if (sourceName != nullptr) {
        hash = CRC32NoCaseW(sourceName);
        key.words[2] = hash;
    } else {
        // The seed is 1 when words[2] is 0, and 0 otherwise.
        hash = key.words[2] == 0 ? 1 : 0;
    }
    const std::uint32_t values[] = {
        width,
        height,
        alphaFlag,
        colorSpace,
        params.encodeFlags,
        params.encodeQuality & 0xFF,
        params.fxResizeWidth,
        params.fxResizeHeight,
        static_cast<std::uint32_t>(params.fxResizeMethod),
        static_cast<std::uint32_t>(params.fxHasAlphaColor),
        params.fxHasAlphaColor >= 0 ? params.fxAlphaColor : 0,
        static_cast<std::uint32_t>(params.fxBlackWhite) & 0xFF,
        static_cast<std::uint32_t>(params.fxGrayScale),
        params.fxSmooth,
    };
    // Each value is mixed into the running hash in array order, so reordering, adding or dropping
    // an entry changes the keys.
    for (const std::uint32_t value : values) hash = CRC32MixU32(hash, value);
    key.words[0] = 1;
    key.words[1] = hash;
    return 1;
}

// Settles the flags and quality to encode with. qualityOut is left untouched on some paths, so the
// caller must set it to a sensible value beforehand.
void ResolveImageEncodeFlags(std::uint32_t requestedFlags, std::uint32_t requestedQuality,
                             int nativeKind, std::uint32_t& flagsOut, std::uint32_t& qualityOut) {
    std::uint32_t flags = requestedFlags;
    // With no native source there is nothing to keep. A request for keeping alone then becomes 0
    // and ends in the last branch, which clears flagsOut and leaves qualityOut alone.
    if (nativeKind == 0) flags &= ~kEncodeKeepSource;
    if ((flags & kEncodeKeepSource) != 0) {
        // A kept JPEG keeps its own quality; so does a request for nothing but keeping.
        if (nativeKind != 3 && flags != kEncodeKeepSource) qualityOut = requestedQuality;
        flagsOut = flags;
    } else if (flags != 0) {
        flagsOut = flags;
        qualityOut = requestedQuality;
    } else {
        flagsOut = 0;
    }
}

BitmapBin::BitmapBin() : VisualBin(BinKind::kBitmap) {}

BitmapBin::~BitmapBin() = default;

// Drops pixels and bounds but keeps the source name and parameters.
void BitmapBin::Clear() {
    VisualBin::Clear();
    pixels_.Clear();
    boundsWidth_ = boundsHeight_ = 0;
}

int BitmapBin::SetSourceName(const char16_t* name) {
    if (name == nullptr) {
        sourceName_.reset();
        return 1;
    }
    // The copy is made before the old name is released, so a failed allocation leaves the old name
    // in place, and passing the bitmap's own current name works.
    std::unique_ptr<char16_t[], MemDeleter> copy(StrDupW(name));
    if (!copy) return 0;
    sourceName_ = std::move(copy);
    return 1;
}

int BitmapBin::SetParams(const char16_t* name, const BitmapParams& params) {
    // The name goes first because it alone can fail; on 0 both the name and the parameters are
    // unchanged.
    if (!SetSourceName(name)) return 0;
    params_ = params;
    return 1;
}

// Uses the current pixel size, so a key computed before Prepare resizes the bitmap differs from
// one computed after.
int BitmapBin::ComputeKey() {
    return ComputeBitmapKey(Key(), sourceName_.get(), params_, Width(), Height(), AlphaFlag(),
                            pixels_.ColorSpace());
}

bool BitmapBin::ContentEquals(const Bin& other) const {
    if (other.Kind() != BinKind::kBitmap) return false;
    const auto& that = static_cast<const BitmapBin&>(other);
    const BitmapPixels& a = pixels_;
    const BitmapPixels& b = that.pixels_;
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.AlphaFlag() != b.AlphaFlag() ||
        a.ColorSpace() != b.ColorSpace() || !KeyedParamsEqual(params_, that.params_)) {
        return false;
    }
    // A name on either side decides the matter: both must have one, equal but for case, and the
    // pixels are not looked at. Only two nameless bitmaps go on to the pixel comparison.
    if (sourceName_ || that.sourceName_) {
        return sourceName_ && that.sourceName_ &&
               StrEqualNoCaseW(sourceName_.get(), that.sourceName_.get()) != 0;
    }
    return PixelDataEqual(a, b);
}

void BitmapBin::SetBounds(const Rect& bounds) {
    VisualBin::SetBounds(bounds);
    // Recording the current size makes GetBounds return these bounds until the pixel size changes.
    boundsWidth_ = Width();
    boundsHeight_ = Height();
}

const Rect& BitmapBin::GetBounds() {
    // A size change discards bounds given to SetBounds. If they were set at 100x50 and the pixels
    // are then resampled to 50x25, the next call rebuilds them from (0,0) to (50,25). A bitmap
    // with a zero side keeps the reset bounds.
    if (Width() != boundsWidth_ || Height() != boundsHeight_) {
        ResetBounds();
        if (Width() != 0 && Height() != 0) {
            ExtendBoundsByPoint(0, 0);
            ExtendBoundsByPoint(static_cast<std::int32_t>(Width()),
                                static_cast<std::int32_t>(Height()));
        }
        boundsWidth_ = Width();
        boundsHeight_ = Height();
    }
    return VisualBin::GetBounds();
}

// Records the message and returns -1, so that Prepare can return the result directly.
int BitmapBin::Fail(const char* what) {
    SNPrintfA(lastError_, sizeof lastError_, "Cannot %s of bitmap '%ls'", what,
              sourceName_ ? sourceName_.get() : u"(NULL)");
    return -1;
}

// Returns 1 when the colours or alpha were changed, 0 when they were not or the work was already
// done, and -1 on failure. A resize alone returns 0. prepared_ is set only at the end, so a call
// after a failure runs the steps again.
int BitmapBin::Prepare() {
    if (prepared_) return 0;
    lastError_[0] = '\0';
    int changed = 0;
    if (params_.fxHasAlphaColor >= 0) {
        // The key colour is matched before resampling or colour conversion can alter it. Its top
        // byte is dropped, so 0xFF00FF00 looks for 0x00FF00. fxHasAlphaColor serves both as the
        // switch (negative is off) and, in its low byte, as the alpha given to matches.
        const std::uint32_t keyColor = params_.fxAlphaColor & 0xFFFFFF;
        const auto keyAlpha = static_cast<std::uint8_t>(params_.fxHasAlphaColor & 0xFF);
        if (!pixels_.AlphaFromColorKeys(255, {&keyColor, 1}, {&keyAlpha, 1})) {
            return Fail("make the key-colour alpha");
        }
        changed = 1;
    }
    if (params_.fxResizeWidth != 0 || params_.fxResizeHeight != 0) {
        // A missing side takes the current size, not a proportional one: 200x100 with width 50 and
        // height 0 becomes 50x100. The filled-in value stays in params_, so later keys include it.
        if (params_.fxResizeWidth == 0) params_.fxResizeWidth = Width();
        if (params_.fxResizeHeight == 0) params_.fxResizeHeight = Height();
        // Resampling replaces the pixels and drops the source by itself; a failure must not
        // let the bitmap go out at the wrong size.
        if (pixels_.EnsurePixels() <= 0 ||
            !pixels_.ResampleBitmap(params_.fxResizeWidth, params_.fxResizeHeight,
                                    params_.fxResizeMethod & 0xFF)) {
            return Fail("resample the pixels");
        }
    }
    // Only the low byte counts, as in the key: 256 gives 0 and no black-and-white step.
    const auto blackWhite = static_cast<std::uint8_t>(params_.fxBlackWhite & 0xFF);
    if (params_.fxGrayScale != 0 || blackWhite != 0) {
        if (!pixels_.BeginRgb()) return Fail("convert the colours");
        if (params_.fxGrayScale != 0) pixels_.ToGrayScale();
        if (blackWhite != 0) pixels_.ToBlackWhite(blackWhite);
        changed = 1;
    }
    if (params_.fxSmooth != 0) {
        if (!pixels_.Smooth(static_cast<float>(params_.fxSmooth))) return Fail("smooth the pixels");
        changed = 1;
    }
    // A kept source no longer matches the changed pixels.
    if (changed) pixels_.FreeSource();
    prepared_ = 1;
    return changed;
}

// Returns 1 when there is no file left to read or it loaded, and 0 when the path copy or the load
// failed.
int BitmapBin::ReadFileSource() {
    if (SourceKind() != BitmapSourceKind::kImageFile) return 1;
    // The reader drops the path as it goes, so it reads from a copy.
    std::unique_ptr<char16_t[], MemDeleter> path(StrDupW(pixels_.FilePath()));
    if (!path) return 0;
    return pixels_.LoadImageFile(path.get(), 1) >= 0 ? 1 : 0;
}

bool BitmapBin::IsWholeBitmap(int x, int y, int width, int height) const {
    // The signs are checked before the casts, which would turn -1 into 4294967295.
    return x == 0 && y == 0 && width >= 0 && height >= 0 &&
           static_cast<std::uint32_t>(width) == Width() &&
           static_cast<std::uint32_t>(height) == Height();
}

int BitmapBin::CanKeepSourceEncoding(BitmapSourceKind wantedKind, bool withAlpha) {
    if ((params_.encodeFlags & kEncodeKeepSource) == 0) return 0;
    // Loading can turn a file source into another kind, so this must come before the kind is
    // compared. A failed read needs no check: a source that is still a file gets 0 from the
    // comparison or the default case.
    ReadFileSource();
    if (wantedKind != SourceKind()) return 0;
    switch (wantedKind) {
        case BitmapSourceKind::kPalette:
            return withAlpha == (pixels_.PaletteHasAlpha() != 0) ? 1 : 0;
        case BitmapSourceKind::kJpeg:
            // Unwanted alpha is no obstacle for a JPEG, whose alpha is a separate block; only
            // wanted but absent alpha is. The palette and zlib kinds must match withAlpha exactly.
            return !withAlpha || pixels_.ZlibAlphaBin().data() != nullptr ? 1 : 0;
        case BitmapSourceKind::kZlib:
            return withAlpha == (pixels_.LosslessHasAlpha() != 0) ? 1 : 0;
        default:
            return 0;
    }
}

void BitmapBin::Dump(std::FILE* file, int level) {
    const OwnedTextA name = DumpText(sourceName_ ? sourceName_.get() : u"(NULL)");
    DumpPrintf(file, level,
               "Bitmap sourceName=\"%s\" width=%u height=%u\nencodeFlags=%u encodeQuality=%u\n"
               "fxResizeWidth=%u fxResizeHeight=%u fxResizeMethod=%i\n",
               name ? name.get() : "", Width(), Height(), params_.encodeFlags,
               params_.encodeQuality & 0xFF, params_.fxResizeWidth, params_.fxResizeHeight,
               params_.fxResizeMethod);
    DumpPrintf(file, 0,
               "fxHasAlphaColor=%i fxAlphaColor=#%.06x fxBlackWhite=%i fxGrayScale=%i "
               "fxSmooth=%u\n",
               params_.fxHasAlphaColor, params_.fxAlphaColor, params_.fxBlackWhite,
               params_.fxGrayScale, params_.fxSmooth);
    const BitmapSourceKind kind = SourceKind();
    // Plain pixels have no native source to describe, so the dump ends here.
    if (kind == BitmapSourceKind::kPixels) return;
    DumpPrintf(file, level, "Native type:\n");
    switch (kind) {
        case BitmapSourceKind::kImageFile: {
            const OwnedTextA path = DumpText(pixels_.FilePath());
            DumpPrintf(file, 0, "REMOTE location=%s\n", path ? path.get() : "");
        } break;
        case BitmapSourceKind::kPalette:
            DumpPrintf(file, 0, "BITMAP8\n");
            break;
        case BitmapSourceKind::kJpeg:
            DumpPrintf(file, level,
                       "JPEG jpegTablesExternal=%u jpegTablesQuality=%u jpegTables=0x%x "
                       "jpegTablesSize=%u jpegBits=0x%x jpegBitsSize=%u zlibAlphaBin=0x%x "
                       "zlibAlphaBinSize=%u\n",
                       pixels_.JpegTablesExternal(), unsigned{pixels_.JpegTablesQuality()},
                       BlockChecksum(pixels_.JpegTables()),
                       static_cast<unsigned>(pixels_.JpegTables().size()),
                       BlockChecksum(pixels_.JpegBits()),
                       static_cast<unsigned>(pixels_.JpegBits().size()),
                       BlockChecksum(pixels_.ZlibAlphaBin()),
                       static_cast<unsigned>(pixels_.ZlibAlphaBin().size()));
            break;
        case BitmapSourceKind::kZlib:
            DumpPrintf(file, level,
                       "ZLIB format=%u palSize=%u hasAlpha=%u zlibBits=0x%x zlibBitsSize=%u\n",
                       unsigned{pixels_.LosslessFormat()}, pixels_.LosslessPalSize(),
                       pixels_.LosslessHasAlpha(), BlockChecksum(pixels_.ZlibBits()),
                       static_cast<unsigned>(pixels_.ZlibBits().size()));
            break;
        default:
            DumpPrintf(file, level, "Not Native\n");
            break;
    }
}

}  // namespace quenvar
