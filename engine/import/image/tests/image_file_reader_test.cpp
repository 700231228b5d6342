/*
 * Checks the image readers against fixtures whose pixels an independent program decoded, and
 * against files damaged on purpose. The tests enter by a loader for one format, by ProbeImageFile
 * for the header facts, or by BitmapPixels::LoadImageFile, which keeps just the path in mode 0 and
 * loads in mode 1. RgbaOf then fetches the pixels through EnsurePixels, and SamePixels compares
 * them with the reference bytes. Damaged input is built in memory and goes through WriteTemp
 * first, because the readers take paths. Chunked bitmaps are assembled byte by byte with BagChunk
 * and BagFile instead of coming from fixtures.
 */
#include "engine/import/image/image_file_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/media_type.h"
#include "engine/core/zlib_helpers.h"
#include "engine/import/image/tests/image_test_support.h"

namespace quenvar {
namespace {

using namespace image_test;

using Loader = int (*)(BitmapPixels&, const char16_t*);

// One fixture paired with raw reference pixels. The loader is called directly, so a row tests the
// reader of that format and not the choice of a reader.
struct DecodeCase {
    const char* file;
    Loader load;
    const char* expected;  // .rgba from ImageMagick or .rgb from djpeg
    // Largest accepted difference per colour channel, inclusive. A full 5-bit channel shows why
    // the 16-bit rows need 7: 31 shifted left by 3 is 248, while scaling gives 255.
    int tolerance;
    // When false, the alpha bytes are skipped and the colours of every pixel are compared. When
    // true, alpha has to match exactly, and pixels with alpha 0 on both sides may differ in
    // colour.
    bool compareAlpha;
};

// Every variant decodes to what an independent decoder sees.
TEST(ImageFileReaderTest, DecodesLikeIndependentDecoders) {
    const DecodeCase cases[] = {
        {"bmp1.bmp", LoadBmp, "bmp1.rgba", 0, true},
        {"bmp1_nocount.bmp", LoadBmp, "bmp1_nocount.rgba", 0, true},
        {"bmp4.bmp", LoadBmp, "bmp4.rgba", 0, true},
        {"bmp4_rle.bmp", LoadBmp, "bmp4_rle.rgba", 0, true},
        {"bmp8.bmp", LoadBmp, "bmp8.rgba", 0, true},
        {"bmp8_rle.bmp", LoadBmp, "bmp8_rle.rgba", 0, true},
        {"bmp8_delta.bmp", LoadBmp, "bmp8_delta.rgba", 0, true},
        // 5-bit channels are shifted left by 3; ImageMagick scales them to 0-255.
        {"bmp16.bmp", LoadBmp, "bmp16.rgba", 7, true},
        {"bmp16_fields.bmp", LoadBmp, "bmp16_fields.rgba", 7, true},
        {"bmp24.bmp", LoadBmp, "bmp24.rgba", 0, true},
        {"bmp24_topdown.bmp", LoadBmp, "bmp24_topdown.rgba", 0, true},
        // 32-bit BMP pixels are {B, G, R, x}: the fourth byte is not alpha.
        {"bmp32.bmp", LoadBmp, "bmp32.rgba", 0, false},
        {"bmp32_fields.bmp", LoadBmp, "bmp32_fields.rgba", 0, false},
        {"os2_24.bmp", LoadBmp, "os2_24.rgba", 0, true},
        {"os2_4.bmp", LoadBmp, "os2_4.rgba", 0, true},
        {"png_grey1.png", LoadPng, "png_grey1.rgba", 0, true},
        {"png_grey2.png", LoadPng, "png_grey2.rgba", 0, true},
        {"png_grey4.png", LoadPng, "png_grey4.rgba", 0, true},
        {"png_grey8.png", LoadPng, "png_grey8.rgba", 0, true},
        // 16-bit samples keep their high byte; ImageMagick rounds.
        {"png_grey16.png", LoadPng, "png_grey16.rgba", 1, true},
        {"png_grey_alpha.png", LoadPng, "png_grey_alpha.rgba", 0, true},
        {"png_grey_trns.png", LoadPng, "png_grey_trns.rgba", 0, true},
        {"png_palette4.png", LoadPng, "png_palette4.rgba", 0, true},
        {"png_palette8.png", LoadPng, "png_palette8.rgba", 0, true},
        {"png_palette_trns.png", LoadPng, "png_palette_trns.rgba", 0, true},
        {"png_rgb.png", LoadPng, "png_rgb.rgba", 0, true},
        {"png_rgb_trns.png", LoadPng, "png_rgb_trns.rgba", 0, true},
        {"png_rgba.png", LoadPng, "png_rgba.rgba", 0, true},
        {"png_rgb16.png", LoadPng, "png_rgb16.rgba", 1, true},
        {"png_rgba16.png", LoadPng, "png_rgba16.rgba", 1, false},
        {"png_interlaced.png", LoadPng, "png_interlaced.rgba", 0, true},
        {"jpeg_baseline.jpg", LoadJpeg, "jpeg_baseline.rgb", 2, false},
        {"jpeg_progressive.jpg", LoadJpeg, "jpeg_progressive.rgb", 2, false},
        {"jpeg_grey.jpg", LoadJpeg, "jpeg_grey.rgb", 2, false},
        {"jpeg_im.jpg", LoadJpeg, "jpeg_im.rgb", 2, false},
        {"tiff_rgb.tif", LoadTiff, "tiff_rgb.rgba", 0, true},
        // libtiff takes the high byte of 16-bit colour-map entries; ImageMagick rounds.
        {"tiff_palette.tif", LoadTiff, "tiff_palette.rgba", 1, true},
        {"tiff_grey.tif", LoadTiff, "tiff_grey.rgba", 0, true},
        // libtiff hands out colours multiplied by alpha; undone, they come back within rounding.
        {"tiff_rgba_assoc.tif", LoadTiff, "tiff_rgba_assoc.rgba", 2, true},
        {"tiff_rgba_unassoc.tif", LoadTiff, "tiff_rgba_unassoc.rgba", 2, true},
        {"gif_still.gif", LoadGif, "gif_still.rgba", 0, true},
        {"gif_interlaced.gif", LoadGif, "gif_interlaced.rgba", 0, true},
        // A first frame smaller than its screen loads at the frame's own size.
        {"gif_offset.gif", LoadGif, "gif_offset.rgba", 0, true},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.file);
        BitmapPixels bitmap;
        // ASSERT_EQ leaves the whole test on a failed load, so the cases after it do not run; the
        // trace above names the file. The temporary UTF-16 string lives until the call has
        // returned, which is what keeps the pointer valid.
        ASSERT_EQ(c.load(bitmap, U16(FixturePath(c.file)).c_str()), kImageOk);
        EXPECT_EQ(bitmap.ColorSpace(), kColorSpaceRgb);
        Bytes expected = ReadBytes(FixturePath(c.expected));
        // ".rgba" also contains ".rgb", so the second search is needed to tell three-byte
        // references from four-byte ones.
        if (std::strstr(c.expected, ".rgb") && !std::strstr(c.expected, ".rgba")) {
            Bytes rgba;
            // Widens RGB to the RGBA layout that RgbaOf produces, with opaque alpha. For a 13 x 9
            // picture, 351 bytes become 468. The bound i + 2 keeps a trailing partial pixel from
            // being read.
            for (std::size_t i = 0; i + 2 < expected.size(); i += 3)
                rgba.insert(rgba.end(), {expected[i], expected[i + 1], expected[i + 2], 255});
            expected = rgba;
        }
        // A raw reference carries no dimensions, so its byte count is what the decoded size is
        // held against: 13 * 9 * 4 = 468.
        EXPECT_EQ(bitmap.Width() * bitmap.Height() * 4, expected.size());
        // RgbaOf returns an empty vector if EnsurePixels fails, which shows up here as a size
        // mismatch.
        EXPECT_TRUE(SamePixels(RgbaOf(bitmap), expected, c.tolerance, c.compareAlpha));
    }
}

// One bitmap takes three loads in a row, so each load also has to replace the palette of the one
// before. The palette is read before pixels are requested, while the source is still in palette
// form.
TEST(ImageFileReaderTest, PaletteSourcesKeepTheFilesTables) {
    BitmapPixels bitmap;
    // 3 tRNS entries over 16 palette entries: the rest stay opaque.
    ASSERT_EQ(LoadPng(bitmap, U16(FixturePath("png_palette_trns.png")).c_str()), kImageOk);
    ASSERT_EQ(bitmap.SourceKind(), BitmapSourceKind::kPalette);
    // The size has to be asserted, not just expected, because the loop below reads 16 entries.
    ASSERT_EQ(bitmap.PaletteSize(), 16u);
    EXPECT_EQ(bitmap.PaletteHasAlpha(), 1u);
    // Holds only the entries that the file gives an alpha for. The i < 3 test below keeps the
    // index inside this array.
    const std::uint8_t alphas[] = {0, 100, 200};
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(bitmap.Palette()[i].alpha, i < 3 ? alphas[i] : 255) << i;

    // Grey 8 bits with tRNS grey 0: a 256-entry ramp whose first entry is transparent.
    ASSERT_EQ(LoadPng(bitmap, U16(FixturePath("png_grey_trns.png")).c_str()), kImageOk);
    ASSERT_EQ(bitmap.PaletteSize(), 256u);
    EXPECT_EQ(bitmap.Palette()[0].alpha, 0);
    EXPECT_EQ(bitmap.Palette()[1].alpha, 255);
    // In the 8-bit ramp an entry's index equals its grey level, so entry 200 has red 200.
    EXPECT_EQ(bitmap.Palette()[200].red, 200);

    // A 1-bit BMP without a colour count has two entries.
    ASSERT_EQ(LoadBmp(bitmap, U16(FixturePath("bmp1_nocount.bmp")).c_str()), kImageOk);
    EXPECT_EQ(bitmap.PaletteSize(), 2u);
}

// Facts a probe must report for one file. The rows that expect an error carry zeros as fillers,
// which are not compared.
struct ProbeCase {
    const char* file;
    int result;
    // The bit count leaves alpha out: an RGBA picture reports 24 with the alpha flag set, and a
    // grey picture with a transparent level reports 8.
    std::uint32_t width, height, bits;
    bool alpha;
    // The native kind depends on the variant as well as the format: the baseline colour JPEG gives
    // kNativeKindJpeg, the progressive one kNativeKindNone and the grey one
    // kNativeKindColorMapped.
    int mediaType, nativeKind;
};

TEST(ImageFileReaderTest, ProbesReportSizeDepthAndKind) {
    const ProbeCase cases[] = {
        {"bmp8.bmp", kImageOk, 13, 9, 8, false, MediaTypeBMP, kNativeKindColorMapped},
        {"bmp24.bmp", kImageOk, 13, 9, 24, false, MediaTypeBMP, kNativeKindNone},
        {"png_rgba.png", kImageOk, 13, 9, 24, true, MediaTypePNG, kNativeKindNone},
        {"png_grey_trns.png", kImageOk, 13, 9, 8, true, MediaTypePNG, kNativeKindColorMapped},
        {"png_rgb_trns.png", kImageOk, 13, 9, 24, true, MediaTypePNG, kNativeKindNone},
        {"jpeg_baseline.jpg", kImageOk, 13, 9, 24, false, MediaTypeJPEG, kNativeKindJpeg},
        {"jpeg_progressive.jpg", kImageOk, 13, 9, 24, false, MediaTypeJPEG, kNativeKindNone},
        {"jpeg_grey.jpg", kImageOk, 13, 9, 8, false, MediaTypeJPEG, kNativeKindColorMapped},
        {"jpeg_arithmetic.jpg", kImageUnsupportedVariant, 0, 0, 0, false, 0, 0},
        {"gif_offset.gif", kImageOk, 13, 9, 8, false, MediaTypeGIF, kNativeKindColorMapped},
        {"gif_anim.gif", kImageOk, 12, 10, 8, false, MediaTypeGIF, kNativeKindColorMapped},
        {"tiff_rgb.tif", kImageOk, 13, 9, 24, false, MediaTypeTIFF, kNativeKindNone},
        {"tiff_rgba_unassoc.tif", kImageOk, 13, 9, 24, true, MediaTypeTIFF, kNativeKindNone},
        {"bmp24.rgba", kImageUnsupportedKind, 0, 0, 0, false, 0, 0},
        {"missing.png", kImageCannotOpen, 0, 0, 0, false, 0, 0},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.file);
        ImageProbeInfo info;
        ASSERT_EQ(ProbeImageFile(U16(FixturePath(c.file)).c_str(), info), c.result);
        // After an expected error the contents of info are not part of the contract checked here.
        if (c.result != kImageOk) continue;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.bits, c.bits);
        EXPECT_EQ(info.alpha, c.alpha);
        EXPECT_EQ(info.mediaType, c.mediaType);
        EXPECT_EQ(info.nativeKind, c.nativeKind);
        EXPECT_EQ(info.colorSpace, kColorSpaceRgb);
        EXPECT_EQ(info.extra, 0u);
        // The JPEG fixtures have to report an estimated quality of 85, and the other formats the
        // fixed value 255.
        EXPECT_EQ(info.quality, c.mediaType == MediaTypeJPEG ? 85 : 255);
    }
    // A BMP whose rows are cut short is damaged already when probed (it used to fail only when
    // the movie was written, stopping the whole output without naming the picture).
    for (const char* file : {"bmp24.bmp", "bmp32_fields.bmp"}) {
        SCOPED_TRACE(file);
        const Bytes whole = ReadBytes(FixturePath(file));
        ImageProbeInfo info;
        // The complete copy goes through the same scratch-file route first, so a failure of the
        // cut copy can only come from the missing bytes.
        EXPECT_EQ(ProbeImageFile(U16(WriteTemp("whole.bmp", whole)).c_str(), info), kImageOk);
        // A 24-bit row of 13 pixels takes 39 bytes and is padded to 40. Dropping 8 bytes therefore
        // removes real pixel data and not just padding.
        const std::string cut = WriteTemp("cut.bmp", Bytes(whole.begin(), whole.end() - 8));
        EXPECT_EQ(ProbeImageFile(U16(cut).c_str(), info), kImageBadData);
    }
}

TEST(ImageFileReaderTest, ProbeModeKeepsThePathUntilPixelsAreNeeded) {
    const std::u16string path = U16(FixturePath("png_rgba.png"));
    BitmapPixels bitmap;
    // Mode 0 reads what the size and alpha flag need and remembers the path. The null Rows below
    // shows that no pixels have been made yet.
    ASSERT_EQ(bitmap.LoadImageFile(path.c_str(), 0), kImageOk);
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kImageFile);
    EXPECT_EQ(bitmap.Width(), 13u);
    EXPECT_EQ(bitmap.AlphaFlag(), 1u);
    EXPECT_EQ(bitmap.Rows(), nullptr);
    EXPECT_EQ(std::u16string(bitmap.FilePath()), path);

    // The first pixel request opens the remembered file and turns the source from kImageFile into
    // kPixels. Success is 1 here.
    ASSERT_EQ(bitmap.EnsurePixels(), 1);
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kPixels);
    EXPECT_TRUE(SamePixels(RgbaOf(bitmap), ReadBytes(FixturePath("png_rgba.rgba")), 0, true));

    // A baseline JPEG is kept as it is; a progressive one is decoded now.
    ASSERT_EQ(bitmap.LoadImageFile(U16(FixturePath("jpeg_baseline.jpg")).c_str(), 1), kImageOk);
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kJpeg);
    ASSERT_EQ(bitmap.LoadImageFile(U16(FixturePath("jpeg_progressive.jpg")).c_str(), 1), kImageOk);
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kPixels);
    EXPECT_NE(bitmap.Rows(), nullptr);

    // A file that has gone fails every later pixel request and leaves the bitmap empty.
    const std::string gone = WriteTemp("gone.bmp", ReadBytes(FixturePath("bmp24.bmp")));
    ASSERT_EQ(bitmap.LoadImageFile(U16(gone).c_str(), 0), kImageOk);
    // The file is removed between the probe and the first pixel request, so EnsurePixels has to
    // open the path again and fail.
    std::filesystem::remove(gone);
    EXPECT_EQ(bitmap.EnsurePixels(), kImageCannotOpen);
    // The bitmap held the rows of the progressive JPEG before this load, so a null pointer also
    // proves that the old pixels were dropped.
    EXPECT_EQ(bitmap.Rows(), nullptr);
}

// ---- Damaged and hostile files ----

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    // Overwrites four existing bytes, lowest byte first as BMP stores its fields: 0x00080002
    // becomes 02 00 08 00. The vector must already reach at + 3, since nothing is appended.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Tests may run in parallel: each passes a scratch name of its own.
int LoadBytes(const char* name, const Bytes& bytes, BitmapPixels& bitmap) {
    // Each call replaces the scratch file, so one name can serve a whole loop within a test.
    const std::string path = WriteTemp(name, bytes);
    return bitmap.LoadImageFile(U16(path).c_str(), 1);
}

TEST(ImageFileReaderTest, BmpHeaderFieldsAreChecked) {
    const Bytes good = ReadBytes(FixturePath("bmp8.bmp"));
    // Each patch replaces four bytes counted from the start of the file, so a 16-bit field takes
    // its neighbour along. At 26 the value 0x00080002 sets two planes and writes the 8 bits per
    // pixel back; at 28 the value 7 also clears the low half of the compression field.
    struct Patch {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int result;
    };
    const Patch patches[] = {
        {"two planes", 26, 0x00080002, kImageUnsupportedKind},
        {"7 bits", 28, 7, kImageBadData},
        {"RLE4 at 8 bits", 30, 2, kImageBadData},
        {"width 0", 18, 0, kImageBadData},
        {"width above 0xffff", 18, 0x10000, kImageBadData},
        {"60000 x 60000", 18, 60000, kImageOutOfMemory},  // with the height below
        {"header of 11 bytes", 14, 11, kImageBadData},
        // A colour count beyond 2^8 is cut to 256 entries.
        {"colours used 0xffffffff", 46, 0xFFFFFFFF, kImageOk},
        {"pixel data past the end", 10, 0x7FFFFFFF, kImageBadData},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.what);
        Bytes bytes = good;
        PutU32(bytes, p.at, p.value);
        // The table patches one field per row, so the expected code marks the row that needs its
        // height changed too. Both sides stay below 0xffff and pass the range checks, but 60000 *
        // 60000 * 3 is 10.8 billion bytes.
        if (p.result == kImageOutOfMemory) PutU32(bytes, 22, 60000);
        BitmapPixels bitmap;
        EXPECT_EQ(LoadBytes("header.bmp", bytes, bitmap), p.result);
        if (p.result != kImageOk) {
            EXPECT_EQ(bitmap.Width(), 0u);
        }
    }
    Bytes notBmp = good;
    // Breaks the second signature byte. LoadBmp is called directly and has to reject the file by
    // itself.
    notBmp[1] = 'X';
    BitmapPixels bitmap;
    EXPECT_EQ(LoadBmp(bitmap, U16(WriteTemp("not.bmp", notBmp)).c_str()), kImageUnsupportedKind);
    // Eleven bytes count as a file that cannot be opened, not as damaged data. The cuts in the
    // next test begin at 12.
    EXPECT_EQ(LoadBytes("short.bmp", Bytes(good.begin(), good.begin() + 11), bitmap),
              kImageCannotOpen);
}

// Cut and corrupted copies of every fixture give a code, never a crash or a read out of bounds
// (the sanitizer build watches), and a failure leaves the bitmap empty.
TEST(ImageFileReaderTest, DamagedFilesFailCleanly) {
    const char* files[] = {"bmp4_rle.bmp",          "bmp8_rle.bmp",
                           "bmp8_delta.bmp",        "bmp16.bmp",
                           "bmp32_fields.bmp",      "os2_4.bmp",
                           "png_rgba.png",          "png_palette_trns.png",
                           "png_interlaced.png",    "jpeg_baseline.jpg",
                           "jpeg_progressive.jpg",  "tiff_rgb.tif",
                           "tiff_rgba_unassoc.tif", "gif_interlaced.gif",
                           "gif_anim.gif"};
    for (const char* file : files) {
        const Bytes good = ReadBytes(FixturePath(file));
        // The step scales with the file size and gives at most 12 cuts per file. A file of 1200
        // bytes steps by 101 and is cut at 12, 113 and so on up to 1123.
        for (std::size_t cut = 12; cut < good.size(); cut += 1 + good.size() / 12) {
            SCOPED_TRACE(std::string(file) + " cut at " + std::to_string(cut));
            BitmapPixels bitmap;
            const int result =
                LoadBytes("cut.img", Bytes(good.begin(), good.begin() + cut), bitmap);
            // A cut file is allowed to load; what matters is that the result is kImageOk or a code
            // from -5 to -1.
            EXPECT_TRUE(result == kImageOk || (result <= -1 && result >= -5)) << result;
            if (result != kImageOk) {
                EXPECT_EQ(bitmap.Rows(), nullptr);
            }
            // Success does not mean that decoding took place, since a baseline JPEG is kept as a
            // stream. RgbaOf forces the decoding, and its result is ignored because that step may
            // still fail.
            if (result == kImageOk) RgbaOf(bitmap);
        }
        // Damages one byte at a time, every seventh from offset 12, starting from an intact copy
        // each time so that the changes do not add up.
        for (std::size_t at = 12; at < good.size(); at += 7) {
            Bytes bytes = good;
            // The mask moves with the position, 0x66 at offset 12 and 0x6D at 19, and the cast
            // keeps its low 8 bits.
            bytes[at] ^= static_cast<std::uint8_t>(0x5A + at);
            BitmapPixels bitmap;
            const int result = LoadBytes("flipped.img", bytes, bitmap);
            EXPECT_TRUE(result == kImageOk || (result <= -1 && result >= -5)) << file << at;
            if (result == kImageOk) RgbaOf(bitmap);
        }
    }
}

// ---- The chunked bitmap format ----

void PutU32BE(Bytes& bytes, std::uint32_t value) {
    // Appends with the highest byte first, whereas PutU32 overwrites in place with the lowest
    // first. The shift must be signed, because the loop ends when it drops to -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk of `rows` RGB rows of `width` pixels, pixel (x, y) = {x, y + firstRow, 7}.
Bytes BagChunk(std::uint32_t width, std::uint32_t rows, std::uint32_t firstRow) {
    const std::size_t stride = RgbStride(width);
    // The buffer starts zeroed, so bytes of a stride beyond 3 * width hold a known value.
    Bytes raw(stride * rows);
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            raw[y * stride + 3 * x] = static_cast<std::uint8_t>(x);
            // firstRow continues the numbering of an earlier chunk. The mark wraps after 256 rows,
            // so only shorter pictures have a distinct mark in every row.
            raw[y * stride + 3 * x + 1] = static_cast<std::uint8_t>(y + firstRow);
            raw[y * stride + 3 * x + 2] = 7;
        }
    std::size_t size = 0;
    auto compressed = DeflateBuffer(raw, size, 6);
    Bytes chunk;
    PutU32BE(chunk, 1);
    // The size field counts the width and rows fields as well as the payload, hence the 8. Within
    // a chunk the size sits at bytes 4 to 7, the width at 8, the rows at 12 and the payload from
    // 16; the tests for bad chunks patch by these offsets.
    PutU32BE(chunk, static_cast<std::uint32_t>(size + 8));
    PutU32BE(chunk, width);
    PutU32BE(chunk, rows);
    chunk.insert(chunk.end(), compressed.get(), compressed.get() + size);
    return chunk;
}

Bytes BagFile(std::initializer_list<Bytes> chunks, const char* magic = "\0bag") {
    // The magic begins with a zero byte, so it is copied by its fixed length of 4; treated as a C
    // string it would be empty.
    Bytes file(magic, magic + 4);
    PutU32BE(file, 1);
    for (const Bytes& chunk : chunks) file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

// Ten rows and then six, the second chunk numbered from 10, must come out as one picture of 16
// rows. The mixed-case magic has to be accepted too.
TEST(ImageFileReaderTest, ChunkedBitmapsJoinTheirChunks) {
    BitmapPixels bitmap;
    ASSERT_EQ(
        LoadBytes("joined.bag", BagFile({BagChunk(5, 10, 0), BagChunk(5, 6, 10)}, "\0BaG"), bitmap),
        kImageOk);
    ASSERT_EQ(bitmap.Width(), 5u);
    ASSERT_EQ(bitmap.Height(), 16u);
    const Bytes pixels = RgbaOf(bitmap);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 5; ++x) {
            // Pixel (2, 12) lies at (12 * 5 + 2) * 4 = 248 and must be {2, 12, 7, 255}. It comes
            // from row 2 of the second chunk, so a wrong join shows in the green channel.
            const std::uint8_t* p = &pixels[(y * 5 + x) * 4];
            ASSERT_TRUE(p[0] == x && p[1] == y && p[2] == 7 && p[3] == 255) << x << "," << y;
        }
    ImageProbeInfo info;
    // Uses the default lower-case magic, so between them the two halves of this test cover both
    // spellings.
    ASSERT_EQ(ProbeImageFile(U16(WriteTemp("ok.bag", BagFile({BagChunk(5, 10, 0)}))).c_str(), info),
              kImageOk);
    EXPECT_EQ(info.mediaType, MediaTypeBagImage);
    EXPECT_EQ(info.bits, 24u);
}

TEST(ImageFileReaderTest, BadChunkedBitmapsAreRefused) {
    Bytes smallSize = BagChunk(5, 2, 0);
    // Byte 7 is the low end of the chunk's big-endian size. The tiny payload leaves the upper
    // three bytes zero, so the field becomes exactly 7, one less than the 8 it must at least
    // count.
    smallSize[7] = 7;  // a size below the width and rows fields
    Bytes badPayload = BagChunk(5, 2, 0);
    // The payload starts at byte 16, so this damages its fifth byte and leaves the chunk's own
    // fields valid.
    badPayload[20] ^= 0xFF;
    Bytes badVersion = BagFile({BagChunk(5, 2, 0)});
    // Here the index counts from the start of the file: four magic bytes, then the big-endian 1
    // that BagFile writes, which becomes 2.
    badVersion[7] = 2;
    Bytes bigPayload = BagChunk(5, 2, 0);
    // Sets the top byte of the size, which then claims more than 2 billion bytes.
    bigPayload[4] = 0x7F;  // more payload than the file holds
    // In the case that is too tall, each chunk is within the limit and only the sum, 0x8000 +
    // 0x8000 = 0x10000, exceeds 0xffff by one.
    const Bytes cases[] = {
        BagFile({BagChunk(5, 10, 0), BagChunk(6, 6, 10)}),  // widths differ
        BagFile({smallSize}),
        BagFile({badPayload}),
        badVersion,
        BagFile({}),                                                // no rows at all
        BagFile({BagChunk(5, 0x8000, 0), BagChunk(5, 0x8000, 0)}),  // taller than 0xffff
        BagFile({bigPayload}),
    };
    int index = 0;
    for (const Bytes& file : cases) {
        BitmapPixels bitmap;
        EXPECT_EQ(LoadBag(bitmap, U16(WriteTemp("bad.bag", file)).c_str()), kImageBadData)
            << "case " << index++;
        EXPECT_EQ(bitmap.Rows(), nullptr);
    }
}

}  // namespace
}  // namespace quenvar
