/*
 * Runs SwfWriter on small hand-built dictionaries and checks the result byte by byte, through
 * swfdump and in swfplay. The fixture holds a dictionary with a root clip and the settings, and
 * its helpers add bins and place them. Produce then takes a fresh writer through the order it
 * needs: dictionary, root, Configure, WriteAll, Finish, TakeOutput. The larger tests compare the
 * dumped list of tags with the order in which the clips were filled. Others cover the settings,
 * compression, the debugger tag and the cases in which the writer refuses to work.
 */
#include "engine/output/swf_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/variable_store.h"
#include "engine/movie/morph_shape_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/native_bin.h"
#include "engine/movie/script_bin.h"
#include "engine/movie/shape_bin.h"
#include "engine/output/tests/swf_check.h"

namespace quenvar {
namespace {

using swf_check::Bytes;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// trace("<letter>") as action byte code.
std::vector<std::uint8_t> TraceCode(char letter) {
    // Only the fifth byte depends on the letter, so all these scripts have the same length and
    // differ in nothing else.
    return {0x96, 0x03, 0x00, 0x00, static_cast<std::uint8_t>(letter), 0x00, 0x26, 0x00};
}

// Hands the script finished byte code, so no script source is needed in these tests.
std::unique_ptr<ScriptBin> MakeScript(char letter) {
    auto script = std::make_unique<ScriptBin>();
    const auto code = TraceCode(letter);
    script->SetByteCode(code.data(), static_cast<std::uint32_t>(code.size()));
    script->standaloneMark_ = 0;
    return script;
}

// The index of the first line that contains `text`, or -1.
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    // A negative start is treated as 0, which lets a caller pass on the -1 of an earlier search.
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i) {
        if (lines[i].find(text) != std::string::npos) return i;
    }
    return -1;
}

// Counts lines, not occurrences: a line that contains the text twice counts once.
int CountLines(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

// Shared ground for the writer tests. Each test gets a new dictionary whose root clip is still
// empty, and the tests add to it through root_.
class SwfWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateRootClip(dictionary_), 1);
        root_ = RootClip(dictionary_);
        // Compression is on by default, at level 9. It is turned off here so that tests can look
        // at the output bytes directly.
        Set(u"media.compress", u"0");
    }

    void Set(std::u16string_view name, std::u16string_view value) {
        state_.Variables().SetText(name, value);
    }

    // The id goes in as a wish and comes back as the one assigned, with -1 leaving the choice to
    // the dictionary. The entry is remembered in lastEntry_ until the next Add replaces it, so use
    // it straight away.
    template <typename T>
    std::int32_t Add(std::unique_ptr<T> bin, std::int32_t id = -1) {
        DictionaryEntry* entry = nullptr;
        EXPECT_EQ(dictionary_.AddBin(bin, 0, &id, &entry), kAddBinAdded);
        lastEntry_ = entry;
        return id;
    }

    // A filled square of the colour with a black outline.
    std::int32_t AddSquare(std::uint32_t colour, std::int32_t x, std::int32_t y,
                           std::int32_t side) {
        auto shape = std::make_unique<ShapeBin>();
        shape->SetSolidFill(colour, kFillSideLeft, 0);
        shape->SetLineStyle(0xFF000000, 20, 0);
        shape->Rectangle(x, y, x + side, y + side, 1);
        return Add(std::move(shape));
    }

    // Sets the matrix flag only when a matrix is given, so that flags and arguments always agree.
    void Place(MovieClipBin& clip, std::int32_t id, std::uint32_t depth,
               const Matrix* matrix = nullptr) {
        const std::uint32_t flags = kPlaceHasCharacter | (matrix != nullptr ? kPlaceHasMatrix : 0);
        ASSERT_EQ(clip.AddPlace(flags, depth, static_cast<std::uint32_t>(id), nullptr, matrix,
                                nullptr, nullptr, 0, 0, nullptr),
                  1);
    }

    // What the session does with a writer; empty bytes when a step fails.
    Bytes Produce(int* allResult = nullptr) {
        // A new writer for every call, which is how one test can write the same model twice under
        // different settings.
        SwfWriter writer;
        writer.SetDictionary(&dictionary_);
        if (!writer.AttachRoot(dictionary_.RootEntry()) || !writer.Configure(state_)) return {};
        const int all = writer.WriteAll();
        // Stored before the early return, so the caller sees a failed WriteAll. When an earlier
        // step fails, the caller's variable is left alone.
        if (allResult != nullptr) *allResult = all;
        if (!all) return {};
        writer.Finish();
        std::uint32_t length = 0;
        const OutputBytes bytes = writer.TakeOutput(&length);
        if (!bytes) return {};
        // Copies the bytes out, because the buffer goes away with the local variable.
        return Bytes(bytes.get(), bytes.get() + length);
    }

    std::vector<std::string> Dump(const Bytes& movie, const std::string& name) {
        return swf_check::DumpMovie(movie, "writer_" + name);
    }

    MovieDictionary dictionary_;
    // Points into the dictionary, which owns the clip.
    MovieClipBin* root_ = nullptr;
    CompileState state_;
    // The entry of the most recent Add, for tests that change an alias or an output mask.
    DictionaryEntry* lastEntry_ = nullptr;
};

// ShowFrame is never called on the root, yet one frame comes out: the writer closes the last frame
// itself.
TEST_F(SwfWriterTest, EmptyRootIsOneEmptyFrame) {
    Set(u"media.width", u"11000");
    Set(u"media.height", u"8000");
    Set(u"media.framerate", u"12.5");
    Set(u"media.color", u"#123456");
    // 15-bit RECT fields (11000 needs 15 bits signed), 12.5 fps as 8.8, one frame,
    // SetBackgroundColor, ShowFrame, End.
    const Bytes expected = {'F',  'W',  'S',  5,    30,   0,    0,    0,    0x78, 0x00,
                            0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x80, 0x0C, 0x01,
                            0x00, 0x43, 0x02, 0x12, 0x34, 0x56, 0x40, 0x00, 0x00, 0x00};
    // The length field counts the whole file: 8 bytes of fixed header, 9 of rectangle (5 + 4 * 15
    // = 65 bits), 4 for frame rate and count, 5 for the colour and 2 each for the closing two tags
    // make 30. The rate is 12.5 * 256 = 3200, or 0x0C80, low byte first.
    EXPECT_EQ(Produce(), expected);
}

TEST_F(SwfWriterTest, CompressionOnlyWhenItShrinks) {
    struct Case {
        const char16_t* compress;
        std::uint32_t level;
        bool bigBody;
        char signature;
    };
    // The setting takes words as well as numbers: no is 0, yes is 6, a negative number becomes 9.
    // The last row keeps level 9 and still expects the uncompressed signature, because so small a
    // body does not shrink.
    const Case cases[] = {
        {u"no", 0, true, 'F'}, {u"yes", 6, true, 'C'}, {u"-3", 9, true, 'C'},
        {u"4", 4, true, 'C'},  {u"9", 9, false, 'F'},  // last: empties the root
    };
    // A body that deflates well: forty squares of one colour.
    for (int i = 0; i < 40; ++i) Place(*root_, AddSquare(0xFF00FF00, 0, 0, 100 + i), i + 1);
    // The order of the rows matters, since the root stays empty once it has been cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        Set(u"media.compress", c.compress);
        if (!c.bigBody) root_->Clear();
        SwfWriter writer;
        writer.SetDictionary(&dictionary_);
        ASSERT_EQ(writer.AttachRoot(dictionary_.RootEntry()), 1);
        ASSERT_EQ(writer.Configure(state_), 1);
        EXPECT_EQ(writer.CompressLevel(), c.level);
        ASSERT_EQ(writer.WriteAll(), 1);
        ASSERT_EQ(writer.Finish(), 1);
        std::uint32_t length = 0;
        const std::uint8_t* bytes = writer.GetOutput(&length);
        ASSERT_GT(length, 8u);
        EXPECT_EQ(bytes[0], c.signature);
        // The version in the header is the same for both signatures.
        EXPECT_EQ(bytes[3], 5);
        EXPECT_NE(writer.GetOutput(nullptr), nullptr);
        // Comes last because it takes the buffer away from the writer, whereas GetOutput only
        // lends it. Both accept a null length.
        EXPECT_NE(writer.TakeOutput(nullptr), nullptr);
    }
}

TEST_F(SwfWriterTest, SettingsTable) {
    struct Case {
        std::vector<std::pair<const char16_t*, const char16_t*>> settings;
        std::uint32_t version;
        FontTargetEncoding encoding;
    };
    // The older name media.flashversion wins when it holds a number, as 7 does over 5, and is
    // passed over when it does not. Fractions are cut off, so 5.9 gives 5, and -4 gives 5 as well.
    // The codepage counts only below version 6; from there on the encoding is Unicode.
    const Case cases[] = {
        {{{u"media.flashversion", u"7"}, {u"media.flash.version", u"5"}},
         7,
         FontTargetEncoding::kUnicode},
        {{{u"media.flashversion", u"x"}, {u"media.flash.version", u"5.9"}},
         5,
         FontTargetEncoding::kWindows1252},
        {{{u"media.flash.version", u"5"}, {u"media.flash.codepage", u"Shift_JIS"}},
         5,
         FontTargetEncoding::kShiftJis},
        {{{u"media.flash.version", u"6"}, {u"media.flash.codepage", u"Shift_JIS"}},
         6,
         FontTargetEncoding::kUnicode},
        {{{u"media.flash.version", u"-4"}}, 5, FontTargetEncoding::kWindows1252},
    };
    for (const Case& c : cases) {
        // A state of its own for each row, so that neither the fixture's settings nor those of the
        // row before leak in.
        CompileState state;
        for (const auto& [name, value] : c.settings) state.Variables().SetText(name, value);
        SwfWriter writer;
        writer.SetDictionary(&dictionary_);
        ASSERT_EQ(writer.AttachRoot(dictionary_.RootEntry()), 1);
        ASSERT_EQ(writer.Configure(state), 1);
        EXPECT_EQ(writer.Version(), c.version);
        EXPECT_EQ(writer.TargetEncoding(), c.encoding);
    }
    // Settings that are not numbers keep the defaults.
    CompileState state;
    state.Variables().SetText(u"media.width", u"wide");
    state.Variables().SetText(u"media.framerate", u"fast");
    state.Variables().SetText(u"system.zlibcompression", u"x");
    state.Variables().SetText(u"media.protect", u"yes");
    SwfWriter writer;
    writer.SetDictionary(&dictionary_);
    ASSERT_EQ(writer.AttachRoot(dictionary_.RootEntry()), 1);
    ASSERT_EQ(writer.Configure(state), 1);
    // The width setting was not a number, so this is the built-in default, as are the frame rate
    // and the zlib level below.
    EXPECT_EQ(writer.Width(), 600);
    EXPECT_EQ(writer.FrameRate(), 12.0f);
    EXPECT_EQ(writer.ZlibLevel(), 6);
    // No compression setting was made in this state, which shows the default that the fixture
    // switches off.
    EXPECT_EQ(writer.CompressLevel(), 9u);
    EXPECT_TRUE(writer.ProtectFlag());
    EXPECT_FALSE(writer.DebugFlag());
}

// One writer goes through all the refusals, so the test also shows that a refused step can be
// followed by a valid one.
TEST_F(SwfWriterTest, RefusesMissingOrWrongRoot) {
    SwfWriter writer;
    EXPECT_EQ(writer.Configure(state_), 0);  // no dictionary, no root
    writer.SetDictionary(&dictionary_);
    DictionaryEntry empty;
    // The entry holds no bin, so there is nothing to attach.
    EXPECT_EQ(writer.AttachRoot(&empty), 0);
    EXPECT_EQ(writer.Configure(state_), 0);
    const std::int32_t shapeId = AddSquare(0xFF0000FF, 0, 0, 100);
    // AttachRoot accepts an entry of any kind that holds a bin. Whether it is a movie clip is
    // checked only in Configure.
    ASSERT_EQ(writer.AttachRoot(dictionary_.FindById(shapeId)), 1);
    EXPECT_EQ(writer.Configure(state_), 0);  // the root is not a movie clip
    // WriteAll does not run on a writer whose Configure failed.
    EXPECT_EQ(writer.WriteAll(), 0);
}

TEST(CreateMediaOutput, SwfWriterForKindZero) {
    const auto swf = CreateMediaOutput(OutputKind::kSwf);
    ASSERT_NE(swf, nullptr);
    // The factory returns a general output type, so the cast is what proves which writer is behind
    // it.
    EXPECT_NE(dynamic_cast<SwfWriter*>(swf.get()), nullptr);
}

// The accepted form is the prefix $1$, a salt of up to eight characters, another dollar sign and
// exactly 22 characters of digest. The second line uses the longest salt, and a digest with a dot,
// a slash and capital letters.
TEST(SwfDebugPasswordHash, WellFormedOnly) {
    EXPECT_TRUE(IsDebugPasswordHash(u"$1$ab$0123456789abcdefghijkl"));
    EXPECT_TRUE(IsDebugPasswordHash(u"$1$saltsalt$./0123456789ABCDEFGHIJ"));
    EXPECT_FALSE(IsDebugPasswordHash(u""));
    EXPECT_FALSE(IsDebugPasswordHash(u"$1$ab$0123456789abcdefghijk"));          // digest too short
    EXPECT_FALSE(IsDebugPasswordHash(u"$1$ab$0123456789abcdefghijkl!"));        // too long
    EXPECT_FALSE(IsDebugPasswordHash(u"$1$saltsalts$0123456789abcdefghijkl"));  // salt too long
    EXPECT_FALSE(IsDebugPasswordHash(u"$2$ab$0123456789abcdefghijkl"));
    EXPECT_FALSE(IsDebugPasswordHash(u"$1$a b$0123456789abcdefghijk"));
}

// The tag depends on two things: debugging is turned on, and the hash is well formed. The version
// then selects the code, 58 for version 5 and 64 for version 6.
TEST_F(SwfWriterTest, DebuggerTagOnlyWithConfiguredHash) {
    struct Case {
        const char16_t* version;
        const char16_t* hash;  // null: not set
        int code;              // 0: no debugger tag
    };
    const Case cases[] = {
        {u"5", u"$1$ab$0123456789abcdefghijkl", 58},
        {u"6", u"$1$ab$0123456789abcdefghijkl", 64},
        {u"6", nullptr, 0},
        {u"6", u"secret", 0},
    };
    for (const Case& c : cases) {
        Set(u"media.flash.version", c.version);
        Set(u"media.debug", u"1");
        if (c.hash != nullptr) {
            Set(u"media.debugpasswordhash", c.hash);
        } else {
            // The settings live on from row to row, so the hash of the row before has to be
            // removed explicitly.
            state_.Variables().Remove(u"media.debugpasswordhash");
        }
        const Bytes movie = Produce();
        ASSERT_FALSE(movie.empty());
        // After the header's fixed part comes SetBackgroundColor (5 bytes), then the tag.
        const std::size_t rectBytes = (5 + 4 * ((movie[8] >> 3) & 0x1F) + 7) / 8;
        const std::size_t tag = 8 + rectBytes + 4 + 5;
        // A tag begins with a 16-bit number, low byte first, that has the code in its upper ten
        // bits and the body length in the lower six.
        const int code = (movie[tag] | movie[tag + 1] << 8) >> 6;
        if (c.code == 0) {
            // Without a debugger tag the empty root's only frame follows directly.
            EXPECT_EQ(code, kSwfTagShowFrame);
            continue;
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(movie[tag] & 0x3F, 31);  // 2 + 28 + 1 bytes of body, 33 with the header
        // The tag header and the two bytes before the hash put its first character at offset 4.
        // The 28 characters end at 32, where the terminator is checked next.
        EXPECT_EQ(std::string(movie.begin() + tag + 4, movie.begin() + tag + 32),
                  "$1$ab$0123456789abcdefghijkl");
        EXPECT_EQ(movie[tag + 32], 0);
    }
}

// One movie built through the model's own operations, read back by the independent parser.
class SwfWriterMovieTest : public SwfWriterTest {
protected:
    // Fills the dictionary and two frames of the root. Bins added without a wished id are numbered
    // in the order of adding, shape 1, morph 2, native 3, square 4 and sprite 5, and the test
    // below compares against these numbers. Adding a bin in between would shift them.
    void BuildMovie() {
        Set(u"media.width", u"8000");
        Set(u"media.height", u"6000");
        Set(u"media.framerate", u"24");
        Set(u"media.color", u"#ffffff");
        Set(u"media.flash.version", u"6");

        // Every edge kind and fill kind.
        auto shape = std::make_unique<ShapeBin>();
        shape->SetSolidFill(0xFFFF0000, kFillSideLeft, 0);
        shape->SetLineStyle(0xFF000000, 40, 0);
        shape->Rectangle(400, 400, 2400, 2400, 1);
        const GradientRecord stops[] = {{0xFF0000FF, 0}, {0xFF00FF00, 255}};
        shape->SetGradientFill(FillType::kLinearGradient, stops, nullptr, kFillSideLeft, 0);
        shape->MoveTo(3000, 400);
        shape->CurveTo(4000, 400, 4000, 1400);
        // SWF shapes have only straight and quadratic edges, so this cubic curve has to be
        // converted on the way.
        shape->CubicTo(4000, 2400, 3000, 2400, 3000, 1400);
        shape->LineTo(3000, 400);
        shape->SetGradientFill(FillType::kRadialGradient, stops, nullptr, kFillSideLeft, 0);
        shape->Ellipse(5000, 1400, 500, 500, 1);
        // A scale of 20 in 16.16 fixed point, which makes one bitmap pixel 20 twips, or one pixel
        // on the stage.
        const Matrix bitmapMatrix = {20 << 16, 0, 0, 20 << 16, 0, 0};
        // No bin has the id 77. The shape merely names it, and the test expects the number to come
        // through unchanged.
        shape->SetFillStyle(FillType::kBitmapTiled, 77, &bitmapMatrix, kFillSideLeft);
        shape->Rectangle(6000, 400, 6400, 800, 1);
        shapeId_ = Add(std::move(shape));

        auto morph = std::make_unique<MorphShapeBin>();
        morph->StartShape().SetSolidFill(0xFF00FF00, kFillSideLeft, 0);
        morph->StartShape().Rectangle(0, 0, 400, 400, 1);
        morph->EndShape().SetSolidFill(0xFF0000FF, kFillSideLeft, 0);
        morph->EndShape().Rectangle(0, 0, 800, 800, 1);
        morphId_ = Add(std::move(morph));

        // A complete ScriptLimits tag (code 65): recursion depth 256, time-out 15 s.
        auto native = std::make_unique<NativeBin>();
        const std::uint8_t tag[] = {0x44, 0x10, 0x00, 0x01, 0x0F, 0x00};
        native->SetData(tag);
        native->SetFamily(kNativeFamilyCopied);
        nativeId_ = Add(std::move(native));

        // A sprite of two frames holding the square, with a frame script and an init script.
        squareId_ = AddSquare(0xFF0000FF, 0, 0, 600);
        auto sprite = std::make_unique<MovieClipBin>();
        // Fetched before the clip moves into the dictionary, because it is filled only after it
        // has its id.
        MovieClipBin* spriteClip = sprite.get();
        spriteId_ = Add(std::move(sprite));
        // Must follow the sprite's Add directly, since the next Add changes lastEntry_.
        ASSERT_EQ(dictionary_.SetAlias(lastEntry_, "spriteAlias"), 1);
        Place(*spriteClip, squareId_, 1);
        const std::int32_t spriteScript = Add(MakeScript('s'), kDrawInternalId);
        spriteClip->AddRefAtEnd(static_cast<std::uint32_t>(spriteScript));
        spriteClip->ShowFrame();
        // Belongs to the second frame, which is left open here and closed by the writer. That
        // makes the frame count 2.
        spriteClip->AddLabel("inner", -1);
        spriteClip->SetInitScript(MakeScript('i'), 3);

        // Root frame 0: shape, sprite (moved), morph, native, label, export, frame script.
        const std::int32_t frameScript = Add(MakeScript('f'), kDrawInternalId);
        Place(*root_, shapeId_, 1);
        const Matrix spriteMatrix = {kFixedOne, 0, 0, kFixedOne, 400, 3000};
        Place(*root_, spriteId_, 2, &spriteMatrix);
        Place(*root_, morphId_, 3);
        root_->AddRefAtEnd(static_cast<std::uint32_t>(nativeId_));
        root_->AddLabel("start", -1);
        root_->AddExportAtEnd(static_cast<std::uint32_t>(squareId_), "square");
        root_->AddRefAtEnd(static_cast<std::uint32_t>(frameScript));
        root_->ShowFrame();
        // Frame 1: the shape again at another depth, the morph removed, the script again.
        Place(*root_, shapeId_, 4);
        // The first argument is the depth, at which the morph was placed in the frame before.
        root_->AddRemove(3, 0, 0);
        root_->AddRefAtEnd(static_cast<std::uint32_t>(frameScript));
    }

    std::int32_t shapeId_ = 0;
    std::int32_t morphId_ = 0;
    std::int32_t nativeId_ = 0;
    std::int32_t squareId_ = 0;
    std::int32_t spriteId_ = 0;
};

// The top-level tag type of a dump line (its keys are sorted, so "type" comes last).
int TopType(const std::string& line) {
    // Searches from the end because a sprite's line also contains the types of the tags inside it.
    // The 7 below is the length of the key that was searched for.
    const std::size_t at = line.rfind("\"type\":");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 7);
}

TEST_F(SwfWriterMovieTest, ReadBackAsTheSameTags) {
    QV_REQUIRE_SWFDUMP();
    BuildMovie();
    const Bytes plain = Produce();
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain[0], 'F');
    const auto lines = Dump(plain, "movie");
    ASSERT_GE(lines.size(), 2u);
    // The rate appears in 1/256 steps, so 24 frames a second are 6144.
    EXPECT_EQ(lines[0],
              "{\"header\":{\"frameCount\":2,\"frameRate\":{\"epsilons\":6144},\"frameSize\":{"
              "\"xMax\":8000,\"xMin\":0,\"yMax\":6000,\"yMin\":0},\"swfVersion\":6}}");
    // The parser's tag types: 56 background, 22 shape, 49 place, 24 sprite, 35 export,
    // 19 morph, 55 script limits, 38 label, 31 DoAction, 32 DoInitAction, 58 ShowFrame,
    // 54 remove.
    std::vector<int> types;
    for (std::size_t i = 1; i < lines.size(); ++i) types.push_back(TopType(lines[i]));
    // The order is the order of the root's records, with each definition placed just before its
    // first use. The init action is an exception: it comes after the frame script but still ahead
    // of its ShowFrame.
    const std::vector<int> expected = {56, 22, 49, 22, 24, 35, 49, 19, 49, 55,
                                       38, 35, 31, 32, 58, 49, 54, 31, 58};
    EXPECT_EQ(types, expected);
    if (types != expected) return;
    // Each character is defined once, before its first placement; dependencies first.
    EXPECT_THAT(lines[2], HasSubstr("\"id\":1,"));
    EXPECT_THAT(lines[3], HasSubstr("\"characterId\":1,\"depth\":1,"));
    EXPECT_THAT(lines[4], HasSubstr("\"id\":4,"));
    EXPECT_THAT(lines[5], HasSubstr("\"frameCount\":2,\"id\":5,\"tags\":[{\"characterId\":4,"));
    // Inside the sprite come the script, the first frame, the label, and then the second frame
    // that the writer closed.
    EXPECT_THAT(lines[5], ContainsRegex("\"type\":31\\},\\{\"type\":58\\},\\{\"isAnchor\":false,"
                                        "\"name\":\"inner\",\"type\":38\\},\\{\"type\":58\\}\\]"));
    EXPECT_THAT(lines[6], HasSubstr("{\"id\":5,\"name\":\"spriteAlias\"}"));
    EXPECT_THAT(lines[7], HasSubstr("\"translateX\":400,\"translateY\":3000"));
    EXPECT_THAT(lines[8], HasSubstr("\"path\":[\"S leftFill=1\",\"L400,0 | L800,0\""));
    EXPECT_THAT(lines[9], HasSubstr("\"characterId\":2,\"depth\":3,"));
    EXPECT_THAT(lines[11], HasSubstr("\"name\":\"start\""));
    // The square was already defined for the sprite, so exporting it adds no further definition.
    EXPECT_THAT(lines[12], HasSubstr("{\"id\":4,\"name\":\"square\"}"));
    EXPECT_THAT(lines[14], HasSubstr("\"spriteId\":5"));
    EXPECT_THAT(lines[16], HasSubstr("\"characterId\":1,\"depth\":4,"));
    EXPECT_THAT(lines[17], HasSubstr("\"depth\":3,"));
    // The shape keeps its fills: solid, linear and radial gradients, tiled bitmap.
    EXPECT_THAT(lines[2], ContainsRegex("\"type\":4\\}.*\"type\":2\\}.*\"type\":3\\}.*"
                                        "\"bitmapId\":77.*\"repeating\":true"));

    // Compressed, the same tags.
    Set(u"media.compress", u"9");
    // A second run over the same model. It also shows that writing leaves nothing behind that
    // would change the next output.
    const Bytes packed = Produce();
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(packed[0], 'C');
    EXPECT_LT(packed.size(), plain.size());
    // The first eight bytes are never compressed, so apart from the signature they have to match.
    EXPECT_EQ(Bytes(packed.begin() + 1, packed.begin() + 8),
              Bytes(plain.begin() + 1, plain.begin() + 8));  // version and uncompressed length
    EXPECT_EQ(Dump(packed, "movie_packed"), lines);
}

TEST_F(SwfWriterTest, FrameScriptsRepeatAndInitScriptsByOrder) {
    QV_REQUIRE_SWFDUMP();
    // Two sprites with init scripts of orders 3 and 1, placed in one frame.
    auto first = std::make_unique<MovieClipBin>();
    // The order numbers run against the order of placement, so the result shows which of the two
    // decides.
    first->SetInitScript(MakeScript('a'), 3);
    const std::int32_t firstId = Add(std::move(first));
    auto second = std::make_unique<MovieClipBin>();
    second->SetInitScript(MakeScript('b'), 1);
    const std::int32_t secondId = Add(std::move(second));
    const std::int32_t script = Add(MakeScript('f'), kDrawInternalId);
    Place(*root_, firstId, 1);
    Place(*root_, secondId, 2);
    root_->AddRefAtEnd(static_cast<std::uint32_t>(script));
    root_->ShowFrame();
    root_->AddRefAtEnd(static_cast<std::uint32_t>(script));
    const auto lines = Dump(Produce(), "init_order");
    // A character is normally written once, but a frame script goes out again for each frame that
    // refers to it.
    EXPECT_EQ(CountLines(lines, "\"type\":31}"), 2);  // the frame script in both frames
    const int initB = FindLine(lines, "\"spriteId\":" + std::to_string(secondId));
    const int initA = FindLine(lines, "\"spriteId\":" + std::to_string(firstId));
    const auto show = std::find(lines.begin(), lines.end(), "{\"type\":58}") - lines.begin();
    // FindLine returns -1 for a missing line, which would satisfy the comparison below, so
    // presence is checked first.
    ASSERT_GE(initB, 0);
    // Order 1 comes before order 3, although the sprite with order 3 was placed first.
    EXPECT_LT(initB, initA);
    EXPECT_LT(initA, show);
}

TEST_F(SwfWriterTest, SkipsPlacementsOfAnotherKindsCharacters) {
    QV_REQUIRE_SWFDUMP();
    const std::int32_t pdfOnly = AddSquare(0xFF0000FF, 0, 0, 100);
    // The mask has one bit per output kind. With only the PDF bit set, the square does not exist
    // for this writer.
    lastEntry_->outputMask = 1u << static_cast<int>(OutputKind::kPdf);
    const std::int32_t both = AddSquare(0xFF00FF00, 0, 0, 200);
    Place(*root_, pdfOnly, 1);
    Place(*root_, both, 2);
    // An unknown id is dropped in the same way and does not make the production fail.
    Place(*root_, 999, 3);  // no such character
    const auto lines = Dump(Produce(), "other_kind");
    // The comma after the number keeps id 1 from matching 10 or 12.
    EXPECT_EQ(FindLine(lines, "\"id\":" + std::to_string(pdfOnly) + ","), -1);
    EXPECT_EQ(FindLine(lines, "\"characterId\":" + std::to_string(pdfOnly) + ","), -1);
    EXPECT_EQ(FindLine(lines, "\"characterId\":999"), -1);
    EXPECT_GE(FindLine(lines, "\"characterId\":" + std::to_string(both) + ","), 0);
}

// Whether a bad character matters depends on how the root uses it: a placement that cannot be
// defined stops WriteAll, while a plain reference to it is passed over.
TEST_F(SwfWriterTest, FailedDefinitionsFailTheProduction) {
    struct Case {
        const char* name;
        bool underPlace;  // else under REF: ignored
        int allResult;
    };
    const Case cases[] = {{"empty shape placed", true, 0}, {"empty shape referenced", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root_->Clear();
        const std::int32_t id = Add(std::make_unique<ShapeBin>());
        if (c.underPlace) {
            Place(*root_, id, 1);
        } else {
            root_->AddRefAtEnd(static_cast<std::uint32_t>(id));
        }
        // Starts at -1, a value WriteAll is not expected to give, so a run that never got that far
        // would not pass for a 0.
        int all = -1;
        Produce(&all);
        EXPECT_EQ(all, c.allResult);
    }
    // A copied native bin without bytes, a script whose compile failed, an unknown sound.
    root_->Clear();
    auto native = std::make_unique<NativeBin>();
    native->SetFamily(kNativeFamilyCopied);
    Place(*root_, Add(std::move(native)), 1);
    int all = -1;
    Produce(&all);
    EXPECT_EQ(all, 0);
    root_->Clear();
    // No bin has the id 4321. Unlike an unknown id in a placement, an unknown sound fails the
    // production.
    root_->AddAudio(kAudioTypeEvent, 4321, nullptr);
    Produce(&all);
    EXPECT_EQ(all, 0);
}

// The movie in the real player: each shape where it belongs, in its colours.
TEST_F(SwfWriterTest, PlayerShowsShapesInPlace) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay not installed";
    Set(u"media.width", u"8000");  // 400 x 300 pixels
    Set(u"media.height", u"6000");
    Set(u"media.color", u"#ffffff");
    Set(u"media.compress", u"9");
    // Red square at pixels 20..120; a sprite of a blue square moved to (200, 20); a green
    // morph at ratio 0 (its start: pixels 0..100) moved to (20, 160).
    Place(*root_, AddSquare(0xFFFF0000, 400, 400, 2000), 1);
    auto sprite = std::make_unique<MovieClipBin>();
    Place(*sprite, AddSquare(0xFF0000FF, 0, 0, 2000), 1);
    const std::int32_t spriteId = Add(std::move(sprite));
    // The translation is in twips: 4000 and 400 are 200 and 20 pixels.
    const Matrix spriteMatrix = {kFixedOne, 0, 0, kFixedOne, 4000, 400};
    Place(*root_, spriteId, 2, &spriteMatrix);
    auto morph = std::make_unique<MorphShapeBin>();
    morph->StartShape().SetSolidFill(0xFF00FF00, kFillSideLeft, 0);
    morph->StartShape().Rectangle(0, 0, 2000, 2000, 1);
    // The end shape has another colour and twice the side, so a player showing the wrong end of
    // the morph would not give green.
    morph->EndShape().SetSolidFill(0xFFFF00FF, kFillSideLeft, 0);
    morph->EndShape().Rectangle(0, 0, 4000, 4000, 1);
    const Matrix morphMatrix = {kFixedOne, 0, 0, kFixedOne, 400, 3200};
    Place(*root_, Add(std::move(morph)), 3, &morphMatrix);

    const Bytes movie = Produce();
    ASSERT_FALSE(movie.empty());
    const auto swf = swf_tools::ScratchFile("writer", "player.swf");
    const auto png = swf_tools::ScratchFile("writer", "player.png");
    swf_tools::WriteFile(swf, movie);
    int status = 0;
    swf_tools::RunPlayer(swf.string() + " " + png.string() + " --width 400 --height 300", &status);
    ASSERT_EQ(status, 0);
    const std::string rgb =
        swf_tools::RunCommand("/usr/bin/convert " + png.string() + " -depth 8 rgb:-", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(rgb.size(), 400u * 300u * 3u);
    // Packs a pixel as 0xRRGGBB. Each byte goes through an unsigned type first, because a signed
    // char would fill the upper bits with ones.
    const auto pixel = [&rgb](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * 400 + x) * 3;
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(rgb[at]) << 16 |
                                          static_cast<std::uint8_t>(rgb[at + 1]) << 8 |
                                          static_cast<std::uint8_t>(rgb[at + 2]));
    };
    // The samples sit at the centres of the squares, far from the one-pixel outlines and their
    // smoothed edges. For the red one that is (20 + 120) / 2 = 70 both ways.
    EXPECT_EQ(pixel(70, 70), 0xFF0000u);   // red square
    EXPECT_EQ(pixel(250, 70), 0x0000FFu);  // the sprite's square
    EXPECT_EQ(pixel(70, 210), 0x00FF00u);  // the morph at its start
    EXPECT_EQ(pixel(150, 70), 0xFFFFFFu);  // stage between them
    EXPECT_EQ(pixel(350, 250), 0xFFFFFFu);
}

}  // namespace
}  // namespace quenvar
