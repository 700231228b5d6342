// JPEG files decoded by libjpeg from a stdio stream, and the JPEG probe over the header scan.
// libjpeg reports fatal errors by a long jump back into RunJpeg, so the frames it crosses hold
// plain data only.
#include "engine/import/image/image_file.h"
#include "engine/import/image/image_file_reader.h"
#include "engine/import/image/jpeg_error.h"
#include "engine/import/image/jpeg_stream.h"

namespace quenvar {
namespace {

// The highest start-of-frame type the engine decodes: progressive Huffman coding.
constexpr int kMaxDecodableSofType = 2;

struct JpegJob {
    JpegErrorManager errors;
    jpeg_decompress_struct info;
    std::FILE* file;
    BitmapPixels* bitmap;
    bool created;
};

int ReadJpegSteps(JpegJob* job) {
    jpeg_decompress_struct* info = &job->info;
    job->created = true;  // destroying a half-made object is safe, leaking it is not
    jpeg_create_decompress(info);
    jpeg_stdio_src(info, job->file);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return kImageBadData;
    // Refused before libjpeg sizes its whole-image buffers after the header's numbers.
    const int size = CheckBitmapSize(info->image_width, info->image_height);
    if (size != kImageOk) return size;
    info->out_color_space = JCS_RGB;
    info->quantize_colors = FALSE;
    if (!jpeg_start_decompress(info)) return kImageBadData;
    if (info->output_components != 3 ||
        CheckBitmapSize(info->output_width, info->output_height) != kImageOk)
        return kImageBadData;
    BitmapPixels& bitmap = *job->bitmap;
    if (!bitmap.SetPixels(info->output_width, info->output_height, nullptr, nullptr, false, nullptr,
                          nullptr))
        return kImageOutOfMemory;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = bitmap.Rows() + std::size_t{info->output_scanline} * bitmap.Stride();
        if (jpeg_read_scanlines(info, &row, 1) != 1) return kImageBadData;
    }
    jpeg_finish_decompress(info);
    return kImageOk;
}

int RunJpeg(JpegJob* job) {
    if (setjmp(job->errors.jump)) return kImageBadData;
    return ReadJpegSteps(job);
}

}  // namespace

int LoadJpeg(BitmapPixels& bitmap, const char16_t* path) {
    StartImageRead(bitmap);
    FileHandle file(FileOpenW(path, u"rb"));
    if (!file) return kImageCannotOpen;
    JpegJob job{};
    job.file = file.get();
    job.bitmap = &bitmap;
    job.info.err = JpegInitErrorManager(job.errors);
    const int result = RunJpeg(&job);
    if (job.created) jpeg_destroy_decompress(&job.info);
    if (result != kImageOk) bitmap.Clear();
    return result;
}

int ProbeJpegFile(const char16_t* path, ImageProbeInfo& info) {
    std::size_t size = 0;
    OwnedBytes bytes(ReadWholeFileW(path, &size));
    if (!bytes) return kImageCannotOpen;
    JpegHeaderInfo header;
    // The coding process is known even when the scan cannot read such a frame's size.
    const int scanned = JpegScanHeader({bytes.get(), size}, true, true, header);
    if (header.sofType > kMaxDecodableSofType) return kImageUnsupportedVariant;
    if (!scanned) return kImageBadData;
    if (header.quality < 0) return kImageBadData;
    const int sizeCheck = CheckBitmapSize(header.width, header.height);
    if (sizeCheck != kImageOk) return sizeCheck;
    info.width = header.width;
    info.height = header.height;
    info.bits = static_cast<std::uint32_t>(header.components * header.precision);
    info.alpha = false;
    info.quality = header.quality;
    if (header.sofType <= 1 && header.components == 3 && header.precision == 8)
        info.nativeKind = kNativeKindJpeg;
    return kImageOk;
}

}  // namespace quenvar
