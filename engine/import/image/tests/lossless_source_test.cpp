/*
 * Tests how BitmapPixels takes in zlib-compressed lossless pixel data and turns it into pixels.
 * The tests write the uncompressed bytes by hand, compress them with Deflate and hand them over
 * through AdoptZlibData. That call refuses bad sizes and formats but accepts damaged data; the
 * damage comes to light in EnsurePixels, which must run before the rows and the alpha plane are
 * read. Expected values are worked out from the byte layouts, so a change of layout or rounding in
 * the decoder shows up here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/zlib_helpers.h"
#include "engine/import/image/bitmap_pixels.h"

namespace quenvar {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Deflate(const Bytes& body) {
    std::size_t size = 0;
    auto block = DeflateBuffer({body.data(), body.size()}, size, 6);
    // A failed expectation does not stop the helper, so a null block would still reach the copy
    // below.
    EXPECT_NE(block, nullptr);
    return Bytes(block.get(), block.get() + size);
}

std::span<const std::uint8_t> Span(const Bytes& bytes) {
    return {bytes.data(), bytes.size()};
}

// A pixel is three colour bytes; rows are stepped by Stride() because a row can be longer than
// width * 3.
const std::uint8_t* PixelAt(const BitmapPixels& bitmap, std::uint32_t x, std::uint32_t y) {
    return bitmap.Rows() + y * bitmap.Stride() + x * 3;
}

// The engine's own premultiplication of a 32-bit pixel with alpha.
void Premultiply(std::uint8_t alpha, const std::uint8_t rgb[3], std::uint8_t* argb) {
    // Alphas 1 to 254 are stored one higher, while 0 and 255 stay as they are. Alpha 128 is stored
    // as 129, and colour 200 becomes (200 * 128) >> 8 = 100.
    argb[0] = (alpha > 0 && alpha < 255) ? alpha + 1 : alpha;
    for (int c = 0; c < 3; ++c) {
        argb[1 + c] = alpha == 255 ? rgb[c] : static_cast<std::uint8_t>((rgb[c] * alpha) >> 8);
    }
}

TEST(LosslessSource, PremultipliedAlphaRoundTrip) {
    // Every alpha value with a few colours; width 256 rows of 4-byte pixels.
    const std::uint8_t colors[4][3] = {{255, 255, 255}, {0, 0, 0}, {200, 100, 7}, {1, 128, 254}};
    const std::uint32_t width = 256, height = 4;
    Bytes body;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t argb[4];
            // The column number is the alpha and the row number picks the colour, so the expected
            // values below follow from x and y alone.
            Premultiply(static_cast<std::uint8_t>(x), colors[y], argb);
            body.insert(body.end(), argb, argb + 4);
        }
    }
    BitmapPixels bitmap;
    // The compressed vector is a temporary that is gone after this statement, so the test also
    // relies on the bitmap not needing the span later.
    ASSERT_EQ(bitmap.AdoptZlibData(width, height, true, kLosslessPix32, 0, Span(Deflate(body))), 1);
    // The source is still the compressed block here; EnsurePixels has not run yet.
    EXPECT_EQ(bitmap.SourceKind(), BitmapSourceKind::kZlib);
    EXPECT_EQ(bitmap.AlphaFlag(), 1u);
    ASSERT_EQ(bitmap.EnsurePixels(), 1);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Alpha 254 is stored as 255, which reads back as opaque: the format cannot tell
            // them apart.
            ASSERT_EQ(bitmap.AlphaPlane()[y * width + x], x == 254 ? 255 : x);
            if (x == 0) continue;  // fully transparent: the colour is gone
            // Premultiplying drops up to 256 / alpha of each colour.
            const int tolerance = x == 255 ? 0 : 256 / static_cast<int>(x) + 1;
            for (int c = 0; c < 3; ++c) {
                EXPECT_LE(std::abs(PixelAt(bitmap, x, y)[c] - colors[y][c]), tolerance)
                    << "alpha " << x << " colour " << y << " channel " << c;
            }
        }
    }
}

TEST(LosslessSource, ForeignPremultiplicationSaturatesAndAlphaOneIsTransparent) {
    // White at alpha 128 rounded up by another producer, and a stored alpha of 1.
    const Bytes body = {129, 128, 128, 128, 1, 77, 66, 55};
    BitmapPixels bitmap;
    ASSERT_EQ(bitmap.AdoptZlibData(2, 1, true, kLosslessPix32, 0, Span(Deflate(body))), 1);
    ASSERT_EQ(bitmap.EnsurePixels(), 1);
    // Stored alpha 129 stands for 128, so the colour comes out as 128 * 256 / 128 = 256, one more
    // than a byte holds.
    EXPECT_EQ(PixelAt(bitmap, 0, 0)[0], 255) << "256 saturates instead of wrapping to 0";
    EXPECT_EQ(bitmap.AlphaPlane()[0], 128);
    EXPECT_EQ(bitmap.AlphaPlane()[1], 0);
    // The colour bytes of the transparent pixel come through unscaled.
    EXPECT_EQ(PixelAt(bitmap, 1, 0)[0], 77);
}

TEST(LosslessSource, FormatsDecode) {
    // Colour-mapped 3 x 2 with 4 entries; index 9 takes the last entry. Rows padded to 4.
    const Bytes mapped = {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3,  // table
                          0,  1,  9,  0,  3,  2,  1,  0};               // indexes
    // With alpha: premultiplied {R, G, B, A} entries.
    const Bytes mappedAlpha = {255, 255, 255, 255, 64, 32, 16, 129, 0, 0, 0, 0, 0, 1, 2, 0};
    // 15-bit, rows of (2 * 2 + 3) & ~3 = 4 bytes: pure red, pure blue.
    const Bytes pix15 = {0x7C, 0x00, 0x00, 0x1F};
    // 32-bit without alpha: the first byte is ignored.
    const Bytes pix32 = {0, 1, 2, 3, 9, 4, 5, 6};
    struct Case {
        const char* name;
        std::uint32_t width, height;
        bool alpha;
        std::uint8_t format;
        std::uint32_t palSize;
        Bytes body;
        std::vector<int> rgb;     // all pixels, row by row
        std::vector<int> alphas;  // empty without alpha
    } cases[] = {
        {"mapped",
         3,
         2,
         false,
         kLosslessColorMapped,
         4,
         mapped,
         {10, 20, 30, 40, 50, 60, 1, 2, 3, 1, 2, 3, 70, 80, 90, 40, 50, 60},
         {}},
        {"mapped alpha",
         3,
         1,
         true,
         kLosslessColorMapped,
         3,
         mappedAlpha,
         {255, 255, 255, 128, 64, 32, 0, 0, 0},
         {255, 128, 0}},
        {"15-bit", 2, 1, false, kLosslessPix15, 0, pix15, {0xF8, 0, 0, 0, 0, 0xF8}, {}},
        {"32-bit", 2, 1, false, kLosslessPix32, 0, pix32, {1, 2, 3, 4, 5, 6}, {}},
    };
    for (const Case& c : cases) {
        BitmapPixels bitmap;
        ASSERT_EQ(bitmap.AdoptZlibData(c.width, c.height, c.alpha, c.format, c.palSize,
                                       Span(Deflate(c.body))),
                  1)
            << c.name;
        ASSERT_EQ(bitmap.EnsurePixels(), 1) << c.name;
        std::vector<int> rgb, alphas;
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width; ++x) {
                // The bytes are collected as int so that a failed comparison prints numbers and
                // not characters.
                rgb.insert(rgb.end(), PixelAt(bitmap, x, y), PixelAt(bitmap, x, y) + 3);
                // Without an alpha plane nothing is collected, so comparing with the empty list
                // also proves that no plane was made.
                if (bitmap.AlphaPlane()) alphas.push_back(bitmap.AlphaPlane()[y * c.width + x]);
            }
        }
        EXPECT_EQ(rgb, c.rgb) << c.name;
        EXPECT_EQ(alphas, c.alphas) << c.name;
    }
}

TEST(LosslessSource, BadDataGivesNegativeCodes) {
    const Bytes rows = {0, 1, 2, 3, 0, 4, 5, 6};
    const Bytes good = Deflate(rows);
    BitmapPixels bitmap;
    struct Refusal {
        std::uint32_t width, height;
        std::uint8_t format;
        std::uint32_t palSize;
    } refusals[] = {{0, 1, 5, 0}, {1, 0x10000, 5, 0}, {2, 1, 7, 0}, {2, 1, 3, 0}, {2, 1, 3, 257}};
    for (const Refusal& r : refusals) {
        EXPECT_EQ(bitmap.AdoptZlibData(r.width, r.height, false, r.format, r.palSize, Span(good)),
                  kImageBadData)
            << r.width << "x" << r.height << " format " << int{r.format};
    }

    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    Bytes garbled = good;
    // A zlib stream starts with a two-byte header, so flipping byte 2 leaves the header valid and
    // damages the compressed data behind it.
    garbled[2] ^= 0xFF;
    // Two 32-bit pixels need 8 bytes; the stream inflates without error but gives only 6.
    const Bytes shortRows = Deflate(Bytes(rows.begin(), rows.begin() + 6));
    // Four table entries of three bytes need 12 bytes, and this gives 2.
    const Bytes noTable = Deflate(Bytes{1, 2});
    struct Damage {
        const char* name;
        std::uint8_t format;
        std::uint32_t palSize;
        Bytes data;
    } damages[] = {
        {"cut", kLosslessPix32, 0, cut},
        {"garbled", kLosslessPix32, 0, garbled},
        {"ends before the last row", kLosslessPix32, 0, shortRows},
        {"colour table cut", kLosslessColorMapped, 4, noTable},
        {"empty", kLosslessPix15, 0, {}},
    };
    for (const Damage& d : damages) {
        BitmapPixels damaged;
        // Adoption succeeds for every damaged block, even the empty one, because nothing is
        // inflated yet.
        ASSERT_EQ(damaged.AdoptZlibData(2, 1, false, d.format, d.palSize, Span(d.data)), 1);
        EXPECT_EQ(damaged.EnsurePixels(), kImageBadData) << d.name;
        EXPECT_EQ(damaged.Rows(), nullptr) << d.name;
    }

    // Too many pixels to decode, though each side is valid.
    BitmapPixels huge;
    ASSERT_EQ(huge.AdoptZlibData(0xFFFF, 0xFFFF, false, kLosslessPix32, 0, Span(good)), 1);
    // 0xFFFF * 0xFFFF is 4294836225 pixels. The data holds just two, yet the result is not
    // kImageBadData: the size must stop the decode before the missing rows are noticed.
    EXPECT_EQ(huge.EnsurePixels(), kImageOutOfMemory);
}

}  // namespace
}  // namespace quenvar
