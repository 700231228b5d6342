// The SWF reader's bounds and the importer's handling of movies made by a small tag builder.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/import/swf/swf_import_messages.h"
#include "engine/import/swf/swf_importer.h"
#include "engine/import/swf/swf_reader.h"
#include "engine/import/swf/swf_verbatim_import.h"
#include "engine/movie/button_bin.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/morph_shape_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/native_bin.h"
#include "engine/movie/script_bin.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"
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
          Case{length + 100, 1 << 20, SwfOpenError::kBadCompressedData}}) {
        EXPECT_FALSE(reader.OpenMemory(Compressed(movie, c.announced, c.keep))) << c.announced;
        EXPECT_EQ(reader.LastError(), c.error) << c.announced;
    }
    // A body cut short keeps what inflated; the import reads it as a movie cut there.
    const Bytes cut = Compressed(movie, length, Compressed(movie, length, 1 << 20).size() / 2);
    ASSERT_TRUE(reader.OpenMemory(cut));
    EXPECT_LT(reader.Data().size(), movie.size());
    EXPECT_TRUE(std::equal(reader.Data().begin() + 8, reader.Data().end(), movie.begin() + 8));
    Imported imported(cut);
    EXPECT_TRUE(imported.ok);
    EXPECT_TRUE(imported.HasMessage(kSwfMsgMovieCutShort));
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
    EXPECT_EQ(shape->Palette(0).fills[0].gradient.size(), 8u);
}

TEST(SwfImportTest, BrokenMoviesGiveMessagesNotCrashes) {
    const Bytes good = Movie(Join({RedSquare(), PlaceFirst()}));
    // A tag whose length reaches past the data: the movie was cut there; a warning, and the
    // import keeps what came before.
    Bytes pastEnd = Movie(Tag(2, Bytes(10, 0), true));
    pastEnd[pastEnd.size() - 4 - 10 - 4] = 0xFF;  // the u32 length's low byte
    pastEnd[pastEnd.size() - 4 - 10 - 1] = 0x7F;
    Imported past(pastEnd);
    EXPECT_TRUE(past.ok);
    EXPECT_TRUE(past.HasMessage(kSwfMsgMovieCutShort));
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

// A movie cut inside a tag, at a tag boundary or just before its End tag: what was read stays
// (a frame whose ShowFrame was not reached is not shown), and one warning names the movie.
TEST(SwfImportTest, MovieCutShortKeepsWhatWasReadWithAWarning) {
    Bytes second = RedSquare();
    second[2] = 2;  // movie id 2
    const Bytes whole = Movie(Join({RedSquare(), PlaceFirst(), kShowFrame, second}));
    const std::size_t secondStart = whole.size() - 4 - second.size();
    struct Case {
        std::size_t size;
        std::uint32_t frames;
    };
    for (const Case& c : {Case{secondStart + 5, 1}, Case{secondStart + 1, 1}, Case{secondStart, 1},
                          Case{whole.size() - 4, 2}, Case{whole.size() - 2, 2}}) {
        SCOPED_TRACE(c.size);
        Imported cut(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.size)));
        ASSERT_TRUE(cut.ok);
        EXPECT_EQ(cut.Records(ControlType::kPlace).size(), 1u);
        EXPECT_EQ(cut.Root().FrameCount(), c.frames);
        ASSERT_EQ(cut.state.Messages().size(), 1u);
        const MessageRecord& message = cut.state.Messages()[0];
        EXPECT_EQ(message.code, kSwfMsgMovieCutShort);
        EXPECT_EQ(message.kind, kMessageWarning);
        EXPECT_NE(message.text.find(u"'movie' ends before its end tag"), std::u16string::npos);
    }
    const Imported complete(whole);
    EXPECT_TRUE(complete.state.Messages().empty());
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
    // A DefineFont3 of movie id 0 (the dictionary gives it 1) and a DefineFontName naming it.
    const Bytes font = Tag(75, {0, 0, 0x00, 0, 0, 0, 0});
    const Bytes name = Tag(88, {0, 0, 'N', 0, 'c', 0});
    Imported imported(Movie(Join({font, name})));
    ASSERT_TRUE(imported.ok);
    const auto* fontBin = dynamic_cast<NativeBin*>(imported.dictionary.FindBin(1));
    ASSERT_NE(fontBin, nullptr);
    EXPECT_EQ(fontBin->BinType(), 75u);
    // The name is kept beside the font and names it by its dictionary id.
    bool nameFound = false;
    for (std::size_t i = 0; i < imported.dictionary.EntryCount(); ++i) {
        const auto* native = dynamic_cast<NativeBin*>(imported.dictionary.EntryAt(i)->bin);
        if (native == nullptr || native->BinType() != 88) continue;
        nameFound = true;
        EXPECT_EQ(native->Data()[2], 1);
        ASSERT_EQ(native->IdReferences().size(), 1u);
        EXPECT_EQ(native->IdReferences()[0], 1u);
        EXPECT_EQ(imported.dictionary.EntryAt(i)->outputMask, 1u);  // SWF output only
    }
    EXPECT_TRUE(nameFound);
}

TEST(SwfImportTest, UnpatchableTagsAreSkippedWithAWarning) {
    Imported imported(Movie(Tag(70, {0x00, 0x00, 0x01, 0x00})));
    EXPECT_TRUE(imported.ok);
    EXPECT_TRUE(imported.HasMessage(1102));
}

// --- fonts, texts and text fields ------------------------------------------------------------

class BitWriter {
public:
    void Put(std::int64_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if (((value >> i) & 1) != 0)
                bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    Bytes Done() {
        used_ = 0;
        return std::move(bytes_);
    }

private:
    Bytes bytes_;
    int used_ = 0;
};

void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

void AppendU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendName(Bytes& out, const std::string& name) {
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

// A glyph: a square of `side` font units standing on the baseline.
Bytes GlyphSquare(int side) {
    BitWriter w;
    w.Put(1, 4);  // NumFillBits
    w.Put(0, 4);  // NumLineBits
    w.Put(0, 1);
    w.Put(0x05, 5);  // fill1, move
    w.Put(12, 5);
    w.Put(0, 12);
    w.Put(-side, 12);
    w.Put(1, 1);  // fill1 = 1
    const auto line = [&w](int dx, int dy) {
        w.Put(1, 1);
        w.Put(1, 1);
        w.Put(12 - 2, 4);
        w.Put(0, 1);
        w.Put(dx == 0 ? 1 : 0, 1);
        w.Put(dx == 0 ? dy : dx, 12);
    };
    line(side, 0);
    line(0, side);
    line(-side, 0);
    line(0, -side);
    w.Put(0, 6);
    return w.Done();
}

// DefineFont of movie id 1 with one square glyph per side given.
Bytes DefineFont(const std::vector<int>& sides) {
    Bytes shapes;
    Bytes body = {1, 0};
    std::uint32_t offset = static_cast<std::uint32_t>(sides.size() * 2);
    for (const int side : sides) {
        AppendU16(body, offset + static_cast<std::uint32_t>(shapes.size()));
        Append(shapes, GlyphSquare(side));
    }
    Append(body, shapes);
    return Tag(10, body);
}

Bytes DefineFontInfo(const std::string& name, std::uint8_t flags, const Bytes& codes) {
    Bytes body = {1, 0};
    AppendName(body, name);
    body.push_back(flags);
    Append(body, codes);
    return Tag(13, body);
}

// DefineFont2 of movie id 1 with 8-bit codes; `advances` (when given) make a layout. Glyph i
// is a square of side 500 + 100 i, the glyph `blank` an empty one.
Bytes DefineFont2(const std::string& name, std::uint8_t flags, const Bytes& codes,
                  const std::vector<std::int16_t>& advances = {},
                  std::size_t blank = static_cast<std::size_t>(-1)) {
    Bytes shapes;
    std::vector<std::uint32_t> starts;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        starts.push_back(static_cast<std::uint32_t>(shapes.size()));
        // An empty glyph: NumFillBits 1, NumLineBits 0, the end record.
        Append(shapes,
               i == blank ? Bytes{0x10, 0x00} : GlyphSquare(500 + static_cast<int>(i) * 100));
    }
    const auto table = static_cast<std::uint32_t>(codes.size() * 2 + 2);
    Bytes body = {1, 0, static_cast<std::uint8_t>(flags | (advances.empty() ? 0 : 0x80)), 0};
    AppendName(body, name);
    AppendU16(body, static_cast<std::uint32_t>(codes.size()));
    for (const std::uint32_t start : starts) AppendU16(body, table + start);
    AppendU16(body, table + static_cast<std::uint32_t>(shapes.size()));
    Append(body, shapes);
    Append(body, codes);
    if (!advances.empty()) {
        AppendU16(body, 900);                              // ascent
        AppendU16(body, 200);                              // descent
        AppendU16(body, static_cast<std::uint16_t>(-10));  // leading
        for (const std::int16_t advance : advances)
            AppendU16(body, static_cast<std::uint16_t>(advance));
        for (std::size_t i = 0; i < advances.size(); ++i) body.push_back(0);  // empty bounds
        AppendU16(body, 0);                                                   // no kerning
    }
    return Tag(48, body);
}

// DefineText of movie id 2 with font 1 at 240 twips in red from (100, 200): the glyph
// indexes with advances of 300. Bounds 0..2000 written with the writer's twip of room.
Bytes DefineText(const std::vector<std::uint32_t>& glyphs) {
    Bytes body = {2, 0};
    BitWriter rect;
    rect.Put(13, 5);
    for (const int v : {-1, 2001, -1, 2001}) rect.Put(v, 13);
    Append(body, rect.Done());
    body.push_back(0x00);              // identity matrix
    body.insert(body.end(), {4, 10});  // glyph bits, advance bits
    body.insert(body.end(), {0x8F, 1, 0, 0xFF, 0, 0, 100, 0, 200, 0, 240, 0});
    body.push_back(static_cast<std::uint8_t>(glyphs.size()));
    BitWriter entries;
    for (const std::uint32_t glyph : glyphs) {
        entries.Put(glyph, 4);
        entries.Put(300, 10);
    }
    Append(body, entries.Done());
    body.push_back(0);
    return Tag(11, body);
}

// DefineEditText of movie id 3 with font 1, bound to `variable`.
Bytes DefineEditText(const std::string& text, std::uint16_t flags = 0x20A5,
                     const std::string& variable = "v") {
    Bytes body = {3, 0};
    BitWriter rect;
    rect.Put(13, 5);
    for (const int v : {0, 2000, 0, 400}) rect.Put(v, 13);
    Append(body, rect.Done());
    AppendU16(body, flags);
    if ((flags & 0x01) != 0) body.insert(body.end(), {1, 0, 0x90, 0x01});  // font 1, 400 twips
    if ((flags & 0x04) != 0) body.insert(body.end(), {0x00, 0x80, 0x00, 0xFF});
    if ((flags & 0x2000) != 0) body.insert(body.end(), {2, 10, 0, 20, 0, 30, 0, 0xFB, 0xFF});
    body.insert(body.end(), variable.begin(), variable.end());
    body.push_back(0);
    if ((flags & 0x80) != 0) {
        body.insert(body.end(), text.begin(), text.end());
        body.push_back(0);
    }
    return Tag(37, body);
}

template <typename T>
std::vector<T*> BinsOf(MovieDictionary& dictionary, BinKind kind) {
    std::vector<T*> out;
    for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
        Bin* bin = dictionary.EntryAt(i)->bin;
        if (bin != nullptr && bin->Kind() == kind) out.push_back(static_cast<T*>(bin));
    }
    return out;
}

// The importer as markup drives it: a font binds to a system font, variables are filled in.
struct MarkupImported {
    MovieDictionary dictionary;
    CompileState state;
    SwfImportHooks hooks;
    bool ok = false;

    MarkupImported() = default;
    explicit MarkupImported(const Bytes& bytes) { Read(bytes); }
    void Read(const Bytes& bytes) {
        if (RootClip(dictionary) == nullptr) CreateRootClip(dictionary);
        SwfImporter importer(dictionary, state, hooks);
        SwfHeader header;
        ok = importer.Reader().OpenMemory(bytes) && importer.Begin(header) && importer.ReadAll();
        importer.Close();
    }
    bool HasMessage(std::int32_t code) const {
        for (const MessageRecord& message : state.Messages()) {
            if (message.code == code) return true;
        }
        return false;
    }
};

TEST(SwfFontImportTest, DefineFontWithInfoBecomesAFontWithTheMovieGlyphs) {
    // Version 5, ANSI: 'A', three '?', and 0x80 (the euro sign in Windows-1252).
    const Bytes movie =
        Movie(Join({DefineFont({100, 200, 300, 400, 500}),
                    DefineFontInfo("NoSuchFontQv", 0x08 | 0x02, {'A', '?', '?', '?', 0x80}),
                    DefineText({0, 4, 9})}),
              5);
    Imported imported(movie);
    ASSERT_TRUE(imported.ok);
    const auto fonts = BinsOf<FontBin>(imported.dictionary, BinKind::kFont);
    ASSERT_EQ(fonts.size(), 1u);
    const FontBin& font = *fonts[0];
    EXPECT_EQ(font.Descriptor().style, kFontStyleBold);
    // No system font of that name: the movie's glyphs and the device metrics define it.
    EXPECT_EQ(std::u16string(font.Descriptor().resolvedName), u"NoSuchFontQv");
    EXPECT_EQ(font.Descriptor().ascent, 927);
    const std::pair<char16_t, int> glyphs[] = {
        {u'A', 100}, {u'?', 200}, {0x1200, 300}, {0x1201, 400}, {0x20AC, 500}};
    for (const auto& [code, side] : glyphs) {
        const GlyphRecord* glyph = font.GetGlyph(code, 0);
        ASSERT_NE(glyph, nullptr) << static_cast<int>(code);
        EXPECT_EQ(glyph->bounds.xmax - glyph->bounds.xmin, side) << static_cast<int>(code);
    }
    // The text names the glyphs by code; an index past the table gives the default glyph.
    const auto texts = BinsOf<TextBin>(imported.dictionary, BinKind::kText);
    ASSERT_EQ(texts.size(), 1u);
    const TextBin& text = *texts[0];
    std::u16string codes;
    std::vector<std::int32_t> advances;
    for (const TextRecord& record : text.Records()) {
        if (record.type == TextRecordType::kText) {
            codes.append(record.codes.begin(), record.codes.end());
            advances.insert(advances.end(), record.advances.begin(), record.advances.end());
        }
        if (record.type == TextRecordType::kColor) {
            EXPECT_EQ(record.color, 0xFFFF0000u);
        }
        if (record.type == TextRecordType::kHeight) {
            EXPECT_EQ(record.height, 240u);
        }
    }
    EXPECT_EQ(codes, std::u16string(u"A\u20AC "));
    EXPECT_EQ(advances, (std::vector<std::int32_t>{300, 300, 300}));
    EXPECT_EQ(const_cast<TextBin&>(text).GetBounds().xmax, 2000);

    // Without ANSI or ShiftJIS every '?' stays 63, and the later glyph replaces the earlier.
    Imported plain(
        Movie(Join({DefineFont({100, 200}), DefineFontInfo("NoSuchFontQv", 0, {'?', '?'})})));
    const auto plainFonts = BinsOf<FontBin>(plain.dictionary, BinKind::kFont);
    ASSERT_EQ(plainFonts.size(), 1u);
    EXPECT_EQ(plainFonts[0]->GetGlyph(u'?', 0)->bounds.xmax, 200);
    EXPECT_EQ(plainFonts[0]->GetGlyph(0x1200, 0), nullptr);
}

// A version-5 font lists the letters its code page lacks under the replacement code, a space,
// after the real space (and 0x81, which names no character, decodes to a space as well): each
// glyph keeps a code of its own, so a static text shows the glyph of every index it names. A
// glyph that draws something is no space even when it comes first.
TEST(SwfFontImportTest, GlyphsSharingACodeEachKeepTheirOwn) {
    struct Case {
        std::uint8_t flags;
        std::size_t blank;     // the glyph without an outline
        std::u16string codes;  // of the glyphs in table order
    };
    const Case cases[] = {
        {0x10, 0, u"\u0020\u1200\u1201a\u1202"},  // ANSI
        {0x40, 0, u"\u0020\u1200\u1201a\u1202"},  // ShiftJIS
        {0x10, 3, u"\u1200\u1201\u1202a\u1203"},  // no real space
        {0x00, 0, u"   a "},                      // neither: later glyphs replace earlier ones
    };
    for (const Case& c : cases) {
        Imported imported(Movie(
            Join({DefineFont2("NoSuchFontQv", c.flags, {' ', ' ', ' ', 'a', 0x81}, {}, c.blank),
                  DefineText({2, 0, 3, 1, 4})}),
            5));
        ASSERT_TRUE(imported.ok);
        const auto fonts = BinsOf<FontBin>(imported.dictionary, BinKind::kFont);
        const auto texts = BinsOf<TextBin>(imported.dictionary, BinKind::kText);
        ASSERT_EQ(fonts.size(), 1u);
        ASSERT_EQ(texts.size(), 1u);
        std::u16string codes;
        for (const TextRecord& record : texts[0]->Records()) {
            if (record.type == TextRecordType::kText) {
                codes.append(record.codes.begin(), record.codes.end());
            }
        }
        const std::u16string expected = {c.codes[2], c.codes[0], c.codes[3], c.codes[1],
                                         c.codes[4]};
        EXPECT_EQ(codes, expected) << int{c.flags};
        if (c.flags == 0) continue;
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            const GlyphRecord* glyph = fonts[0]->GetGlyph(c.codes[i], 0);
            ASSERT_NE(glyph, nullptr) << i;
            EXPECT_EQ(glyph->bounds.xmax - glyph->bounds.xmin,
                      i == c.blank ? 0 : 500 + 100 * static_cast<int>(i))
                << int{c.flags} << " glyph " << i;
        }
    }
}

TEST(SwfFontImportTest, FontInfoWhoseCodeCountDiffersDefinesNoFont) {
    Imported imported(
        Movie(Join({DefineFont({100, 200}), DefineFontInfo("X", 0, {'A'}), DefineText({0})})));
    EXPECT_TRUE(imported.ok);
    EXPECT_TRUE(BinsOf<FontBin>(imported.dictionary, BinKind::kFont).empty());
    // The text has no font to set with: it is dropped, the import goes on.
    EXPECT_TRUE(BinsOf<TextBin>(imported.dictionary, BinKind::kText).empty());
}

TEST(SwfFontImportTest, DefineFont2KeepsItsLayoutAndSignedAdvances) {
    Imported imported(Movie(Join({DefineFont2("NoSuchFontQv", 0x20, {'a', 'b'}, {-120, 700})})));
    ASSERT_TRUE(imported.ok);
    const auto fonts = BinsOf<FontBin>(imported.dictionary, BinKind::kFont);
    ASSERT_EQ(fonts.size(), 1u);
    const FontBin& font = *fonts[0];
    EXPECT_EQ(font.GetGlyph(u'a', 0)->advance, -120);
    EXPECT_EQ(font.GetGlyph(u'b', 0)->advance, 700);
    EXPECT_EQ(font.GetGlyph(u'b', 0)->bounds.xmax, 600);
    EXPECT_EQ(font.Descriptor().ascent, 900);
    EXPECT_EQ(font.Descriptor().leading, -10);
    EXPECT_NE(font.flags & kFontFlagNeedsLayout, 0u);
    EXPECT_NE(font.flags & kFontFlagPixelAlign, 0u);  // SmallText in version 6
    EXPECT_EQ(imported.dictionary.FindBin(1, BinKind::kFont), fonts[0]);
}

TEST(SwfFontImportTest, MarkupImportReusesAFontOfTheSameNameAndStyle) {
    const Bytes movie = Movie(Join({DefineFont2("_sans", 0, {'a'}, {500})}));
    MarkupImported imported(movie);
    ASSERT_TRUE(imported.ok);
    // A device font name gives no "not found" warning, whatever serves it.
    EXPECT_FALSE(imported.HasMessage(kFontSubstituteWarningCode));
    imported.Read(Movie(Join({DefineFont2("_sans", 0, {'a', 'b'}, {800, 900})})));
    ASSERT_TRUE(imported.ok);
    const auto fonts = BinsOf<FontBin>(imported.dictionary, BinKind::kFont);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0]->GetGlyph(u'a', 0)->advance, 800);
    EXPECT_NE(fonts[0]->GetGlyph(u'b', 0), nullptr);
    // An unknown family binds to a substitute with a warning.
    MarkupImported other(Movie(DefineFont2("NoSuchFontQv", 0, {'a'})));
    EXPECT_TRUE(other.HasMessage(kFontSubstituteWarningCode));
}

TEST(SwfFontImportTest, TextFieldsKeepTheirPropertiesAndNeedTheirFont) {
    Imported imported(Movie(Join({DefineFont2("NoSuchFontQv", 0, {'a'}, {500}),
                                  DefineEditText("caf\xC3\xA9", 0x20A5 | 0x4000 | 0x0400)})));
    ASSERT_TRUE(imported.ok);
    const auto fields = BinsOf<TextFieldBin>(imported.dictionary, BinKind::kTextField);
    ASSERT_EQ(fields.size(), 1u);
    TextFieldBin& field = *fields[0];
    EXPECT_EQ(std::u16string(field.Text()), u"caf\u00e9");
    EXPECT_STREQ(field.VariableName(), "v");
    EXPECT_EQ(field.FontHeight(), 400u);
    EXPECT_EQ(field.Color(), 0xFF008000u);
    EXPECT_EQ(field.Align(), 2u);
    EXPECT_EQ(static_cast<std::int16_t>(field.Leading()), -5);
    EXPECT_EQ(field.GetBounds().xmax, 2000);
    // AutoSize is kept (version 6), WasStatic is not.
    EXPECT_EQ(field.flags, 0x20A5u | 0x4000u);
    ASSERT_EQ(field.FontIds().size(), 1u);
    EXPECT_EQ(field.FontIds()[0], 1u);

    // A field whose font is not defined: message 12, no field.
    Imported missing(Movie(DefineEditText("x")));
    EXPECT_TRUE(missing.HasMessage(12));
    EXPECT_TRUE(BinsOf<TextFieldBin>(missing.dictionary, BinKind::kTextField).empty());
}

TEST(SwfFontImportTest, MarkupImportExpandsFieldTextsAndRaisesTheVersion) {
    MarkupImported imported;
    imported.state.Variables().SetText(u"media.flash.version", u"5");
    imported.state.Variables().SetText(u"who", u"Zo\u00eb");
    imported.Read(
        Movie(Join({DefineFont2("_sans", 0, {'a'}, {500}), DefineEditText("Hi {who}")}), 5));
    ASSERT_TRUE(imported.ok);
    const auto fields = BinsOf<TextFieldBin>(imported.dictionary, BinKind::kTextField);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(std::u16string(fields[0]->Text()), u"Hi Zo\u00eb");
    double version = 0;
    ASSERT_TRUE(imported.state.Variables().GetNumber(u"media.flash.version", version));
    EXPECT_EQ(version, 6.0);
}

TEST(SwfFontImportTest, FontTagsThatDoNotHoldTogetherAreSkipped) {
    // The code table offset of a DefineFont2 pointing past the body.
    Bytes font = DefineFont2("NoSuchFontQv", 0, {'a', 'b'});
    font[2 + 4 + 1 + 12 + 2 + 4] = 0xF0;
    Imported outside(Movie(font));
    EXPECT_TRUE(outside.ok);
    EXPECT_TRUE(outside.HasMessage(1104));
    EXPECT_TRUE(BinsOf<FontBin>(outside.dictionary, BinKind::kFont).empty());
    // Every cut of a font, a text and a field inside its body imports or fails cleanly.
    const std::vector<Bytes> tags = {DefineFont({100, 200}), DefineFontInfo("Q", 0, {'a', 'b'}),
                                     DefineFont2("Q", 0, {'a'}, {5}), DefineText({0, 1}),
                                     DefineEditText("text")};
    Bytes before;
    for (const Bytes& tag : tags) {
        const std::uint16_t header = static_cast<std::uint16_t>(tag[0] | tag[1] << 8);
        const std::size_t start = (header & 0x3F) == 0x3F ? 6 : 2;
        for (std::size_t cut = start; cut < tag.size(); ++cut) {
            const Bytes cutTag = Tag(static_cast<std::uint16_t>(header >> 6),
                                     Bytes(tag.begin() + static_cast<std::ptrdiff_t>(start),
                                           tag.begin() + static_cast<std::ptrdiff_t>(cut)));
            Imported verbatim(Movie(Join({before, cutTag})));
            MarkupImported markup(Movie(Join({before, cutTag})));
        }
        Append(before, tag);
    }
}

TEST(SwfFontImportTest, MarkupFieldsBecomeTheClipTheyCompileTo) {
    const Bytes movie =
        Movie(Join({DefineFont2("_sans", 0, {'a'}, {500}), DefineEditText("<b>X</b> {who}"),
                    Tag(26, {0x02, 1, 0, 3, 0})}));
    for (const char16_t* required : {u"0", u"1"}) {
        MarkupImported imported;
        imported.state.Variables().SetText(u"system.mmltagrequired", required);
        std::u16string markup;
        Rect bounds{};
        std::uint32_t height = 0;
        imported.hooks.compileMarkupField = [&](const SwfMarkupField& field) {
            markup = field.markup;
            bounds = field.bounds;
            height = field.fontHeight;
            auto clip = std::make_unique<MovieClipBin>();
            std::int32_t id = -1;
            return imported.dictionary.AddBin(clip, 0, &id) == kAddBinAdded ? id : -1;
        };
        imported.Read(movie);
        ASSERT_TRUE(imported.ok);
        std::vector<const ControlRecord*> places;
        for (const ControlRecord& record : RootClip(imported.dictionary)->Records()) {
            if (record.type == ControlType::kPlace) places.push_back(&record);
        }
        ASSERT_EQ(places.size(), 1u);
        ASSERT_NE(places[0]->character, nullptr);
        if (std::u16string(required) == u"0") {
            // Any element at the start is markup: the clip takes the field's place.
            EXPECT_EQ(places[0]->character->Kind(), BinKind::kMovieClip);
            EXPECT_EQ(markup, u"<b>X</b> {who}");
            EXPECT_EQ(bounds.xmax, 2000);
            EXPECT_EQ(height, 400u);
        } else {
            // Without an <mml> element the text stays a field.
            EXPECT_EQ(places[0]->character->Kind(), BinKind::kTextField);
            EXPECT_TRUE(markup.empty());
        }
    }
}

TEST(SwfFontImportTest, TheDebugWindowsLogStaysAField) {
    // An earlier compile's log quotes markup; its field is never compiled.
    const Bytes movie =
        Movie(Join({DefineFont2("_sans", 0, {'a'}, {500}),
                    DefineEditText("The <State> tag is only allowed inside a <Button> tag", 0x20A5,
                                   "__quenvarLogText")}));
    MarkupImported imported;
    bool compiled = false;
    imported.hooks.compileMarkupField = [&compiled](const SwfMarkupField&) {
        compiled = true;
        return -1;
    };
    imported.Read(movie);
    ASSERT_TRUE(imported.ok);
    EXPECT_FALSE(compiled);
    const auto fields = BinsOf<TextFieldBin>(imported.dictionary, BinKind::kTextField);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(std::u16string(fields[0]->Text()),
              u"The <State> tag is only allowed inside a <Button> tag");
}

// --- sounds, buttons, names and scripts ----------------------------------------------------

const NativeBin* RawTagOf(MovieDictionary& dictionary, std::uint32_t code) {
    for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
        const auto* native = dynamic_cast<NativeBin*>(dictionary.EntryAt(i)->bin);
        if (native != nullptr && native->BinType() == code) return native;
    }
    return nullptr;
}

TEST(SwfImportTest, StreamTagsKeepEveryByte) {
    // Sound stream heads and blocks and SetTabIndex name no character: an import that gives
    // new ids must not read their first bytes as one.
    const std::vector<Bytes> tags = {
        Tag(18, {0x0A, 0x2A, 0x00, 0x09}),              // SoundStreamHead: MP3, 22 kHz, 16-bit
        Tag(45, {0x0A, 0x2A, 0x99, 0x08, 0x00, 0x00}),  // SoundStreamHead2
        Tag(19, {0x80, 0x04, 0x00, 0x00, 0xFF, 0xF3}),  // SoundStreamBlock: 1152 samples
        Tag(66, {7, 0, 3, 0}),                          // SetTabIndex: depth 7, index 3
    };
    for (const Bytes& tag : tags) {
        const std::uint32_t code = (tag[0] | tag[1] << 8) >> 6;
        MarkupImported imported(Movie(Join({RedSquare(), tag})));
        ASSERT_TRUE(imported.ok) << code;
        const NativeBin* kept = RawTagOf(imported.dictionary, code);
        ASSERT_NE(kept, nullptr) << code;
        EXPECT_EQ(Bytes(kept->Data().begin(), kept->Data().end()), tag) << code;
        EXPECT_TRUE(kept->IdReferences().empty()) << code;
    }
}

// DefineSound of `id`: 5.5 kHz 8-bit mono, uncompressed, two samples.
Bytes DefineSound(std::uint8_t id) {
    return Tag(14, {id, 0, 0x00, 2, 0, 0, 0, 0x80, 0x80});
}

// DefineButton2 (movie id 2) showing character 1 in every state.
Bytes ButtonOfSquare() {
    return Tag(34, {2, 0, 0x00, 0, 0, 0x0F, 1, 0, 1, 0, 0x00, 0x00, 0x00});
}

TEST(SwfImportTest, ButtonSoundsFillTheirSlots) {
    // Entries: none; sound 5 looping 3 times with one envelope point; sound 9, never defined;
    // sound 7 stopping.
    Bytes sounds = {2, 0, 0, 0};
    Append(sounds, {5, 0, 0x0C, 3, 0, 1, 0x44, 0xAC, 0, 0, 0x00, 0x80, 0x00, 0x40});
    Append(sounds, {9, 0, 0x00});
    Append(sounds, {7, 0, 0x20});
    Imported imported(Movie(
        Join({RedSquare(), DefineSound(5), DefineSound(7), ButtonOfSquare(), Tag(17, sounds)})));
    ASSERT_TRUE(imported.ok);
    const auto buttons = BinsOf<ButtonBin>(imported.dictionary, BinKind::kButton);
    ASSERT_EQ(buttons.size(), 1u);
    const auto slots = buttons[0]->SoundSlots();
    EXPECT_EQ(slots[kButtonSoundRollOut].soundId, -1);
    EXPECT_EQ(slots[kButtonSoundPress].soundId, -1);
    EXPECT_TRUE(imported.HasMessage(1105));
    const ButtonSoundSlot& over = slots[kButtonSoundRollOver];
    EXPECT_EQ(over.soundId, 5);
    EXPECT_EQ(over.audioInfo.styleFlags, kAudioInfoStart);
    EXPECT_EQ(over.audioInfo.loopCount, 3);
    EXPECT_EQ(over.audioInfo.inPoint, -1);
    ASSERT_EQ(over.audioInfo.envelope.size(), 1u);
    EXPECT_EQ(over.audioInfo.envelope[0].position, 44100u);
    EXPECT_EQ(over.audioInfo.envelope[0].leftLevel, 0x8000u);
    EXPECT_EQ(over.audioInfo.envelope[0].rightLevel, 0x4000u);
    EXPECT_EQ(slots[kButtonSoundRelease].soundId, 7);
    EXPECT_EQ(slots[kButtonSoundRelease].audioInfo.styleFlags, kAudioInfoStop);
    // The button writes its sounds itself: no copy of the tag stays.
    EXPECT_EQ(RawTagOf(imported.dictionary, 17), nullptr);

    // An envelope cut short ends the tag; the sounds before it stay.
    Bytes cut = {2, 0, 7, 0, 0x00, 5, 0, 0x08, 2, 0, 0, 0, 0};
    Imported partly(
        Movie(Join({RedSquare(), DefineSound(5), DefineSound(7), ButtonOfSquare(), Tag(17, cut)})));
    ASSERT_TRUE(partly.ok);
    EXPECT_TRUE(partly.HasMessage(1104));
    const auto partSlots = BinsOf<ButtonBin>(partly.dictionary, BinKind::kButton)[0]->SoundSlots();
    EXPECT_EQ(partSlots[kButtonSoundRollOut].soundId, 7);
    EXPECT_EQ(partSlots[kButtonSoundRollOver].soundId, -1);
}

TEST(SwfImportTest, NameCharacterGivesItsCharacterAnAlias) {
    // An empty sprite (movie id 3) named "clip".
    const Bytes sprite = Tag(39, {3, 0, 1, 0, 0x40, 0x00, 0x00, 0x00});
    MarkupImported imported(Movie(Join({sprite, Tag(40, {3, 0, 'c', 'l', 'i', 'p', 0})})));
    ASSERT_TRUE(imported.ok);
    const DictionaryEntry* named = imported.dictionary.FindByAlias("clip");
    ASSERT_NE(named, nullptr);
    ASSERT_NE(named->bin, nullptr);
    EXPECT_EQ(named->bin->Kind(), BinKind::kMovieClip);
    // The tag is kept for SWF output, naming the sprite by its new id.
    const NativeBin* kept = RawTagOf(imported.dictionary, 40);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->IdReferences().size(), 1u);
    EXPECT_EQ(static_cast<std::int32_t>(kept->IdReferences()[0]), named->bin->Id());
}

TEST(SwfImportTest, ScriptsTargetTheMoviesVersion) {
    const Bytes code = {0x96, 0x04, 0x00, 0x00, 'h', 'i', 0x00, 0x26, 0x00};
    Bytes init = {3, 0};
    Append(init, code);
    const Bytes movie =
        Movie(Join({Tag(39, {3, 0, 1, 0, 0x40, 0x00, 0x00, 0x00}), Tag(12, code), Tag(59, init)}));
    for (const char16_t* version : {u"7", u"5"}) {
        MarkupImported imported;
        imported.state.Variables().SetText(u"media.flash.version", version);
        imported.Read(movie);
        ASSERT_TRUE(imported.ok);
        const auto scripts = BinsOf<ScriptBin>(imported.dictionary, BinKind::kScript);
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(scripts[0]->targetVersion_, version[0] - u'0');
        const auto clips = BinsOf<MovieClipBin>(imported.dictionary, BinKind::kMovieClip);
        const ScriptBin* initScript = nullptr;
        for (MovieClipBin* clip : clips) {
            if (clip->GetInitScript(nullptr) != nullptr) initScript = clip->GetInitScript(nullptr);
        }
        ASSERT_NE(initScript, nullptr);
        EXPECT_EQ(initScript->targetVersion_, version[0] - u'0');
    }
}

}  // namespace
}  // namespace quenvar
