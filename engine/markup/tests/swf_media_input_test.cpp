// SWF movies brought in by markup: header settings adopted where unset, libraries that define
// without placing, and action strings re-encoded with variable references filled in.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/variable_store.h"
#include "engine/markup/action_string_reencoder.h"
#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/native_bin.h"
#include "engine/movie/script_bin.h"
#include "tests/support/swf_tools.h"

namespace quenvar {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Tag(std::uint16_t code, const Bytes& body) {
    Bytes out = {static_cast<std::uint8_t>((code << 6) | body.size()),
                 static_cast<std::uint8_t>(code >> 2)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

class SwfMediaInputTest : public MarkupCompileTest {
protected:
    int Import(const Bytes& movie, IncludeFlags flags) {
        return IncludeMediaData(movie, u"movie.swf", flags, nullptr, 20.0, 0, nullptr, dictionary_,
                                state_);
    }
    std::u16string Variable(const char16_t* name) {
        const char16_t* text = state_.Variables().GetText(name);
        return text != nullptr ? text : u"";
    }
};

TEST_F(SwfMediaInputTest, TopLevelImportsAdoptUnsetSettings) {
    const Bytes background = Tag(9, {0x12, 0xAB, 0x05});
    state_.Variables().SetText(u"media.height", u"99");
    ASSERT_EQ(Import(swf_tools::WrapMovie(background, 7), kHostIncludeFlags), 1);
    EXPECT_EQ(Variable(u"media.flash.version"), u"7");
    EXPECT_EQ(Variable(u"media.width"), u"11000");  // 550 pixels
    EXPECT_EQ(Variable(u"media.height"), u"99");
    EXPECT_EQ(Variable(u"media.framerate"), u"12");
    EXPECT_EQ(Variable(u"media.compress"), u"0");
    EXPECT_EQ(Variable(u"media.Color"), u"#12ab05");
}

TEST_F(SwfMediaInputTest, LibrariesDefineWithoutPlacingAndKeepTheirSettings) {
    // A placement of an undefined id and a frame script: both dropped in a library.
    const Bytes tags = [] {
        Bytes t = Tag(26, {0x02, 1, 0, 1, 0});
        const Bytes action = Tag(12, {0x96, 0x04, 0x00, 0x00, 'h', 'i', 0x00, 0x26, 0x00});
        t.insert(t.end(), action.begin(), action.end());
        return t;
    }();
    ASSERT_EQ(Import(swf_tools::WrapMovie(tags, 4), kHostIncludeFlags | kIncludeDefinitionsOnly),
              1);
    EXPECT_TRUE(Places().empty());
    EXPECT_TRUE(Records(ControlType::kRef).empty());
    EXPECT_EQ(Variable(u"media.width"), u"");
    EXPECT_EQ(Variable(u"media.flash.version"), u"");  // 4 is the floor assumed
}

TEST_F(SwfMediaInputTest, ExportedSpritesOfALibraryKeepTheirInitScripts) {
    Bytes tags = Tag(39, {1, 0, 1, 0, 0x40, 0x00, 0x00, 0x00});  // sprite 1: one frame
    for (const Bytes& tag :
         {Tag(59, {1, 0, 0x96, 0x06, 0x00, 0x00, 'i', 'n', 'i', 't', 0x00, 0x26, 0x00}),
          Tag(56, {1, 0, 1, 0, 'l', 'i', 'b', 0}), Tag(26, {0x02, 1, 0, 5, 0})}) {
        tags.insert(tags.end(), tag.begin(), tag.end());
    }
    ASSERT_EQ(Import(swf_tools::WrapMovie(tags, 6), kHostIncludeFlags | kIncludeDefinitionsOnly),
              1);
    // Placements are dropped; the unplaced export is defined where the movie exported it.
    EXPECT_TRUE(Places().empty());
    DictionaryEntry* entry = dictionary_.FindByAlias("lib");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->bin->Kind(), BinKind::kMovieClip);
    const auto refs = Records(ControlType::kRef);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(static_cast<std::int32_t>(refs[0]->characterId), entry->bin->Id());
    EXPECT_NE(static_cast<MovieClipBin*>(entry->bin)->GetInitScript(nullptr), nullptr);
}

TEST_F(SwfMediaInputTest, LibrariesKeepTheirVideoStreamsAndFrames) {
    // DefineVideoStream 7 (two frames of 32x24, Sorenson), DefineSound 2 and a VideoFrame of
    // stream 7 at the top level: the stream is defined where the movie defined it and its frame
    // follows it, naming the stream by its new id; the sound goes only where it is used.
    Bytes tags = Tag(60, {7, 0, 2, 0, 32, 0, 24, 0, 0x00, 2});
    for (const Bytes& tag :
         {Tag(14, {2, 0, 0x00, 2, 0, 0, 0, 0x80, 0x80}), Tag(61, {7, 0, 0, 0, 0x55, 0xAA})}) {
        tags.insert(tags.end(), tag.begin(), tag.end());
    }
    ASSERT_EQ(Import(swf_tools::WrapMovie(tags, 6), kHostIncludeFlags | kIncludeDefinitionsOnly),
              1);
    const auto refs = Records(ControlType::kRef);
    ASSERT_EQ(refs.size(), 2u);
    const auto* stream = dynamic_cast<NativeBin*>(
        dictionary_.FindBin(static_cast<std::int32_t>(refs[0]->characterId)));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->BinType(), 60u);
    const auto* frame = dynamic_cast<NativeBin*>(
        dictionary_.FindBin(static_cast<std::int32_t>(refs[1]->characterId)));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->BinType(), 61u);
    const std::int32_t streamId = stream->Id();
    ASSERT_EQ(frame->Data().size(), 8u);
    EXPECT_EQ(frame->Data()[2] | frame->Data()[3] << 8, streamId);
    ASSERT_EQ(frame->IdReferences().size(), 1u);
    EXPECT_EQ(frame->IdReferences()[0], static_cast<std::uint32_t>(streamId));
}

TEST_F(SwfMediaInputTest, BrokenMoviesFailWithMessages) {
    const Bytes truncated = {'C', 'W', 'S', 6, 4, 0, 0, 0};
    EXPECT_EQ(Import(truncated, kHostIncludeFlags), 0);
    const auto codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 13), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 18), codes.end());
}

Bytes Code(std::initializer_list<std::uint8_t> bytes) {
    return Bytes(bytes);
}

TEST(ActionStringReencoder, ConvertsAndExpandsStringsAndFixesBranches) {
    CompileState state;
    state.Variables().SetText(u"who", u"Everyone");
    std::vector<std::uint8_t> out;
    // UTF-8 code without a reference is used as it is.
    const Bytes plain = Code({0x96, 0x04, 0x00, 0x00, 'h', 'i', 0x00, 0x26, 0x00});
    EXPECT_FALSE(ReencodeActionStrings(plain, 0, state, out));
    // Jump over a Push of "Hi {who}" (UTF-8): the string grows by 3, the jump follows.
    const Bytes jump =
        Code({0x99, 0x02, 0x00, 0x0D, 0x00,  // jump +13
              0x96, 0x0A, 0x00, 0x00, 'H',  'i', ' ', '{', 'w', 'h', 'o', '}', 0x00, 0x26, 0x00});
    ASSERT_TRUE(ReencodeActionStrings(jump, 0, state, out));
    const Bytes expected =
        Code({0x99, 0x02, 0x00, 0x10, 0x00, 0x96, 0x0D, 0x00, 0x00, 'H',  'i', ' ',
              'E',  'v',  'e',  'r',  'y',  'o',  'n',  'e',  0x00, 0x26, 0x00});
    EXPECT_EQ(out, expected);
    // Windows-1252 "café" becomes UTF-8, and a backward branch over it grows by one more.
    out.clear();
    const Bytes back = Code({0x96, 0x06, 0x00, 0x00, 'c', 'a', 'f', 0xE9, 0x00, 0x99, 0x02, 0x00,
                             0xF2, 0xFF, 0x00});  // jump -14 to the start
    ASSERT_TRUE(ReencodeActionStrings(back, 1, state, out));
    EXPECT_EQ(out[7], 0xC3);
    EXPECT_EQ(out[8], 0xA9);
    EXPECT_EQ(out[13], 0xF1);  // -15
    // Unknown references stay as written; malformed code stays as it was.
    out.clear();
    const Bytes unknown = Code({0x96, 0x08, 0x00, 0x00, '{', 'n', 'o', 'n', 'e', '}', 0x00, 0x00});
    EXPECT_TRUE(!ReencodeActionStrings(unknown, 0, state, out) ||
                out == Bytes(unknown.begin(), unknown.end()));
    out.clear();
    const Bytes broken = Code({0x96, 0x40, 0x00, 0x00, '{', 'w', 'h', 'o', '}', 0x00});
    EXPECT_FALSE(ReencodeActionStrings(broken, 1, state, out));
}

}  // namespace
}  // namespace quenvar
