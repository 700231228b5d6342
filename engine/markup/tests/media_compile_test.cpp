#include "engine/markup/media_compile.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/script_bin.h"

namespace quenvar {
namespace {

class MediaCompile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateRootClip(dictionary_), 1);
        root_ = dictionary_.RootEntry();
    }

    std::int32_t LastCode() const {
        return state_.Messages().empty() ? 0 : state_.Messages().back().code;
    }

    CompileState state_;
    MovieDictionary dictionary_;
    DictionaryEntry* root_ = nullptr;
};

TEST_F(MediaCompile, ChecksItsInputAndSaysNothingWasCompiled) {
    state_.PushInclude(u"/doc/");
    EXPECT_EQ(ParseMMLMedia(1, u"<mml/>", u"*/Create scripting command", nullptr, kHostIncludeFlags,
                            nullptr, 20.0, 0, root_, dictionary_, state_),
              0);
    EXPECT_EQ(LastCode(), kMessageNoMarkupCompiler);
    EXPECT_EQ(state_.Messages().back().includeChain, u" - Create scripting command");
    EXPECT_EQ(state_.Includes().size(), 1u);  // the name was popped again

    // A name already being included is refused; a pseudo-name never is.
    state_.PushInclude(u"/doc/a.mml");
    EXPECT_EQ(ParseMMLMedia(1, u"<mml/>", u"/DOC/A.MML", nullptr, 0, nullptr, 20.0, 0, root_,
                            dictionary_, state_),
              0);
    EXPECT_EQ(LastCode(), kMessageAlreadyIncluded);
    EXPECT_EQ(state_.Messages().back().text,
              u"File '/DOC/A.MML' was already included and cannot be included again");

    // The target must be a movie clip.
    std::unique_ptr<ScriptBin> script = std::make_unique<ScriptBin>();
    DictionaryEntry* scriptEntry = nullptr;
    ASSERT_EQ(dictionary_.AddBin(script, 0, nullptr, &scriptEntry), kAddBinAdded);
    EXPECT_EQ(ParseMMLMedia(0, u"<mml/>", u"*/x", nullptr, 0, nullptr, 20.0, 0, scriptEntry,
                            dictionary_, state_),
              0);
    EXPECT_EQ(LastCode(), kMessageRootNotMovieClip);
    EXPECT_EQ(state_.Messages().back().text, u"Root is not a MovieClip");
}

TEST_F(MediaCompile, MediaThatCannotBeOpened) {
    EXPECT_EQ(IncludeMediaFile(u"/nonexistent/movie.swf", 0, nullptr, 20.0, 0, nullptr, dictionary_,
                               state_),
              0);
    EXPECT_EQ(LastCode(), kMessageErrorOpeningMedia);
    EXPECT_EQ(state_.Messages().back().text, u"Error opening media");

    EXPECT_EQ(
        IncludeMediaData({}, u"Quenvar Window", 0, nullptr, 20.0, 0, nullptr, dictionary_, state_),
        0);
    EXPECT_EQ(state_.Messages().back().text, u"Error opening media from memory");

    const std::array<std::uint8_t, 3> bytes = {'F', 'W', 'S'};
    EXPECT_EQ(IncludeMediaData(bytes, u"Quenvar Window", 0, nullptr, 20.0, 0, nullptr, dictionary_,
                               state_),
              0);
    EXPECT_EQ(LastCode(), kMessageNoMarkupCompiler);
}

}  // namespace
}  // namespace quenvar
