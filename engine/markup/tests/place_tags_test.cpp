/*
 * Compiles small markup documents and checks the control records left by placing, moving,
 * removing, masking and wrapping characters, along with the message codes for bad input. A test
 * compiles first, then fetches the records of one type in the order they were written and compares
 * their depths, ids and matrices. One shared string of definitions gives most tests two characters
 * of known size. Compile returns 1 even for documents that report errors, so the codes have to be
 * checked separately.
 */
#include "engine/markup/place_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {
namespace {

// GoogleTest builds a new fixture object for each test; several Compile calls inside one test
// share its dictionary and records.
class PlaceTags : public MarkupCompileTest {};

TEST_F(PlaceTags, ShapeIsDefinedAndPlaced) {
    ASSERT_EQ(Compile(u"<mml><shape id='box' pos='10,20' alpha='50'>"
                      u"<fillcolor color='#ff0000'/><rect size='30,40'/></shape></mml>"),
              1);
    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 1u);
    const ControlRecord& place = *places[0];
    // The exact comparison also proves that no name, clip depth or clip action flag was set.
    EXPECT_EQ(place.placeFlags, kPlaceHasCharacter | kPlaceHasMatrix | kPlaceHasColorTransform);
    EXPECT_EQ(place.matrix.tx, 200);
    EXPECT_EQ(place.matrix.ty, 400);
    EXPECT_EQ(place.colorTransform.terms[3].multiply, 127);
    ASSERT_NE(place.character, nullptr);
    EXPECT_EQ(place.character->Kind(), BinKind::kShape);
    // The record points at the dictionary's own object, so both must be the same pointer.
    EXPECT_EQ(dictionary_.FindByAlias("box")->bin, place.character);
    EXPECT_TRUE(Codes().empty());
}

// Two filled shapes without outline to place: "a" (10 x 10 units) and "b" (20 x 5 units),
// defined without placing.
constexpr char16_t kDefs[] =
    u"<shape id='a' flags='define'><lineclear/><fillcolor color='#000000'/><rect size='10,10'/>"
    u"</shape><shape id='b' flags='define'><lineclear/><fillcolor color='#000000'/>"
    u"<rect size='20,5'/></shape>";

TEST_F(PlaceTags, CharactersByAliasOrNumber) {
    ASSERT_EQ(Compile(std::u16string(u"<mml>") + kDefs +
                      u"<place id='a' depth='3'/><place id='#1'/><place id='#99'/><place/>"
                      u"<place id='nothing'/></mml>"),
              1);
    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0]->depth, 3u);
    EXPECT_EQ(places[1]->characterId, 1u);
    // In document order: number 99 is unknown (117), the id is absent (116), the alias is unknown
    // (117). A failed tag adds no record, which is why only two placements exist.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{117, 116, 117}));
    EXPECT_EQ(state_.Messages()[0].text, u"Unknown id '#99' at line 1");
    // Defined characters are referenced on the root clip without being placed.
    EXPECT_EQ(Records(ControlType::kRef).size(), 2u);
}

TEST_F(PlaceTags, DepthNamesMovesAndRemovals) {
    ASSERT_EQ(Compile(std::u16string(u"<mml>") + kDefs +
                      u"<place id='a' depth='top'/><place id='b' depth='top'/>"
                      u"<place id='a' depth='7'/>"
                      u"<move depth='top' pos='1,2' tint='#ff0000:50'/>"
                      u"<remove depth='top'/><remove depth='7'/><remove depth='nope'/>"
                      u"<move/><remove/></mml>"),
              1);
    const auto places = Records(ControlType::kPlace);
    // A move is also a kPlace record, told apart by kPlaceMove, so three placements and one move
    // make four.
    ASSERT_EQ(places.size(), 4u);
    EXPECT_NE(places[0]->depth, places[1]->depth);
    const ControlRecord& move = *places[3];
    EXPECT_EQ(move.placeFlags, kPlaceMove | kPlaceHasMatrix | kPlaceHasColorTransform);
    EXPECT_EQ(move.depth, places[1]->depth);  // the newer of the two names
    EXPECT_EQ(move.matrix.tx, 20);
    EXPECT_EQ(move.matrix.ty, 40);
    const auto removes = Records(ControlType::kRemove);
    // Named, numeric, then the rest of the placed-depth list (only the first one is left).
    ASSERT_EQ(removes.size(), 3u);
    EXPECT_EQ(removes[0]->depth, places[1]->depth);
    EXPECT_EQ(removes[1]->depth, 7u);
    EXPECT_EQ(removes[2]->depth, places[0]->depth);
    // The unknown depth name gives 127 and the move without a depth gives 128. A remove without a
    // depth is valid: it clears what is still placed.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{127, 128}));
}

TEST_F(PlaceTags, RemoveAllGoesBackwardsAndResetsTheLayout) {
    // With zero spacing the cursor advances by the height of what was placed: "a" is 10 units or
    // 200 twips high, so "b" lands at 200, and the 5 units of "b" put the next one at 300.
    ASSERT_EQ(Compile(std::u16string(u"<mml>") + kDefs +
                      u"<autolayout type='v' pos='0,0' spacing='0'/><place id='a'/>"
                      u"<place id='b'/><place id='a'/><remove/><place id='b'/></mml>"),
              1);
    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[1]->matrix.ty, 200);  // stacked under the first
    EXPECT_EQ(places[2]->matrix.ty, 300);
    EXPECT_EQ(places[3]->matrix.ty, 0);  // the cursor went back to its start
    const auto removes = Records(ControlType::kRemove);
    ASSERT_EQ(removes.size(), 3u);
    // The last placed goes first, so the removals mirror the order of the placements.
    EXPECT_EQ(removes[0]->depth, places[2]->depth);
    EXPECT_EQ(removes[2]->depth, places[0]->depth);
}

TEST_F(PlaceTags, WrapperClipsForNamesAndBackgrounds) {
    ASSERT_EQ(Compile(std::u16string(u"<mml>") + kDefs +
                      u"<place id='a' name='first'/>"
                      u"<place id='b' background='#00ff00'/>"
                      u"<movieclip><place id='a'/></movieclip></mml>"),
              1);
    std::vector<const ControlRecord*> places = Records(ControlType::kPlace);
    // Only the root clip's records are listed: the placements inside the wrappers and inside the
    // movieclip tag are not counted.
    ASSERT_EQ(places.size(), 3u);
    // Builds the '#' form of the id from the number the clip was given. Decimal digits are ASCII,
    // so widening them one by one is exact.
    const std::u16string clipId = u"#" + [&] {
        const std::string digits = std::to_string(places[2]->characterId);
        return std::u16string(digits.begin(), digits.end());
    }();
    // Runs against the same dictionary, so the number from the first document still resolves, and
    // the new record joins the earlier three.
    ASSERT_EQ(Compile(u"<place id='" + clipId + u"' name='second'/>"), 1);
    places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 4u);
    // A named shape is wrapped in a clip that carries the name.
    ASSERT_EQ(places[0]->character->Kind(), BinKind::kMovieClip);
    EXPECT_STREQ(places[0]->instanceName.get(), "first");
    const auto* wrapper = static_cast<const MovieClipBin*>(places[0]->character);
    // The wrapper holds just the shape, at depth 1; the name sits on the record that places the
    // wrapper.
    ASSERT_EQ(wrapper->RecordCount(), 1u);
    EXPECT_EQ(wrapper->Records()[0].depth, 1u);
    // A background goes at depth 1 under the character at depth 2.
    const auto* backed = static_cast<const MovieClipBin*>(places[1]->character);
    ASSERT_EQ(backed->RecordCount(), 2u);
    EXPECT_EQ(backed->Records()[0].character->Kind(), BinKind::kShape);
    EXPECT_EQ(backed->Records()[1].depth, 2u);
    // A named movie clip is placed as it is.
    EXPECT_EQ(places[3]->character, places[2]->character);
    EXPECT_STREQ(places[3]->instanceName.get(), "second");
}

TEST_F(PlaceTags, MasksBaseDepthsAndFlags) {
    ASSERT_EQ(Compile(std::u16string(u"<mml>") + kDefs +
                      u"<basedepth depth='100'><place id='a'/></basedepth><place id='a'/>"
                      u"<mask id='b'><place id='a'/><place id='a'/></mask>"
                      u"<place id='a' flags='mask'/><place id='a' export='exported'/>"
                      u"</basedepth><basedepth/><basedepth depth='x'/></mml>"),
              1);
    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 6u);
    EXPECT_EQ(places[0]->depth, 101u);
    // Closing the basedepth tag restores the earlier base, so this placement falls below 100
    // again.
    EXPECT_LT(places[1]->depth, 100u);
    const ControlRecord& mask = *places[4];
    // The shared definitions create "b" right after "a", so its id is one higher.
    EXPECT_EQ(mask.characterId, places[0]->characterId + 1);
    EXPECT_TRUE(mask.placeFlags & kPlaceHasClipDepth);
    // A clip depth masks what lies above the mask up to and including that depth, so it has to
    // equal the depth of the last content.
    EXPECT_EQ(mask.clipDepth, places[3]->depth);
    // The mask's record follows those of its contents, yet its depth is lower, so the depth has to
    // be set aside before the contents are placed.
    EXPECT_LT(mask.depth, places[2]->depth);
    EXPECT_EQ(Records(ControlType::kExport).size(), 1u);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{132, 131, 130}));
}

TEST_F(PlaceTags, ParametersBecomeInitActions) {
    ASSERT_EQ(Compile(std::u16string(u"<mml>") + kDefs +
                      u"<place id='a'><param name='speed' value='3'/>"
                      u"<param name='label' value='say \"hi\\\"'/><param value='x'/></place>"
                      u"<place id='b'/><param name='stray' value='1'/></mml>"),
              1);
    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 2u);
    ASSERT_TRUE(places[0]->placeFlags & kPlaceHasClipActions);
    // Both named parameters share one initialize entry instead of getting one each.
    ASSERT_EQ(places[0]->clipActions->entries.size(), 1u);
    EXPECT_EQ(places[0]->clipActions->entries[0].events, kClipEventInitialize);
    // A <Param> after a self-closing tag is not that tag's child.
    EXPECT_FALSE(places[1]->placeFlags & kPlaceHasClipActions);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{136}));
    EXPECT_EQ(std::u16string(state_.Variables().GetText(u"media.flash.version")), u"5");
}

TEST_F(PlaceTags, ClipEventScripts) {
    ASSERT_EQ(Compile(std::u16string(u"<mml>") + kDefs +
                      u"<place id='a'><script type='load'>x = 1;</script>"
                      u"<script type='keypress' key='k'>y = 2;</script></place>"
                      u"<place id='b'><script type='nothing'>z = 3;</script></place></mml>"),
              1);
    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 2u);
    // Stops the test here if the flag is missing, since the lines below dereference clipActions.
    ASSERT_TRUE(places[0]->placeFlags & kPlaceHasClipActions);
    const auto& entries = places[0]->clipActions->entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].events, kClipEventLoad);
    EXPECT_EQ(entries[1].events, kClipEventKeyPress);
    // Only a keypress script carries a key; its code is that of the character in the key
    // attribute.
    EXPECT_EQ(entries[1].keyCode, static_cast<std::uint32_t>('k'));
    // The unknown event type yields no entry, and without entries the flag stays off.
    EXPECT_FALSE(places[1]->placeFlags & kPlaceHasClipActions);
}

TEST_F(PlaceTags, ShapesAreSharedAndEmptyOnesNotPlaced) {
    ASSERT_EQ(
        Compile(
            u"<mml><shape id='p'><rect size='5,5'/></shape><shape id='q'><rect size='5,5'/></shape>"
            u"<shape/><shape><moveto pos='1,1'/></shape>"
            u"<shape size='100,' pos='0,0'><lineclear/><rect size='50,20'/></shape></mml>"),
        1);
    const auto places = Records(ControlType::kPlace);
    // Shapes "p" and "q" and the sized one are placed. The empty shape and the one that only moves
    // the pen draw nothing and are skipped without a message.
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0]->characterId, places[1]->characterId);
    // The shared character answers to both names.
    ASSERT_NE(dictionary_.FindByAlias("p"), nullptr);
    ASSERT_NE(dictionary_.FindByAlias("q"), nullptr);
    EXPECT_EQ(dictionary_.FindByAlias("p")->bin, dictionary_.FindByAlias("q")->bin);
    // Only a width is given, so 100 / 50 = 2 applies to both axes. The lineclear matters: an
    // outline would widen the bounds and the ratio would no longer be exactly 2.
    EXPECT_EQ(places[2]->matrix.a, 2 * kFixedOne);
    EXPECT_EQ(places[2]->matrix.d, 2 * kFixedOne);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(PlaceTags, ShapeFilesAndConditionalCommands) {
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_TMP) / "place_tags";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "square.mml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Compile reads it.
    std::ofstream(file) << "<shape><lineclear/><rect size='5,5'/></shape>";
    const std::string path = file.string();
    ASSERT_EQ(Compile(u"<mml><shape src='" + std::u16string(path.begin(), path.end()) +
                      u"' pos='1,1'/><shape src='" + std::u16string(path.begin(), path.end()) +
                      u".missing'/>"
                      u"<shape><lineclear/><if test='0'><rect size='50,50'/><else/>"
                      u"<rect size='7,7'/></if></shape></mml>"),
              1);
    const auto places = Records(ControlType::kPlace);
    ASSERT_EQ(places.size(), 2u);
    const Rect fromFile = static_cast<ShapeBin*>(places[0]->character)->GetBounds();
    // The shape's own bounds stay at 5 * 20 = 100; the position on the outer tag shows up only in
    // the placement matrix, as 1 * 20.
    EXPECT_EQ(fromFile.xmax, 100);
    EXPECT_EQ(places[0]->matrix.tx, 20);
    const Rect chosen = static_cast<ShapeBin*>(places[1]->character)->GetBounds();
    EXPECT_EQ(chosen.xmax, 140);  // only the branch that holds
    // The single code comes from the missing source file, which also places nothing.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{20}));
}

}  // namespace
}  // namespace quenvar
