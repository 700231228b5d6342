// JPEG sources of BitmapPixels: adopting JPEG streams unchanged and decoding them on first use.
#include <csetjmp>
#include <cstdio>

#include "engine/core/byte_buffer.h"
#include "engine/core/files.h"
#include "engine/core/media_type.h"
#include "engine/core/zlib_helpers.h"
#include "engine/import/image/bitmap_pixels.h"
#include "engine/import/image/jpeg_error.h"
#include "engine/import/image/jpeg_stream.h"

namespace quenvar {

namespace {

// What libjpeg is handed when the data runs out: an end of image, so that short data ends the
// image (libjpeg fills the missing rows) instead of failing.
constexpr JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

// Nothing to prepare: PointSourceAt has already set the buffer before each header read. libjpeg
// still calls this hook through its pointer, so it must exist.
void MemInitSource(j_decompress_ptr) {}

void MemTermSource(j_decompress_ptr) {}

// Runs whenever the buffer is used up. Returning TRUE tells libjpeg that data is there, so it
// never suspends; a further call hands out the same two bytes again.
boolean JpegMemFillInput(j_decompress_ptr info) {
    info->src->next_input_byte = kFakeEoi;
    info->src->bytes_in_buffer = sizeof kFakeEoi;
    return TRUE;
}

// Skips within the buffer, or drops what is left and moves to the fake end of image. With 4 bytes
// left, a skip of 10 leaves the 2 bytes FF D9; a skip of exactly 4 leaves an empty buffer, which
// the next read refills.
void JpegMemSkipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    if (static_cast<unsigned long>(count) <= source->bytes_in_buffer) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= static_cast<std::size_t>(count);
    } else {
        JpegMemFillInput(info);
    }
}

void PointSourceAt(jpeg_source_mgr& source, const std::uint8_t* bytes, std::size_t size) {
    source.next_input_byte = bytes;
    source.bytes_in_buffer = size;
}

// Plain state of one decode; the error jump lands in DecodeJpegStreams, whose frame holds no
// object with a destructor.
struct JpegDecodeState {
    JpegErrorManager error;
    jpeg_decompress_struct info;
    jpeg_source_mgr source;
};

// Decodes into the bitmap's RGB rows in two passes over one decompressor: the tables stream first,
// then the image stream that relies on those tables. Every exit destroys the decompressor, but a
// failure may leave half-filled pixels, which DecodeJpegData clears.
int DecodeJpegStreams(JpegDecodeState* state, BitmapPixels* bitmap, const std::uint8_t* tables,
                      std::size_t tablesSize, const std::uint8_t* image, std::size_t imageSize,
                      bool withAlpha) {
    jpeg_decompress_struct* info = &state->info;
    info->err = JpegInitErrorManager(state->error);
    // The pointer `info` is set before setjmp and not changed afterwards, so its value is still
    // defined when a jump lands here. The state starts zeroed, so an error raised during creation
    // finds no memory manager and the destroy has nothing to free.
    if (setjmp(state->error.jump)) {
        jpeg_destroy_decompress(info);
        return kImageBadData;
    }
    jpeg_CreateDecompress(info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    state->source.init_source = MemInitSource;
    state->source.fill_input_buffer = JpegMemFillInput;
    state->source.skip_input_data = JpegMemSkipInput;
    state->source.resync_to_restart = jpeg_resync_to_restart;
    state->source.term_source = MemTermSource;
    info->src = &state->source;
    if (tablesSize > 0) {
        PointSourceAt(state->source, tables, tablesSize);
        // With FALSE a stream without an image is accepted, and its quantisation and Huffman
        // tables stay in the decompressor for the next header read.
        if (jpeg_read_header(info, FALSE) != JPEG_HEADER_TABLES_ONLY) {
            // A tables block that holds an image too: keep its tables, forget the image.
            jpeg_abort_decompress(info);
        }
    }
    PointSourceAt(state->source, image, imageSize);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(info);
        return kImageBadData;
    }
    info->out_color_space = JCS_RGB;
    info->quantize_colors = FALSE;
    const int sizeCheck = CheckBitmapSize(info->image_width, info->image_height);
    if (sizeCheck != kImageOk) {
        jpeg_destroy_decompress(info);
        return sizeCheck;
    }
    jpeg_start_decompress(info);
    // The rows take 3 bytes a pixel, and the alpha plane is inflated for the header's own size, so
    // any other component count or a scaled output is refused.
    if (info->output_components != 3 || info->output_width != info->image_width ||
        info->output_height != info->image_height) {
        jpeg_destroy_decompress(info);
        return kImageBadData;
    }
    if (!bitmap->AllocPixels(info->output_width, info->output_height, withAlpha)) {
        jpeg_destroy_decompress(info);
        return kImageOutOfMemory;
    }
    // libjpeg advances output_scanline itself with each row it delivers, so the loop needs no
    // counter of its own.
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = bitmap->Rows() + info->output_scanline * bitmap->Stride();
        if (jpeg_read_scanlines(info, &row, 1) != 1) {
            jpeg_destroy_decompress(info);
            return kImageBadData;
        }
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return kImageOk;
}

// Compares address and length, not content: an equal copy at another address counts as a separate
// tables stream.
bool IsOneStream(std::span<const std::uint8_t> tables, std::span<const std::uint8_t> image) {
    return tables.data() == image.data() && tables.size() == image.size();
}

}  // namespace

// Takes over a JPEG without decoding it. All checks and copies come before the first member
// changes, so a failure leaves the bitmap with its former source and pixels.
int BitmapPixels::AdoptJpegData(std::span<const std::uint8_t> tables, int quality,
                                bool tablesExternal, std::span<const std::uint8_t> image,
                                std::span<const std::uint8_t> zlibAlpha) {
    // Any value outside 0 to 100, such as the 255 passed by AdoptJpegFile, asks for an estimate
    // from the quantisation tables.
    const bool qualityGiven = quality >= 0 && quality <= 100;
    const bool oneStream = IsOneStream(tables, image);
    JpegHeaderInfo header;
    if (oneStream) {
        // The result needs no test here: a missing frame leaves components at 0, which fails the
        // 24-bit check below, and a zero side fails the size check after it.
        JpegScanHeader(image, true, !qualityGiven, header);
    } else {
        JpegHeaderInfo tablesHeader;
        // With separate streams the quantisation tables are looked for in the tables stream, so
        // the estimate comes from there and the image scan is not asked for one.
        if (!qualityGiven && !JpegScanHeader(tables, false, true, tablesHeader)) {
            return kImageBadData;
        }
        if (!JpegScanHeader(image, true, false, header)) return kImageBadData;
        header.quality = tablesHeader.quality;
    }
    if (qualityGiven) header.quality = quality;
    // Three components of 8 bits give 24; grey (1 x 8) and four-component (4 x 8 = 32) images are
    // turned away, as are progressive ones, whose type is 2.
    if (header.components * header.precision != 24 || header.sofType > 1 || header.quality < 0) {
        return kImageJpegNotKept;
    }
    if (header.width == 0 || header.height == 0 || header.precision == 0 ||
        header.width > kMaxBitmapSide || header.height > kMaxBitmapSide) {
        return kImageBadData;
    }

    OwnedBytes ownedTables;
    std::size_t tablesSize = tables.size();
    OwnedBytes bits;
    std::size_t bitsSize = image.size();
    if (oneStream) {
        // The split copies each input byte to at most one output and adds an SOI and an EOI of 2
        // bytes each, so neither output can exceed the input by more than 4 bytes.
        ByteBuffer tablesOut(static_cast<std::uint32_t>(
            std::min<std::size_t>(image.size() + 4, ByteBuffer::kMaxSize)));
        ByteBuffer imageOut(static_cast<std::uint32_t>(
            std::min<std::size_t>(image.size() + 4, ByteBuffer::kMaxSize)));
        if (!SplitJpegTables(image, &tablesOut, &imageOut)) return kImageOutOfMemory;
        tablesSize = tablesOut.UsedSize();
        bitsSize = imageOut.UsedSize();
        ownedTables.reset(tablesOut.Detach());
        bits.reset(imageOut.Detach());
        // The split made new tables that this bitmap owns, whatever the caller said about its own.
        tablesExternal = false;
    } else {
        if (!tablesExternal && !tables.empty()) {
            ownedTables.reset(
                static_cast<std::uint8_t*>(MemDuplicate(tables.data(), tables.size())));
            if (!ownedTables) return kImageOutOfMemory;
        }
        bits.reset(static_cast<std::uint8_t*>(MemDuplicate(image.data(), image.size())));
        if (!bits) return kImageOutOfMemory;
    }
    OwnedBytes alpha;
    if (!zlibAlpha.empty()) {
        alpha.reset(static_cast<std::uint8_t*>(MemDuplicate(zlibAlpha.data(), zlibAlpha.size())));
        if (!alpha) return kImageOutOfMemory;
    }

    // Pixels of an earlier image would hide the new source, so they go with the old source.
    FreePixels();
    width_ = header.width;
    height_ = header.height;
    stride_ = RgbStride(width_);
    jpegTablesExternal_ = tablesExternal ? 1 : 0;
    // Fits a byte: an estimate reaches at most 100, plus the 100 that JpegScanHeader adds for
    // unusual tables.
    jpegTablesQuality_ = static_cast<std::uint8_t>(header.quality);
    ownedJpegTables_ = std::move(ownedTables);
    // External tables are kept by pointer only, so the caller's memory must outlive this source.
    // Otherwise the pointer is taken from the owned copy, which must already have been moved into
    // place.
    jpegTables_ = tablesExternal ? tables.data() : ownedJpegTables_.get();
    // A size of 0 makes DecodeJpegStreams skip the tables pass.
    jpegTablesSize_ = jpegTables_ ? tablesSize : 0;
    jpegBits_ = std::move(bits);
    jpegBitsSize_ = bitsSize;
    zlibAlphaBinSize_ = zlibAlpha.size();
    zlibAlphaBin_ = std::move(alpha);
    alphaFlag_ = zlibAlphaBin_ ? 1 : 0;
    sourceKind_ = BitmapSourceKind::kJpeg;
    return kImageOk;
}

// A mediaType of -1 means the caller has not sniffed the file yet; LoadImageFile passes the type
// it already found.
int BitmapPixels::AdoptJpegFile(const char16_t* path, int mediaType) {
    if (mediaType == -1) {
        mediaType = SniffMediaTypeW(path, MediaClassImage);
        if (mediaType == MediaTypeUnreadable) return kImageCannotOpen;
    }
    if (mediaType != MediaTypeJPEG) return kImageUnsupportedKind;
    std::size_t size = 0;
    OwnedBytes bytes(ReadWholeFileW(path, &size));
    if (!bytes) return kImageCannotOpen;
    const std::span<const std::uint8_t> stream(bytes.get(), size);
    // Passing the same span twice is what marks the file as one stream and gets it split into
    // tables and image.
    return AdoptJpegData(stream, 255, false, stream, {});
}

int BitmapPixels::DecodeJpegData() {
    if (sourceKind_ != BitmapSourceKind::kJpeg || !jpegBits_) return kImageBadData;
    const bool withAlpha = zlibAlphaBin_ != nullptr;
    // This owner sits in a frame the error jump does not cross, since the jump lands one call
    // deeper, so the state is freed on every path.
    std::unique_ptr<JpegDecodeState, MemDeleter> state(
        static_cast<JpegDecodeState*>(MemAllocZeroed(sizeof(JpegDecodeState))));
    if (!state) return kImageOutOfMemory;
    int result = DecodeJpegStreams(state.get(), this, jpegTables_, jpegTablesSize_, jpegBits_.get(),
                                   jpegBitsSize_, withAlpha);
    if (result == kImageOk && withAlpha) {
        std::size_t inputSize = zlibAlphaBinSize_;
        // One alpha byte a pixel without row padding: 640 x 480 needs 307200 bytes.
        std::size_t outputSize = std::size_t{width_} * height_;
        if (!InflateBuffer(zlibAlphaBin_.get(), inputSize, alpha_.get(), outputSize)) {
            result = kImageBadData;
        }
    }
    if (result != kImageOk) {
        // Half-made pixels must not pass for decoded ones.
        rows_.reset();
        alpha_.reset();
        rgbRegion_ = {};
        alphaRegion_ = {};
    }
    return result;
}

}  // namespace quenvar
