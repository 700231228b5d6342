// TIFF files through libtiff's RGBA interface. The file is opened by the engine (UTF-16 path)
// and handed to libtiff through client procedures.
#include "engine/import/image/image_file.h"
#include "engine/import/image/image_file_reader.h"
#include "engine/import/image/tiff_library.h"

namespace quenvar {
namespace {

constexpr std::uint16_t kPhotometricSeparated = 5;

std::FILE* Stream(thandle_t handle) {
    return static_cast<std::FILE*>(handle);
}

tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    // tmsize_t is signed, and a negative size would turn into a huge one in the cast.
    if (size <= 0) return 0;
    return FileRead(Stream(handle), buffer, static_cast<std::size_t>(size));
}

// The file is opened for reading, so any attempt to write reports failure.
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
    // toff_t is unsigned; an offset above INT64_MAX would become negative in the cast below.
    if (offset > static_cast<toff_t>(INT64_MAX) ||
        FileSeek(Stream(handle), static_cast<std::int64_t>(offset), whence) != 1)
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(FileTell(Stream(handle)));
}

// The engine owns the stream.
int TiffClose(thandle_t) {
    return 0;
}

toff_t TiffSize(thandle_t handle) {
    std::FILE* file = Stream(handle);
    // The position is saved and restored, as libtiff may ask for the size between reads.
    const std::int64_t position = FileTell(file);
    FileSeek(file, 0, 2);
    const std::int64_t size = FileTell(file);
    FileSeek(file, position, 0);
    return size < 0 ? 0 : static_cast<toff_t>(size);
}

// Returning 0 says that the file cannot be mapped, which leaves libtiff to read through TiffRead.
int TiffMap(thandle_t, void**, toff_t*) {
    return 0;
}

void TiffUnmap(thandle_t, void*, toff_t) {}

struct TiffCloser {
    // Tiff() cannot be null here, because an open TIFF came from that same library.
    void operator()(TIFF* tiff) const { Tiff()->TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct TiffLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false;
};

int ReadLayout(const TiffLibrary& lib, TIFF* tiff, TiffLayout& layout) {
    char message[1024];
    // This comes first, as it tells whether the RGBA interface can convert the picture at all. The
    // message is required by the call but not used.
    if (!lib.TIFFRGBAImageOK(tiff, message)) return kImageUnsupportedKind;
    if (!lib.TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !lib.TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height))
        return kImageBadData;
    const int size = CheckBitmapSize(layout.width, layout.height);
    if (size != kImageOk) return size;
    std::uint16_t samples = 0;
    if (!lib.TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples)) return kImageBadData;
    // The call leaves the variable alone when the tag is absent, so the value set here serves as
    // the default. The same goes for the extra samples below.
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    lib.TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    std::uint16_t extraCount = 0;
    std::uint16_t* extras = nullptr;
    lib.TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extras);
    // Associated or unassociated, an alpha sample reaches the RGBA raster.
    const bool alphaSample =
        extraCount == 1 && extras != nullptr &&
        (extras[0] == EXTRASAMPLE_ASSOCALPHA || extras[0] == EXTRASAMPLE_UNASSALPHA);
    // Samples beyond the colours count as alpha even without the tag: 4 samples mean alpha for RGB
    // but are just the four inks of a separated picture, which needs 5. Grey with alpha has 2
    // samples and is recognised by the tag alone.
    layout.alpha = alphaSample || samples > (photometric == kPhotometricSeparated ? 4 : 3);
    return kImageOk;
}

// libtiff's raster carries colours multiplied by alpha; the bitmap keeps them straight.
void UnpremultiplyRows(BitmapPixels& bitmap) {
    const std::uint8_t* alpha = bitmap.AlphaPlane();
    if (alpha == nullptr) return;
    for (std::uint32_t y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* pixel = bitmap.Rows() + y * bitmap.Stride();
        // The alpha pointer runs on from row to row because its plane has no padding, while the
        // pixel pointer restarts at each row.
        for (std::uint32_t x = 0; x < bitmap.Width(); ++x, pixel += 3, ++alpha) {
            const unsigned a = *alpha;
            // Alpha 0 would divide by zero, and at 255 the colour is already straight.
            if (a == 0 || a == 255) continue;
            for (int c = 0; c < 3; ++c) {
                // Adding a / 2 rounds to the nearest value: colour 64 at alpha 128 gives (16320 +
                // 64) / 128 = 128. A colour larger than its alpha would pass 255 and is capped.
                const unsigned straight = (pixel[c] * 255u + a / 2) / a;
                pixel[c] = static_cast<std::uint8_t>(straight > 255 ? 255 : straight);
            }
        }
    }
}

// Loading passes a bitmap and probing passes `probe`, with the other pointer null. A probe returns
// before any pixel memory is allocated.
int ReadTiffFile(const char16_t* path, BitmapPixels* bitmap, ImageProbeInfo* probe) {
    FileHandle file(FileOpenW(path, u"rb"));
    if (!file) return kImageCannotOpen;
    const TiffLibrary* lib = Tiff();
    if (lib == nullptr) return kImageUnsupportedKind;
    // Declared after `file`, so it is closed first, while the stream is still open. The m in the
    // mode turns memory mapping off.
    TiffHandle tiff(lib->TIFFClientOpen("image", "rm", file.get(), TiffRead, TiffWrite, TiffSeek,
                                        TiffClose, TiffSize, TiffMap, TiffUnmap));
    if (!tiff) return kImageCannotOpen;
    TiffLayout layout;
    const int result = ReadLayout(*lib, tiff.get(), layout);
    if (result != kImageOk) return result;
    if (probe != nullptr) {
        probe->width = layout.width;
        probe->height = layout.height;
        probe->bits = 24;
        probe->alpha = layout.alpha;
        return kImageOk;
    }
    // Widening before multiplying keeps the product from wrapping at 32 bits.
    const std::size_t pixels = std::size_t{layout.width} * layout.height;
    std::unique_ptr<std::uint32_t[], MemDeleter> raster(
        static_cast<std::uint32_t*>(MemAllocZeroed(pixels * 4)));
    if (!raster) return kImageOutOfMemory;
    // The final 0 lets libtiff carry on after a decoding error where it can; zeroed memory leaves
    // defined values in parts it does not fill.
    if (!lib->TIFFReadRGBAImage(tiff.get(), layout.width, layout.height, raster.get(), 0))
        return kImageBadData;
    if (!bitmap->AllocPixels(layout.width, layout.height, layout.alpha)) return kImageOutOfMemory;
    // The raster's words hold R, G, B, A from the low byte up; lay them out as bytes. Its first
    // row is the image's bottom row.
    auto* bytes = reinterpret_cast<std::uint8_t*>(raster.get());
    for (std::size_t i = 0; i < pixels; ++i) {
        // The word is read whole before its own four bytes are overwritten, so the conversion can
        // run in place on either byte order.
        const std::uint32_t word = raster[i];
        bytes[4 * i] = static_cast<std::uint8_t>(TIFFGetR(word));
        bytes[4 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(word));
        bytes[4 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(word));
        bytes[4 * i + 3] = static_cast<std::uint8_t>(TIFFGetA(word));
    }
    SetPixelsFromRgba(*bitmap, bytes, std::size_t{layout.width} * 4, layout.alpha, true);
    // This needs the colours and the alpha plane that the call above has just filled.
    UnpremultiplyRows(*bitmap);
    return kImageOk;
}

}  // namespace

int LoadTiff(BitmapPixels& bitmap, const char16_t* path) {
    StartImageRead(bitmap);
    const int result = ReadTiffFile(path, &bitmap, nullptr);
    // A read can fail after pixels were allocated, so the bitmap is emptied on every failure.
    if (result != kImageOk) bitmap.Clear();
    return result;
}

int ProbeTiffFile(const char16_t* path, ImageProbeInfo& info) {
    return ReadTiffFile(path, nullptr, &info);
}

}  // namespace quenvar
