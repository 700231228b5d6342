/*
 * Checks the encoders of BitmapBin by decoding what they write. Small bitmaps with known pixels
 * are encoded into a ByteBuffer, and the bytes then go either through zlib's own inflate, for
 * exact comparison, or back into a second BitmapPixels, for a round trip. JPEG is compared within
 * a tolerance, the zlib bodies byte for byte. The remaining cases cover kept source data, buffers
 * that already hold something, and bitmaps that have no pixels to encode.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <span>
#include <vector>

#include "engine/movie/bitmap_bin.h"

namespace quenvar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies just the used part, so two results can be compared by value and stay valid when the
// buffer is written again.
Bytes Used(const ByteBuffer& buffer) {
    return Bytes(buffer.Data(), buffer.Data() + buffer.UsedSize());
}

// zlib's own inflate of a whole body of known size.
Bytes Inflate(std::span<const std::uint8_t> data, std::size_t size) {
    // One spare byte exposes a body that is too long: one extra byte gives a length of size + 1,
    // and more than that makes uncompress fail for lack of room.
    Bytes out(size + 1);
    // Works in both directions: uncompress reads the capacity from it and stores the number of
    // bytes written.
    uLongf length = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &length, data.data(), static_cast<uLong>(data.size())), Z_OK);
    out.resize(length);
    return out;
}

// A gradient with some structure, so that JPEG has something to get right.
void FillGradient(BitmapBin& bin, std::uint32_t width, std::uint32_t height) {
    // A failing ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(bin.Pixels().CreateFilled(width, height, nullptr), 1);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Steps by Stride and not by width * 3, because rows can end in padding.
        std::uint8_t* row = bin.Pixels().Rows() + y * bin.Pixels().Stride();
        for (std::uint32_t x = 0; x < width; ++x) {
            // Multiplies before dividing, as x / width would be 0 throughout. At width 40 the last
            // column gives 39 * 255 / 40 = 248.
            row[3 * x] = static_cast<std::uint8_t>(x * 255 / width);
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / height);
            row[3 * x + 2] = 128;
        }
    }
}

// Largest difference of any colour byte between two bitmaps of the same size.
int MaxError(BitmapPixels& a, BitmapPixels& b) {
    // Decodes the pixels if that has not happened yet, which is why both parameters are non-const.
    // The loops take their limits from a alone, so b must be at least as large.
    EXPECT_EQ(a.EnsurePixels(), 1);
    EXPECT_EQ(b.EnsurePixels(), 1);
    int worst = 0;
    for (std::uint32_t y = 0; y < a.Height(); ++y) {
        for (std::uint32_t x = 0; x < a.Width() * 3; ++x) {
            worst = std::max(worst, std::abs(int{a.Rows()[y * a.Stride() + x]} -
                                             int{b.Rows()[y * b.Stride() + x]}));
        }
    }
    return worst;
}

TEST(BitmapEncoders, JpegStreamsDecodeCloseToThePixels) {
    BitmapBin bin;
    FillGradient(bin, 40, 24);

    ByteBuffer complete;
    ASSERT_EQ(bin.EncodeJpeg(complete, 90), 1);
    const Bytes stream = Used(complete);
    ASSERT_GT(stream.size(), 4u);
    EXPECT_EQ(stream[0], 0xFF);
    EXPECT_EQ(stream[1], 0xD8);
    BitmapPixels decoded;
    // A complete stream holds both tables and image, so the same bytes are passed for both parts.
    ASSERT_EQ(decoded.AdoptJpegData(stream, 90, false, stream, {}), 1);
    EXPECT_EQ(decoded.Width(), 40u);
    // JPEG is lossy, so a colour byte may be off by up to 12 out of 255.
    EXPECT_LE(MaxError(bin.Pixels(), decoded), 12);

    // Split form: the tables stream carries no frame, the image stream no tables.
    ByteBuffer tables, image;
    ASSERT_EQ(bin.EncodeJpegWithTables(&tables, &image, 90, false), 1);
    const Bytes tablesBytes = Used(tables), imageBytes = Used(image);
    // Looks for a 0xFF byte followed by the marker. Compressed JPEG data puts a 0 after a literal
    // 0xFF, so picture data does not produce false hits. Writing the limit as i + 1 < size keeps
    // an empty vector from wrapping around. 0xDB starts a quantisation table and 0xC0 a baseline
    // frame.
    const auto hasMarker = [](const Bytes& bytes, std::uint8_t marker) {
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
            if (bytes[i] == 0xFF && bytes[i + 1] == marker) return true;
        }
        return false;
    };
    EXPECT_TRUE(hasMarker(tablesBytes, 0xDB));
    EXPECT_FALSE(hasMarker(tablesBytes, 0xC0));
    EXPECT_FALSE(hasMarker(imageBytes, 0xDB));
    BitmapPixels split;
    ASSERT_EQ(split.AdoptJpegData(tablesBytes, 90, false, imageBytes, {}), 1);
    EXPECT_LE(MaxError(bin.Pixels(), split), 12);

    // Qualities above 100 are estimates of non-standard tables: 175 compresses as 75.
    ByteBuffer q75, q175;
    ASSERT_EQ(bin.EncodeJpeg(q75, 75), 1);
    ASSERT_EQ(bin.EncodeJpeg(q175, 175), 1);
    // The encoder takes 175 - 100 = 75, so the two streams must match byte for byte.
    EXPECT_EQ(Used(q75), Used(q175));
}

TEST(BitmapEncoders, KeptJpegIsCopiedOnlyAtItsOwnQuality) {
    BitmapBin source;
    FillGradient(source, 16, 16);
    ByteBuffer tables, image;
    ASSERT_EQ(source.EncodeJpegWithTables(&tables, &image, 60, false), 1);

    BitmapBin bin;
    // The adopted quality of 60 is what a later request is measured against.
    ASSERT_EQ(bin.Pixels().AdoptJpegData(Used(tables), 60, false, Used(image), {}), 1);
    BitmapParams params;
    params.encodeFlags = kEncodeJpeg | kEncodeKeepSource;
    bin.SetParams(u"jpeg://movie.swf#1", params);
    ASSERT_EQ(bin.CanKeepSourceEncoding(BitmapSourceKind::kJpeg, false), 1);
    EXPECT_EQ(bin.CanKeepSourceEncoding(BitmapSourceKind::kJpeg, true), 0);  // no alpha kept

    ByteBuffer keptTables, keptImage;
    // Keeping is allowed and 60 equals the source's quality, so both streams come out unchanged.
    ASSERT_EQ(bin.EncodeJpegWithTables(&keptTables, &keptImage, 60, true), 1);
    EXPECT_EQ(Used(keptTables), Used(tables));
    EXPECT_EQ(Used(keptImage), Used(image));
    EXPECT_EQ(bin.Pixels().Rows(), nullptr);  // copied, never decoded

    ByteBuffer otherImage;
    // The tables output may be null when the image alone is wanted. Quality 90 differs from 60, so
    // despite the keep argument the picture is decoded and compressed anew, which is why Rows() is
    // set afterwards.
    ASSERT_EQ(bin.EncodeJpegWithTables(nullptr, &otherImage, 90, true), 1);
    EXPECT_NE(Used(otherImage), Used(image));
    EXPECT_NE(bin.Pixels().Rows(), nullptr);
}

TEST(BitmapEncoders, PremultipliedAlphaBodyAndRoundTrip) {
    BitmapBin bin;
    const std::uint8_t color[3] = {200, 100, 0};
    ASSERT_EQ(bin.Pixels().CreateFilledWithAlpha(3, 1, color, 0), 1);
    const std::uint8_t alphas[3] = {128, 255, 0};
    ASSERT_EQ(bin.Pixels().SetAlphaPlane(0, alphas), 1);

    ByteBuffer body;
    std::uint8_t format = 0;
    // A value the encoder would not produce here, to prove that it writes 0 for a body without a
    // table.
    std::uint32_t tableSize = 99;
    ASSERT_EQ(bin.EncodeLosslessAlpha(body, 9, format, tableSize, false), 1);
    EXPECT_EQ(format, kLosslessPix32);
    EXPECT_EQ(tableSize, 0u);
    // Pixels are stored as alpha, R, G, B with the colours scaled by alpha. Alpha 128 turns 200,
    // 100, 0 into 100, 50, 0 and is itself written as 129, while 255 and 0 stay as they are.
    EXPECT_EQ(Inflate(Used(body), 12), (Bytes{129, 100, 50, 0, 255, 200, 100, 0, 0, 0, 0, 0}));

    BitmapPixels decoded;
    ASSERT_EQ(decoded.AdoptZlibData(3, 1, true, format, 0, Used(body)), 1);
    ASSERT_EQ(decoded.EnsurePixels(), 1);
    // The decoder turns the stored 129 back into 128, so encoder and decoder must change together.
    EXPECT_EQ(Bytes(decoded.AlphaPlane(), decoded.AlphaPlane() + 3), Bytes(alphas, alphas + 3));
    // Stops after two pixels: the third has alpha 0 and was stored as black, so its colour cannot
    // be recovered.
    EXPECT_EQ(Bytes(decoded.Rows(), decoded.Rows() + 6), (Bytes{200, 100, 0, 200, 100, 0}));

    // Without alpha: {255, R, G, B}; the alpha forms refuse a bitmap without a plane.
    BitmapBin opaque;
    ASSERT_EQ(opaque.Pixels().CreateFilled(2, 1, color), 1);
    // The buffer still holds the previous body. The expected bytes come out because this encoder
    // starts over, whereas EncodeAlphaZlib appends.
    ASSERT_EQ(opaque.EncodeLossless(body, 6, format, tableSize, false), 1);
    EXPECT_EQ(Inflate(Used(body), 8), (Bytes{255, 200, 100, 0, 255, 200, 100, 0}));
    EXPECT_EQ(opaque.EncodeLosslessAlpha(body, 6, format, tableSize, false), 0);
    EXPECT_EQ(opaque.EncodeAlphaZlib(body, 6, false), 0);
}

TEST(BitmapEncoders, ColorMappedBodiesFromTheSourcePalette) {
    // 3 pixels wide: index rows pad to 4 bytes. Index 7 lies past the palette: last entry.
    const PaletteEntry palette[2] = {{10, 20, 30, 255}, {40, 50, 60, 128}};
    const std::uint8_t indexes[6] = {0, 1, 7, 1, 0, 0};
    BitmapBin bin;
    ASSERT_EQ(bin.Pixels().SetPalettePixels(3, 2, indexes, false, false, palette, 2, false), 1);
    ByteBuffer body;
    std::uint8_t format = 0;
    std::uint32_t tableSize = 0;
    ASSERT_EQ(bin.EncodeLossless(body, 9, format, tableSize, true), 1);
    EXPECT_EQ(format, kLosslessColorMapped);
    EXPECT_EQ(tableSize, 2u);
    // The table takes 2 * 3 bytes and the two index rows 4 each, 14 in all. Index 7 has become 1,
    // and each row ends in a padding 0.
    EXPECT_EQ(Inflate(Used(body), 14), (Bytes{10, 20, 30, 40, 50, 60, 0, 1, 1, 0, 1, 0, 0, 0}));

    BitmapBin alpha;
    ASSERT_EQ(alpha.Pixels().SetPalettePixels(3, 2, indexes, false, false, palette, 2, true), 1);
    ASSERT_EQ(alpha.EncodeLosslessAlpha(body, 9, format, tableSize, true), 1);
    EXPECT_EQ(format, kLosslessColorMapped);
    const Bytes alphaBody = Inflate(Used(body), 16);
    // Table entries here are R, G, B, alpha, unlike the 32-bit pixels, where alpha comes first.
    // The second entry is scaled by 128: 40, 50, 60 become 20, 25, 30, again with alpha written as
    // 129.
    EXPECT_EQ(Bytes(alphaBody.begin(), alphaBody.begin() + 8),
              (Bytes{10, 20, 30, 255, 20, 25, 30, 129}));
    BitmapPixels decoded;
    ASSERT_EQ(decoded.AdoptZlibData(3, 2, true, format, tableSize, Used(body)), 1);
    ASSERT_EQ(decoded.EnsurePixels(), 1);
    EXPECT_EQ(decoded.AlphaPlane()[1], 128);
    EXPECT_EQ(decoded.Rows()[3], 40);

    // A palette without colours still gives a valid one-entry (black) table.
    BitmapBin empty;
    ASSERT_EQ(empty.Pixels().SetPalettePixels(3, 2, indexes, false, false, nullptr, 0, false), 1);
    ASSERT_EQ(empty.EncodeLossless(body, 9, format, tableSize, true), 1);
    EXPECT_EQ(tableSize, 1u);
    // One black entry of 3 bytes plus two rows of 4 gives 11 bytes. With a single entry left, the
    // indexes 1 and 7 are both pulled down to 0.
    EXPECT_EQ(Inflate(Used(body), 11), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // More than 256 entries cannot be written colour-mapped, and the engine reduces nothing.
    std::vector<PaletteEntry> big(300);
    BitmapBin wide;
    ASSERT_EQ(wide.Pixels().SetPalettePixels(3, 2, indexes, false, false, big.data(), 300, false),
              1);
    EXPECT_EQ(wide.EncodeLossless(body, 9, format, tableSize, true), 0);
}

TEST(BitmapEncoders, AlphaPlaneAppendsAndRgbRowsLoseTheirPadding) {
    BitmapBin bin;
    const std::uint8_t color[3] = {1, 2, 3};
    ASSERT_EQ(bin.Pixels().CreateFilledWithAlpha(3, 2, color, 77), 1);
    ByteBuffer out;
    // Bytes already in the buffer must survive, so the zlib stream starts at offset 2.
    out.WriteBytes("AB", 2);
    ASSERT_EQ(bin.EncodeAlphaZlib(out, 9, false), 1);
    const Bytes bytes = Used(out);
    EXPECT_EQ(bytes[0], 'A');
    EXPECT_EQ(Inflate(std::span(bytes).subspan(2), 6), Bytes(6, 77));

    ByteBuffer rgb;
    ASSERT_EQ(bin.EncodeRgbZlib(rgb, 9), 1);
    // 3 * 2 pixels of 3 bytes make 18. Row padding left in the stream would lengthen the body and
    // shift the second row.
    EXPECT_EQ(Inflate(Used(rgb), 18),
              (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

TEST(BitmapEncoders, RefusesBitmapsItCannotMake) {
    // Above the pixel cap nothing is allocated, and every encoder then fails cleanly.
    BitmapBin bin;
    // 8193 * 8192 is 67,117,056 pixels, one column more than a square of 8192.
    EXPECT_EQ(bin.Pixels().CreateFilled(8193, 8192, nullptr), 0);
    ByteBuffer out;
    std::uint8_t format = 0;
    std::uint32_t tableSize = 0;
    EXPECT_EQ(bin.EncodeJpeg(out, 80), 0);
    EXPECT_EQ(bin.EncodeLossless(out, 9, format, tableSize, false), 0);
    EXPECT_EQ(bin.EncodeRgbZlib(out, 9), 0);

    // A file source that cannot be read: no pixels, no output.
    BitmapBin missing;
    // Setting a file source succeeds without a readable file. The failure shows up when an encoder
    // asks for the pixels.
    ASSERT_EQ(missing.Pixels().SetFileSource(u"/nonexistent/x.png", 0xFFFF, 0xFFFF, kColorSpaceRgb,
                                             false),
              1);
    EXPECT_EQ(missing.EncodeJpeg(out, 80), 0);
    EXPECT_EQ(missing.EncodeLossless(out, 9, format, tableSize, true), 0);
}

}  // namespace
}  // namespace quenvar
