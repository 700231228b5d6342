// PNG files through libpng. libpng reports errors by a long jump back into RunPng, so every
// frame between the jump and its target holds plain data only: the file handle and the work
// blocks live in PngJob and are released by the caller after the jump.
#include <png.h>

#include <csetjmp>

#include "engine/import/image/image_file.h"
#include "engine/import/image/image_file_reader.h"

namespace quenvar {
namespace {

// Exactly one of bitmap and probe is set, and that choice decides whether ReadPngSteps stops after
// the header or goes on to decode. The other pointers start null and are filled in as the read
// proceeds.
struct PngJob {
    std::FILE* file;
    png_structp png;
    png_infop info;
    BitmapPixels* bitmap;    // null when only probing
    ImageProbeInfo* probe;   // null when reading
    std::uint8_t* work;      // MemAlloc block of RGBA rows
    png_bytep* rowPointers;  // MemAlloc block
};

// libpng expects the full length or no return at all, so a short read goes to png_error, which
// ends in PngFail and leaves this frame by the jump.
void PngReadBytes(png_structp png, png_bytep data, std::size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (FileRead(job->file, data, length) != static_cast<std::ptrdiff_t>(length))
        png_error(png, "short read");
}

// An error handler must not return to libpng. The jump value 1 makes setjmp in RunPng yield
// non-zero, which becomes kImageBadData.
[[noreturn]] void PngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Replaces the default handler, which would print to stderr; reading simply goes on.
void PngIgnoreWarning(png_structp, png_const_charp) {}

// Points the row pointers at `height` rows of `stride` bytes from `rows` and reads the image.
int ReadRowsInto(PngJob* job, std::uint8_t* rows, std::size_t stride, std::uint32_t height) {
    // Stored in the job before libpng runs, so the block can still be reached and freed if
    // png_read_image jumps out.
    job->rowPointers = static_cast<png_bytep*>(MemAlloc(std::size_t{height} * sizeof(png_bytep)));
    if (job->rowPointers == nullptr) return kImageOutOfMemory;
    for (std::uint32_t y = 0; y < height; ++y) job->rowPointers[y] = rows + y * stride;
    // Handles all interlace passes itself, which is why it needs the pointers of the whole image
    // at once.
    png_read_image(job->png, job->rowPointers);
    return kImageOk;
}

int ReadPngSteps(PngJob* job) {
    png_structp png = job->png;
    png_infop info = job->info;
    png_set_read_fn(png, job, PngReadBytes);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    // Runs before the probe branch, so a size that cannot be loaded is refused when probing too.
    const int size = CheckBitmapSize(width, height);
    if (size != kImageOk) return size;
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Plain grey and palette images are kept as one index byte per pixel; the other colour types
    // become RGB rows.
    const bool mapped = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_PALETTE;
    if (job->probe != nullptr) {
        job->probe->width = width;
        job->probe->height = height;
        // Describes the decoded form, not the file: a 1-bit palette image reports 8, a 16-bit RGB
        // one 24.
        job->probe->bits = mapped ? 8 : 24;
        job->probe->alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;
        return kImageOk;
    }

    if (depth > 8) png_set_strip_16(png);
    // Spreads 1, 2 and 4-bit samples over whole bytes without scaling them, so they stay usable as
    // palette indexes.
    if (depth < 8) png_set_packing(png);
    bool rgba = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_expand(png);
        // Turns grey plus alpha into four channels, so it shares the RGBA path below.
        png_set_gray_to_rgb(png);
    }
    if (hasTrns && colorType == PNG_COLOR_TYPE_RGB) {
        png_set_expand(png);
        rgba = true;
    }
    png_set_interlace_handling(png);
    // Recomputes the row size from the transformations requested above, so it has to come after
    // the last of them and before png_get_rowbytes.
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    BitmapPixels& bitmap = *job->bitmap;

    if (!mapped) {
        // The buffers below are sized from this layout, so a different row size would make libpng
        // write past them.
        if (rowBytes != std::size_t{width} * (rgba ? 4 : 3)) return kImageBadData;
        if (!rgba) {
            if (!bitmap.AllocPixels(width, height, false)) return kImageOutOfMemory;
            return ReadRowsInto(job, bitmap.Rows(), bitmap.Stride(), height);
        }
        job->work = static_cast<std::uint8_t*>(MemAllocZeroed(rowBytes * height));
        if (job->work == nullptr) return kImageOutOfMemory;
        const int read = ReadRowsInto(job, job->work, rowBytes, height);
        if (read != kImageOk) return read;
        if (!bitmap.AllocPixels(width, height, true)) return kImageOutOfMemory;
        SetPixelsFromRgba(bitmap, job->work, rowBytes, true, false);
        return kImageOk;
    }

    if (rowBytes != width) return kImageBadData;
    png_bytep trns = nullptr;
    int trnsCount = 0;
    png_color_16p trnsColor = nullptr;
    if (hasTrns) png_get_tRNS(png, info, &trns, &trnsCount, &trnsColor);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &entries, &count) || count <= 0) return kImageBadData;
        if (!bitmap.SetPalettePixels(width, height, nullptr, true, false, nullptr,
                                     static_cast<std::uint32_t>(count), hasTrns))
            return kImageOutOfMemory;
        PaletteEntry* palette = bitmap.Palette();
        for (int i = 0; i < count; ++i) {
            // tRNS may list fewer entries than the palette has: with 2 alphas and 3 colours, the
            // third colour is opaque.
            const std::uint8_t alpha = trns != nullptr && i < trnsCount ? trns[i] : 255;
            palette[i] = PaletteEntry{entries[i].red, entries[i].green, entries[i].blue, alpha};
        }
    } else {
        const std::uint32_t count = 1u << (depth > 8 ? 8 : depth);
        if (!bitmap.SetPalettePixels(width, height, nullptr, true, false, nullptr, count, hasTrns))
            return kImageOutOfMemory;
        PaletteEntry* palette = bitmap.Palette();
        // Spreads the grey levels evenly up to 255: the step is 255 at depth 1, 85 at 2, 17 at 4
        // and 1 at 8.
        const std::uint32_t step = 255 / (count - 1);
        std::uint32_t clear = count;  // none
        // The key is given at the file's depth, so for 16 bits it is cut to the high byte like the
        // samples: 0x1234 becomes index 0x12.
        if (trnsColor != nullptr) clear = depth > 8 ? trnsColor->gray >> 8 : trnsColor->gray;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto grey = static_cast<std::uint8_t>(i * step);
            palette[i] =
                PaletteEntry{grey, grey, grey, static_cast<std::uint8_t>(i == clear ? 0 : 255)};
        }
    }
    return ReadRowsInto(job, bitmap.IndexRows(), IndexStride(width), height);
}

int RunPng(PngJob* job) {
    // This frame must still be active when libpng jumps, so the whole read is called from here.
    if (setjmp(png_jmpbuf(job->png))) return kImageBadData;
    return ReadPngSteps(job);
}

int ReadPngFile(const char16_t* path, BitmapPixels* bitmap, ImageProbeInfo* probe) {
    FileHandle file(FileOpenW(path, u"rb"));
    if (!file) return kImageCannotOpen;
    PngJob job{file.get(), nullptr, nullptr, bitmap, probe, nullptr, nullptr};
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngIgnoreWarning);
    if (job.png == nullptr) return kImageOutOfMemory;
    job.info = png_create_info_struct(job.png);
    const int result = job.info != nullptr ? RunPng(&job) : kImageOutOfMemory;
    // Reached after success, a refused size and a jump alike, so everything the job holds is
    // released in one place.
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    MemFree(job.work);
    MemFree(job.rowPointers);
    return result;
}

}  // namespace

int LoadPng(BitmapPixels& bitmap, const char16_t* path) {
    StartImageRead(bitmap);
    const int result = ReadPngFile(path, &bitmap, nullptr);
    // An error can strike after some rows were written; clearing keeps a half-read picture from
    // being used.
    if (result != kImageOk) bitmap.Clear();
    return result;
}

int ProbePngFile(const char16_t* path, ImageProbeInfo& info) {
    return ReadPngFile(path, nullptr, &info);
}

}  // namespace quenvar
