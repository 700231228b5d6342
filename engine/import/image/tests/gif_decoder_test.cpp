/*
 * Exercises the GIF decoder on files assembled block by block in the tests and on one stored
 * animation with its expected RGBA frames. CodeWriter packs LZW codes into bytes, LiteralLzw turns
 * pixels into such codes, and GifBuilder wraps them in GIF blocks and writes a temporary file. The
 * decoder is then driven in a fixed order: Open, one ScanFrames, and after that DecodeFrame for a
 * frame's own indexes or ComposeFrame for the whole screen. Errors are expected from the step that
 * detects them, so a file with a wrong signature opens and fails only when scanned.
 */
#include "engine/import/image/gif_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/import/image/gif_lzw.h"
#include "engine/import/image/tests/image_test_support.h"

namespace quenvar {
namespace {

using namespace image_test;

// LSB-first codes of chosen widths.
class CodeWriter {
public:
    // A zero byte is added whenever the bit count reaches a multiple of 8, so a code may straddle
    // two bytes and unused high bits stay 0. Codes 4 and 1 at 3 bits set bits 2 and 3 and give
    // 0x0C.
    void Put(unsigned code, unsigned bits) {
        for (unsigned i = 0; i < bits; ++i, ++used_) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((code >> i) & 1) bytes_.back() |= static_cast<std::uint8_t>(1u << (used_ % 8));
        }
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    std::size_t used_ = 0;
};

// LZW data that any decoder reads: a clear code before every two literals keeps the table
// from growing, so every code has minimum code size + 1 bits.
Bytes LiteralLzw(const Bytes& pixels, unsigned minimumCodeSize) {
    const unsigned clear = 1u << minimumCodeSize;
    const unsigned bits = minimumCodeSize + 1;
    CodeWriter out;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0) out.Put(clear, bits);
        out.Put(pixels[i], bits);
    }
    // The end code directly follows the clear code in value.
    out.Put(clear + 1, bits);
    return out.bytes();
}

// Builds GIF files block by block; the global table has 4 entries {i * 60, 10, 20}.
class GifBuilder {
public:
    GifBuilder(std::uint16_t width, std::uint16_t height, bool globalTable = true) {
        Append({'G', 'I', 'F', '8', '9', 'a'});
        U16(width);
        U16(height);
        // In 0x81 the top bit announces a global table and the low three bits, here 1, give its
        // size as 2 << 1 = 4 entries. The two zeros are the background index and the aspect ratio.
        Append({static_cast<std::uint8_t>(globalTable ? 0x81 : 0), 0, 0});
        if (globalTable)
            for (std::uint8_t i = 0; i < 4; ++i)
                Append({static_cast<std::uint8_t>(i * 60), 10, 20});
    }
    // The delay is in hundredths of a second, so 7 means 70 ms. A negative `transparent` leaves
    // flag bit 0 clear and writes 0 as the index; the disposal method sits from bit 2 upwards, so
    // disposal 2 alone gives 8.
    GifBuilder& Control(std::uint16_t delay, int transparent = -1, int disposal = 0) {
        Append({0x21, 0xF9, 4,
                static_cast<std::uint8_t>((disposal << 2) | (transparent >= 0 ? 1 : 0))});
        U16(delay);
        Append({static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0), 0});
        return *this;
    }
    GifBuilder& Comment() {
        Append({0x21, 0xFE, 2, 'h', 'i', 0});
        return *this;
    }
    // The name must have exactly 11 characters, because that length is written as a constant. The
    // data block after it holds 3 bytes: a 1 and the count, low byte first.
    GifBuilder& Loop(const std::string& name, std::uint16_t count) {
        Append({0x21, 0xFF, 11});
        bytes_.insert(bytes_.end(), name.begin(), name.end());
        Append({3, 1});
        U16(count);
        Append({0});
        return *this;
    }
    // `packed` is written as given and must agree with the data: 0x80 adds a local table of 2 <<
    // (packed & 7) entries {200, i, 0}, and 0x40 declares the rows interlaced. So 0x81 brings 4
    // local entries.
    GifBuilder& Image(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                      const Bytes& lzw, std::uint8_t codeSize = 2, std::uint8_t packed = 0) {
        Append({0x2C});
        U16(x);
        U16(y);
        U16(width);
        U16(height);
        Append({packed});
        if (packed & 0x80)
            for (unsigned i = 0; i < (2u << (packed & 7)); ++i)
                Append({200, static_cast<std::uint8_t>(i), 0});
        Append({codeSize});
        // A data block has a one-byte length, so 300 bytes are split into 255 and 45. The zero
        // length written after the loop ends the list; empty data leaves only that zero.
        for (std::size_t at = 0; at < lzw.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, lzw.size() - at);
            bytes_.push_back(static_cast<std::uint8_t>(n));
            bytes_.insert(bytes_.end(), lzw.begin() + at, lzw.begin() + at + n);
        }
        Append({0});
        return *this;
    }
    // Appends the trailer to the collected bytes, so it has to be the last call, made once per
    // builder.
    std::string Write(const std::string& name) {
        Append({0x3B});
        return WriteTemp(name, bytes_);
    }

private:
    void Append(std::initializer_list<std::uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes); }
    // GIF numbers are little-endian: 300 is written as 0x2C, 0x01.
    void U16(std::uint16_t value) {
        Append({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
    }
    Bytes bytes_;
};

// The frame's colour indexes, row by row.
Bytes Indexes(const BitmapPixels& bitmap) {
    Bytes out;
    for (std::uint32_t y = 0; y < bitmap.Height(); ++y)
        out.insert(out.end(), bitmap.IndexRows() + y * IndexStride(bitmap.Width()),
                   bitmap.IndexRows() + y * IndexStride(bitmap.Width()) + bitmap.Width());
    return out;
}

// A failed decode returns an empty list, which no caller expects, so the failure shows up in the
// comparison there.
Bytes DecodeFirstFrame(const std::string& path) {
    GifDecoder decoder;
    EXPECT_EQ(decoder.Open(U16(path).c_str()), kGifOk);
    EXPECT_EQ(decoder.ScanFrames(kGifAllFrames), kGifOk);
    BitmapPixels bitmap;
    if (decoder.DecodeFrame(0, bitmap) != kGifOk) return {};
    return Indexes(bitmap);
}

TEST(GifDecoderTest, ComposedFramesMatchCoalescedFrames) {
    GifDecoder decoder;
    ASSERT_EQ(decoder.Open(U16(FixturePath("gif_anim.gif")).c_str()), kGifOk);
    ASSERT_EQ(decoder.ScanFrames(kGifAllFrames), kGifOk);
    ASSERT_EQ(decoder.Frames().size(), 5u);
    const Bytes expected = ReadBytes(FixturePath("gif_anim.rgba"));
    // One frame is 480 bytes, so the reference holds 2400 and frame i starts at i * 480.
    const std::size_t frameBytes = 12 * 10 * 4;
    ASSERT_EQ(expected.size(), 5 * frameBytes);
    // In order, then out of order (recomposed from the start), then a repeat from the cache.
    for (std::uint32_t i : {0u, 1u, 2u, 3u, 4u, 2u, 4u, 4u, 0u}) {
        SCOPED_TRACE("frame " + std::to_string(i));
        BitmapPixels* frame = decoder.ComposeFrame(i);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->Width(), 12u);
        const Bytes want(expected.begin() + i * frameBytes,
                         expected.begin() + (i + 1) * frameBytes);
        EXPECT_TRUE(SamePixels(RgbaOf(*frame), want, 0, true));
    }
    EXPECT_EQ(decoder.ComposeFrame(5), nullptr);
}

TEST(GifDecoderTest, FrameTableHoldsTimingAndTables) {
    GifDecoder decoder;
    ASSERT_EQ(decoder.Open(U16(FixturePath("gif_anim.gif")).c_str()), kGifOk);
    ASSERT_EQ(decoder.ScanFrames(kGifAllFrames), kGifOk);
    // The scan uses up the opened file state: a second one without another Open is refused.
    EXPECT_EQ(decoder.ScanFrames(kGifAllFrames), kGifNotReady);
    EXPECT_EQ(decoder.LoopCount(), 0);
    EXPECT_TRUE(decoder.HasTransparency());
    const auto frames = decoder.Frames();
    for (std::uint32_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].delay, 70u);
        // Start times add up the delays before the frame, so frame 3 starts at 210.
        EXPECT_EQ(frames[i].startTime, 70u * i);
    }
    EXPECT_EQ(frames[0].disposal, 2);
    EXPECT_EQ(frames[2].disposal, 3);
    // The frame keeps the raw control block as well, and byte 4 of it must agree with the parsed
    // index.
    EXPECT_EQ(frames[2].transparentIndex, frames[2].gce[4]);
    EXPECT_EQ(frames[1].transparentIndex, -1);
    EXPECT_TRUE(frames[3].hasLocalTable);
    EXPECT_FALSE(frames[1].hasLocalTable);
    decoder.Close();
    // Close drops the frame table, after which even index 0 has nothing to compose.
    EXPECT_TRUE(decoder.Frames().empty());
    EXPECT_EQ(decoder.ComposeFrame(0), nullptr);
}

TEST(GifDecoderTest, ExtensionsSetDelayLoopAndTransparency) {
    GifDecoder decoder;
    const Bytes pixels = {1, 2, 3, 0};
    const Bytes lzw = LiteralLzw(pixels, 2);
    ASSERT_EQ(decoder.Open(U16(GifBuilder(2, 2)
                                   .Loop("NETSCAPE2.0", 0)
                                   .Control(0, 2)
                                   .Image(0, 0, 2, 2, lzw)
                                   .Control(7)
                                   .Comment()  // the control no longer belongs to the image
                                   .Image(0, 0, 2, 2, lzw)
                                   .Control(3, 9)  // an index beyond the palette
                                   .Image(0, 0, 2, 2, lzw)
                                   .Write("extensions.gif"))
                               .c_str()),
              kGifOk);
    ASSERT_EQ(decoder.ScanFrames(kGifAllFrames), kGifOk);
    ASSERT_EQ(decoder.Frames().size(), 3u);
    EXPECT_EQ(decoder.LoopCount(), 0);
    const auto frames = decoder.Frames();
    // A delay of 0 in a control block is replaced by a default.
    EXPECT_EQ(frames[0].delay, kGifZeroDelayMs);
    EXPECT_EQ(frames[0].transparentIndex, 2);
    EXPECT_FALSE(frames[1].hasGce);
    // Without a control block the delay stays 0 and the default does not apply, unlike in frame 0.
    EXPECT_EQ(frames[1].delay, 0u);
    EXPECT_EQ(frames[1].startTime, 0u);
    // 3 hundredths of a second are 30 ms.
    EXPECT_EQ(frames[2].delay, 30u);
    // The global table has 4 entries, so index 9 cannot match a pixel and counts as no
    // transparency.
    EXPECT_EQ(frames[2].transparentIndex, -1);

    BitmapPixels bitmap;
    ASSERT_EQ(decoder.DecodeFrame(0, bitmap), kGifOk);
    EXPECT_EQ(Indexes(bitmap), pixels);
    // Transparency ends up in the palette: entry 2 is the index named by the control. Entry 1
    // keeps the builder's red of 1 * 60.
    EXPECT_EQ(bitmap.Palette()[2].alpha, 0);
    EXPECT_EQ(bitmap.Palette()[1].red, 60);

    GifDecoder plain;
    ASSERT_EQ(plain.Open(U16(GifBuilder(2, 2).Image(0, 0, 2, 2, lzw).Write("plain.gif")).c_str()),
              kGifOk);
    ASSERT_EQ(plain.ScanFrames(1), kGifOk);
    // -1 means that no loop block was found, as opposed to the 0 that a block with count 0 gives
    // above.
    EXPECT_EQ(plain.LoopCount(), -1);
}

// ImageMagick writes the first frame's control, then the loop block, then the image: the
// control still belongs to that image.
TEST(GifDecoderTest, LoopBlockBetweenControlAndImageKeepsTheControl) {
    GifDecoder decoder;
    const Bytes lzw = LiteralLzw({1, 2, 3, 0}, 2);
    ASSERT_EQ(decoder.Open(U16(GifBuilder(2, 2)
                                   .Control(10, 1)
                                   .Loop("NETSCAPE2.0", 0)
                                   .Image(0, 0, 2, 2, lzw)
                                   .Control(10)
                                   .Image(0, 0, 2, 2, lzw)
                                   .Write("loop_after_control.gif"))
                               .c_str()),
              kGifOk);
    ASSERT_EQ(decoder.ScanFrames(kGifAllFrames), kGifOk);
    const auto frames = decoder.Frames();
    ASSERT_EQ(frames.size(), 2u);
    // A loop block does not use up the pending control, whereas a comment block does, as the
    // extensions test shows.
    EXPECT_TRUE(frames[0].hasGce);
    EXPECT_EQ(frames[0].delay, 100u);
    EXPECT_EQ(frames[0].transparentIndex, 1);
    // The first frame's delay of 10 hundredths moves the second one to 100 ms.
    EXPECT_EQ(frames[1].startTime, 100u);
    EXPECT_EQ(decoder.LoopCount(), 0);
}

TEST(GifDecoderTest, LzwEdgeCodes) {
    struct Case {
        const char* what;
        std::vector<unsigned> codes;  // 3-bit codes, minimum code size 2
        Bytes indexes;                // 4 x 1 image
    };
    // Code 4 clears, 5 ends and 6 is the first free entry. In the first case 6 is used before it
    // exists, so it stands for the previous string plus its own first pixel, 1 1. In the second, 1
    // followed by 2 has defined 6 as 1 2, which is then repeated. In the fourth, 7 comes while 6
    // is still the next free code, so decoding stops and the later 2s are ignored. Pixels that no
    // code reaches stay 0.
    const Case cases[] = {
        {"string of the next free code", {4, 1, 6, 5}, {1, 1, 1, 0}},
        {"table entries", {4, 1, 2, 6, 5}, {1, 2, 1, 2}},
        {"non-literal after a clear counts as 0", {4, 6, 3, 5}, {0, 3, 0, 0}},
        {"code above the next free code ends the data", {4, 1, 7, 2, 2}, {1, 0, 0, 0}},
        {"repeated clears", {4, 4, 4, 3, 5}, {3, 0, 0, 0}},
        {"no clear at the start", {2, 3, 5}, {2, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodeWriter writer;
        for (unsigned code : c.codes) writer.Put(code, 3);
        EXPECT_EQ(
            DecodeFirstFrame(GifBuilder(4, 1).Image(0, 0, 4, 1, writer.bytes()).Write("lzw.gif")),
            c.indexes);
    }
    // Cut data decodes what there is; the rest stays 0.
    Bytes lzw = LiteralLzw({1, 2, 3, 1, 2, 3, 1, 2}, 2);
    // The 8 pixels take 13 codes, 39 bits in 5 bytes. Two bytes remain and hold five whole codes,
    // 4 1 2 4 3, with no end code.
    lzw.resize(lzw.size() / 2);
    const Bytes cut = DecodeFirstFrame(GifBuilder(8, 1).Image(0, 0, 8, 1, lzw).Write("cut.gif"));
    ASSERT_EQ(cut.size(), 8u);
    EXPECT_EQ(Bytes(cut.begin(), cut.begin() + 2), Bytes({1, 2}));
    EXPECT_EQ(cut.back(), 0);
}

TEST(GifDecoderTest, InterlacedRowsFollowTheFourPasses) {
    std::vector<unsigned> order;
    unsigned row = 0;
    for (int i = 0; i < 10; ++i, row = NextInterlacedRow(row, 10, true)) order.push_back(row);
    // With 10 rows the passes take every 8th row from 0, every 8th from 4, every 4th from 2 and
    // every 2nd from 1.
    EXPECT_EQ(order, (std::vector<unsigned>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
    // After the last row the order starts again at 0, and a one-row image stays on 0.
    EXPECT_EQ(NextInterlacedRow(9, 10, true), 0u);
    EXPECT_EQ(NextInterlacedRow(0, 1, true), 0u);
    // With two rows the starts 4 and 2 lie outside the image, so row 1 of the last pass comes
    // next.
    EXPECT_EQ(NextInterlacedRow(0, 2, true), 1u);  // passes without rows are skipped
    EXPECT_EQ(NextInterlacedRow(0, 3, true), 2u);
    EXPECT_EQ(NextInterlacedRow(2, 3, false), 0u);

    // Pixel n of the data lands on the n-th row of that order.
    Bytes pixels;
    // Values are kept below 4 because code size 2 has only four literals.
    for (std::uint8_t i = 0; i < 10; ++i) pixels.push_back(i % 4);
    const Bytes decoded = DecodeFirstFrame(GifBuilder(1, 10)
                                               .Image(0, 0, 1, 10, LiteralLzw(pixels, 2), 2, 0x40)
                                               .Write("interlaced.gif"));
    ASSERT_EQ(decoded.size(), 10u);
    // Pixel 1 of the data, for example, must be found in row 8.
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(decoded[order[i]], pixels[i]) << i;
}

TEST(GifDecoderTest, CompositionClipsAndRestores) {
    // Frame 0: a 2 x 2 corner over a 4 x 3 screen, disposal 2; frame 1 reaches past the screen;
    // frame 2 has a local table.
    GifDecoder decoder;
    const std::string path = GifBuilder(4, 3)
                                 .Control(1, -1, 2)
                                 .Image(0, 0, 2, 2, LiteralLzw({1, 1, 1, 1}, 2))
                                 .Control(1, 0)
                                 .Image(3, 2, 3, 3, LiteralLzw({2, 0, 0, 0, 0, 0, 0, 0, 0}, 2))
                                 .Image(0, 0, 1, 1, LiteralLzw({3}, 2), 2, 0x81)
                                 .Write("compose.gif");
    ASSERT_EQ(decoder.Open(U16(path).c_str()), kGifOk);
    ASSERT_EQ(decoder.ScanFrames(kGifAllFrames), kGifOk);
    // The pixels are copied out at once, so the checks below do not depend on what later
    // ComposeFrame calls do with the returned bitmap.
    const Bytes first = RgbaOf(*decoder.ComposeFrame(0));
    EXPECT_EQ(first[3], 255);          // drawn
    // Pixel 2 of the top row lies right of the 2 x 2 frame, where nothing was drawn, so it is
    // transparent.
    EXPECT_EQ(first[(2) * 4 + 3], 0);  // screen outside the frame
    const Bytes second = RgbaOf(*decoder.ComposeFrame(1));
    EXPECT_EQ(second[3], 0);  // frame 0's rectangle restored to the background
    // The offset is (2 * 4 + 3) * 4 = 44, the bottom right pixel of the 4 x 3 screen. Of frame 1,
    // placed at (3, 2), only its first pixel falls on the screen: index 2, which is {120, 10, 20}
    // in the global table.
    const std::size_t corner = (2 * 4 + 3) * 4;
    EXPECT_EQ(Bytes(second.begin() + corner, second.begin() + corner + 4),
              Bytes({120, 10, 20, 255}));
    const Bytes third = RgbaOf(*decoder.ComposeFrame(2));
    // Index 3 is looked up in the frame's local table, {200, 3, 0}; the global one would give red
    // 180.
    EXPECT_EQ(Bytes(third.begin(), third.begin() + 4), Bytes({200, 3, 0, 255}));
    // Frame 1 asks for no disposal, so its pixel is still there under frame 2.
    EXPECT_EQ(Bytes(third.begin() + corner, third.begin() + corner + 4), Bytes({120, 10, 20, 255}));
}

TEST(GifDecoderTest, FramesOffTheScreenAreNotDecoded) {
    // Frame 1 lies wholly beyond the 2 x 2 screen with a huge size and data that cannot be
    // decoded: it draws nothing, so the composition goes on without it.
    GifDecoder decoder;
    // Frame 1 begins at x = 2 and frame 2 at y = 2, each exactly on the first column or row
    // outside, so both axes are tested at their limit.
    const std::string path = GifBuilder(2, 2)
                                 .Image(0, 0, 2, 2, LiteralLzw({1, 1, 1, 1}, 2))
                                 .Image(2, 0, 65535, 65535, {0xFF, 0xFF})
                                 .Image(0, 2, 1, 1, {0xFF, 0xFF})
                                 .Write("offscreen.gif");
    ASSERT_EQ(decoder.Open(U16(path).c_str()), kGifOk);
    ASSERT_EQ(decoder.ScanFrames(kGifAllFrames), kGifOk);
    const Bytes first = RgbaOf(*decoder.ComposeFrame(0));
    for (std::uint32_t index : {1u, 2u}) {
        BitmapPixels* composed = decoder.ComposeFrame(index);
        ASSERT_NE(composed, nullptr) << index;
        // Neither frame draws anything and frame 0 has no disposal, so the screen must equal the
        // first composition byte for byte.
        EXPECT_EQ(RgbaOf(*composed), first) << index;
    }
}

TEST(GifDecoderTest, BadFilesFailWithTheirCodes) {
    GifDecoder decoder;
    EXPECT_EQ(decoder.Open(u"/nonexistent/x.gif"), kGifCannotOpen);
    // A failed Open leaves nothing to scan.
    EXPECT_EQ(decoder.ScanFrames(1), kGifNotReady);

    ASSERT_EQ(decoder.Open(U16(WriteTemp("notgif.gif",
                                         Bytes{'P', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}))
                               .c_str()),
              kGifOk);
    // Open does not look at the signature; ScanFrames does, and Status keeps its code afterwards.
    EXPECT_EQ(decoder.ScanFrames(1), kGifNotGif);
    EXPECT_EQ(decoder.Status(), kGifNotGif);

    // The minimum code size is checked during the scan, before any pixel is decoded: 0 is too
    // small and 9 too large.
    for (std::uint8_t codeSize : {0, 9}) {
        ASSERT_EQ(
            decoder.Open(
                U16(GifBuilder(1, 1).Image(0, 0, 1, 1, {0}, codeSize).Write("size.gif")).c_str()),
            kGifOk);
        EXPECT_EQ(decoder.ScanFrames(1), kGifBadCodeSize);
        EXPECT_TRUE(decoder.Frames().empty());  // reset
    }
    ASSERT_EQ(decoder.Open(U16(GifBuilder(1, 1).Image(0, 0, 1, 1, {}).Write("one.gif")).c_str()),
              kGifOk);
    // The image has no LZW data at all, yet the scan succeeds. It finds one frame, so index 1 is
    // the first that does not exist.
    ASSERT_EQ(decoder.ScanFrames(1), kGifOk);
    BitmapPixels bitmap;
    EXPECT_EQ(decoder.DecodeFrame(1, bitmap), kGifNoSuchFrame);

    // Without any colour table the frame has no palette: its pixels come out black.
    ASSERT_EQ(decoder.Open(U16(GifBuilder(2, 1, false)
                                   .Image(0, 0, 2, 1, LiteralLzw({1, 2}, 2))
                                   .Write("nocolours.gif"))
                               .c_str()),
              kGifOk);
    ASSERT_EQ(decoder.ScanFrames(1), kGifOk);
    ASSERT_EQ(decoder.DecodeFrame(0, bitmap), kGifOk);
    EXPECT_EQ(bitmap.PaletteSize(), 0u);
    // Indexes 1 and 2 have no entry to refer to; both pixels come out black and opaque.
    EXPECT_EQ(RgbaOf(bitmap), Bytes({0, 0, 0, 255, 0, 0, 0, 255}));
}

}  // namespace
}  // namespace quenvar
