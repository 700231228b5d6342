// The SWF reader's bounds and the importer's handling of movies made by a small tag builder.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/import/swf/swf_reader.h"
#include "engine/import/swf/swf_verbatim_import.h"
#include "engine/movie/morph_shape_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/native_bin.h"
#include "engine/movie/script_bin.h"
#include "engine/movie/shape_bin.h"
#include "tests/support/swf_tools.h"

namespace quenvar {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Tag(std::uint16_t code, const Bytes& body, bool longHeader = false) {
    Bytes out;
    const bool isLong = longHeader || body.size() >= 0x3F;
    const std::uint16_t header =
        static_cast<std::uint16_t>((code << 6) | (isLong ? 0x3F : body.size()));
    out.push_back(static_cast<std::uint8_t>(header));
    out.push_back(static_cast<std::uint8_t>(header >> 8));
    if (isLong) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// DefineShape (id 1): one red solid fill, a 100-twip square.
Bytes RedSquare(std::uint8_t gradientCountByte = 0) {
    Bytes body = {1, 0, 0x00};  // id, RECT with 0-bit fields
    if (gradientCountByte == 0) {
        body.insert(body.end(), {1, 0x00, 0xFF, 0x00, 0x00});  // one solid fill
    } else {
        // One linear gradient: identity matrix (one 0 byte), the count byte, records.
        body.insert(body.end(), {1, 0x10, 0x00, gradientCountByte});
        for (int i = 0; i < (gradientCountByte & 0x0F); ++i) {
            body.insert(body.end(), {static_cast<std::uint8_t>(i * 20), 0xFF, 0x00, 0x00});
        }
    }
    body.push_back(0);  // no line styles
    // NumFillBits 1, NumLineBits 0; style change: fill0 = 1, move to (0, 0) with 1-bit values;
    // four straight edges of 100 twips; end.
    body.insert(body.end(), {0x10});
    // Bits written by hand are error-prone: build them with a small bit writer.
    std::vector<int> bits;
    auto put = [&bits](std::uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) bits.push_back((value >> i) & 1);
    };
    put(0, 1);
    put(0x03, 5);
    put(1, 5);
    put(0, 1);
    put(0, 1);
    put(1, 1);        // move, fill0
    const int n = 9;  // 100 needs 8 bits signed
    auto line = [&](int dx, int dy) {
        put(1, 1);
        put(1, 1);
        put(n - 2, 4);
        if (dx != 0 && dy != 0) {
            put(1, 1);
            put(dx, n);
            put(dy, n);
        } else if (dx == 0) {
            put(0, 1);
            put(1, 1);
            put(static_cast<std::uint32_t>(dy), n);
        } else {
            put(0, 1);
            put(0, 1);
            put(static_cast<std::uint32_t>(dx), n);
        }
    };
    line(100, 0);
    line(0, 100);
    line(-100, 0);
    line(0, -100);
    put(0, 6);  // end record
    while (bits.size() % 8 != 0) bits.push_back(0);
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t byte = 0;
        for (int k = 0; k < 8; ++k) byte = static_cast<std::uint8_t>(byte << 1 | bits[i + k]);
        body.push_back(byte);
    }
    return Tag(2, body);
}

// Shape records of a square of `side` twips drawn from (0, 0): style change (move, and with
// `styles` fill0 1 and line 1), four straight edges, end. One fill bit and one line bit.
Bytes SquareRecords(int side, bool styles) {
    std::vector<int> bits;
    auto put = [&bits](std::uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) bits.push_back((value >> i) & 1);
    };
    put(1, 4);  // NumFillBits
    put(1, 4);  // NumLineBits
    put(0, 1);
    put(styles ? 0x0B : 0x01, 5);  // line style, fill0, move
    put(1, 5);
    put(0, 1);
    put(0, 1);
    if (styles) {
        put(1, 1);  // fill0
        put(1, 1);  // line
    }
    const int n = 10;
    auto line = [&](int dx, int dy) {
        put(1, 1);
        put(1, 1);
        put(n - 2, 4);
        put(0, 1);
        put(dx == 0 ? 1 : 0, 1);
        put(static_cast<std::uint32_t>(dx == 0 ? dy : dx), n);
    };
    line(side, 0);
    line(0, side);
    line(-side, 0);
    line(0, -side);
    put(0, 6);
    while (bits.size() % 8 != 0) bits.push_back(0);
    Bytes out;
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t byte = 0;
        for (int k = 0; k < 8; ++k) byte = static_cast<std::uint8_t>(byte << 1 | bits[i + k]);
        out.push_back(byte);
    }
    return out;
}

// DefineMorphShape (id 1): a red square of 100 twips growing into a blue one of 200, with a
// line 20 twips wide at the start and 41 at the end.
Bytes GrowingSquare() {
    Bytes body = {1, 0, 0x00, 0x00};        // id, two empty RECTs
    body.insert(body.end(), {0, 0, 0, 0});  // offset of the end edges (not needed)
    body.insert(body.end(), {1, 0x00, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF});    // one solid fill
    body.insert(body.end(), {1, 20, 0, 41, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF});  // one line style
    const Bytes start = SquareRecords(100, true);
    const Bytes end = SquareRecords(200, false);
    body.insert(body.end(), start.begin(), start.end());
    body.insert(body.end(), end.begin(), end.end());
    return Tag(46, body);
}

// PlaceObject2 of character 1 at depth 1.
Bytes PlaceFirst() {
    return Tag(26, {0x02, 1, 0, 1, 0});
}

const Bytes kShowFrame = Tag(1, {});

struct Imported {
    MovieDictionary dictionary;
    CompileState state;
    VerbatimMovie movie;
    bool ok = false;

    explicit Imported(const Bytes& bytes) {
        ok = ImportSwfVerbatim(bytes, dictionary, state, movie);
    }
    MovieClipBin& Root() { return *RootClip(dictionary); }
    // The root's records of one type, in order.
    std::vector<const ControlRecord*> Records(ControlType type) {
        std::vector<const ControlRecord*> out;
        for (const ControlRecord& record : Root().Records()) {
            if (record.type == type) out.push_back(&record);
        }
        return out;
    }
    bool HasMessage(std::int32_t code) const {
        for (const MessageRecord& message : state.Messages()) {
            if (message.code == code) return true;
        }
        return false;
    }
};

Bytes Movie(const Bytes& tags, std::uint8_t version = 6) {
    // WrapMovie adds one ShowFrame and End.
    return swf_tools::WrapMovie(tags, version);
}

TEST(SwfCursorTest, BitsAreReadMostSignificantFirstAndZeroPastTheEnd) {
    const Bytes bytes = {0xF0};  // 11110 000
    SwfCursor cursor(bytes);
    EXPECT_EQ(cursor.SignedBits(5), -2);
    SwfCursor again(bytes);
    EXPECT_EQ(again.Bits(5), 30u);
    EXPECT_EQ(again.Bits(3), 0u);
    EXPECT_FALSE(again.Overrun());
    EXPECT_EQ(again.Bits(4), 0u);
    EXPECT_TRUE(again.Overrun());
    const Bytes unterminated = {'a', 'b'};
    SwfCursor text(unterminated);
    EXPECT_EQ(text.String(), "ab");
    EXPECT_TRUE(text.Overrun());
}

Bytes Compressed(const Bytes& movie, std::uint32_t announced, std::size_t keep) {
    uLongf size = compressBound(movie.size());
    Bytes body(size);
    compress(body.data(), &size, movie.data() + 8, movie.size() - 8);
    body.resize(std::min<std::size_t>(size, keep));
    Bytes out = {'C', 'W', 'S', movie[3]};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(announced >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(SwfReaderTest, CompressedLengthsAreChecked) {
    const Bytes movie = Movie(Join({RedSquare(), PlaceFirst()}));
    const auto length = static_cast<std::uint32_t>(movie.size());
    SwfReader reader;
    ASSERT_TRUE(reader.OpenMemory(Compressed(movie, length, 1 << 20)));
    EXPECT_TRUE(reader.Compressed());
    EXPECT_EQ(reader.Data().size(), movie.size());
    EXPECT_EQ(reader.Data()[0], 'F');
    struct Case {
        std::uint32_t announced;
        std::size_t keep;
        SwfOpenError error;
    };
    for (const Case& c :
         {Case{7, 1 << 20, SwfOpenError::kBadCompressedLength},
          Case{kMaxSwfInflatedSize + 1, 1 << 20, SwfOpenError::kBadCompressedLength},
          Case{length + 100, 1 << 20, SwfOpenError::kBadCompressedData},
          Case{length, 10, SwfOpenError::kBadCompressedData}}) {
        EXPECT_FALSE(reader.OpenMemory(Compressed(movie, c.announced, c.keep))) << c.announced;
        EXPECT_EQ(reader.LastError(), c.error) << c.announced;
    }
}

TEST(SwfImportTest, FramesShapesAndPlacementsBecomeTheModel) {
    // Three frames: the ShowFrame before End leaves the third open.
    Imported imported(Movie(Join({RedSquare(), PlaceFirst(), kShowFrame, kShowFrame})));
    ASSERT_TRUE(imported.ok);
    MovieClipBin& root = imported.Root();
    EXPECT_EQ(root.FrameCount(), 3u);
    const auto places = imported.Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 1u);
    const ControlRecord& place = *places[0];
    // The definition stays where the movie made it: a REF record before the placement.
    EXPECT_EQ(root.Records()[0].type, ControlType::kRef);
    ASSERT_NE(place.character, nullptr);
    EXPECT_EQ(place.character->Kind(), BinKind::kShape);
    const Rect& bounds = static_cast<ShapeBin*>(place.character)->EdgeBounds();
    EXPECT_EQ(bounds.xmax - bounds.xmin, 100);
    EXPECT_EQ(imported.movie.header.version, 6);
}

TEST(SwfImportTest, MorphShapesPairTheirStylesAndGrowByTheWidestLine) {
    Imported imported(Movie(Join({GrowingSquare(), Tag(26, {0x12, 1, 0, 1, 0, 0x00, 0x80})})));
    ASSERT_TRUE(imported.ok);
    const auto places = imported.Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0]->ratio, 0x8000u);
    ASSERT_NE(places[0]->character, nullptr);
    ASSERT_EQ(places[0]->character->Kind(), BinKind::kMorphShape);
    auto& morph = static_cast<MorphShapeBin&>(*places[0]->character);
    EXPECT_EQ(morph.StartShape().Palette(0).fills[0].color, 0xFFFF0000u);
    EXPECT_EQ(morph.EndShape().Palette(0).fills[0].color, 0xFF0000FFu);
    EXPECT_EQ(morph.StartShape().EdgeCount(), morph.EndShape().EdgeCount() + 2);  // + styles
    // (41 + 1) / 2 = 21 twips on every side of each shape's edges.
    const Rect& start = morph.StartShape().GetBounds();
    EXPECT_EQ(start.xmin, -21);
    EXPECT_EQ(start.xmax, 121);
    const Rect& end = morph.EndShape().GetBounds();
    EXPECT_EQ(end.xmax, 221);
}

TEST(SwfImportTest, TwoEqualShapesShareOneCharacter) {
    Bytes second = RedSquare();
    second[2] = 2;  // movie id 2
    Imported imported(
        Movie(Join({RedSquare(), second, PlaceFirst(), Tag(26, {0x02, 2, 0, 2, 0})})));
    ASSERT_TRUE(imported.ok);
    const auto places = imported.Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0]->characterId, places[1]->characterId);
    EXPECT_EQ(imported.Records(ControlType::kRef).size(), 1u);
}

TEST(SwfImportTest, GradientCountTakesTheLowBitsAndKeepsEightRecords) {
    // 0x4A: spread mode bits set, 10 records; all ten are read so the shape still parses.
    Imported imported(Movie(Join({RedSquare(0x4A), PlaceFirst()})));
    ASSERT_TRUE(imported.ok);
    const auto places = imported.Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 1u);
    const auto* shape = static_cast<ShapeBin*>(places[0]->character);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->Palette(0).fills.size(), 1u);
    EXPECT_EQ(shape->Palette(0).fills[0].gradientCount, 8);
}

TEST(SwfImportTest, BrokenMoviesGiveMessagesNotCrashes) {
    const Bytes good = Movie(Join({RedSquare(), PlaceFirst()}));
    // A tag whose length reaches past the data ends the import with a message.
    Bytes pastEnd = Movie(Tag(2, Bytes(10, 0), true));
    pastEnd[pastEnd.size() - 4 - 10 - 4] = 0xFF;  // the u32 length's low byte
    pastEnd[pastEnd.size() - 4 - 10 - 1] = 0x7F;
    Imported past(pastEnd);
    EXPECT_FALSE(past.ok);
    EXPECT_TRUE(past.HasMessage(1100));
    // Every truncation of a good movie imports or fails cleanly.
    for (std::size_t size = 0; size < good.size(); ++size) {
        Imported cut(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
    }
    // A shape whose records are cut short: error 2, the import goes on.
    Bytes shape = RedSquare();
    Imported broken(Movie(Tag(2, Bytes(shape.begin() + 2, shape.end() - 2))));
    EXPECT_TRUE(broken.ok);
    EXPECT_TRUE(broken.HasMessage(2));
}

TEST(SwfImportTest, ActionListsAreBoundedAndConvertedToUtf8) {
    // Push "café" in a version-5 movie: the string becomes UTF-8.
    const Bytes push = {0x96, 0x06, 0x00, 0x00, 'c', 'a', 'f', 0xE9, 0x00, 0x26, 0x00};
    Imported imported(Movie(Tag(12, push), 5));
    ASSERT_TRUE(imported.ok);
    const auto records = imported.Root().Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].type, ControlType::kRef);
    auto* script = static_cast<ScriptBin*>(imported.dictionary.FindBin(
        static_cast<std::int32_t>(records[0].characterId), BinKind::kScript));
    ASSERT_NE(script, nullptr);
    const auto code = script->OwnCode();
    const Bytes expected = {0x96, 0x07, 0x00, 0x00, 'c', 'a', 'f', 0xC3, 0xA9, 0x00, 0x26, 0x00};
    EXPECT_EQ(Bytes(code.begin(), code.end()), expected);
    // A record length running past the tag body: skipped with a message.
    Imported runaway(Movie(Tag(12, {0x96, 0x40, 0x00, 0x00, 'x', 0x00})));
    EXPECT_TRUE(runaway.ok);
    EXPECT_TRUE(runaway.HasMessage(1103));
    EXPECT_TRUE(runaway.Root().Records().empty() ||
                runaway.Root().Records()[0].type != ControlType::kRef);
}

TEST(SwfImportTest, RawTagsNameTheirCharactersByDictionaryIds) {
    // A font of movie id 0 (the dictionary gives it 1), its info, and a text using it.
    const Bytes font = Tag(10, {0, 0, 2, 0, 0x10, 0x00});
    Bytes info = {0, 0, 10};
    for (char c : std::string("NoSuchFont")) info.push_back(static_cast<std::uint8_t>(c));
    info.insert(info.end(), {0x00, 'A'});
    const Bytes text = Tag(11, {4, 0, 0x00, 0x00, 1, 1, 0x88, 0, 0, 240, 0, 0x01, 0x00, 0x00});
    Imported imported(Movie(Join({font, Tag(13, info), text, Tag(26, {0x02, 1, 0, 4, 0})})));
    ASSERT_TRUE(imported.ok);
    const auto* fontBin = dynamic_cast<NativeBin*>(imported.dictionary.FindBin(1));
    ASSERT_NE(fontBin, nullptr);
    EXPECT_EQ(fontBin->BinType(), 10u);
    const auto* textBin = dynamic_cast<NativeBin*>(imported.dictionary.FindBin(4));
    ASSERT_NE(textBin, nullptr);
    ASSERT_EQ(textBin->Data().size(), text.size());
    EXPECT_EQ(textBin->Data()[2 + 7], 1);  // the style record's font
    ASSERT_EQ(textBin->IdReferences().size(), 1u);
    EXPECT_EQ(textBin->IdReferences()[0], 1u);
    // The font info is kept beside the font and names it.
    bool infoFound = false;
    for (std::size_t i = 0; i < imported.dictionary.EntryCount(); ++i) {
        const auto* native = dynamic_cast<NativeBin*>(imported.dictionary.EntryAt(i)->bin);
        if (native == nullptr || native->BinType() != 13) continue;
        infoFound = true;
        EXPECT_EQ(native->Data()[2], 1);
        EXPECT_EQ(imported.dictionary.EntryAt(i)->outputMask, 1u);  // SWF output only
    }
    EXPECT_TRUE(infoFound);
}

TEST(SwfImportTest, UnpatchableTagsAreSkippedWithAWarning) {
    Imported imported(Movie(Tag(70, {0x00, 0x00, 0x01, 0x00})));
    EXPECT_TRUE(imported.ok);
    EXPECT_TRUE(imported.HasMessage(1102));
}

}  // namespace
}  // namespace quenvar
