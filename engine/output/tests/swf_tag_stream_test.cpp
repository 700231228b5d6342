/*
 * Exercises the SWF tag writer at byte level: tag headers, sprites, place and remove records, clip
 * actions, scripts, text, failure reporting and body compression. Tests write through a
 * SwfTagStream, then compare StreamBytes with literal bytes or read a dump obtained through
 * swf_check. Calling Begin again within a test starts an empty output, so offsets restart at zero.
 * LongTag, RandomBytes and PlainTags build tag data by hand, without the stream, for the packed
 * range and compression tests.
 */
#include "engine/output/swf_tag_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/zlib_helpers.h"
#include "engine/movie/control_record.h"
#include "engine/movie/script_bin.h"
#include "engine/output/swf_packed_ranges.h"
#include "engine/output/tests/swf_check.h"

namespace quenvar {
namespace {

using swf_check::Bytes;
using swf_check::StreamBytes;
using ::testing::HasSubstr;
using ::testing::Not;

// Little-endian and without a bounds check: offset + 1 must lie inside the bytes. {0xC4, 0x09}
// reads as 0x09C4.
std::uint32_t U16At(const Bytes& bytes, std::size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8;
}

std::uint32_t U32At(const Bytes& bytes, std::size_t offset) {
    return U16At(bytes, offset) | U16At(bytes, offset + 2) << 16;
}

class SwfTagStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1); }

    SwfTagStream stream_;
};

std::unique_ptr<ScriptBin> Script(const Bytes& code) {
    auto script = std::make_unique<ScriptBin>();
    // An empty vector still makes this call, with length 0. MovieTagsReadBack relies on that: such
    // a script counts as compiled, unlike a ScriptBin that never got byte code.
    script->SetByteCode(code.data(), static_cast<std::uint32_t>(code.size()));
    return script;
}

TEST_F(SwfTagStreamTest, HeaderIsShortOnlyBelow63BytesAndNeverForImageAndSoundBlockTags) {
    struct Case {
        std::uint16_t code;
        std::uint32_t length;
        bool longHeader;
    };
    // The header word has ten bits of code and six of length, and length 63 (0x3F) marks a 32-bit
    // length after it. So 62 is the longest body a short header can state. The bitmap and
    // SoundStreamBlock codes take the long form even at 0, 1 or 10 bytes.
    const Case cases[] = {
        {kSwfTagDefineShape2, 0, false},       {kSwfTagDefineShape2, 62, false},
        {kSwfTagDefineShape2, 63, true},       {kSwfTagDefineBits, 10, true},
        {kSwfTagSoundStreamBlock, 0, true},    {kSwfTagDefineBitsLossless, 1, true},
        {kSwfTagDefineBitsJpeg2, 1, true},     {kSwfTagDefineBitsJpeg3, 1, true},
        {kSwfTagDefineBitsLossless2, 1, true}, {kSwfTagDoAction, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " length " << c.length);
        ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1);
        stream_.OpenTag(c.code);
        Bytes body(c.length);
        // A varying pattern, so lost or shifted bytes show up in the comparison.
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
        stream_.WriteBytes(body);
        stream_.CloseTag();
        const Bytes out = StreamBytes(stream_);
        const std::size_t header = c.longHeader ? 6 : 2;
        ASSERT_EQ(out.size(), header + c.length);
        if (c.longHeader) {
            EXPECT_EQ(U16At(out, 0), static_cast<std::uint32_t>(c.code << 6 | 0x3F));
            EXPECT_EQ(U32At(out, 2), c.length);
        } else {
            EXPECT_EQ(U16At(out, 0), static_cast<std::uint32_t>(c.code << 6 | c.length));
        }
        EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(header), out.end()), body);
    }
}

TEST_F(SwfTagStreamTest, FrameLabelOf62BytesIsTheFirstWithALongHeader) {
    // The body is the text plus its terminating zero, and -1 adds no anchor byte: 60 characters
    // make 61 bytes. The 62 characters below make 63, which no longer fits a short header.
    stream_.WriteFrameLabel(std::string(60, 'a').c_str(), -1);
    EXPECT_EQ(U16At(StreamBytes(stream_), 0), (kSwfTagFrameLabel << 6 | 61u));
    ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1);
    stream_.WriteFrameLabel(std::string(62, 'a').c_str(), -1);
    const Bytes out = StreamBytes(stream_);
    EXPECT_EQ(U16At(out, 0), (kSwfTagFrameLabel << 6 | 0x3Fu));
    EXPECT_EQ(U32At(out, 2), 63u);
}

TEST_F(SwfTagStreamTest, SpriteHeaderShrinksAndFrameCountIsPatched) {
    // Empty: short header, frame count kept at 1.
    ASSERT_EQ(stream_.BeginSprite(3), 1);
    // The refused call leaves the open sprite as it was: the next EndSprite closes sprite 3, whose
    // id is in the expected bytes.
    EXPECT_EQ(stream_.BeginSprite(4), 0) << "sprites do not nest";
    ASSERT_EQ(stream_.EndSprite(), 1);
    EXPECT_EQ(stream_.EndSprite(), 0);
    // The tag word is 39 << 6 | 4 = 0x09C4. The body is id and frame count alone, so EndSprite
    // adds no End tag by itself.
    EXPECT_EQ(StreamBytes(stream_), (Bytes{0xC4, 0x09, 3, 0, 1, 0}));

    // 57 bytes of tags: body 61, still short.
    ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1);
    stream_.BeginSprite(5);
    // The label tag is 2 + 54 + 1 = 57 bytes. Id and frame count add 4 for a body of 61, and the
    // short header brings the output to 63.
    stream_.WriteFrameLabel(std::string(54, 'b').c_str(), -1);
    stream_.EndSprite();
    Bytes out = StreamBytes(stream_);
    ASSERT_EQ(out.size(), 63u);
    EXPECT_EQ(U16At(out, 0), (kSwfTagDefineSprite << 6 | 61u));
    EXPECT_EQ(U16At(out, 4), 1u);

    // Long body with two frames; the root counts only its own frames.
    ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1);
    stream_.BeginSprite(6);
    stream_.WriteFrameLabel(std::string(70, 'c').c_str(), -1);
    stream_.WriteShowFrame();
    stream_.WriteShowFrame();
    stream_.WriteEnd();
    stream_.EndSprite();
    stream_.WriteShowFrame();
    out = StreamBytes(stream_);
    EXPECT_EQ(U16At(out, 0), (kSwfTagDefineSprite << 6 | 0x3Fu));
    // Takes off the sprite's own 6-byte header and the 2-byte root ShowFrame after it. Behind a
    // long header the id is at offset 6 and the frame count at 8.
    EXPECT_EQ(U32At(out, 2), out.size() - 6 - 2);
    EXPECT_EQ(U16At(out, 8), 2u);
    EXPECT_EQ(stream_.RootFrameCount(), 1);
    EXPECT_FALSE(stream_.Failed());
}

TEST_F(SwfTagStreamTest, PlaceObjectIsChosenOnlyWhenNothingNeedsPlaceObject2) {
    ControlRecord record;
    record.type = ControlType::kPlace;
    record.placeFlags = kPlaceHasCharacter | kPlaceHasMatrix;
    record.characterId = 7;
    record.depth = 2;
    ASSERT_EQ(stream_.WritePlace(record), 1);
    // PlaceObject: id, depth and the one-byte identity matrix.
    EXPECT_EQ(StreamBytes(stream_), (Bytes{0x05, 0x01, 7, 0, 2, 0, 0x00}));

    ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1);
    // PlaceObject has no flag byte that could mark a move, so this bit forces PlaceObject2. There
    // the depth comes before the id, and flags 0x07 are move, character and matrix.
    record.placeFlags |= kPlaceMove;
    ASSERT_EQ(stream_.WritePlace(record), 1);
    // PlaceObject2 keeps the identity of a move: HasScale 0, HasRotate 0, NTranslateBits 0.
    EXPECT_EQ(StreamBytes(stream_), (Bytes{0x86, 0x06, 0x07, 2, 0, 7, 0, 0x00}));
}

TEST_F(SwfTagStreamTest, PlaceAndRemoveRecordsReadBackWithClampedFields) {
    QV_REQUIRE_SWFDUMP();
    ControlRecord full;
    full.type = ControlType::kPlace;
    full.placeFlags = kPlaceHasCharacter | kPlaceHasMatrix | kPlaceHasColorTransform |
                      kPlaceHasName | kPlaceHasRatio | kPlaceHasClipDepth;
    // Ids and depths are 16-bit fields. 70000 is written as 65000, a limit below the field's
    // maximum of 65535, instead of wrapping to 4464.
    full.characterId = 70000;
    full.depth = 70000;
    // The first four terms are 16.16 fixed point: 0x18000 is 98304, or 1.5, and -0x20000 is -2.0.
    // The dump shows the second as rotateSkew0 and the third as rotateSkew1.
    full.matrix = {0x18000, -0x8000, 0x4000, -0x20000, -200, 123456};
    full.colorTransform.flags = kColorTransformMultiply | kColorTransformAdd | kColorTransformAlpha;
    full.colorTransform.terms[kRedChannel].multiply = 128;
    full.colorTransform.terms[kAlphaChannel].add = -20;
    full.instanceName.reset(static_cast<char*>(MemDuplicate("clip", 5)));
    full.ratio = 300;
    full.clipDepth = 9;
    ASSERT_EQ(stream_.WritePlace(full), 1);

    // Values beyond the bit fields are clamped to what they hold.
    ControlRecord huge;
    huge.type = ControlType::kPlace;
    huge.placeFlags = kPlaceHasCharacter | kPlaceHasMatrix | kPlaceHasColorTransform;
    huge.characterId = 1;
    huge.depth = 1;
    // Matrix fields state their width in 5 bits, so they hold at most 31 bits with the sign:
    // INT_MAX becomes 2^30 - 1 = 1073741823, and INT_MIN its negative, as the clamp is symmetric.
    // Color terms have a 4-bit width, at most 15 bits, hence 16383 and -16383.
    huge.matrix = {INT_MAX, INT_MIN, 0, INT_MIN, INT_MIN, INT_MAX};
    huge.colorTransform.flags = kColorTransformMultiply | kColorTransformAdd;
    huge.colorTransform.terms[kRedChannel].multiply = 32767;
    huge.colorTransform.terms[kBlueChannel].add = -32768;
    ASSERT_EQ(stream_.WritePlace(huge), 1);

    ControlRecord remove;
    remove.type = ControlType::kRemove;
    remove.hasId = 1;
    remove.characterId = 70000;
    remove.depth = 4;
    stream_.WriteRemove(remove);
    // Without hasId the tag names the depth alone. The character id still set in the record is not
    // written, so the dumped object starts with its depth.
    remove.hasId = 0;
    stream_.WriteRemove(remove);

    const auto tags = swf_check::DumpTags(stream_, 6, "tag_stream_place");
    // One entry more than the four tags written here; the other DumpTags tests likewise expect one
    // beyond what they write.
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_THAT(tags[0], HasSubstr("\"characterId\":65000,\"clipDepth\":9,"
                                   "\"colorTransform\":{\"alphaAdd\":-20,\"alphaMult\":{"
                                   "\"epsilons\":256},\"blueAdd\":0,\"blueMult\":{\"epsilons\":"
                                   "256},\"greenAdd\":0,\"greenMult\":{\"epsilons\":256},"
                                   "\"redAdd\":0,\"redMult\":{\"epsilons\":128}},\"depth\":65000"));
    EXPECT_THAT(tags[0], HasSubstr("\"matrix\":{\"rotateSkew0\":{\"epsilons\":-32768},"
                                   "\"rotateSkew1\":{\"epsilons\":16384},\"scaleX\":{"
                                   "\"epsilons\":98304},\"scaleY\":{\"epsilons\":-131072},"
                                   "\"translateX\":-200,\"translateY\":123456}"));
    EXPECT_THAT(tags[0], HasSubstr("\"name\":\"clip\",\"ratio\":300"));
    EXPECT_THAT(tags[1], HasSubstr("\"matrix\":{\"rotateSkew0\":{\"epsilons\":-1073741823},"
                                   "\"rotateSkew1\":{\"epsilons\":0},\"scaleX\":{\"epsilons\":"
                                   "1073741823},\"scaleY\":{\"epsilons\":-1073741823},"
                                   "\"translateX\":-1073741823,\"translateY\":1073741823}"));
    EXPECT_THAT(tags[1], HasSubstr("\"blueAdd\":-16383"));
    EXPECT_THAT(tags[1], HasSubstr("\"redMult\":{\"epsilons\":16383}"));
    EXPECT_THAT(tags[2], HasSubstr("\"characterId\":65000,\"depth\":4"));
    EXPECT_THAT(tags[3], HasSubstr("{\"depth\":4,"));
}

TEST_F(SwfTagStreamTest, ClipActionsFollowTheVersionsEventFlagWidth) {
    ControlRecord record;
    record.type = ControlType::kPlace;
    record.placeFlags = kPlaceHasCharacter | kPlaceHasClipActions;
    record.characterId = 3;
    record.depth = 1;
    record.clipActions = std::make_unique<ClipActions>();
    ClipActionEntry key;
    key.events = kClipEventKeyPress;
    key.keyCode = 13;
    // Code lengths of 10 and 2 bytes tell the two entries apart in the dump, which shows actions
    // by size.
    key.script = Script(Bytes(10, 0x07));
    ClipActionEntry load;
    load.events = kClipEventLoad;
    load.script = Script({0x06, 0x00});
    record.clipActions->entries.push_back(std::move(key));
    record.clipActions->entries.push_back(std::move(load));

    // Version 6: 32-bit flags; the key press record counts its key code byte.
    stream_.SetVersion(6);
    ASSERT_EQ(stream_.WritePlace(record), 1);
    const Bytes v6 = StreamBytes(stream_);
    // At this offset come two zero bytes, then the union of the entries' events, then the entries.
    // The first starts at + 6 with its own flags, a length of 10 + 1 = 11 and key code 13. Zero
    // flags in the last four bytes end the list.
    const std::size_t actions = 2 + 1 + 2 + 2;  // header, flags, depth, id
    EXPECT_EQ(U16At(v6, actions), 0u);
    EXPECT_EQ(U32At(v6, actions + 2), kClipEventKeyPress | kClipEventLoad);
    EXPECT_EQ(U32At(v6, actions + 6), kClipEventKeyPress);
    EXPECT_EQ(U32At(v6, actions + 10), 11u);
    EXPECT_EQ(v6[actions + 14], 13);
    EXPECT_EQ(U32At(v6, v6.size() - 4), 0u);

    // Version 5: 16-bit flags cannot hold a key press; its entry would read as the end of the
    // list, so it is left out and the entries after it still read back.
    QV_REQUIRE_SWFDUMP();
    ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1);
    stream_.SetVersion(5);
    ASSERT_EQ(stream_.WritePlace(record), 1);
    const auto tags = swf_check::DumpTags(stream_, 5, "tag_stream_clip_actions");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_THAT(tags[0], Not(HasSubstr("\"actions\":\"<10 bytes>\"")));
    EXPECT_THAT(tags[0], HasSubstr("\"actions\":\"<2 bytes>\""));
    EXPECT_THAT(tags[0], HasSubstr("\"load\":true"));
}

TEST_F(SwfTagStreamTest, ClipEventWithoutByteCodeDropsTheWholeTag) {
    stream_.WriteShowFrame();
    ControlRecord record;
    record.type = ControlType::kPlace;
    record.placeFlags = kPlaceHasCharacter | kPlaceHasClipActions;
    record.clipActions = std::make_unique<ClipActions>();
    ClipActionEntry entry;
    entry.events = kClipEventLoad;
    entry.script = std::make_unique<ScriptBin>();  // never compiled
    record.clipActions->entries.push_back(std::move(entry));
    // The output must end where it did before the call, with the ShowFrame bytes 0x40, 0x00. A
    // refused record is reported by the result alone; Failed() stays false.
    EXPECT_EQ(stream_.WritePlace(record), 0);
    EXPECT_EQ(StreamBytes(stream_), (Bytes{0x40, 0x00}));
    EXPECT_FALSE(stream_.Failed());
}

TEST_F(SwfTagStreamTest, MovieTagsReadBack) {
    QV_REQUIRE_SWFDUMP();
    stream_.WriteSetBackgroundColor(0x123456);
    stream_.WriteFrameLabel("intro", 1);
    stream_.WriteExportAssets(70000, "symbol");
    const auto code = Script({0x07, 0x00});
    EXPECT_EQ(stream_.WriteDoAction(code.get(), -1), 1);
    EXPECT_EQ(stream_.WriteDoAction(code.get(), 4), 1);
    const auto empty = Script({});
    const ScriptBin uncompiled;
    const std::uint32_t before = stream_.Position();
    // None of these three calls writes a tag, but the results differ: an empty script succeeds
    // with nothing to do, while an uncompiled or null one is refused.
    EXPECT_EQ(stream_.WriteDoAction(empty.get(), -1), 1);
    EXPECT_EQ(stream_.WriteDoAction(&uncompiled, -1), 0);
    EXPECT_EQ(stream_.WriteDoAction(nullptr, -1), 0);
    EXPECT_EQ(stream_.Position(), before);
    stream_.WriteProtect();

    const auto tags = swf_check::DumpTags(stream_, 6, "tag_stream_movie");
    ASSERT_EQ(tags.size(), 7u);
    EXPECT_THAT(tags[0], HasSubstr("\"color\":{\"b\":86,\"g\":52,\"r\":18}"));
    EXPECT_THAT(tags[1], HasSubstr("\"isAnchor\":true,\"name\":\"intro\""));
    EXPECT_THAT(tags[2], HasSubstr("\"assets\":[{\"id\":65000,\"name\":\"symbol\"}]"));
    EXPECT_THAT(tags[3], HasSubstr("\"actions\":\"<2 bytes>\""));
    EXPECT_THAT(tags[4], HasSubstr("\"spriteId\":4"));
    EXPECT_THAT(tags[5], HasSubstr("\"password\":\"\""));
}

TEST_F(SwfTagStreamTest, Utf8TextKeepsSurrogatePairsTogether) {
    // U+1F600 is two UTF-16 units, D83D and DE00, which must be joined into one code point to give
    // four bytes. Encoded one by one they would give two three-byte sequences, which is not valid
    // UTF-8. A zero ends the text.
    stream_.WriteTextUtf8(u"A\u00e9\U0001F600");
    EXPECT_EQ(StreamBytes(stream_), (Bytes{'A', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0}));
}

TEST(SwfTagStreamFailureTest, LostWritesStaySticky) {
    SwfTagStream stream;
    // Before Begin there is nowhere to write, so the byte is lost and the failure recorded. Begin
    // then clears it.
    stream.WriteByte(1);
    EXPECT_TRUE(stream.Failed()) << "no output yet";
    ASSERT_EQ(stream.Begin(0, 0, 1.0f), 1);
    EXPECT_FALSE(stream.Failed());
    stream.WriteShowFrame();
    EXPECT_FALSE(stream.Failed());

    std::uint32_t length = 0;
    const auto bytes = stream.TakeOutput(&length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(length, 2u);
    // Writes after the output was handed over are lost, and stay reported after later
    // successful steps.
    stream.OpenTag(kSwfTagDoAction);
    stream.WriteU32(7);
    stream.CloseTag();
    EXPECT_TRUE(stream.Failed());
    // The sprite calls return 1 although a failure is recorded, so their results do not replace a
    // check of Failed() before the output is used.
    EXPECT_EQ(stream.BeginSprite(1), 1);
    EXPECT_EQ(stream.EndSprite(), 1);
    EXPECT_TRUE(stream.Failed());
}

TEST_F(SwfTagStreamTest, CompressBodyDeflatesAfterTheHeaderOnlyWhenItShrinks) {
    const Bytes tiny = swf_check::WrapMovie({}, 6);
    stream_.WriteBytes(tiny);
    // Result 0 means not compressed, and the bytes must be unchanged: with so small a body,
    // deflate saves nothing.
    EXPECT_EQ(stream_.CompressBody(9), 0);
    EXPECT_EQ(StreamBytes(stream_), tiny);

    ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1);
    Bytes tags;
    for (int i = 0; i < 50; ++i) tags.insert(tags.end(), {0x40, 0x00});
    const Bytes movie = swf_check::WrapMovie(tags, 6);
    stream_.WriteBytes(movie);
    const std::int64_t length = stream_.CompressBody(9);
    ASSERT_GT(length, 8);
    ASSERT_LT(length, static_cast<std::int64_t>(movie.size()));
    const Bytes packed = StreamBytes(stream_);
    ASSERT_EQ(packed.size(), static_cast<std::size_t>(length));
    // The signature changes to 'C' to mark a compressed body. The version and length field after
    // it are kept, so that length is still the uncompressed movie's.
    EXPECT_EQ(packed[0], 'C');
    EXPECT_EQ(Bytes(packed.begin() + 1, packed.begin() + 8),
              Bytes(movie.begin() + 1, movie.begin() + 8));

    QV_REQUIRE_SWFDUMP();
    const auto lines = swf_check::DumpMovie(packed, "tag_stream_compressed");
    EXPECT_EQ(lines.size(), 1u + 51u);
}

// A tag with the long header whatever its length.
Bytes LongTag(std::uint16_t code, const Bytes& body) {
    // The first byte takes the code's low two bits above the 0x3F marker, the second its upper
    // eight. Code 39 gives 0xFF, 0x09.
    Bytes tag = {static_cast<std::uint8_t>(code << 6 | 0x3F), static_cast<std::uint8_t>(code >> 2)};
    for (int i = 0; i < 4; ++i) tag.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

Bytes RandomBytes(std::size_t count, unsigned seed) {
    // The fixed seed repeats the same bytes on each run. Random bytes leave deflate nothing to
    // gain, like bitmap data that is already compressed.
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

// Tags of little entropy: what shapes and scripts compress like.
Bytes PlainTags(std::size_t count) {
    Bytes tags;
    for (std::size_t i = 0; i < count; ++i) {
        // Just the third byte varies, with a period of seven, so the 14-byte tags repeat and
        // deflate well.
        const Bytes body = {1, 0, static_cast<std::uint8_t>(i % 7), 0x40, 0x20, 0x10, 0, 0};
        const Bytes tag = LongTag(kSwfTagDoAction, body);
        tags.insert(tags.end(), tag.begin(), tag.end());
    }
    return tags;
}

TEST(SwfPackedRanges, CompressedDataOfBitmapTagsInFileOrder) {
    // A JPEG's entropy-coded data from after its scan header (its tables compress); a lossless
    // body whole; data that is not JPEG and empty bodies give nothing.
    const Bytes jpegBody = {1,    0,    0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 9, 9,    0xFF,
                            0xDA, 0x00, 0x03, 7,    1,    2,    3,    4,    5, 0xFF, 0xD9};
    const Bytes jpeg = LongTag(kSwfTagDefineBitsJpeg2, jpegBody);
    const Bytes notJpeg = LongTag(kSwfTagDefineBitsJpeg2, Bytes(10, 0xFF));
    const Bytes empty = LongTag(kSwfTagDefineBitsLossless, {});
    const Bytes lossless = LongTag(kSwfTagDefineBitsLossless2, Bytes(70, 1));
    Bytes tags = {0x40, 0x00};
    for (const Bytes* tag : {&jpeg, &notJpeg, &empty, &lossless})
        tags.insert(tags.end(), tag->begin(), tag->end());
    // After the file header: a 9-byte rectangle, rate and count, then the tags.
    Bytes movie = swf_check::WrapMovie(tags, 8);
    // Placed behind the finished movie, outside its tag list: it must not yield a third range.
    const Bytes after = LongTag(kSwfTagDefineBitsLossless, Bytes(5, 2));
    movie.insert(movie.end(), after.begin(), after.end());
    const auto ranges = PackedBitmapRanges(Bytes(movie.begin() + 8, movie.end()));
    ASSERT_EQ(ranges.size(), 2u);
    // Offsets count from the end of the 8-byte file header. 13 is rectangle, rate and count, 2 the
    // ShowFrame, 6 the tag header, and 15 the id, start marker, table segment and scan header: 36.
    // The 7 bytes left of the 22-byte body include the end marker.
    EXPECT_EQ(ranges[0].offset, 13u + 2 + 6 + 15);
    EXPECT_EQ(ranges[0].length, 7u);
    // Past the JPEG tag (6 + 22), the non-JPEG tag (6 + 10) and the empty one (6), then its own
    // 6-byte header: 71.
    EXPECT_EQ(ranges[1].offset, 13u + 2 + 28 + 16 + 6 + 6);
    EXPECT_EQ(ranges[1].length, 70u);

    // A tag that claims more than the body holds ends the reading.
    Bytes cut = swf_check::WrapMovie(lossless, 8);
    // The first 21 bytes are file header, rectangle, rate and count. The next 12 hold the tag
    // header and 6 of the 70 body bytes it announces.
    cut.resize(21 + 12);
    EXPECT_TRUE(PackedBitmapRanges(Bytes(cut.begin() + 8, cut.end())).empty());
    EXPECT_TRUE(PackedBitmapRanges({}).empty());
}

// A movie that is mostly stored bitmaps keeps their compressed data stored: the body comes back
// whole and the file stays within 1% of a full pass. Other movies keep the full pass's bytes.
TEST_F(SwfTagStreamTest, CompressBodyStoresBitmapData) {
    const auto fullPass = [](const Bytes& movie) {
        std::size_t size = 0;
        const auto block = DeflateBuffer({movie.data() + 8, movie.size() - 8}, size, 9);
        return Bytes(block.get(), block.get() + size);
    };
    struct Case {
        const char* name;
        std::size_t bitmapBytes;
        std::size_t plainTags;
    };
    // A plain tag is 14 bytes, so the first case has about 28000 bytes of tags to 60000 of bitmap,
    // the second 56000 to 20000. Their bitmap shares fall on either side of one half.
    for (const Case& c : {Case{"mostly bitmaps", 60000, 2000}, Case{"mostly tags", 20000, 4000}}) {
        SCOPED_TRACE(c.name);
        Bytes tags = PlainTags(c.plainTags / 2);
        const Bytes bitmap = LongTag(kSwfTagDefineBitsLossless, RandomBytes(c.bitmapBytes, 5));
        // Plain tags stand on both sides of the bitmap, so stored data has to begin and end within
        // one body.
        tags.insert(tags.end(), bitmap.begin(), bitmap.end());
        const Bytes more = PlainTags(c.plainTags / 2);
        tags.insert(tags.end(), more.begin(), more.end());
        const Bytes movie = swf_check::WrapMovie(tags, 8);
        ASSERT_EQ(stream_.Begin(0, 0, 1.0f), 1);
        stream_.WriteBytes(movie);
        ASSERT_GT(stream_.CompressBody(9), 0);
        const Bytes packed = StreamBytes(stream_);
        const Bytes full = fullPass(movie);
        // With bitmap data below half the movie, the output must equal the full pass byte for
        // byte, and the checks further down do not apply.
        if (c.bitmapBytes * 2 < movie.size()) {
            EXPECT_EQ(Bytes(packed.begin() + 8, packed.end()), full);
            continue;
        }
        EXPECT_LE(packed.size() - 8, full.size() + full.size() / 100);
        Bytes body(movie.size() - 8);
        uLongf bodySize = body.size();
        // uncompress reads a single zlib stream and verifies its checksum, so stored and
        // compressed parts must join into one. The buffer is exactly the original size; a longer
        // result would not return Z_OK.
        ASSERT_EQ(uncompress(body.data(), &bodySize, packed.data() + 8, packed.size() - 8), Z_OK);
        EXPECT_EQ(body, Bytes(movie.begin() + 8, movie.end()));
    }
}

}  // namespace
}  // namespace quenvar
