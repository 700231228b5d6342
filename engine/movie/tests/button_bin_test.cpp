/*
 * Tests building a button from place records, event records and sound slots, and the parsers that
 * turn button words into state bits, event bits and key codes. Records are added one at a time,
 * and the button derives its summary values from them, such as HasCxform, ScriptCount, HasSound
 * and the list of referenced ids. Clear brings the tested values back to their empty state. The
 * dump is compared as whole text, so any change to its wording, order or number format has to be
 * made here too.
 */
#include "engine/movie/button_bin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace quenvar {
namespace {

// Cuts each 16-bit unit down to one char, which is enough for the ASCII test words it labels. The
// text must be non-null and end in 0.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

std::string DumpText(ButtonBin& button) {
    std::FILE* file = std::tmpfile();
    button.Dump(file, 0);
    // The file position after the dump equals the number of bytes written, so the size has to be
    // read before rewinding.
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    // A stream open for both writing and reading needs a repositioning call between the two.
    std::rewind(file);
    const std::size_t read = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(read);
    return text;
}

std::unique_ptr<ScriptBin> CompiledScript() {
    auto script = std::make_unique<ScriptBin>();
    const std::uint8_t code[] = {0x07, 0x00};  // Stop, End
    EXPECT_EQ(script->SetByteCode(code, sizeof code), 1);
    return script;
}

TEST(ButtonBin, PlaceRecordsKeepOnlyTransformsThatChangeSomething) {
    ButtonBin button;
    // A place record without any state bit is refused.
    EXPECT_EQ(button.AddPlaceRecord(0, 3, nullptr, 1, nullptr, nullptr), 0);

    ColorTransform neutral;
    // The flags announce both kinds of change but the terms still hold neutral defaults, so the
    // record ends up with flags 0 and HasCxform stays 0. The null matrix becomes the identity.
    neutral.flags = kColorTransformMultiply | kColorTransformAdd;
    ASSERT_EQ(button.AddPlaceRecord(kButtonStateUp, 3, nullptr, 1, nullptr, &neutral), 1);
    EXPECT_EQ(button.PlaceRecords()[0].colorTransform.flags, 0u);
    EXPECT_EQ(button.PlaceRecords()[0].matrix.IsIdentity(), 1);
    EXPECT_EQ(button.HasCxform(), 0u);

    // Alpha alone counts even with neutral terms; it is kept as given.
    ColorTransform alpha;
    alpha.Init(true);
    Matrix moved;
    moved.tx = 200;
    ASSERT_EQ(button.AddPlaceRecord(kButtonStateOver, 4, nullptr, 2, &moved, &alpha), 1);
    EXPECT_EQ(button.PlaceRecords()[1].colorTransform.flags, kColorTransformAlpha);
    EXPECT_EQ(button.PlaceRecords()[1].matrix.tx, 200);
    EXPECT_EQ(button.HasCxform(), 1u);

    ButtonBin tinted;
    ColorTransform red;
    red.flags = kColorTransformAdd;
    red.terms[kRedChannel].add = 255;
    ASSERT_EQ(tinted.AddPlaceRecord(kButtonStateUp, 3, nullptr, 1, nullptr, &red), 1);
    EXPECT_EQ(tinted.PlaceRecords()[0].colorTransform.flags, kColorTransformAdd);
    EXPECT_EQ(tinted.HasCxform(), 1u);

    // Index 1 lies past the single record, so nothing is set.
    EXPECT_EQ(tinted.SetPlaceCxform(1, red), 0);
    ButtonBin later;
    ASSERT_EQ(later.AddPlaceRecord(kButtonStateUp, 3, nullptr, 1, nullptr, nullptr), 1);
    // A transform given later must update HasCxform just as one passed to AddPlaceRecord does.
    EXPECT_EQ(later.SetPlaceCxform(0, red), 1);
    EXPECT_EQ(later.HasCxform(), 1u);
}

TEST(ButtonBin, EventsSoundsAndPrepare) {
    ButtonBin button;
    EXPECT_EQ(button.Prepare(), 0);
    // With neither an event bit nor a key code nothing could trigger the script, so the record is
    // refused. Either one alone is enough, as the next two additions show.
    EXPECT_EQ(button.AddEventRecord(0, 0, CompiledScript()), 0);
    // A null script is accepted. The record exists but does not count as a script, so Prepare
    // still returns 0.
    EXPECT_EQ(button.AddEventRecord(kButtonEventPress, 0, nullptr), 1);
    EXPECT_EQ(button.ScriptCount(), 0u);
    EXPECT_EQ(button.Prepare(), 0);
    EXPECT_EQ(button.AddEventRecord(0, 13, CompiledScript()), 1);
    EXPECT_EQ(button.ScriptCount(), 1u);
    EXPECT_EQ(button.Prepare(), 1);

    AudioInfo first;
    first.loopCount = 3;
    EXPECT_EQ(button.SetEventSound(kButtonSoundRollOver, 7, &first), 1);
    // The slot is already taken, so sound 8 is turned away and sound 7 keeps its loop count.
    EXPECT_EQ(button.SetEventSound(kButtonSoundRollOver, 8, nullptr), 0);
    EXPECT_EQ(button.SetEventSound(4, 9, nullptr), 0);
    // An id of -1 marks an empty slot, as the check after Clear shows, so it cannot be set as a
    // sound.
    EXPECT_EQ(button.SetEventSound(kButtonSoundPress, -1, nullptr), 0);
    EXPECT_EQ(button.SoundSlots()[kButtonSoundRollOver].soundId, 7);
    EXPECT_EQ(button.SoundSlots()[kButtonSoundRollOver].audioInfo.loopCount, 3);
    EXPECT_EQ(button.HasSound(), 1u);

    button.SetTrackAsMenu(1);
    button.Clear();
    EXPECT_TRUE(button.EventRecords().empty());
    EXPECT_EQ(button.ScriptCount(), 0u);
    EXPECT_EQ(button.HasSound(), 0u);
    EXPECT_EQ(button.TrackAsMenu(), 0u);
    EXPECT_EQ(button.SoundSlots()[kButtonSoundRollOver].soundId, -1);
}

TEST(ButtonBin, DependenciesAreCharactersThenSounds) {
    ButtonBin button;
    button.AddPlaceRecord(kButtonStateUp, 5, nullptr, 1, nullptr, nullptr);
    button.AddPlaceRecord(kButtonStateHit, 6, nullptr, 2, nullptr, nullptr);
    // Release is set before press, yet the ids come out as 8, 9: sounds are listed in slot order,
    // not in the order of the calls.
    button.SetEventSound(kButtonSoundRelease, 9, nullptr);
    button.SetEventSound(kButtonSoundPress, 8, nullptr);
    IdList ids = {1};
    // Returns the number of ids appended, not the length of the list: the existing 1 is kept and
    // not counted.
    EXPECT_EQ(button.CollectReferencedIds(ids), 4);
    EXPECT_EQ(ids, (IdList{1, 5, 6, 8, 9}));
}

TEST(ButtonBin, DepthsRunFromTheBase) {
    ButtonBin button;
    EXPECT_EQ(button.HighestDepth(), 0u);
    EXPECT_EQ(button.NextDepth(), 1u);
    EXPECT_EQ(button.NextDepth(), 2u);
    EXPECT_EQ(button.HighestDepth(), 2u);
    button.SetDepthBase(100);
    // The base is added to a counter that goes on running: two depths were handed out before, so
    // the third is 100 + 3.
    EXPECT_EQ(button.NextDepth(), 103u);
}

TEST(ButtonBin, BoundsFollowTheExtents) {
    ButtonBin button;
    EXPECT_EQ(button.IsBoundsEmpty(), 1);
    // The members run xmin, xmax, ymin, ymax, while the dump prints both minimums first: (0 -20
    // 400 20).
    button.ExtendBoundsByRect(Rect{0, 400, -20, 20});
    EXPECT_EQ(button.GetBounds().xmax, 400);
    button.Clear();
    EXPECT_EQ(button.IsBoundsEmpty(), 1);
}

TEST(ButtonBin, DumpText) {
    ButtonBin button;
    button.ExtendBoundsByRect(Rect{0, 400, -20, 20});
    ColorTransform alpha;
    alpha.Init(true);
    // Init(true) has set the alpha flag, so multiply is added with |= to keep it.
    alpha.flags |= kColorTransformMultiply;
    // Multipliers are fixed point with 256 as 1.0, so 128 prints as 0.500000.
    alpha.terms[kAlphaChannel].multiply = 128;
    button.AddPlaceRecord(kButtonStateUp | kButtonStateOver, 3, nullptr, 1, nullptr, nullptr);
    button.AddPlaceRecord(kButtonStateHit, 4, nullptr, 2, nullptr, &alpha);
    button.AddEventRecord(kButtonEventRelease, 0, nullptr);
    AudioInfo info;
    info.inPoint = 10;
    button.SetEventSound(kButtonSoundRollOut, 12, &info);
    EXPECT_EQ(DumpText(button),
              "Button bounds=(0 -20 400 20) HasCXForm \n"
              "  Place num=2:\n"
              "    state=3 id=3 depth=1 [1.000000 0.000000 0.000000 1.000000 0.000000 0.000000]\n"
              "    state=8 id=4 depth=2 [1.000000 0.000000 0.000000 1.000000 0.000000 0.000000] "
              "[(Mul(A)/Alpha) A(rgba)=(1.000000 1.000000 1.000000 0.500000) "
              "B(rgba)=(0.000000 0.000000 0.000000 0.000000)]\n"
              "  Event num=1:\n"
              "    event=2 keyPress=0 no script\n"
              "  AudioInfo:\n"
              "    event=3 audioId=12 audioInfo.styleFlags=0 audioInfo.inPoint=10 "
              "audioInfo.OutPoint=-1 audioInfo.loopCount=-1 audioInfo.numEnvelope=0\n");
}

TEST(ButtonWords, StatesEventsAndKeys) {
    // Each text goes through all three parsers, including those it was not meant for. State words
    // also match inside longer ones, so rollover yields state 2 and pagedown state 4. Event words
    // are stricter: the press in keypress does not count, and releaseout is neither release nor
    // releaseoutside.
    const struct {
        const char16_t* text;
        std::uint32_t states;
        std::uint32_t events;
        // A quoted character gives its own code, such as 97 for 'a', and a named key a number from
        // the engine's own list. Unknown names and an unfinished bracket give 0.
        std::uint32_t key;
    } cases[] = {
        {u"up,over", 3, 0, 0},
        {u"HIT", 8, 0, 0},
        {u"down hit up over", 15, 0, 0},
        {u"keypress press", 0, 0x1, 0},
        {u"keypress", 0, 0, 0},
        {u"releaseout", 0, 0, 0},
        {u"release", 0, 0x2, 0},
        {u"Press releaseOut Release", 0, 0x3, 0},
        {u"releaseoutside", 0, 0x4, 0},
        {u"rollover rollout dragover dragout", 0x2, 0x78, 0},
        {u"keypress('a')", 0, 0, 97},
        {u"keypress(<Left>)", 0, 0, 1},
        {u"keypress(pagedown)", 4, 0, 17},
        {u"keyPress (esc)", 0, 0, 19},
        {u"keypress(tab)", 0, 0, 18},
        {u"keypress <Enter>", 0, 0, 13},
        {u"keypress(new)", 0, 0, 13},
        {u"keypress(zz)", 0, 0, 0},
        {u"keypress(", 0, 0, 0},
        {u"press", 0, 0x1, 0},
    };
    for (const auto& c : cases) {
        // Adds the input text to any failure below, as the loop's line numbers alone would not
        // tell the cases apart.
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(ParseButtonStates(c.text), c.states);
        EXPECT_EQ(ParseButtonEvents(c.text), c.events);
        EXPECT_EQ(ParseKeyPressCode(c.text), c.key);
    }
    // Null input counts as no words at all.
    EXPECT_EQ(ParseButtonStates(nullptr), 0u);
    EXPECT_EQ(ParseButtonEvents(nullptr), 0u);
    EXPECT_EQ(ParseKeyPressCode(nullptr), 0u);
}

}  // namespace
}  // namespace quenvar
