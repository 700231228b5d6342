/*
 * Compiles small documents around <button> and compares what the compiler built with worked-out
 * numbers. Each body is put after two shape definitions, so it can place 'a' and 'b' by id; the
 * tests then read the finished button from the dictionary and the stage's own placements from the
 * fixture. Positions are given in units and stored as twentieths, so 50 in the markup is 1000 in a
 * matrix. The button's inner records and the stage's places are checked apart, since layout,
 * origin and depths must not leak between them.
 */
#include "engine/markup/button_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/button_bin.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

// Two filled shapes to place: "a" (10 x 10 units) and "b" (20 x 5 units).
constexpr char16_t kDefs[] =
    u"<shape id='a' flags='define'><lineclear/><fillcolor color='#000000'/><rect size='10,10'/>"
    u"</shape><shape id='b' flags='define'><lineclear/><fillcolor color='#000000'/>"
    u"<rect size='20,5'/></shape>";

class ButtonTags : public MarkupCompileTest {
protected:
    // Compiles the body after the definitions, wrapped in <mml>.
    int Compile(const std::u16string& body) {
        // The qualified name is needed: a bare Compile would find this method again and recurse
        // without end.
        return MarkupCompileTest::Compile(u"<mml>" + std::u16string(kDefs) + body + u"</mml>");
    }

    // Gives null for an unknown alias, an entry without a bin and a bin of another kind, so the
    // cast below is reached with a button only. Tests assert on the result before using it, except
    // where null is what they expect.
    ButtonBin* Button(const char* alias) {
        DictionaryEntry* entry = dictionary_.FindByAlias(alias);
        if (entry == nullptr || entry->bin == nullptr || entry->bin->Kind() != BinKind::kButton) {
            return nullptr;
        }
        return static_cast<ButtonBin*>(entry->bin);
    }
};

TEST_F(ButtonTags, StatesLayOutFromTheSameStartAndOnlyUpSetsTheBounds) {
    ASSERT_EQ(Compile(u"<autolayout type='v' spacing='4'/>"
                      u"<button id='btn' pos='100,50'>"
                      u"<place id='a'/>"
                      u"<state type='up, over'><place id='a'/><place id='b'/></state>"
                      u"<state type='HIT'><place id='b' pos='50,50'/></state>"
                      u"</button>"),
              1);
    // In the 'up, over' state 'a' starts at 0 again although an 'a' was placed before it. 'b'
    // follows it: 10 units of height and 4 of spacing, 14 * 20 = 280. Depths run on across the
    // states, 1 to 4.
    ButtonBin* button = Button("btn");
    ASSERT_NE(button, nullptr);
    const auto records = button->PlaceRecords();
    ASSERT_EQ(records.size(), 4u);
    const struct {
        std::uint32_t states;
        std::uint32_t depth;
        std::int32_t ty;
    } expected[] = {{15, 1, 0}, {3, 2, 0}, {3, 3, 280}, {8, 4, 1000}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].stateFlags, expected[i].states);
        EXPECT_EQ(records[i].depth, expected[i].depth);
        EXPECT_EQ(records[i].matrix.ty, expected[i].ty);
    }
    // The hit-only shape far away does not count.
    const Rect bounds = button->GetBounds();
    // The width is that of 'b', 20 * 20 = 400; the lower edge is its start plus its height, 280 +
    // 5 * 20 = 380.
    EXPECT_EQ(bounds.xmax, 400);
    EXPECT_EQ(bounds.ymax, 380);
    const auto places = Places();
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0]->character, button);
    EXPECT_EQ(places[0]->matrix.tx, 2000);
    EXPECT_EQ(places[0]->matrix.ty, 1000);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(ButtonTags, HitStateGetsThePlainCharacterOfANamedPlacement) {
    ASSERT_EQ(Compile(u"<button id='btn'><place id='a' name='face'/>"
                      u"<state type='up'><place id='b' name='label'/></state></button>"),
              1);
    ButtonBin* button = Button("btn");
    ASSERT_NE(button, nullptr);
    const auto records = button->PlaceRecords();
    // Two placements give three records: the named 'face', which holds for all states, gets a
    // second one for hit, while 'label' is placed for up alone and gets none.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].stateFlags, kButtonStateAll);
    ASSERT_NE(records[0].character, nullptr);
    EXPECT_EQ(records[0].character->Kind(), BinKind::kMovieClip);
    EXPECT_EQ(records[1].stateFlags, kButtonStateHit);
    // The added record lies at 10001 and uses up no ordinary depth: 'label' still gets 2.
    EXPECT_EQ(records[1].depth, 10001u);
    EXPECT_EQ(records[1].character, dictionary_.FindByAlias("a")->bin);
    EXPECT_EQ(records[2].stateFlags, kButtonStateUp);
    EXPECT_EQ(records[2].depth, 2u);
}

TEST_F(ButtonTags, DepthsAndOriginAreTheButtonsOwn) {
    ASSERT_EQ(Compile(u"<origin pos='30,30'/><button id='btn'><basedepth depth='100'/>"
                      u"<place id='a' pos='1,2'/></button><place id='a' pos='0,0'/>"),
              1);
    ButtonBin* button = Button("btn");
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->PlaceRecords().size(), 1u);
    // Numbering inside starts above the base depth, 100 + 1. Outside, the button and the shape
    // after it take 1 and 2, untouched by that base.
    EXPECT_EQ(button->PlaceRecords()[0].depth, 101u);
    EXPECT_EQ(button->PlaceRecords()[0].matrix.tx, 20);  // no origin inside the button
    const auto places = Places();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0]->depth, 1u);
    EXPECT_EQ(places[1]->depth, 2u);
    EXPECT_EQ(places[1]->matrix.tx, 600);  // the origin is back after </Button>
}

TEST_F(ButtonTags, ButtonWithoutUpContentTakesNoPartInTheLayout) {
    ASSERT_EQ(Compile(u"<autolayout type='v' spacing='0'/>"
                      u"<button id='btn'><state type='hit'><place id='a'/></state></button>"
                      u"<place id='a'/>"),
              1);
    ButtonBin* button = Button("btn");
    ASSERT_NE(button, nullptr);
    // Only up content counts for the bounds, so a button with hit content alone is empty.
    EXPECT_EQ(button->IsBoundsEmpty(), 1);
    const auto places = Places();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[1]->matrix.ty, 0);  // the button did not move the cursor
}

TEST_F(ButtonTags, UnfinishedButtonIsDroppedWithTheInput) {
    // Without </button> the compile still succeeds, but neither a dictionary entry nor a placement
    // is left behind.
    ASSERT_EQ(Compile(u"<button id='btn' type='Menu'><place id='a'/>"), 1);
    EXPECT_EQ(Button("btn"), nullptr);
    EXPECT_TRUE(Places().empty());
}

}  // namespace
}  // namespace quenvar
