// Still GIF images: the first frame at its own size, as colour-mapped pixels.
#include "engine/import/image/gif_decoder.h"
#include "engine/import/image/image_file.h"
#include "engine/import/image/image_file_reader.h"

namespace quenvar {
namespace {

// Opens the file and scans up to its first frame.
int OpenFirstFrame(GifDecoder& decoder, const char16_t* path) {
    if (decoder.Open(path) != kGifOk) return kImageCannotOpen;
    // A file that ends before its first image scans with kGifOk but has no frames, so the empty
    // table is tested too.
    if (decoder.ScanFrames(1) != kGifOk || decoder.Frames().empty()) return kImageBadData;
    return kImageOk;
}

}  // namespace

int LoadGif(BitmapPixels& bitmap, const char16_t* path) {
    StartImageRead(bitmap);
    GifDecoder decoder;
    int result = OpenFirstFrame(decoder, path);
    if (result == kImageOk) {
        // The record belongs to the decoder and is not used after DecodeFrame, which can empty the
        // frame table on failure.
        const GifFrameRecord& frame = decoder.Frames().front();
        if (frame.width == 0 || frame.height == 0) {
            result = kImageBadData;
        } else {
            const int decoded = decoder.DecodeFrame(0, bitmap);
            result = decoded == kGifOk            ? kImageOk
                     : decoded == kGifOutOfMemory ? kImageOutOfMemory
                                                  : kImageBadData;
        }
    }
    // A failed decode can leave a sized bitmap behind, so it is cleared to keep callers from
    // seeing a partial picture.
    if (result != kImageOk) bitmap.Clear();
    return result;
}

// Only the scan runs, so damaged pixel data goes unnoticed here. On failure info is left
// untouched.
int ProbeGifFile(const char16_t* path, ImageProbeInfo& info) {
    GifDecoder decoder;
    const int result = OpenFirstFrame(decoder, path);
    if (result != kImageOk) return result;
    const GifFrameRecord& frame = decoder.Frames().front();
    const int size = CheckBitmapSize(frame.width, frame.height);
    if (size != kImageOk) return size;
    info.width = frame.width;
    info.height = frame.height;
    // DecodeFrame stores one index byte a pixel, even when the palette has only 4 colours.
    info.bits = 8;
    info.alpha = frame.transparentIndex >= 0;
    return kImageOk;
}

}  // namespace quenvar
