/*
 * Exercises what MediaOutput does for each writer, using a stub that adds nothing of its own: what
 * Reset requires, the stage defaults it sets, and the filter that matches a character's output
 * mask to the writer's kind.
 */
#include "engine/output/media_output.h"

#include <gtest/gtest.h>

#include "engine/core/movie_dictionary.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

// The smallest writer: the base's behaviour only.
class BareWriter : public MediaOutput {
public:
    explicit BareWriter(OutputKind kind) : MediaOutput(kind) {}
    int Configure(CompileState&) override { return Reset(); }
    int WriteFrame() override { return 0; }
    int WriteAll() override { return 1; }
    int Finish() override { return 1; }
    const std::uint8_t* GetOutput(std::uint32_t*) override { return nullptr; }
    OutputBytes TakeOutput(std::uint32_t*) override { return nullptr; }
};

TEST(MediaOutput, ResetNeedsDictionaryAndRoot) {
    MovieDictionary dictionary;
    ASSERT_EQ(CreateRootClip(dictionary), 1);
    BareWriter writer(OutputKind::kSwf);
    EXPECT_EQ(writer.ZlibLevel(), 6);
    // Reset is refused twice, first without a dictionary and then with a dictionary but no
    // attached root. Only with both does it succeed and leave the defaults checked below.
    EXPECT_EQ(writer.Reset(), 0);
    writer.SetDictionary(&dictionary);
    EXPECT_EQ(writer.Reset(), 0);
    EXPECT_EQ(writer.AttachRoot(dictionary.RootEntry()), 1);
    EXPECT_EQ(writer.Reset(), 1);
    EXPECT_EQ(writer.Width(), 600);
    EXPECT_EQ(writer.Height(), 400);
    EXPECT_EQ(writer.FrameRate(), 12.0f);
    EXPECT_EQ(writer.Background(), 0xEEEEEEu);
}

TEST(MediaOutput, SkipsCharactersMeantForOtherKinds) {
    MovieDictionary dictionary;
    ASSERT_EQ(CreateRootClip(dictionary), 1);
    // One debug window per kind, as the session adds them.
    std::int32_t ids[kOutputKindCount] = {-1, -1, -1};  // -1: draw the next id
    for (int kind = 0; kind < kOutputKindCount; ++kind) {
        auto clip = std::make_unique<MovieClipBin>();
        DictionaryEntry* entry = nullptr;
        ASSERT_EQ(dictionary.AddBin(clip, 0, &ids[kind], &entry), kAddBinAdded);
        // One bit per kind: kind 0 gets mask 1, kind 1 gets 2 and kind 2 gets 4.
        entry->outputMask = 1u << kind;
    }
    for (int kind = 0; kind < kOutputKindCount; ++kind) {
        BareWriter writer(static_cast<OutputKind>(kind));
        writer.SetDictionary(&dictionary);
        // The root's mask was not narrowed, so it belongs to each kind, whereas of the three
        // windows a writer includes just the one carrying its own bit.
        EXPECT_EQ(writer.IncludesCharacter(kRootClipId), 1);
        for (int other = 0; other < kOutputKindCount; ++other) {
            EXPECT_EQ(writer.IncludesCharacter(ids[other]), other == kind ? 1 : 0);
        }
    }
}

}  // namespace
}  // namespace quenvar
