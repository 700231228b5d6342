/*
 * Checks that a morph character answers for its start and end shapes as a pair. The tests draw
 * into StartShape and EndShape and then ask the morph itself for bounds, degeneracy, key,
 * referenced ids and dump text. Morphs are also added to a MovieDictionary, where equal content
 * has to share one id. Clear empties both shapes and keeps the alias.
 */
#include "engine/movie/morph_shape_bin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/geometry_text.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/tests/shape_test_util.h"

namespace quenvar {
namespace {

using testing::DumpText;

void DrawBox(ShapeBin& shape, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    shape.Rectangle(x1, y1, x2, y2, 1);
}

TEST(MorphShapeBin, BoundsJoinBothSidesAndIgnoreAnEmptyOne) {
    struct Case {
        const char* name;
        bool drawStart;
        bool drawEnd;
        const char* bounds;  // xmin ymin xmax ymax
        int empty;
    };
    // The joined box takes the outermost edges: x from 0 to 200 and y from -10 to 100. An empty
    // side must add nothing, so with an empty start xmin is 50 and not 0. A null text asks for an
    // empty rectangle.
    const Case cases[] = {
        {"both sides", true, true, "(0 -10 200 100)", 0},
        {"empty end", true, false, "(0 0 100 100)", 0},
        {"empty start", false, true, "(50 -10 200 80)", 0},
        {"both empty", false, false, nullptr, 1},
    };
    for (const Case& c : cases) {
        MorphShapeBin morph;
        EXPECT_EQ(morph.Kind(), BinKind::kMorphShape);
        if (c.drawStart) DrawBox(morph.StartShape(), 0, 0, 100, 100);
        if (c.drawEnd) DrawBox(morph.EndShape(), 50, -10, 200, 80);
        const Rect& bounds = morph.GetBounds();
        if (c.bounds != nullptr) {
            EXPECT_EQ(std::string(RectText(bounds).Get()), c.bounds) << c.name;
        } else {
            EXPECT_EQ(IsRectEmpty(bounds), 1) << c.name;
        }
        EXPECT_EQ(morph.IsBoundsEmpty(), c.empty) << c.name;
    }
}

TEST(MorphShapeBin, DegenerateOnlyWhenBothSidesAre) {
    MorphShapeBin morph;
    morph.StartShape().MoveTo(0, 0);
    morph.StartShape().LineTo(100, 0);
    // Without a MoveTo the line starts at the origin. One side is flat in y and the other in x, so
    // their joined box measures 100 by 100 and would not look degenerate; the sides have to be
    // judged one by one.
    morph.EndShape().LineTo(0, 100);
    EXPECT_EQ(morph.IsBoundsDegenerate(), 1);
    morph.EndShape().LineTo(100, 100);
    EXPECT_EQ(morph.IsBoundsDegenerate(), 0);
}

TEST(MorphShapeBin, KeysFollowBothShapesAndTwinsShare) {
    auto make = [](std::int32_t endX) {
        auto morph = std::make_unique<MorphShapeBin>();
        morph->StartShape().SetSolidFill(0x102030, kFillSideLeft, 0);
        morph->EndShape().SetSolidFill(0x405060, kFillSideLeft, 0);
        DrawBox(morph->StartShape(), 0, 0, 100, 100);
        DrawBox(morph->EndShape(), 0, 0, endX, 100);
        return morph;
    };
    auto a = make(200);
    auto b = make(300);
    auto twin = make(200);
    ASSERT_EQ(a->ComputeKey(), 1);
    b->ComputeKey();
    EXPECT_EQ(a->Key().words[0], 3u);
    // The start shapes of both morphs are equal, so the wider end shape alone changes both words.
    EXPECT_NE(a->Key().words[1], b->Key().words[1]);
    EXPECT_NE(a->Key().words[2], b->Key().words[2]);
    EXPECT_FALSE(a->ContentEquals(*b));

    MovieDictionary dictionary;
    std::int32_t id = -1;  // negative: draw the next id
    std::int32_t twinId = -1;
    ASSERT_EQ(dictionary.AddBin(a, 1, &id), kAddBinAdded);
    EXPECT_EQ(dictionary.AddBin(b, 1), kAddBinAdded);
    // A separate object with the same content as the first morph gets that morph's id instead of a
    // new one.
    EXPECT_EQ(dictionary.AddBin(twin, 1, &twinId), kAddBinShared);
    EXPECT_EQ(twinId, id);
}

TEST(MorphShapeBin, ClearKeepsAliasDumpAndReferences) {
    MorphShapeBin morph;
    morph.SetAlias("tween");
    morph.StartShape().SetFillStyle(FillType::kBitmapClipped, 12, nullptr, kFillSideLeft);
    morph.EndShape().SetFillStyle(FillType::kBitmapClipped, 12, nullptr, kFillSideLeft);
    morph.StartShape().LineTo(10, 0);
    IdList ids;
    EXPECT_EQ(morph.CollectReferencedIds(ids), 1);
    // Both sides use bitmap 12, yet the id is listed and counted once.
    EXPECT_EQ(ids, IdList{12});
    const std::string expected =
        "  MorphShape -\n"
        "  StartShape:\n" +
        DumpText(morph.StartShape(), 2) + "  EndShape:\n" + DumpText(morph.EndShape(), 2);
    EXPECT_EQ(DumpText(morph, 1), expected);

    morph.Clear();
    EXPECT_EQ(morph.StartShape().EdgeCount(), 0u);
    EXPECT_EQ(morph.EndShape().EdgeCount(), 0u);
    EXPECT_STREQ(morph.Alias(), "tween");
}

}  // namespace
}  // namespace quenvar
