/*
 * Picks the tag form for a bitmap from its alpha flag and the encodings its flags allow, and
 * leaves the tag itself to SwfBitmapTags on the writer's stream.
 */
#include "engine/movie/bitmap_bin.h"
#include "engine/output/swf_bitmap_tags.h"
#include "engine/output/swf_writer.h"

namespace quenvar {

int SwfWriter::WriteBitmap(std::uint32_t id, BitmapBin& bitmap) {
    const BitmapParams& params = bitmap.Params();
    const bool jpeg = (params.encodeFlags & kEncodeJpeg) != 0;
    const bool lossless = (params.encodeFlags & kEncodeLossless) != 0;
    const std::uint32_t quality = params.encodeQuality & 0xFF;
    const int level = ZlibLevel();
    SwfBitmapTags tags(stream_);
    int result = 0;
    if (bitmap.AlphaFlag() == 0) {
        // JPEG is the fallback: flags with neither encoding set still take this path. With both
        // set, the smallest-form writers get the quality as well as the zlib level.
        if (!lossless) {
            result = tags.WriteBitmapJpeg(id, quality, bitmap);
        } else if (jpeg) {
            result = tags.WriteBitmapSmallest(id, quality, level, bitmap);
        } else {
            result = tags.WriteBitmapLossless(id, level, bitmap);
        }
    } else if (!lossless) {
        result = tags.WriteBitmapJpegAlpha(id, quality, level, bitmap);
    } else if (jpeg) {
        result = tags.WriteBitmapSmallestAlpha(id, quality, level, bitmap);
    } else {
        result = tags.WriteBitmapLosslessAlpha(id, level, bitmap);
    }
    return result != 0 ? 1 : 0;
}

}  // namespace quenvar
