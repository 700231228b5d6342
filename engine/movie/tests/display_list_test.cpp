/*
 * Feeds place, move and remove records to a display list and checks which characters end up at
 * which depth and with what state. The tests build the records by hand with small helpers and read
 * the result back through the list's entries or its printed dump. The list refers to characters
 * that the tests own, and with a context it also counts its states there, so both are declared
 * before the list and outlive it.
 */
#include "engine/movie/display_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/text_strings.h"
#include "engine/movie/instance_state.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {
namespace {

template <typename T>
std::string DumpText(const T& dumped, int level = 0) {
    // Dump writes to a C stream, so a temporary file catches the text. The position after writing
    // is the text's length and must be read before the rewind.
    std::FILE* file = std::tmpfile();
    dumped.Dump(file, level);
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

std::unique_ptr<ShapeBin> Shape(std::int32_t id) {
    auto shape = std::make_unique<ShapeBin>();
    shape->SetId(id);
    return shape;
}

// The character flag is derived from the pointer, so callers pass only the other flags. A null
// character makes a record without one, as a plain move needs.
ControlRecord Place(std::uint32_t flags, std::uint32_t depth, Bin* character) {
    ControlRecord record;
    record.type = ControlType::kPlace;
    record.placeFlags = flags | (character != nullptr ? kPlaceHasCharacter : 0);
    record.depth = depth;
    if (character != nullptr) {
        record.character = character;
        record.characterId = static_cast<std::uint32_t>(character->Id());
    }
    return record;
}

// The ids of the list's characters in depth order.
std::vector<std::int32_t> Ids(const DisplayList& list) {
    std::vector<std::int32_t> ids;
    for (const auto& [depth, entry] : list.Entries()) ids.push_back(entry.state->Character()->Id());
    return ids;
}

TEST(DisplayList, PlaceAtAUsedDepthKeepsBothWithTheNewcomerFirst) {
    auto a = Shape(1);
    auto b = Shape(2);
    auto c = Shape(3);
    DisplayList list;
    EXPECT_EQ(list.ApplyControlRecord(Place(0, 5, a.get())), 1);
    EXPECT_EQ(list.ApplyControlRecord(Place(0, 2, b.get())), 1);
    EXPECT_EQ(list.ApplyControlRecord(Place(0, 5, c.get())), 1);
    // Depth decides first: 2 holds character 2, then depth 5 holds 3, the later arrival, ahead of
    // 1.
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{2, 3, 1}));
    // A place record without a character places nothing.
    EXPECT_EQ(list.ApplyControlRecord(Place(0, 7, nullptr)), 1);
    EXPECT_EQ(list.Size(), 3u);
}

TEST(DisplayList, MoveThatSwapsTheCharacterKeepsPositionAndTint) {
    auto first = Shape(1);
    auto second = Shape(2);
    DisplayList list;
    ControlRecord place =
        Place(kPlaceHasMatrix | kPlaceHasColorTransform | kPlaceHasName, 3, first.get());
    place.matrix.tx = 200;
    place.colorTransform.flags = kColorTransformAdd;
    place.colorTransform.terms[kRedChannel].add = 100;
    ASSERT_EQ(list.ApplyControlRecord(place), 1);

    EXPECT_EQ(list.ApplyControlRecord(Place(kPlaceMove, 3, second.get())), 1);
    // The checks after the second move read through this same reference, so they count on that
    // move updating the state in place.
    const InstanceState& swapped = *list.FindEntry(3, false, 0)->state;
    EXPECT_EQ(swapped.Character(), second.get());
    EXPECT_EQ(swapped.GetMatrix().tx, 200);
    EXPECT_EQ(swapped.GetColorTransform().terms[kRedChannel].add, 100);
    EXPECT_EQ(swapped.Name(), nullptr);

    // The record's own fields replace what was taken over.
    ControlRecord move = Place(kPlaceMove | kPlaceHasMatrix | kPlaceHasRatio, 3, nullptr);
    move.matrix.ty = 60;
    move.ratio = 9;
    EXPECT_EQ(list.ApplyControlRecord(move), 1);
    // The matrix is replaced whole, not merged: the record set only ty, so tx falls from 200 back
    // to the record's own 0.
    EXPECT_EQ(swapped.GetMatrix().tx, 0);
    EXPECT_EQ(swapped.GetMatrix().ty, 60);
    EXPECT_EQ(swapped.Ratio(), 9u);
}

TEST(DisplayList, RecordsThatFindNothingChangeNothing) {
    auto shape = Shape(4);
    DisplayList list;
    ASSERT_EQ(list.ApplyControlRecord(Place(0, 1, shape.get())), 1);

    EXPECT_EQ(list.ApplyControlRecord(Place(kPlaceMove, 2, nullptr)), 0);
    ControlRecord wrongId;
    wrongId.type = ControlType::kRemove;
    wrongId.depth = 1;
    // With an id given, the depth alone is not enough to remove: the entry at depth 1 has id 4, so
    // 5 finds nothing here and 4 succeeds further down.
    wrongId.hasId = 1;
    wrongId.characterId = 5;
    EXPECT_EQ(list.ApplyControlRecord(wrongId), 0);
    for (ControlType type :
         {ControlType::kLabel, ControlType::kRef, ControlType::kAudio, ControlType::kExport}) {
        ControlRecord other;
        other.type = type;
        other.depth = 1;
        EXPECT_EQ(list.ApplyControlRecord(other), 1);
    }
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{4}));

    wrongId.characterId = 4;
    EXPECT_EQ(list.ApplyControlRecord(wrongId), 1);
    EXPECT_TRUE(list.Empty());
}

TEST(DisplayList, ContextFiltersCharactersAndLimitsStates) {
    auto kept = Shape(1);
    auto dropped = Shape(2);
    PlayContext context;
    context.includes = [](const Bin& bin) { return bin.Id() != 2; };
    context.stateLimit = 2;
    DisplayList list(nullptr, &context);
    EXPECT_EQ(list.ApplyControlRecord(Place(0, 1, kept.get())), 1);
    EXPECT_EQ(list.ApplyControlRecord(Place(0, 2, dropped.get())), 1);
    // A move that would swap in a left-out character leaves the entry as it was.
    EXPECT_EQ(list.ApplyControlRecord(Place(kPlaceMove, 1, dropped.get())), 1);
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{1}));

    EXPECT_EQ(list.ApplyControlRecord(Place(0, 3, kept.get())), 1);
    EXPECT_EQ(list.ApplyControlRecord(Place(0, 4, kept.get())), 1);
    // A left-out character and a reached limit both still answer 1, so only the size tells. Depths
    // 1 and 3 use up the two states, and the record for depth 4 adds none.
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_EQ(context.stateCount, 2u);
    // Dropping the entries gives their states back to the context's count.
    list.Clear();
    EXPECT_EQ(context.stateCount, 0u);
}

TEST(DisplayList, DumpPrintsEntriesAndTheirStates) {
    auto shape = Shape(6);
    MovieClipBin clip;
    clip.SetId(7);
    DisplayList list;
    ControlRecord mask = Place(kPlaceHasClipDepth | kPlaceHasName, 1, shape.get());
    mask.clipDepth = 3;
    mask.instanceName.reset(StrDupA("m"));
    ASSERT_EQ(list.ApplyControlRecord(mask), 1);
    ControlRecord sprite = Place(kPlaceHasMatrix, 2, &clip);
    sprite.matrix.tx = 20;
    ASSERT_EQ(list.ApplyControlRecord(sprite), 1);

    // Level 1 indents by two spaces. Only the mask prints a clip depth, and only the movie clip
    // adds a frame line and a list of its own, which is printed even when empty.
    EXPECT_EQ(DumpText(list, 1),
              "  = Display List =========\n"
              "  -> depth=1 clipDepth=3:\n"
              "      [ Object State ]\n"
              "      id=6 (shape), instance=\"m\", ratio=0 mat=[1.000000 0.000000 0.000000 "
              "1.000000 0.000000 0.000000] cx=[() A(rgba)=(1.000000 1.000000 1.000000 1.000000) "
              "B(rgba)=(0.000000 0.000000 0.000000 0.000000)]\n"
              "  -> depth=2:\n"
              "      [ Object State ]\n"
              "      id=7 (movieclip), instance=\"(NULL)\", ratio=0 mat=[1.000000 0.000000 "
              "0.000000 1.000000 20.000000 0.000000] cx=[() A(rgba)=(1.000000 1.000000 1.000000 "
              "1.000000) B(rgba)=(0.000000 0.000000 0.000000 0.000000)]\n"
              "      frameNum=4294967295 Playing\n"
              "          = Display List =========\n");
}

}  // namespace
}  // namespace quenvar
