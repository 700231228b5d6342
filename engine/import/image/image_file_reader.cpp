// Choosing the reader of an image file by its content, and the lazy file source of a bitmap.
#include "engine/import/image/image_file_reader.h"

#include <memory>

#include "engine/core/media_type.h"
#include "engine/core/text_strings.h"
#include "engine/import/image/image_file.h"

namespace quenvar {
namespace {

using Loader = int (*)(BitmapPixels&, const char16_t*);
using Prober = int (*)(const char16_t*, ImageProbeInfo&);

struct ImageKind {
    MediaType type;
    Loader load;
    Prober probe;
};

constexpr ImageKind kImageKinds[] = {
    {MediaTypeBMP, LoadBmp, ProbeBmpFile},    {MediaTypePNG, LoadPng, ProbePngFile},
    {MediaTypeJPEG, LoadJpeg, ProbeJpegFile}, {MediaTypeGIF, LoadGif, ProbeGifFile},
    {MediaTypeTIFF, LoadTiff, ProbeTiffFile}, {MediaTypeBagImage, LoadBag, ProbeBagFile},
};

const ImageKind* FindKind(MediaType type) {
    for (const ImageKind& kind : kImageKinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

// The sniffed kind, or a negative code: the file cannot be opened or is too short to tell.
int SniffImage(const char16_t* path, MediaType& type) {
    type = SniffMediaTypeW(path, MediaClassImage);
    return type == MediaTypeUnreadable ? kImageCannotOpen : kImageOk;
}

}  // namespace

void SetPixelsFromRgba(BitmapPixels& bitmap, const std::uint8_t* rgba, std::size_t sourceStride,
                       bool withAlpha, bool bottomUp) {
    const std::uint32_t width = bitmap.Width();
    const std::uint32_t height = bitmap.Height();
    std::uint8_t* alpha = withAlpha ? bitmap.AlphaPlane() : nullptr;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t sourceRow = bottomUp ? height - 1 - y : y;
        const std::uint8_t* in = rgba + sourceRow * sourceStride;
        std::uint8_t* out = bitmap.Rows() + y * bitmap.Stride();
        std::uint8_t* outAlpha = alpha != nullptr ? alpha + std::size_t{y} * width : nullptr;
        for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            if (outAlpha != nullptr) outAlpha[x] = in[3];
        }
    }
}

int ProbeImageFile(const char16_t* path, ImageProbeInfo& info) {
    MediaType type;
    const int sniffed = SniffImage(path, type);
    if (sniffed != kImageOk) return sniffed;
    const ImageKind* kind = FindKind(type);
    if (kind == nullptr) return kImageUnsupportedKind;
    ImageProbeInfo found;
    const int result = kind->probe(path, found);
    if (result != kImageOk) return result;
    found.colorSpace = kColorSpaceRgb;
    found.mediaType = type;
    found.extra = 0;
    if (found.bits <= 8 && found.nativeKind == kNativeKindNone)
        found.nativeKind = kNativeKindColorMapped;
    info = found;
    return kImageOk;
}

int BitmapPixels::LoadImageFile(const char16_t* path, int mode) {
    // The path may be this bitmap's own file source, which the readers free as they go.
    std::unique_ptr<char16_t[], MemDeleter> ownPath(StrDupW(path));
    if (!ownPath) return kImageOutOfMemory;
    path = ownPath.get();
    MediaType type;
    const int sniffed = SniffImage(path, type);
    if (sniffed != kImageOk) return sniffed;
    if (mode == 0) {
        ImageProbeInfo info;
        const int result = ProbeImageFile(path, info);
        if (result != kImageOk) return result;
        return SetFileSource(path, info.width, info.height, info.colorSpace, info.alpha);
    }
    const int adopted = AdoptJpegFile(path, type);
    if (adopted > 0) return adopted;
    const ImageKind* kind = FindKind(type);
    const int result = kind != nullptr ? kind->load(*this, path) : kImageUnsupportedKind;
    // The file has been read (or cannot be): its path is no longer a source.
    if (SourceKind() == BitmapSourceKind::kImageFile) FreeSource();
    return result;
}

}  // namespace quenvar
