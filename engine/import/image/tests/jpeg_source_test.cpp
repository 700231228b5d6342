/*
 * Tests how a bitmap takes over JPEG data without decoding it, and how the pixels are made later.
 * SplitJpegTables divides a JPEG into a tables stream and an image stream; AdoptJpegData takes
 * either that pair or one complete stream passed as both arguments. EnsurePixels then decodes on
 * request, and the result is compared with djpeg's output or with another decode of the same
 * picture. Adoption checks only the headers, so damage in the scan or in the compressed alpha
 * appears at EnsurePixels. Most tests use one 37 x 23 picture, which is where the literal sizes
 * come from.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/byte_buffer.h"
#include "engine/core/zlib_helpers.h"
#include "engine/import/image/bitmap_pixels.h"
#include "engine/import/image/jpeg_stream.h"

namespace quenvar {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string FixturePath(const std::string& name) {
    return std::string(QV_SOURCE_DIR) + "/engine/import/image/tests/fixtures/jpeg_source/" + name;
}

Bytes ReadFixture(const std::string& name) {
    // A missing fixture is recorded as a failure but does not stop the test; the caller goes on
    // with an empty vector.
    std::ifstream file(FixturePath(name), std::ios::binary);
    EXPECT_TRUE(file) << name;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The pixels of a binary PPM as djpeg writes it ("P6\n<w> <h>\n255\n").
Bytes ReadPpmPixels(const std::string& name, std::uint32_t& width, std::uint32_t& height) {
    const Bytes file = ReadFixture(name);
    // Only the first 32 bytes are turned into text, which is ample for the header and avoids
    // copying the pixels. The minimum covers shorter files.
    std::istringstream header(
        std::string(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 32)));
    std::string magic;
    int maxValue = 0;
    header >> magic >> width >> height >> maxValue;
    // After the last number the stream stands on the single newline that ends the header, and the
    // 1 steps over it. For "P6\n37 23\n255\n" the position is 12 and the pixels start at 13.
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(start), file.end());
}

// A view without ownership: the vector has to outlive the span and whatever keeps pointing into
// it.
std::span<const std::uint8_t> Span(const Bytes& bytes) {
    return {bytes.data(), bytes.size()};
}

Bytes ToBytes(const ByteBuffer& buffer) {
    return Bytes(buffer.Data(), buffer.Data() + buffer.UsedSize());
}

// Marker codes of the segments of a stream, in order (entropy data skipped).
std::vector<int> Markers(const Bytes& stream) {
    std::vector<int> markers;
    for (std::size_t i = 0; i + 1 < stream.size(); ++i) {
        if (stream[i] != 0xFF) continue;
        const int marker = stream[i + 1];
        // Skips what looks like a marker but opens no segment: a stuffed FF 00 in entropy data, FF
        // fill bytes, and the restart markers D0 to D7.
        if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) continue;
        markers.push_back(marker);
        if (marker != 0xD8 && marker != 0xD9 && i + 3 < stream.size()) {
            // The big-endian length counts its own two bytes but not the marker. With the loop's
            // own increment, i advances by 2 + length: a segment of length 67 at 2 leads to the
            // next marker at 71.
            i += 1 + ((stream[i + 2] << 8) | stream[i + 3]);
        } else {
            // SOI and EOI carry no length, so only the marker's second byte is stepped over.
            ++i;
        }
    }
    return markers;
}

// Returns the largest channel difference. The bitmap's rows are Stride() apart while the expected
// pixels are packed, so the two sides are indexed differently. The pixels must have been made
// before the call.
int MaxDifference(const BitmapPixels& bitmap, const Bytes& expected) {
    int worst = 0;
    for (std::uint32_t y = 0; y < bitmap.Height(); ++y) {
        for (std::uint32_t x = 0; x < bitmap.Width() * 3; ++x) {
            const int got = bitmap.Rows()[y * bitmap.Stride() + x];
            worst = std::max(worst, std::abs(got - expected[y * bitmap.Width() * 3 + x]));
        }
    }
    return worst;
}

TEST(JpegSource, HeaderScanEstimatesQuality) {
    struct Case {
        const char* file;
        // sofType is the low digit of the frame marker: 0 for baseline (C0), 2 for progressive
        // (C2).
        int components, sofType, quality;
    } cases[] = {
        {"q75.jpg", 3, 0, 75},     {"q100.jpg", 3, 0, 100},  // every DQT value 1
        {"restart.jpg", 3, 0, 75}, {"progressive.jpg", 3, 2, 75}, {"grey.jpg", 1, 0, 75},
    };
    for (const Case& c : cases) {
        const Bytes jpeg = ReadFixture(c.file);
        JpegHeaderInfo info;
        // The first flag asks for the frame and the second for the quantization tables. The result
        // is 1 only if what was asked for is found, as the calls on noTables below show.
        EXPECT_EQ(JpegScanHeader(Span(jpeg), true, true, info), 1) << c.file;
        EXPECT_EQ(info.width, 37u) << c.file;
        EXPECT_EQ(info.height, 23u) << c.file;
        EXPECT_EQ(info.precision, 8) << c.file;
        EXPECT_EQ(info.components, c.components) << c.file;
        EXPECT_EQ(info.sofType, c.sofType) << c.file;
        EXPECT_EQ(info.quality, c.quality) << c.file;
    }
    const Bytes custom = ReadFixture("custom.jpg");
    JpegHeaderInfo info;
    ASSERT_EQ(JpegScanHeader(Span(custom), false, true, info), 1);
    EXPECT_GT(info.quality, 100) << "tables that do not follow the standard scaling";

    // Without tables there is no quality; without a frame no size.
    const Bytes noTables = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_EQ(JpegScanHeader(Span(noTables), false, true, info), 0);
    // info still held a quality above 100 from the custom file, so -1 proves that the scan
    // overwrites the old estimate.
    EXPECT_EQ(info.quality, -1);
    EXPECT_EQ(JpegScanHeader(Span(noTables), true, false, info), 0);
}

TEST(JpegSource, SplitSeparatesTablesAndSurvivesARoundTrip) {
    for (const char* name : {"q75.jpg", "restart.jpg"}) {
        const Bytes jpeg = ReadFixture(name);
        ByteBuffer tables, image;
        ASSERT_EQ(SplitJpegTables(Span(jpeg), &tables, &image), 1);
        // Both outputs are complete streams with an SOI and an EOI of their own. The 4 marker
        // bytes of the input thus become 8, and the two sizes together exceed the input by 4.
        const Bytes tableBytes = ToBytes(tables), imageBytes = ToBytes(image);
        const std::vector<int> tableMarkers = Markers(tableBytes);
        // SOI, at least one DQT, at least one DHT and EOI make four.
        ASSERT_GE(tableMarkers.size(), 4u);
        EXPECT_EQ(tableMarkers.front(), 0xD8);
        EXPECT_EQ(tableMarkers.back(), 0xD9);
        for (std::size_t i = 1; i + 1 < tableMarkers.size(); ++i) {
            EXPECT_TRUE(tableMarkers[i] == 0xDB || tableMarkers[i] == 0xC4) << tableMarkers[i];
        }
        const std::vector<int> imageMarkers = Markers(imageBytes);
        EXPECT_EQ(imageMarkers.front(), 0xD8);
        EXPECT_EQ(imageMarkers.back(), 0xD9);
        for (int marker : imageMarkers) EXPECT_TRUE(marker != 0xDB && marker != 0xC4);
        // Nothing lost: SOI and EOI of the input are the only bytes dropped.
        EXPECT_EQ(tableBytes.size() + imageBytes.size(), jpeg.size() + 4);

        // The joined body has the EOI of the tables directly before the SOI of the image.
        // Splitting it again must drop that inner pair and give back the same two streams.
        Bytes joined = tableBytes;
        joined.insert(joined.end(), imageBytes.begin(), imageBytes.end());
        ByteBuffer tablesAgain, imageAgain;
        ASSERT_EQ(SplitJpegTables(Span(joined), &tablesAgain, &imageAgain), 1);
        EXPECT_EQ(ToBytes(tablesAgain), tableBytes) << name;
        EXPECT_EQ(ToBytes(imageAgain), imageBytes) << name;
    }
}

TEST(JpegSource, AdoptedStreamsDecodeLikeDjpeg) {
    for (const char* name : {"q75", "restart"}) {
        const Bytes jpeg = ReadFixture(std::string(name) + ".jpg");
        std::uint32_t width = 0, height = 0;
        const Bytes expected = ReadPpmPixels(std::string(name) + ".ppm", width, height);
        ASSERT_EQ(expected.size(), std::size_t{width} * height * 3);

        BitmapPixels bitmap;
        // The same span for tables and image means one complete stream, which the bitmap splits
        // itself. A quality of 255 asks for an estimate from the tables, hence the 75 below.
        ASSERT_EQ(bitmap.AdoptJpegData(Span(jpeg), 255, true, Span(jpeg), {}), 1) << name;
        EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kJpeg);
        EXPECT_EQ(bitmap.JpegTablesExternal(), 0u) << "a split stream belongs to the bitmap";
        EXPECT_EQ(bitmap.JpegTablesQuality(), 75);
        EXPECT_EQ(bitmap.Width(), width);
        EXPECT_EQ(bitmap.Rows(), nullptr) << "adopting never decodes";
        ASSERT_EQ(bitmap.EnsurePixels(), 1) << name;
        EXPECT_EQ(bitmap.Height(), height);
        // Decoders may round differently, so a difference of 2 per channel is accepted.
        EXPECT_LE(MaxDifference(bitmap, expected), 2) << name;
        EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kJpeg) << "the source stays";
    }
}

TEST(JpegSource, ExternalTablesAndEmbeddedEoiSoiPair) {
    const Bytes jpeg = ReadFixture("q75.jpg");
    ByteBuffer tablesBuffer, imageBuffer;
    ASSERT_EQ(SplitJpegTables(Span(jpeg), &tablesBuffer, &imageBuffer), 1);
    const Bytes tables = ToBytes(tablesBuffer), image = ToBytes(imageBuffer);

    BitmapPixels reference;
    ASSERT_EQ(reference.AdoptJpegData(Span(jpeg), 255, false, Span(jpeg), {}), 1);
    ASSERT_EQ(reference.EnsurePixels(), 1);
    // The fixture is 23 rows high, so this copies the whole pixel buffer. The other two ways of
    // adoption must match it byte for byte, since the same decoder runs on the same data.
    const Bytes referenceRows(reference.Rows(), reference.Rows() + reference.Stride() * 23);

    // Shared tables stay the caller's.
    BitmapPixels shared;
    ASSERT_EQ(shared.AdoptJpegData(Span(tables), 40, true, Span(image), {}), 1);
    // The pointers are equal because the bitmap refers to the caller's tables instead of copying
    // them. The tables vector therefore has to outlive the bitmap, which its earlier declaration
    // ensures here.
    EXPECT_EQ(shared.JpegTables().data(), tables.data());
    EXPECT_EQ(shared.JpegTablesQuality(), 40) << "a given quality is kept";
    ASSERT_EQ(shared.EnsurePixels(), 1);
    EXPECT_EQ(Bytes(shared.Rows(), shared.Rows() + shared.Stride() * 23), referenceRows);

    // Tables stream then image stream in one body: the inner EOI and SOI go.
    Bytes body = tables;
    body.insert(body.end(), image.begin(), image.end());
    BitmapPixels joined;
    // The body is passed as both tables and image, just as an ordinary single stream would be.
    ASSERT_EQ(joined.AdoptJpegData(Span(body), 255, false, Span(body), {}), 1);
    ASSERT_EQ(joined.EnsurePixels(), 1);
    EXPECT_EQ(Bytes(joined.Rows(), joined.Rows() + joined.Stride() * 23), referenceRows);
}

TEST(JpegSource, AdoptionRefusals) {
    const Bytes q75 = ReadFixture("q75.jpg");
    // Contains a DHT marker with a short length but no SOI, so finding a table marker is not
    // enough to be accepted.
    const Bytes garbage = {1, 2, 3, 0xFF, 0xC4, 0, 3, 9, 9};
    struct Case {
        const char* name;
        Bytes tables, image;
        // Selects how the data is handed over, and with it the error: a refused single stream
        // gives kImageJpegNotKept, a bad half of a separate pair kImageBadData.
        bool oneStream;
        int expected;
    } cases[] = {
        {"progressive", ReadFixture("progressive.jpg"), {}, true, kImageJpegNotKept},
        {"grey", ReadFixture("grey.jpg"), {}, true, kImageJpegNotKept},
        {"one stream of garbage", garbage, {}, true, kImageJpegNotKept},
        {"separate garbage image", q75, garbage, false, kImageBadData},
        {"separate garbage tables", garbage, q75, false, kImageBadData},
    };
    for (const Case& c : cases) {
        BitmapPixels bitmap;
        const std::uint8_t indexes[1] = {0};
        // Gives the bitmap a 1 x 1 palette picture first, so that a refusal can be seen to leave
        // the existing source in place.
        ASSERT_EQ(bitmap.SetPalettePixels(1, 1, indexes, false, false, nullptr, 1, false), 1);
        const Bytes& image = c.oneStream ? c.tables : c.image;
        EXPECT_EQ(bitmap.AdoptJpegData(Span(c.tables), 255, false, Span(image), {}), c.expected)
            << c.name;
        EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kPalette) << "the old source stays";
    }

    // A frame of 32767 x 32767 is adopted (its sides are valid) but is too large
    // to decode.
    Bytes huge = q75;
    // Finds the baseline frame header. After the marker come two length bytes and the precision,
    // so the height is at i + 5 and the width at i + 7. The bound keeps i + 8 inside the stream.
    for (std::size_t i = 0; i + 9 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0x7F;
            huge[i + 6] = huge[i + 8] = 0xFF;
            break;
        }
    }
    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.AdoptJpegData(Span(huge), 255, false, Span(huge), {}), 1);
    // Adopting reserves nothing for pixels, so the size matters only now: 32767 * 32767 * 3 is
    // about 3.2 billion bytes.
    EXPECT_EQ(bitmap.EnsurePixels(), kImageOutOfMemory);
    EXPECT_EQ(bitmap.Rows(), nullptr);
}

TEST(JpegSource, DamagedDataFailsOrEndsEarlyButNeverLeaksHeapBytes) {
    const Bytes jpeg = ReadFixture("q75.jpg");
    std::uint32_t width = 0, height = 0;
    const Bytes expected = ReadPpmPixels("q75.ppm", width, height);
    ByteBuffer tablesBuffer, imageBuffer;
    ASSERT_EQ(SplitJpegTables(Span(jpeg), &tablesBuffer, &imageBuffer), 1);
    const Bytes tables = ToBytes(tablesBuffer), image = ToBytes(imageBuffer);

    // Cut in the last MCU row: a full-size image whose first row is right.
    const Bytes cut(image.begin(), image.end() - 40);
    BitmapPixels truncated;
    ASSERT_EQ(truncated.AdoptJpegData(Span(tables), 255, true, Span(cut), {}), 1);
    // A scan that ends early still counts as success and gives the full height.
    ASSERT_EQ(truncated.EnsurePixels(), 1);
    EXPECT_EQ(truncated.Height(), 23u);
    int worstFirstRows = 0;
    // Only the top row is compared, 37 * 3 = 111 bytes, because it is decoded before the data runs
    // out.
    for (std::size_t x = 0; x < 37 * 3; ++x) {
        worstFirstRows = std::max(worstFirstRows, std::abs(truncated.Rows()[x] - expected[x]));
    }
    EXPECT_LE(worstFirstRows, 2);

    // Cut right after the frame header: no scan, no image.
    std::size_t sos = 0;
    for (std::size_t i = 0; i + 1 < image.size(); ++i) {
        if (image[i] == 0xFF && image[i + 1] == 0xDA) {
            sos = i;
            break;
        }
    }
    ASSERT_GT(sos, 0u);
    const Bytes noScan(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(sos));
    BitmapPixels headerOnly;
    // Adoption succeeds because the tables and the frame header are intact; the missing scan is
    // noticed only when decoding.
    ASSERT_EQ(headerOnly.AdoptJpegData(Span(tables), 255, true, Span(noScan), {}), 1);
    EXPECT_EQ(headerOnly.EnsurePixels(), kImageBadData);
    EXPECT_EQ(headerOnly.EnsurePixels(), kImageBadData) << "no half-made pixels left behind";
    EXPECT_EQ(headerOnly.Rows(), nullptr);

    // Every byte of the entropy data flipped: decoding may fail, never crash.
    Bytes noisy = image;
    // With three components the scan header takes 14 bytes, 2 for the marker and 12 for the
    // segment, so the flipping starts at the entropy data. The last two bytes, the EOI, are kept.
    // A flipped A5 turns into FF, so stray markers can appear as well.
    for (std::size_t i = sos + 14; i + 2 < noisy.size(); ++i) noisy[i] ^= 0x5A;
    BitmapPixels corrupt;
    ASSERT_EQ(corrupt.AdoptJpegData(Span(tables), 255, true, Span(noisy), {}), 1);
    const int result = corrupt.EnsurePixels();
    EXPECT_TRUE(result == 1 || result == kImageBadData) << result;
}

TEST(JpegSource, CompressedAlphaPlane) {
    const Bytes jpeg = ReadFixture("q75.jpg");
    Bytes plane(37 * 23);
    // One byte per pixel with no row padding, 851 in all. The values wrap at 256, so index 37
    // gives 259 - 256 = 3, and neighbouring rows differ.
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i * 7);
    std::size_t compressedSize = 0;
    auto compressed = DeflateBuffer(Span(plane), compressedSize, 9);
    ASSERT_NE(compressed, nullptr);
    const Bytes alpha(compressed.get(), compressed.get() + compressedSize);

    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.AdoptJpegData(Span(jpeg), 255, false, Span(jpeg), Span(alpha)), 1);
    // The flag is set on adoption, before the plane has been decompressed.
    EXPECT_EQ(bitmap.AlphaFlag(), 1u);
    ASSERT_EQ(bitmap.EnsurePixels(), 1);
    EXPECT_EQ(Bytes(bitmap.AlphaPlane(), bitmap.AlphaPlane() + plane.size()), plane);

    // Half of the compressed plane is still accepted on adoption, because it is decompressed only
    // by EnsurePixels. The failure there also withholds the colour rows, although the JPEG itself
    // is intact.
    const Bytes cutAlpha(alpha.begin(),
                         alpha.begin() + static_cast<std::ptrdiff_t>(alpha.size() / 2));
    BitmapPixels damaged;
    ASSERT_EQ(damaged.AdoptJpegData(Span(jpeg), 255, false, Span(jpeg), Span(cutAlpha)), 1);
    EXPECT_EQ(damaged.EnsurePixels(), kImageBadData);
    EXPECT_EQ(damaged.Rows(), nullptr);
}

TEST(JpegSource, AdoptJpegFile) {
    const std::string q75 = FixturePath("q75.jpg");
    // Widens the path character by character, which is correct only for ASCII paths.
    const std::u16string path(q75.begin(), q75.end());
    BitmapPixels bitmap;
    EXPECT_EQ(bitmap.AdoptJpegFile(path.c_str(), -1), 1);
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kJpeg);
    EXPECT_EQ(bitmap.AdoptJpegFile(path.c_str(), 66), kImageUnsupportedKind);
    EXPECT_EQ(bitmap.AdoptJpegFile(u"/no/such/image.jpg", -1), kImageCannotOpen);
    // This file exists but is no JPEG, so it gives a different code from the path that cannot be
    // opened.
    const std::string ppm = FixturePath("q75.ppm");
    const std::u16string notJpeg(ppm.begin(), ppm.end());
    EXPECT_EQ(bitmap.AdoptJpegFile(notJpeg.c_str(), -1), kImageUnsupportedKind);

    // A file source is read on first use; a JPEG file is kept as its own streams.
    BitmapPixels lazy;
    // The caller supplies the size and the path is not opened yet, which is why the missing file
    // further down is accepted as well.
    ASSERT_EQ(lazy.SetFileSource(path.c_str(), 37, 23, kColorSpaceRgb, false), 1);
    ASSERT_EQ(lazy.EnsurePixels(), 1);
    EXPECT_EQ(lazy.SourceKind(), BitmapSourceKind::kJpeg);
    // Once the file has been read the bitmap owns the streams and forgets the path.
    EXPECT_EQ(lazy.FilePath(), nullptr);
    BitmapPixels gone;
    ASSERT_EQ(gone.SetFileSource(u"/no/such/image.jpg", 37, 23, kColorSpaceRgb, false), 1);
    // The missing file is reported only at the first pixel request.
    EXPECT_EQ(gone.EnsurePixels(), kImageCannotOpen);
    EXPECT_EQ(gone.BeginRgb(), 0);
}

}  // namespace
}  // namespace quenvar
