/*
 * Builds small movies in memory and checks what FramePlayer shows while it steps through them.
 * Movie owns the characters and Place writes them into a clip's timeline. A test then hands the
 * root clip to SetRoot, calls Advance to enter a frame and BuildFrameItems to flatten the display
 * state into Items, in that order. Items lists the shapes with their composed matrix, colour
 * transform and nesting level, while WalkStates visits the tree of instance states underneath,
 * clips included.
 */
#include "engine/movie/frame_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/movie/button_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {
namespace {

// Characters owned by the test, with ids from 1 in creation order.
class Movie {
public:
    ShapeBin* Shape() { return Own(std::make_unique<ShapeBin>()); }
    MovieClipBin* Clip() { return Own(std::make_unique<MovieClipBin>()); }
    ButtonBin* Button() { return Own(std::make_unique<ButtonBin>()); }

private:
    template <typename T>
    T* Own(std::unique_ptr<T> bin) {
        // The id comes from the count before the push, so the first character gets 1. The vector
        // may move its unique_ptrs as it grows, but the characters stay where they are, and the
        // raw pointers last as long as the Movie.
        bin->SetId(static_cast<std::int32_t>(bins_.size()) + 1);
        T* raw = bin.get();
        bins_.push_back(std::move(bin));
        return raw;
    }
    std::vector<std::unique_ptr<Bin>> bins_;
};

// Writes one placement at the clip's cursor and adds the flags for a given matrix or colour
// transform. Ratio and clip depth get no flag here, so a caller passes kPlaceHasRatio or
// kPlaceHasClipDepth in extraFlags. A failed ASSERT leaves this helper, not the test that called
// it.
void Place(MovieClipBin& clip, std::uint32_t depth, Bin& character, const Matrix* matrix = nullptr,
           const ColorTransform* transform = nullptr, std::uint32_t extraFlags = 0,
           std::uint32_t ratio = 0, std::uint32_t clipDepth = 0) {
    std::uint32_t flags = kPlaceHasCharacter | extraFlags;
    if (matrix != nullptr) flags |= kPlaceHasMatrix;
    if (transform != nullptr) flags |= kPlaceHasColorTransform;
    ASSERT_EQ(clip.AddPlace(flags, depth, static_cast<std::uint32_t>(character.Id()), &character,
                            matrix, transform, nullptr, ratio, clipDepth, nullptr),
              1);
}

Matrix Translation(std::int32_t tx, std::int32_t ty) {
    Matrix matrix;
    matrix.tx = tx;
    matrix.ty = ty;
    return matrix;
}

std::vector<std::int32_t> ItemIds(const FramePlayer& player) {
    std::vector<std::int32_t> ids;
    for (const FrameItem& item : player.Items()) ids.push_back(item.character->Id());
    return ids;
}

TEST(FramePlayer, MaskRangeClosesAtTheEntryOfItsClipDepth) {
    Movie movie;
    MovieClipBin* root = movie.Clip();
    ShapeBin* mask = movie.Shape();
    ShapeBin* shape = movie.Shape();
    // The mask at depth 1 clips up to depth 3. Its range is kept as the index of the last item it
    // clips, which is item 2 at depth 3. The shape at depth 4 lies outside.
    Place(*root, 1, *mask, nullptr, nullptr, kPlaceHasClipDepth, 0, 3);
    Place(*root, 2, *shape);
    Place(*root, 3, *shape);
    Place(*root, 4, *shape);
    FramePlayer player;
    ASSERT_NE(player.SetRoot(root, nullptr, nullptr), nullptr);
    ASSERT_EQ(player.Advance(), 1);
    ASSERT_EQ(player.BuildFrameItems(), 1);
    ASSERT_EQ(player.Items().size(), 4u);
    EXPECT_EQ(player.Items()[0].lastClippedItem, 2);
    EXPECT_EQ(player.Items()[3].lastClippedItem, -1);

    // Without an entry at the clip depth the range stays open.
    MovieClipBin* open = movie.Clip();
    Place(*open, 1, *mask, nullptr, nullptr, kPlaceHasClipDepth, 0, 3);
    Place(*open, 2, *shape);
    Place(*open, 4, *shape);
    // The same player takes a new root, and both calls below have to run again before Items
    // describes it.
    player.SetRoot(open, nullptr, nullptr);
    player.Advance();
    player.BuildFrameItems();
    // Depth 2 lies under the mask's limit, yet the range needs an entry at exactly depth 3 to
    // close, and the next one here is at depth 4.
    EXPECT_EQ(player.Items()[0].lastClippedItem, -1);
}

TEST(FramePlayer, NestedItemsComposeTransformsInnermostFirst) {
    Movie movie;
    MovieClipBin* root = movie.Clip();
    MovieClipBin* inner = movie.Clip();
    ShapeBin* shape = movie.Shape();
    Matrix scale;
    scale.a = scale.d = kFixedOne * 2;
    scale.tx = 100;
    ColorTransform halve;
    halve.flags = kColorTransformMultiply;
    // 256 stands for 1, so 128 halves the channel. Three channels are set and the fourth keeps its
    // default.
    for (int channel = 0; channel < 3; ++channel) halve.terms[channel].multiply = 128;
    // The order of the two colour steps shows in the result: adding 100 to black and then halving
    // gives 50, while halving black first would leave 100.
    ColorTransform add;
    add.flags = kColorTransformAdd;
    for (int channel = 0; channel < 3; ++channel) add.terms[channel].add = 100;
    const Matrix shift = Translation(10, 20);
    Place(*inner, 3, *shape, &shift, &add);
    Place(*root, 1, *inner, &scale, &halve);
    FramePlayer player;
    // The root's own matrix places the whole movie.
    const Matrix page = Translation(1000, 0);
    player.SetRoot(root, &page, nullptr);
    player.Advance();
    player.BuildFrameItems();
    ASSERT_EQ(player.Items().size(), 1u);
    const FrameItem& item = player.Items()[0];
    EXPECT_EQ(item.nestingLevel, 1u);
    // Depth is the shape's own depth within the inner clip, not the 1 at which the root places
    // that clip.
    EXPECT_EQ(item.depth, 3u);
    EXPECT_EQ(item.matrix.a, 2 * kFixedOne);
    // The shape's shift goes through the scale first and the page last: 10 * 2 + 100 + 1000 =
    // 1120, and below it 20 * 2 = 40.
    EXPECT_EQ(item.matrix.tx, 1120);
    EXPECT_EQ(item.matrix.ty, 40);
    // Black with the child's add of 100, then the parent's halving, shows 50.
    EXPECT_EQ(item.colorTransform.Apply(0xFF000000u) & 0xFF, 50u);
}

TEST(FramePlayer, ClipLoopsAfterItsOpenFrame) {
    Movie movie;
    MovieClipBin* root = movie.Clip();
    ShapeBin* shape = movie.Shape();
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        Place(*root, frame + 1, *shape);
        root->ShowFrame();
    }
    // Three frames closed by ShowFrame and the open one after them make 4.
    ASSERT_EQ(root->FrameCount(), 4u);
    FramePlayer player;
    player.SetRoot(root, nullptr, nullptr);
    // Frame 3 is the open frame and places nothing, so the three shapes stay. Step 4 wraps to
    // frame 0, where the shapes placed in frames 1 and 2 are gone again.
    const std::vector<std::size_t> counts = {1, 2, 3, 3, 1};
    for (std::size_t step = 0; step < counts.size(); ++step) {
        ASSERT_EQ(player.Advance(), 1);
        player.BuildFrameItems();
        EXPECT_EQ(player.CurrentFrame(), static_cast<std::int32_t>(step % 4));
        EXPECT_EQ(player.Items().size(), counts[step]) << "step " << step;
    }
    // The 1 reports success and is not a frame number, so the frame reached is read separately.
    EXPECT_EQ(player.GoToFrame(2), 1);
    EXPECT_EQ(player.CurrentFrame(), 2);
}

// A three-frame child placed in frame 0 of a two-frame parent; with `moveRatio` the parent's
// frame 1 changes the child's ratio, so the placement of the next loop no longer matches it.
struct LoopingParent {
    // Has to be declared ahead of root and child, because members are initialised in declaration
    // order and both are created from it.
    Movie movie;
    MovieClipBin* root = movie.Clip();
    MovieClipBin* child = movie.Clip();
    std::vector<std::int32_t> shapeIds;

    explicit LoopingParent(bool moveRatio) {
        for (std::uint32_t frame = 0; frame < 3; ++frame) {
            ShapeBin* shape = movie.Shape();
            shapeIds.push_back(shape->Id());
            // Clearing depth 1 before the next shape goes in keeps exactly one shape on show in
            // each frame.
            if (frame > 0) child->AddRemove(1, 0, 0);
            Place(*child, 1, *shape);
            // The last shape stays in the open frame, which plays as the third frame. Another
            // ShowFrame would add a fourth.
            if (frame < 2) child->ShowFrame();
        }
        Place(*root, 1, *child, nullptr, nullptr, kPlaceHasRatio, 1);
        root->ShowFrame();
        if (moveRatio) {
            // A move names no character and changes the one at depth 1 from ratio 1 to 2. When the
            // parent loops, frame 0 places ratio 1 again, which no longer matches.
            root->AddPlace(kPlaceMove | kPlaceHasRatio, 1, 0, nullptr, nullptr, nullptr, nullptr, 2,
                           0, nullptr);
        }
    }

    // The shape the child shows in each of six frames, as an index into shapeIds.
    std::vector<int> Play() {
        FramePlayer player;
        player.SetRoot(root, nullptr, nullptr);
        std::vector<int> shown;
        for (int frame = 0; frame < 6; ++frame) {
            player.Advance();
            player.BuildFrameItems();
            // An empty list equals none of the expected ones, so a frame with no item or with
            // several fails the test.
            if (player.Items().size() != 1) return {};
            const std::int32_t id = player.Items()[0].character->Id();
            // The shapes are created one after another, so their ids are consecutive and the
            // difference is the index.
            shown.push_back(static_cast<int>(id - shapeIds[0]));
        }
        return shown;
    }
};

TEST(FramePlayer, NestedClipKeepsPlayingAcrossTheParentsLoop) {
    // The parent loops after 2 frames and the child after 3. Seeing 2 at the third step shows that
    // the child's state lived through the parent's loop.
    EXPECT_EQ(LoopingParent(false).Play(), (std::vector<int>{0, 1, 2, 0, 1, 2}));
    // A placement with another ratio than the old state's starts the child again.
    EXPECT_EQ(LoopingParent(true).Play(), (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST(FramePlayer, ButtonShowsItsUpRecordsOneLevelDeeper) {
    Movie movie;
    MovieClipBin* root = movie.Clip();
    ButtonBin* button = movie.Button();
    ShapeBin* up = movie.Shape();
    ShapeBin* over = movie.Shape();
    const Matrix shift = Translation(40, 0);
    // The arguments after the character are depth, matrix and colour transform. Records one and
    // three carry the up state and become items; the second, for over and down, must stay out.
    button->AddPlaceRecord(kButtonStateUp | kButtonStateHit, up->Id(), up, 1, &shift, nullptr);
    button->AddPlaceRecord(kButtonStateOver | kButtonStateDown, over->Id(), over, 2, nullptr,
                           nullptr);
    button->AddPlaceRecord(kButtonStateUp, over->Id(), over, 3, nullptr, nullptr);
    Place(*root, 5, *button);
    FramePlayer player;
    player.SetRoot(root, nullptr, nullptr);
    ASSERT_EQ(player.Advance(), 1);
    player.BuildFrameItems();
    EXPECT_EQ(ItemIds(player), (std::vector<std::int32_t>{up->Id(), over->Id()}));
    EXPECT_EQ(player.Items()[0].nestingLevel, 1u);
    EXPECT_EQ(player.Items()[0].matrix.tx, 40);
    EXPECT_EQ(player.Items()[1].depth, 3u);
}

TEST(FramePlayer, ClipsThatNestWithoutEndStop) {
    Movie movie;
    MovieClipBin* root = movie.Clip();
    ShapeBin* shape = movie.Shape();
    // A clip that places itself (directly and through a second clip) is left out there.
    MovieClipBin* self = movie.Clip();
    MovieClipBin* other = movie.Clip();
    Place(*self, 1, *shape);
    // The root enters this clip once. Its placement of itself is dropped, and so is the one made
    // through the other clip, which leaves its single shape as an item at level 1.
    Place(*self, 2, *self);
    Place(*self, 3, *other);
    Place(*other, 1, *self);
    Place(*root, 1, *self);
    // A chain of distinct clips deeper than the cap ends at the cap.
    MovieClipBin* outer = movie.Clip();
    MovieClipBin* clip = outer;
    // Links 100 clips, each inside the one before, so the chain runs on past kMaxNestingLevel.
    for (int level = 0; level < 100; ++level) {
        MovieClipBin* next = movie.Clip();
        Place(*clip, 1, *next);
        clip = next;
    }
    Place(*clip, 1, *shape);
    Place(*clip, 2, *shape);  // the chain's end holds shapes only beyond the cap
    // Sits beside the first link of the chain and so shows at level 1. With the shape of the
    // self-placing clip it makes up the two expected items.
    Place(*outer, 2, *shape);
    Place(*root, 2, *outer);

    FramePlayer player;
    player.SetRoot(root, nullptr, nullptr);
    ASSERT_EQ(player.Advance(), 1);
    player.BuildFrameItems();
    ASSERT_EQ(player.Items().size(), 2u);
    EXPECT_EQ(player.Items()[0].nestingLevel, 1u);
    EXPECT_EQ(player.Items()[1].nestingLevel, 1u);

    std::uint32_t deepest = 0;
    // Clips have states even where they yield no items, so the cap can be read from the state
    // tree, which must reach it exactly.
    player.WalkStates([&](const InstanceState& state, std::uint32_t, std::int32_t) {
        deepest = std::max(deepest, state.Level());
    });
    EXPECT_EQ(deepest, kMaxNestingLevel);
}

TEST(FramePlayer, StoppedClipKeepsItsFrameAndFilterLeavesCharactersOut) {
    Movie movie;
    MovieClipBin* root = movie.Clip();
    MovieClipBin* child = movie.Clip();
    ShapeBin* hidden = movie.Shape();
    ShapeBin* a = movie.Shape();
    ShapeBin* b = movie.Shape();
    Place(*child, 1, *a);
    child->ShowFrame();
    child->AddRemove(1, 0, 0);
    Place(*child, 1, *b);
    child->ShowFrame();
    child->GotoFrame(0, 1);
    // Calls AddPlace directly because the Place helper passes no instance name.
    ASSERT_EQ(root->AddPlace(kPlaceHasCharacter | kPlaceHasName, 1,
                             static_cast<std::uint32_t>(child->Id()), child, nullptr, nullptr,
                             "kid", 0, 0, nullptr),
              1);
    Place(*root, 2, *hidden);
    FramePlayer player;
    // Set before SetRoot, so it applies from the first frame on. It compares addresses, and a
    // false result leaves the character out.
    player.SetPlaceFilter([&](const Bin& bin) { return &bin != hidden; });
    player.SetRoot(root, nullptr, nullptr);
    player.Advance();
    std::vector<std::string> names;
    player.WalkStates([&](const InstanceState& state, std::uint32_t, std::int32_t) {
        names.push_back(state.Name() != nullptr ? state.Name() : "-");
    });
    // A parent comes before its children: the root, the named clip, then its shape. The filtered
    // shape has no state, or there would be a fourth entry.
    EXPECT_EQ(names, (std::vector<std::string>{"-", "kid", "-"}));
    DisplayListEntry* entry = player.Root()->Children()->FindEntry(1, false, 0);
    ASSERT_NE(entry, nullptr);
    // The pointer is borrowed from the entry. It stays good over the two Advance calls below
    // because the root's one-frame loop keeps the state of a matching placement.
    auto* kid = dynamic_cast<SpriteInstanceState*>(entry->state.get());
    ASSERT_NE(kid, nullptr);
    kid->SetPlaying(false);
    player.Advance();
    player.Advance();
    player.BuildFrameItems();
    // A playing clip would have moved on to frame 1 at the first of these steps and would no
    // longer show its first shape.
    EXPECT_EQ(kid->FrameNumber(), 0);
    EXPECT_EQ(ItemIds(player), (std::vector<std::int32_t>{a->Id()}));
}

}  // namespace
}  // namespace quenvar
