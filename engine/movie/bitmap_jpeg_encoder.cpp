// JPEG compression of a bitmap's pixels into memory, for SWF DefineBits tags and PDF DCTDecode
// images, or a copy of a kept JPEG source.
#include "engine/import/image/jpeg_error.h"
// clang-format off
#include <jerror.h>
// clang-format on
#include "engine/movie/bitmap_bin.h"

namespace quenvar {
namespace {

inline constexpr std::size_t kJpegWorkBlock = 4096;

// libjpeg destination manager that appends to a ByteBuffer through a work block.
struct JpegMemDest {
    jpeg_destination_mgr pub;  // first member: libjpeg's dest pointer is also this record
    ByteBuffer* buffer;
    JOCTET* block;
};

JpegMemDest* DestOf(j_compress_ptr info) {
    return reinterpret_cast<JpegMemDest*>(info->dest);
}

void AppendOrFail(j_compress_ptr info, std::size_t n) {
    JpegMemDest* dest = DestOf(info);
    if (n == 0) return;
    // A buffer that cannot grow ends the compression through the error manager.
    if (dest->buffer->WriteBytes(dest->block, n) != n) {
        info->err->msg_code = JERR_FILE_WRITE;
        (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
    }
}

void JpegInitDestination(j_compress_ptr info) {
    JpegMemDest* dest = DestOf(info);
    dest->block = static_cast<JOCTET*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kJpegWorkBlock));
    dest->pub.next_output_byte = dest->block;
    dest->pub.free_in_buffer = kJpegWorkBlock;
}

boolean JpegEmptyOutputBuffer(j_compress_ptr info) {
    AppendOrFail(info, kJpegWorkBlock);
    JpegMemDest* dest = DestOf(info);
    dest->pub.next_output_byte = dest->block;
    dest->pub.free_in_buffer = kJpegWorkBlock;
    return TRUE;
}

void JpegTermDestination(j_compress_ptr info) {
    AppendOrFail(info, kJpegWorkBlock - DestOf(info)->pub.free_in_buffer);
}

// Points the compressor's destination at `buffer` from its start, making the record once.
void JpegSetDestination(j_compress_ptr info, ByteBuffer* buffer) {
    if (info->dest == nullptr) {
        info->dest = static_cast<jpeg_destination_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegMemDest)));
        JpegMemDest* dest = DestOf(info);
        dest->pub.init_destination = JpegInitDestination;
        dest->pub.empty_output_buffer = JpegEmptyOutputBuffer;
        dest->pub.term_destination = JpegTermDestination;
        dest->block = nullptr;
    }
    buffer->Seek(0);
    buffer->TruncateAtPosition();
    DestOf(info)->buffer = buffer;
}

// Everything the compression needs, in plain data: the frame that holds the setjmp context has
// no object with a destructor for the long jump to skip.
struct JpegJob {
    const std::uint8_t* firstPixel;  // the rectangle's first pixel
    std::size_t stride;
    std::uint32_t width;
    std::uint32_t height;
    J_COLOR_SPACE colorSpace;
    int quality;
    ByteBuffer* complete;  // one stream with tables, or:
    ByteBuffer* tables;    // a tables-only stream (may be null) and
    ByteBuffer* image;     // an image stream without tables (may be null)
};

int RunJpegJob(const JpegJob& job) {
    jpeg_compress_struct info;
    JpegErrorManager error;
    info.err = JpegInitErrorManager(error);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return 0;
    }
    jpeg_create_compress(&info);
    info.image_width = job.width;
    info.image_height = job.height;
    info.input_components = 3;
    info.in_color_space = job.colorSpace;
    jpeg_set_defaults(&info);
    info.smoothing_factor = 0;
    jpeg_set_quality(&info, job.quality, TRUE);
    if (job.complete != nullptr) {
        JpegSetDestination(&info, job.complete);
        jpeg_start_compress(&info, TRUE);
    } else {
        if (job.tables != nullptr) {
            JpegSetDestination(&info, job.tables);
            jpeg_write_tables(&info);
        } else {
            jpeg_suppress_tables(&info, TRUE);
        }
        if (job.image == nullptr) {
            jpeg_destroy_compress(&info);
            return 1;
        }
        JpegSetDestination(&info, job.image);
        jpeg_start_compress(&info, FALSE);
    }
    for (std::uint32_t row = 0; row < job.height; ++row) {
        auto* line = const_cast<JSAMPROW>(job.firstPixel + row * job.stride);
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 1;
}

int LibJpegQuality(std::uint32_t quality) {
    const int byte = static_cast<int>(quality & 0xFF);
    // Above 100 the estimate marks tables that do not follow the standard scaling.
    return byte <= 100 ? byte : byte - 100;
}

// Compresses the clipped rectangle of the pixels through one job.
int CompressRegion(BitmapPixels& pixels, int x, int y, int width, int height, std::uint32_t quality,
                   ByteBuffer* complete, ByteBuffer* tables, ByteBuffer* image) {
    if (pixels.EnsurePixels() <= 0 || !pixels.ClipRect(x, y, width, height)) return 0;
    J_COLOR_SPACE colorSpace = JCS_RGB;
    if (pixels.ColorSpace() == kColorSpaceYCbCr) {
        colorSpace = JCS_YCbCr;
    } else if (pixels.ColorSpace() != kColorSpaceRgb) {
        return 0;
    }
    const std::size_t stride = pixels.Stride();
    const JpegJob job{pixels.Rows() + static_cast<std::size_t>(y) * stride + std::size_t(x) * 3,
                      stride,
                      static_cast<std::uint32_t>(width),
                      static_cast<std::uint32_t>(height),
                      colorSpace,
                      LibJpegQuality(quality),
                      complete,
                      tables,
                      image};
    return RunJpegJob(job);
}

}  // namespace

int BitmapBin::EncodeJpegRegion(ByteBuffer& output, int x, int y, int width, int height,
                                std::uint32_t quality) {
    return CompressRegion(pixels_, x, y, width, height, quality, &output, nullptr, nullptr);
}

int BitmapBin::EncodeJpeg(ByteBuffer& output, std::uint32_t quality) {
    return EncodeJpegRegion(output, 0, 0, static_cast<int>(Width()), static_cast<int>(Height()),
                            quality);
}

int BitmapBin::EncodeJpegWithTablesRegion(ByteBuffer* tables, ByteBuffer* image, int x, int y,
                                          int width, int height, std::uint32_t quality, bool keep) {
    if (keep) {
        if (!ReadFileSource()) return 0;
        if (IsWholeBitmap(x, y, width, height) && SourceKind() == BitmapSourceKind::kJpeg &&
            pixels_.JpegTablesQuality() == (quality & 0xFF)) {
            return CopyKeptBytes(tables, pixels_.JpegTables()) &&
                   CopyKeptBytes(image, pixels_.JpegBits());
        }
    }
    return CompressRegion(pixels_, x, y, width, height, quality, nullptr, tables, image);
}

int BitmapBin::EncodeJpegWithTables(ByteBuffer* tables, ByteBuffer* image, std::uint32_t quality,
                                    bool keep) {
    return EncodeJpegWithTablesRegion(tables, image, 0, 0, static_cast<int>(Width()),
                                      static_cast<int>(Height()), quality, keep);
}

}  // namespace quenvar
