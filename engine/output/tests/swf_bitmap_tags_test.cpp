/*
 * Writes bitmaps as SWF tags and reads the bytes back with a small parser of its own, so the
 * writer is not checked against itself. Makers fill a bitmap bin with busy, flat, half-clear or
 * colour-mapped pixels. A test movie puts such bins into a dictionary and runs the whole SWF
 * writer, while some tests call the tag writer on a bare stream. The tags' codes, layouts and
 * inflated pixels are then compared with worked values. Whether the shared JPEG tables are out
 * already is state of the stream, so the order of writes decides which tags appear.
 */
#include "engine/output/swf_bitmap_tags.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/variable_store.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/shape_bin.h"
#include "engine/output/swf_writer.h"
#include "engine/output/tests/swf_check.h"

namespace quenvar {
namespace {

using swf_check::Bytes;

// ---- An independent reading of the bytes written ----

struct Tag {
    std::uint16_t code = 0;
    // Kept because a bitmap tag is expected to use the long form even when its body would fit the
    // short one.
    bool longHeader = false;
    Bytes body;
};

// A tag starts with a little-endian word: the code in the upper 10 bits, the body length in the
// lower 6. The bytes 43 02 give 0x0243, which is code 9 with 3 bytes of body. A length of 0x3F
// means that the real length follows in 4 bytes. Parsing stops at a tag that would run past the
// end, and that tag is not returned.
std::vector<Tag> ParseTags(const std::uint8_t* data, std::size_t size) {
    std::vector<Tag> tags;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const unsigned word = data[at] | data[at + 1] << 8;
        Tag tag;
        tag.code = static_cast<std::uint16_t>(word >> 6);
        std::size_t length = word & 0x3F;
        at += 2;
        if (length == 0x3F) {
            if (at + 4 > size) break;
            length = data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                     static_cast<std::size_t>(data[at + 3]) << 24;
            at += 4;
            tag.longHeader = true;
        }
        if (at + length > size) break;
        tag.body.assign(data + at, data + at + length);
        at += length;
        tags.push_back(std::move(tag));
    }
    EXPECT_EQ(at, size) << "tags do not fill the bytes";
    return tags;
}

// The tags of an uncompressed movie, after its header.
std::vector<Tag> MovieTags(const Bytes& movie) {
    if (movie.size() < 9) return {};
    // The frame rectangle starts at byte 8 with a 5-bit field width, followed by four fields of
    // that width, rounded up to whole bytes. A width of 15 gives 5 + 60 = 65 bits, hence 9 bytes.
    const std::size_t rectBytes = (5 + 4 * (movie[8] >> 3) + 7) / 8;
    // 8 bytes of signature, version and length come before the rectangle, and 4 bytes of frame
    // rate and frame count after it. With a 9-byte rectangle the tags start at byte 21.
    const std::size_t start = 8 + rectBytes + 4;
    return ParseTags(movie.data() + start, movie.size() - start);
}

std::vector<Tag> StreamTags(const SwfTagStream& stream) {
    // Position marks how much has been written so far, so the stream can be read back without
    // being finished.
    return ParseTags(stream.Data(), stream.Position());
}

// Little-endian, with no bounds check: the caller must know that at + 1 is inside the bytes.
unsigned U16(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8;
}

std::uint32_t U32(const Bytes& bytes, std::size_t at) {
    // The top byte is widened before the shift, because a value of 128 or more shifted by 24 would
    // not fit a signed int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Takes the bytes from `from` up to but not including `to`. An end past the data is cut back and a
// start past it gives an empty result, so a body that is too short fails a comparison and is not
// read out of range.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to = std::string::npos) {
    to = std::min(to, bytes.size());
    return from <= to ? Bytes(bytes.begin() + from, bytes.begin() + to) : Bytes{};
}

// zlib's own inflate; the whole stream must be consumed.
Bytes Inflate(const Bytes& data) {
    // 1 MiB is ample here: the largest data expected is 200 * 150 * 4 = 120000 bytes. uncompress
    // reports an error if the output does not fit.
    Bytes out(1 << 20);
    uLongf length = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &length, data.data(), static_cast<uLong>(data.size())), Z_OK);
    out.resize(length);
    return out;
}

// A JPEG stream: SOI first, EOI last.
bool IsJpegStream(const Bytes& bytes) {
    // Looks at the two markers alone, FF D8 and FF D9; what lies between them is not decoded.
    return bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
           bytes[bytes.size() - 2] == 0xFF && bytes[bytes.size() - 1] == 0xD9;
}

// ---- Bitmaps ----

using BitmapMaker = std::function<void(BitmapBin&)>;

// Busy pixels that JPEG compresses far better than zlib.
void Photo(BitmapBin& bin, std::uint32_t width, std::uint32_t height) {
    ASSERT_EQ(bin.Pixels().CreateFilled(width, height, nullptr), 1);
    // A fixed seed makes the pixels, and with them the encoded sizes, the same in each run.
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = bin.Pixels().Rows() + y * bin.Pixels().Stride();
        // x counts bytes and not pixels. Each byte is a slope plus 0 to 15 from the top four bits
        // of the noise, and the sum wraps at 256. Rows are addressed by the stride, which may be
        // wider than three bytes a pixel.
        for (std::uint32_t x = 0; x < width * 3; ++x) {
            noise = noise * 1103515245 + 12345;
            row[x] = static_cast<std::uint8_t>((x * 2 + y * 3) / 2 + (noise >> 28));
        }
    }
}

void Flat(BitmapBin& bin, std::uint32_t width, std::uint32_t height, std::uint32_t rgb) {
    // Splits 0xRRGGBB into bytes: 0x336699 becomes 0x33, 0x66, 0x99.
    const std::uint8_t fill[3] = {static_cast<std::uint8_t>(rgb >> 16),
                                  static_cast<std::uint8_t>(rgb >> 8),
                                  static_cast<std::uint8_t>(rgb)};
    ASSERT_EQ(bin.Pixels().CreateFilled(width, height, fill), 1);
}

// Alpha 0 in the left half, 128 in the right half.
void HalfClear(BitmapBin& bin) {
    // The pixels must exist already, since width and height are read from the bin. The whole plane
    // is set to 128 first and the left half cleared afterwards, so the first alpha byte is 0 and
    // the last is 128, which the layout test relies on.
    ASSERT_EQ(bin.Pixels().SetAlphaPlane(128, nullptr), 1);
    for (std::uint32_t y = 0; y < bin.Height(); ++y) {
        std::fill_n(bin.Pixels().AlphaPlane() + y * bin.Width(), bin.Width() / 2, 0);
    }
}

// A colour-mapped source of two colours in vertical stripes.
void Striped(BitmapBin& bin, std::uint32_t width, std::uint32_t height, bool alpha) {
    // The second colour's alpha of 64 matters just when `alpha` is true; otherwise the same
    // palette serves as an opaque one.
    const PaletteEntry palette[2] = {{255, 0, 0, 255}, {0, 0, 255, 64}};
    std::vector<std::uint8_t> indexes(std::size_t{width} * height);
    // Taking the column first makes each row start with colour 0, even at an odd width such as 7.
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = (i % width) & 1;
    ASSERT_EQ(bin.Pixels().SetPalettePixels(width, height, indexes.data(), false, false, palette, 2,
                                            alpha),
              1);
}

// A kept 15-bit lossless source of one colour: 0RRRRRGG GGGBBBBB.
Bytes Pix15Body(std::uint32_t width, std::uint32_t height) {
    // Rows are padded to a multiple of 4 bytes: a width of 6 needs 12 and stays at 12, while a
    // width of 5 needs 10 and gets 12.
    const std::size_t stride = (width * 2 + 3) & ~3u;
    Bytes raw(stride * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The high byte comes first. 0x7C1F is 0 11111 00000 11111 in bits: full red, no
            // green, full blue.
            raw[y * stride + x * 2] = 0x7C;      // red 31
            raw[y * stride + x * 2 + 1] = 0x1F;  // blue 31
        }
    }
    // compressBound gives the worst case, and the buffer is cut to the real length afterwards, so
    // that the result can be compared as a whole with the bytes in the tag.
    Bytes packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf length = static_cast<uLongf>(packed.size());
    EXPECT_EQ(compress(packed.data(), &length, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    packed.resize(length);
    return packed;
}

// ---- Movies through the writer ----

// A movie of a root clip and its dictionary, written uncompressed.
class TestMovie {
public:
    TestMovie() {
        EXPECT_EQ(CreateRootClip(dictionary_), 1);
        root_ = RootClip(dictionary_);
        state_.Variables().SetText(u"media.compress", u"0");
    }

    void Set(std::u16string_view name, std::u16string_view value) {
        state_.Variables().SetText(name, value);
    }

    // A bitmap defined by a REF record of the root.
    BitmapBin* AddBitmap(const BitmapMaker& make, std::uint32_t flags, std::uint32_t quality,
                         std::int32_t* idOut = nullptr) {
        auto bin = std::make_unique<BitmapBin>();
        make(*bin);
        BitmapParams params;
        params.encodeFlags = flags;
        params.encodeQuality = quality;
        EXPECT_EQ(bin->SetParams(nullptr, params), 1);
        // Taken before the bin is handed to the dictionary, because tests look at the bitmap again
        // after the movie has been written.
        BitmapBin* raw = bin.get();
        std::int32_t id = -1;
        EXPECT_EQ(dictionary_.AddBin(bin, 0, &id), kAddBinAdded);
        // Records are appended, so the bitmaps are referenced in the order in which a test adds
        // them. The tests of tag order depend on this.
        EXPECT_EQ(root_->AddRefAtEnd(static_cast<std::uint32_t>(id)), 1);
        if (idOut != nullptr) *idOut = id;
        return raw;
    }

    // A shape of `width` x `height` twips at (x, y), filled by the bitmap drawn 20 twips a pixel
    // (or by the solid colour), placed at the depth.
    void PlaceFill(std::int32_t bitmapId, std::uint32_t colour, std::int32_t x, std::int32_t y,
                   std::int32_t width, std::int32_t height, std::uint32_t depth) {
        auto shape = std::make_unique<ShapeBin>();
        // An id of 0 or less chooses the solid colour; the bitmap id is ignored by that branch, as
        // the colour is by the other.
        if (bitmapId > 0) {
            // Scales one bitmap pixel to 20 twips, which is one pixel on the stage, and moves the
            // bitmap's corner to the shape's. A 40-pixel bitmap thus fills 800 twips exactly.
            const Matrix matrix = {20 * kFixedOne, 0, 0, 20 * kFixedOne, x, y};
            shape->SetFillStyle(FillType::kBitmapClippedHard, static_cast<std::uint32_t>(bitmapId),
                                &matrix, kFillSideLeft);
        } else {
            shape->SetSolidFill(colour, kFillSideLeft, 0);
        }
        shape->Rectangle(x, y, x + width, y + height, 1);
        std::int32_t id = -1;
        ASSERT_EQ(dictionary_.AddBin(shape, 0, &id), kAddBinAdded);
        ASSERT_EQ(root_->AddPlace(kPlaceHasCharacter, depth, static_cast<std::uint32_t>(id),
                                  nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr),
                  1);
    }

    Bytes Produce() {
        SwfWriter writer;
        writer.SetDictionary(&dictionary_);
        // The steps run in this order, and the first that fails ends the chain. The caller then
        // gets empty bytes, which it has to check for.
        if (!writer.AttachRoot(dictionary_.RootEntry()) || !writer.Configure(state_) ||
            !writer.WriteAll() || !writer.Finish()) {
            return {};
        }
        std::uint32_t length = 0;
        const std::uint8_t* bytes = writer.GetOutput(&length);
        // Copied, because the writer that produced the bytes is destroyed on return.
        return bytes != nullptr ? Bytes(bytes, bytes + length) : Bytes{};
    }

private:
    MovieDictionary dictionary_;
    MovieClipBin* root_ = nullptr;
    CompileState state_;
};

// The JPEGTables tag is not counted here, since it defines no bitmap; a test that wants it asks
// for its code separately.
bool IsBitmapTag(std::uint16_t code) {
    return code == kSwfTagDefineBits || code == kSwfTagDefineBitsJpeg2 ||
           code == kSwfTagDefineBitsJpeg3 || code == kSwfTagDefineBitsLossless ||
           code == kSwfTagDefineBitsLossless2;
}

// One kind of bitmap, with the encoders it may use and the tag expected for it. Width and height
// are those expected in the file, which can differ from the source: 1 x 1 pixel is written as 2 x
// 2, and 5 x 1 as 5 x 2.
struct VariantCase {
    const char* name;
    BitmapMaker make;
    std::uint32_t flags;
    std::uint32_t quality;
    std::uint16_t code;
    int format;  // lossless format byte; 0 for JPEG tags
    std::uint32_t width;
    std::uint32_t height;
    // For a colour-mapped image this counts the table and the padded rows: 7 x 5 with two colours
    // is 2 * 3 + 8 * 5 = 46 bytes, or 48 when the table entries carry alpha. It is 0 where nothing
    // is inflated.
    std::size_t inflatedSize;  // lossless data or JPEG3 alpha plane
};

// The variant each kind of bitmap gets, and its layout read back byte by byte.
TEST(SwfBitmapTags, VariantsAndTheirLayouts) {
    // With both encoders allowed the choice is left to the writer: the busy photo must come out as
    // JPEG and the flat colour as lossless.
    constexpr std::uint32_t kBoth = kEncodeJpeg | kEncodeLossless;
    constexpr std::uint32_t kKeptLossless = kEncodeLossless | kEncodeKeepSource;
    const Bytes pix15 = Pix15Body(6, 3);
    const VariantCase cases[] = {
        {"photo", [](BitmapBin& b) { Photo(b, 64, 48); }, kBoth, 80, kSwfTagDefineBits, 0, 64, 48,
         0},
        {"flat colour", [](BitmapBin& b) { Flat(b, 64, 48, 0x336699); }, kBoth, 80,
         kSwfTagDefineBitsLossless, kLosslessPix32, 64, 48, 64 * 48 * 4},
        // Large enough that the lossless body is judged from its leading part.
        {"large photo", [](BitmapBin& b) { Photo(b, 200, 150); }, kBoth, 80, kSwfTagDefineBits, 0,
         200, 150, 0},
        {"large flat colour", [](BitmapBin& b) { Flat(b, 200, 150, 0x336699); }, kBoth, 80,
         kSwfTagDefineBitsLossless, kLosslessPix32, 200, 150, 200 * 150 * 4},
        {"colour-mapped source", [](BitmapBin& b) { Striped(b, 7, 5, false); }, kKeptLossless, 0,
         kSwfTagDefineBitsLossless, kLosslessColorMapped, 7, 5, 2 * 3 + 8 * 5},
        {"15-bit source",
         [&pix15](BitmapBin& b) {
             ASSERT_EQ(b.Pixels().AdoptZlibData(6, 3, false, kLosslessPix15, 0, pix15), 1);
         },
         kKeptLossless, 0, kSwfTagDefineBitsLossless, kLosslessPix15, 6, 3, 12 * 3},
        {"photo with alpha",
         [](BitmapBin& b) {
             Photo(b, 64, 48);
             HalfClear(b);
         },
         kBoth, 80, kSwfTagDefineBitsJpeg3, 0, 64, 48, 64 * 48},
        {"large photo with alpha",
         [](BitmapBin& b) {
             Photo(b, 200, 150);
             HalfClear(b);
         },
         kBoth, 80, kSwfTagDefineBitsJpeg3, 0, 200, 150, 200 * 150},
        {"flat with alpha, JPEG only",
         [](BitmapBin& b) {
             Flat(b, 16, 8, 0xFF0000);
             HalfClear(b);
         },
         kEncodeJpeg, 80, kSwfTagDefineBitsJpeg3, 0, 16, 8, 16 * 8},
        {"flat with alpha",
         [](BitmapBin& b) {
             Flat(b, 16, 8, 0xC86400);
             HalfClear(b);
         },
         kBoth, 80, kSwfTagDefineBitsLossless2, kLosslessPix32, 16, 8, 16 * 8 * 4},
        {"colour-mapped source with alpha", [](BitmapBin& b) { Striped(b, 7, 5, true); },
         kKeptLossless, 0, kSwfTagDefineBitsLossless2, kLosslessColorMapped, 7, 5, 2 * 4 + 8 * 5},
        {"1 x 1 pixel", [](BitmapBin& b) { Flat(b, 1, 1, 0x102030); }, kEncodeLossless, 0,
         kSwfTagDefineBitsLossless, kLosslessPix32, 2, 2, 2 * 2 * 4},
        {"5 x 1 pixels, JPEG", [](BitmapBin& b) { Photo(b, 5, 1); }, kEncodeJpeg, 80,
         kSwfTagDefineBits, 0, 5, 2, 0},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new movie for each case, so the first bitmap tag found is the one under test.
        TestMovie test;
        std::int32_t id = -1;
        BitmapBin* bitmap = test.AddBitmap(c.make, c.flags, c.quality, &id);
        const BitmapSourceKind sourceKind = bitmap->SourceKind();
        const Bytes movie = test.Produce();
        EXPECT_EQ(bitmap->SourceKind(), sourceKind) << "the writer keeps the source";
        ASSERT_FALSE(movie.empty());
        const std::vector<Tag> tags = MovieTags(movie);
        const auto found = std::find_if(tags.begin(), tags.end(),
                                        [](const Tag& t) { return IsBitmapTag(t.code); });
        ASSERT_NE(found, tags.end());
        const Tag& tag = *found;
        EXPECT_EQ(tag.code, c.code);
        // Holds for tiny bodies as well: the 2 x 2 image needs far fewer than 63 bytes, yet its
        // tag must have the 4-byte length.
        EXPECT_TRUE(tag.longHeader);
        ASSERT_GE(tag.body.size(), 7u);
        EXPECT_EQ(U16(tag.body, 0), static_cast<unsigned>(id));
        switch (tag.code) {
            case kSwfTagDefineBits: {
                // Searches just the tags before the bitmap, so tables written after it count as
                // missing.
                const auto tables = std::find_if(
                    tags.begin(), found, [](const Tag& t) { return t.code == kSwfTagJpegTables; });
                ASSERT_NE(tables, found) << "JPEGTables must come first";
                EXPECT_EQ(tables->body.size(), kStandardJpegTablesLength);
                EXPECT_TRUE(IsJpegStream(tables->body));
                EXPECT_TRUE(IsJpegStream(Slice(tag.body, 2)));
                break;
            }
            case kSwfTagDefineBitsJpeg3: {
                // The body is the id in 2 bytes, the length of the JPEG data in 4, the JPEG data,
                // and then the alpha plane packed by zlib. The length therefore also locates the
                // alpha, at 6 + offset.
                const std::uint32_t offset = U32(tag.body, 2);
                const Bytes jpeg = Slice(tag.body, 6, 6 + offset);
                EXPECT_TRUE(IsJpegStream(jpeg));
                // Tables and image each stand alone: SOI..EOI twice.
                EXPECT_TRUE(IsJpegStream(Slice(jpeg, 0, kStandardJpegTablesLength)));
                const Bytes alpha = Inflate(Slice(tag.body, 6 + offset));
                ASSERT_EQ(alpha.size(), c.inflatedSize);
                EXPECT_EQ(alpha[0], 0);
                EXPECT_EQ(alpha[alpha.size() - 1], 128);
                break;
            }
            default: {
                // After the id come the format in 1 byte and width and height in 2 each, so the
                // data starts at byte 7. A colour-mapped image has one more byte, the number of
                // colours minus one, which moves the data to byte 8.
                EXPECT_EQ(tag.body[2], c.format);
                EXPECT_EQ(U16(tag.body, 3), c.width);
                EXPECT_EQ(U16(tag.body, 5), c.height);
                const bool mapped = c.format == kLosslessColorMapped;
                if (mapped) {
                    EXPECT_EQ(tag.body[7], 1) << "two colours";
                }
                const Bytes data = Slice(tag.body, mapped ? 8 : 7);
                if (c.format == kLosslessPix15) {
                    EXPECT_EQ(data, pix15) << "kept, not re-encoded";
                }
                const Bytes pixels = Inflate(data);
                ASSERT_EQ(pixels.size(), c.inflatedSize);
                if (tag.code == kSwfTagDefineBitsLossless2 && !mapped) {
                    // Alpha 0, then alpha 128 premultiplied: {129, 200 * 128 >> 8, 50, 0}.
                    EXPECT_EQ(Slice(pixels, 0, 4), (Bytes{0, 0, 0, 0}));
                    // The last pixel lies in the right half. Its colour 0xC86400 is 200, 100, 0,
                    // and green becomes 100 * 128 >> 8 = 50.
                    EXPECT_EQ(Slice(pixels, pixels.size() - 4), (Bytes{129, 100, 50, 0}));
                } else if (tag.code == kSwfTagDefineBitsLossless2) {
                    // Table {R', G', B', A'}: opaque red, blue at alpha 64.
                    EXPECT_EQ(Slice(pixels, 0, 8), (Bytes{255, 0, 0, 255, 0, 0, 63, 65}));
                } else if (c.format == kLosslessPix32) {
                    // Flat colours: {255, R, G, B} everywhere (a padded pixel repeated).
                    EXPECT_EQ(pixels[0], 255);
                    EXPECT_EQ(Slice(pixels, pixels.size() - 4), Slice(pixels, 0, 4));
                    // The 1 x 1 source 0x102030 is 16, 32, 48. Bytes 4 to 7 are the column added
                    // as padding, which must repeat that pixel.
                    if (c.width == 2) {
                        EXPECT_EQ(Slice(pixels, 4, 8), (Bytes{255, 16, 32, 48}));
                    }
                }
                break;
            }
        }
    }

    // All of them in one movie, read back by the independent parser (which also reads the
    // JPEG frame headers): every tag parses with its size.
    if (!swf_tools::DumpAvailable()) return;
    // Here the bitmaps share one movie and so have different ids, which is why each expected line
    // can be asked for exactly once. This is also the place where the JPEG cases have their width
    // and height checked.
    TestMovie all;
    std::vector<std::string> expected;
    std::vector<std::string> expectedEnd;
    for (const VariantCase& c : cases) {
        std::int32_t id = -1;
        all.AddBitmap(c.make, c.flags, c.quality, &id);
        // Keys come sorted: height, id, mediaType, type, width.
        expected.push_back("\"height\":" + std::to_string(c.height) +
                           ",\"id\":" + std::to_string(id) + ",\"mediaType\":\"image/x-swf-");
        // The end of the line is compared apart from its beginning, because the media type
        // continues after the prefix with a part that depends on the tag.
        expectedEnd.push_back("\"type\":5,\"width\":" + std::to_string(c.width) + "}");
    }
    const std::vector<std::string> lines = swf_check::DumpMovie(all.Produce(), "bitmap_variants");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) {
                                    return l.find(expected[i]) != std::string::npos &&
                                           l.ends_with(expectedEnd[i]);
                                }),
                  1)
            << expected[i] << "..." << expectedEnd[i];
    }
}

std::vector<std::uint16_t> Codes(const std::vector<Tag>& tags) {
    std::vector<std::uint16_t> codes;
    for (const Tag& tag : tags) codes.push_back(tag.code);
    return codes;
}

std::unique_ptr<BitmapBin> PhotoBitmap(std::uint32_t width, std::uint32_t height) {
    auto bin = std::make_unique<BitmapBin>();
    Photo(*bin, width, height);
    return bin;
}

// One JPEGTables tag per file, shared by the JPEGs of its quality only.
TEST(SwfBitmapTags, SharedTablesWrittenOnceForTheirQuality) {
    SwfTagStream stream;
    ASSERT_EQ(stream.Begin(1024, 1024, 1.0f), 1);
    SwfBitmapTags tags(stream);
    auto photo = PhotoBitmap(32, 32);
    ByteBuffer standardTables;
    // With no image buffer passed, this yields the tables alone, which the size questions below
    // need.
    ASSERT_EQ(photo->EncodeJpegWithTables(&standardTables, nullptr, 80, false), 1);
    const std::span<const std::uint8_t> tables(standardTables.Data(), standardTables.UsedSize());
    // The tables count until they are in the file.
    EXPECT_EQ(tags.JpegSizeInFile(80, tables, 1000), kStandardJpegTablesLength + 1000);
    // The first JPEG brings out the tables and makes 80 the file's shared quality. From then on
    // another JPEG at 80 costs its image alone, while one at 50 still has to carry its own tables.
    EXPECT_EQ(tags.WriteBitmapJpeg(1, 80, *photo), 1);
    EXPECT_EQ(tags.JpegSizeInFile(80, tables, 1000), 1000u);
    EXPECT_EQ(tags.JpegSizeInFile(50, tables, 1000), kStandardJpegTablesLength + 1000);
    EXPECT_EQ(tags.WriteBitmapJpeg(2, 80, *photo), 1);
    EXPECT_EQ(tags.WriteBitmapJpeg(3, 50, *photo), 1);
    EXPECT_EQ(tags.WriteBitmapJpeg(70000, 180, *photo), 1);  // above 100: its own tables
    const std::vector<Tag> written = StreamTags(stream);
    EXPECT_EQ(Codes(written),
              (std::vector<std::uint16_t>{kSwfTagJpegTables, kSwfTagDefineBits, kSwfTagDefineBits,
                                          kSwfTagDefineBitsJpeg2, kSwfTagDefineBitsJpeg2}));
    // Still 80 after the later JPEGs at 50 and 180: the tables do not change hands once they are
    // written.
    EXPECT_EQ(stream.JpegTablesQuality(), 80);
    ASSERT_EQ(written.size(), 5u);
    // The id 70000 does not fit the 16-bit field and is limited to the largest id, not cut to its
    // low 16 bits.
    EXPECT_EQ(U16(written[4].body, 0), kSwfMaxId);
    // Both DefineBits carry the image alone; JPEG2 carries tables and image.
    const Bytes image = Slice(written[1].body, 2);
    // The same pixels at the same quality must give the same image bytes, whether or not the
    // tables were written just before.
    EXPECT_EQ(Slice(written[2].body, 2), image);
    EXPECT_TRUE(IsJpegStream(image));
    // FF DB is the JPEG marker that opens a quantization table.
    const Bytes dqt = {0xFF, 0xDB};
    EXPECT_EQ(std::search(image.begin(), image.end(), dqt.begin(), dqt.end()), image.end())
        << "DefineBits holds no tables";
    EXPECT_TRUE(IsJpegStream(Slice(written[3].body, 2, 2 + kStandardJpegTablesLength)));
    EXPECT_TRUE(IsJpegStream(Slice(written[3].body, 2 + kStandardJpegTablesLength)));

    // With the quality chosen beforehand, a JPEG of another quality does not take the tables.
    ASSERT_EQ(stream.Begin(1024, 1024, 1.0f), 1);
    stream.SetJpegTablesQuality(80);
    // Without the choice made above, this first JPEG would have claimed the tables for quality 50.
    // Now it takes its own along, and the tables wait for the one at 80.
    EXPECT_EQ(tags.WriteBitmapJpeg(1, 50, *photo), 1);
    EXPECT_EQ(tags.WriteBitmapJpeg(2, 80, *photo), 1);
    EXPECT_EQ(
        Codes(StreamTags(stream)),
        (std::vector<std::uint16_t>{kSwfTagDefineBitsJpeg2, kSwfTagJpegTables, kSwfTagDefineBits}));
}

// Tables of the standard length that are not libjpeg's standard tables (a kept JPEG's own)
// stay inside their tag: sharing them would decode other JPEGs with the wrong codes.
TEST(SwfBitmapTags, OnlyStandardTablesAreShared) {
    auto photo = PhotoBitmap(16, 16);
    ByteBuffer tablesBuffer;
    ByteBuffer imageBuffer;
    ASSERT_EQ(photo->EncodeJpegWithTables(&tablesBuffer, &imageBuffer, 80, false), 1);
    Bytes tables(tablesBuffer.Data(), tablesBuffer.Data() + tablesBuffer.UsedSize());
    const Bytes image(imageBuffer.Data(), imageBuffer.Data() + imageBuffer.UsedSize());
    ASSERT_EQ(tables.size(), kStandardJpegTablesLength);
    // The last two bytes are the end marker, so the third from the end is table content. Flipping
    // one bit keeps the length, which leaves the content as the sole difference from the standard
    // tables.
    tables[tables.size() - 3] ^= 1;  // a symbol of the last Huffman table

    SwfTagStream stream;
    ASSERT_EQ(stream.Begin(1024, 1024, 1.0f), 1);
    SwfBitmapTags tags(stream);
    // The size has to count the tables in full, as they will travel inside the tag.
    EXPECT_EQ(tags.JpegSizeInFile(80, tables, image.size()), tables.size() + image.size());
    EXPECT_EQ(tags.WriteJpeg(1, 80, tables, image), 1);
    // The refused tables must leave the stream unmarked, so that a later JPEG with standard tables
    // can still share them.
    EXPECT_FALSE(stream.JpegTablesWritten());
    EXPECT_EQ(Codes(StreamTags(stream)), (std::vector<std::uint16_t>{kSwfTagDefineBitsJpeg2}));
}

// An adopted JPEG reaches the file byte for byte, its tables shared when standard.
TEST(SwfBitmapTags, AdoptedJpegWrittenWithoutReencoding) {
    auto photo = PhotoBitmap(40, 30);
    ByteBuffer complete;
    ASSERT_EQ(photo->EncodeJpeg(complete, 75), 1);
    const Bytes file(complete.Data(), complete.Data() + complete.UsedSize());

    TestMovie test;
    // The complete JPEG is handed over as it is, with the lossless encoder not allowed and the
    // source to be kept, so its image bytes should pass through unchanged.
    BitmapBin* kept = test.AddBitmap(
        [&file](BitmapBin& b) {
            ASSERT_EQ(b.Pixels().AdoptJpegData(file, 75, false, file, {}), 1);
        },
        kEncodeJpeg | kEncodeKeepSource, 75);
    const Bytes movie = test.Produce();
    ASSERT_FALSE(movie.empty());
    const std::vector<Tag> tags = MovieTags(movie);
    const Bytes keptImage(kept->Pixels().JpegBits().begin(), kept->Pixels().JpegBits().end());
    const auto bits = std::find_if(tags.begin(), tags.end(),
                                   [](const Tag& t) { return t.code == kSwfTagDefineBits; });
    ASSERT_NE(bits, tags.end());
    // The tag holds the 2-byte id followed by the image, so the comparison starts at byte 2.
    EXPECT_EQ(Slice(bits->body, 2), keptImage);
    EXPECT_EQ(kept->SourceKind(), BitmapSourceKind::kJpeg);
    EXPECT_EQ(kept->Pixels().Rows(), nullptr) << "never decoded";
}

// The movie's most common JPEG quality gets the tables, whatever order the JPEGs come in.
TEST(SwfBitmapTags, WriterSharesTablesAtTheCommonQuality) {
    TestMovie test;
    const auto photo = [](BitmapBin& b) { Photo(b, 24, 24); };
    // The single JPEG at 50 comes first on purpose. If the first one took the tables, the two at
    // 80 would each have to carry their own.
    test.AddBitmap(photo, kEncodeJpeg, 50);
    test.AddBitmap(photo, kEncodeJpeg, 80);
    test.AddBitmap(photo, kEncodeJpeg, 80);
    // A lossless bitmap that also names quality 50. It must not be counted among the JPEGs, as
    // that would make a tie of two against two.
    test.AddBitmap([](BitmapBin& b) { Flat(b, 4, 4, 0); }, kEncodeLossless, 50);
    const Bytes movie = test.Produce();
    std::vector<std::uint16_t> bitmapCodes;
    for (const Tag& tag : MovieTags(movie)) {
        if (IsBitmapTag(tag.code) || tag.code == kSwfTagJpegTables) bitmapCodes.push_back(tag.code);
    }
    EXPECT_EQ(bitmapCodes, (std::vector<std::uint16_t>{kSwfTagDefineBitsJpeg2, kSwfTagJpegTables,
                                                       kSwfTagDefineBits, kSwfTagDefineBits,
                                                       kSwfTagDefineBitsLossless}));
}

// Colours near enough (JPEG and blending round differently).
::testing::AssertionResult Near(std::uint32_t actual, std::uint32_t wanted, int tolerance) {
    // Compares the three colour bytes one by one and ignores the bits above them. The tolerance is
    // inclusive: with 8, a channel of 0x78 still passes for 0x80, and 0x77 does not.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>(actual >> shift & 0xFF);
        const int w = static_cast<int>(wanted >> shift & 0xFF);
        if (std::abs(a - w) > tolerance) {
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not near 0x" << wanted;
        }
    }
    return ::testing::AssertionSuccess();
}

// Bitmaps over a blue shape in the real player: opaque ones cover it, alpha 0 lets it through,
// alpha 128 blends half and half.
TEST(SwfBitmapTags, PlayerShowsBitmapsOverAShape) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay not installed";
    TestMovie test;
    test.Set(u"media.width", u"4000");  // 200 x 100 pixels
    test.Set(u"media.height", u"2000");
    // Covers the whole stage at the lowest depth, so blue shows wherever a bitmap lets it through.
    test.PlaceFill(0, 0xFF0000FF, 0, 0, 4000, 2000, 1);
    const auto halfClearRed = [](BitmapBin& b) {
        Flat(b, 40, 40, 0xFF0000);
        HalfClear(b);
    };
    std::int32_t lossless = -1;
    std::int32_t lossless2 = -1;
    std::int32_t jpeg = -1;
    std::int32_t jpeg3 = -1;
    test.AddBitmap([](BitmapBin& b) { Flat(b, 40, 40, 0x00FF00); }, kEncodeLossless, 0, &lossless);
    test.AddBitmap(halfClearRed, kEncodeLossless, 0, &lossless2);
    test.AddBitmap([](BitmapBin& b) { Flat(b, 40, 40, 0xFFFF00); }, kEncodeJpeg, 90, &jpeg);
    test.AddBitmap(halfClearRed, kEncodeJpeg, 90, &jpeg3);
    const std::int32_t ids[] = {lossless, lossless2, jpeg, jpeg3};
    for (std::uint32_t i = 0; i < 4; ++i) {
        // In pixels the bitmaps start at x = 10, 60, 110 and 160, each 40 wide with its top at y =
        // 10. The depths 2 to 5 put them above the blue shape.
        test.PlaceFill(ids[i], 0, 200 + 1000 * static_cast<std::int32_t>(i), 200, 800, 800, 2 + i);
    }
    const Bytes movie = test.Produce();
    ASSERT_FALSE(movie.empty());
    const std::vector<Tag> tags = MovieTags(movie);
    for (const std::uint16_t code : {kSwfTagDefineBitsLossless, kSwfTagDefineBitsLossless2,
                                     kSwfTagDefineBits, kSwfTagDefineBitsJpeg3}) {
        // Each of the four tag kinds must appear once; otherwise the pixel checks below would not
        // cover the kind they name.
        EXPECT_EQ(std::count_if(tags.begin(), tags.end(),
                                [code](const Tag& t) { return t.code == code; }),
                  1)
            << code;
    }

    const auto swf = swf_tools::ScratchFile("bitmap_tags", "player.swf");
    const auto png = swf_tools::ScratchFile("bitmap_tags", "player.png");
    swf_tools::WriteFile(swf, movie);
    int status = 0;
    swf_tools::RunPlayer(swf.string() + " " + png.string(), &status);
    ASSERT_EQ(status, 0);
    // Turns the picture into bare rows of 3 bytes a pixel without a header, so the size must be
    // 200 * 100 * 3 = 60000 bytes and a pixel can be found by arithmetic.
    const std::string rgb =
        swf_tools::RunCommand("/usr/bin/convert " + png.string() + " -depth 8 rgb:-", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(rgb.size(), 200u * 100u * 3u);
    const auto pixel = [&rgb](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * 200 + x) * 3;
        // The casts to an unsigned byte matter where char is signed: 0xFF would otherwise become
        // -1 and fill the higher bits.
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(rgb[at]) << 16 |
                                          static_cast<std::uint8_t>(rgb[at + 1]) << 8 |
                                          static_cast<std::uint8_t>(rgb[at + 2]));
    };
    EXPECT_TRUE(Near(pixel(5, 80), 0x0000FF, 0)) << "the shape";
    EXPECT_TRUE(Near(pixel(30, 30), 0x00FF00, 0)) << "lossless";
    // The second bitmap covers x from 60 to 99 and its clear half ends at 79, so 65 shows the blue
    // below and 95 the blend.
    EXPECT_TRUE(Near(pixel(65, 30), 0x0000FF, 0)) << "lossless2, alpha 0";
    // Red at alpha 128 over blue keeps about half of each, which gives 0x800080; the tolerance
    // takes up the rounding.
    EXPECT_TRUE(Near(pixel(95, 30), 0x800080, 8)) << "lossless2, alpha 128";
    EXPECT_TRUE(Near(pixel(130, 30), 0xFFFF00, 8)) << "JPEG with shared tables";
    EXPECT_TRUE(Near(pixel(165, 30), 0x0000FF, 0)) << "JPEG3, alpha 0";
    EXPECT_TRUE(Near(pixel(195, 30), 0x800080, 10)) << "JPEG3, alpha 128";
}

}  // namespace
}  // namespace quenvar
