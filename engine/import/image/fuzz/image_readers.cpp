// Fuzzes the image file readers through a scratch file: the probe, the read with its pixels,
// and for GIF files the frame scan and the composition of the first frames.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmake/fuzz_scratch.h"
#include "engine/import/image/bitmap_pixels.h"
#include "engine/import/image/gif_decoder.h"
#include "engine/import/image/image_file_reader.h"

namespace {

// Decoding is pixel-sized work: a few hundred bytes can ask for tens of millions of pixels, up to
// the readers' own limit. Pixels are decoded and touched only up to a few million, and frames
// composed only on screens and of frames of up to a million, so that each input takes at most
// about a second under the sanitizers; what lies beyond is left to the readers' own limits.
constexpr std::uint64_t kCheckPixels = 1 << 22;
constexpr std::uint64_t kComposeScreenPixels = 1 << 20;
constexpr std::uint32_t kComposeFrames = 8;

const std::u16string& ScratchPath() {
    static const std::u16string path = [] {
        const std::string name = FuzzScratchFolder("image_readers") + "image.img";
        return std::u16string(name.begin(), name.end());
    }();
    return path;
}

bool IsReaderCode(int code) {
    return code >= -5 && code <= 1 && code != 0;
}

void CheckBitmap(quenvar::BitmapPixels& bitmap) {
    if (std::uint64_t{bitmap.Width()} * bitmap.Height() > kCheckPixels) return;
    if (bitmap.EnsurePixels() != 1) return;
    // Touch every byte so that the sanitizers see any row the reader left short.
    volatile std::uint32_t sum = 0;
    const std::size_t rowBytes = std::size_t{bitmap.Width()} * 3;
    for (std::uint32_t y = 0; y < bitmap.Height(); ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            sum = sum + bitmap.Rows()[y * bitmap.Stride() + i];
    if (bitmap.AlphaPlane() != nullptr)
        for (std::size_t i = 0; i < std::size_t{bitmap.Width()} * bitmap.Height(); ++i)
            sum = sum + bitmap.AlphaPlane()[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenvar;
    const std::u16string& path = ScratchPath();
    {
        const std::string narrow(path.begin(), path.end());
        std::FILE* file = std::fopen(narrow.c_str(), "wb");
        if (file == nullptr) return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    ImageProbeInfo info;
    if (!IsReaderCode(ProbeImageFile(path.c_str(), info))) std::abort();

    BitmapPixels bitmap;
    const int loaded = bitmap.LoadImageFile(path.c_str(), 1);
    if (!IsReaderCode(loaded) && loaded != kImageJpegNotKept) std::abort();
    if (loaded == kImageOk) CheckBitmap(bitmap);
    if (loaded < 0 && bitmap.Rows() != nullptr) std::abort();

    GifDecoder decoder;
    if (decoder.Open(path.c_str()) == kGifOk && decoder.ScanFrames(kGifAllFrames) == kGifOk &&
        std::uint64_t{decoder.ScreenWidth()} * decoder.ScreenHeight() <= kComposeScreenPixels) {
        for (std::uint32_t i = 0; i < decoder.Frames().size() && i < kComposeFrames; ++i) {
            const GifFrameRecord& record = decoder.Frames()[i];
            if (std::uint64_t{record.width} * record.height > kComposeScreenPixels) break;
            BitmapPixels* frame = decoder.ComposeFrame(i);
            if (frame != nullptr) CheckBitmap(*frame);
        }
    }
    return 0;
}
