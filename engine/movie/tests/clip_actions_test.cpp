/*
 * Checks three things about clip actions: event names in a text become one word of flag bits, a
 * cloned action list shares no script with its source, and a script returns byte code only after
 * some was set. The first test runs a table of texts through the parser. The clone test destroys
 * the source entries before it reads the copy's bytes, so a shared script would show.
 */
#include "engine/movie/clip_actions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quenvar {
namespace {

TEST(ClipEventNames, Words) {
    // A name inside a longer one does not count by itself: "unload" gives 0x4 without the 0x1 of
    // "load", while "unloadload" gives 0x4 | 0x1 = 0x5. Letter case is ignored and unknown words
    // add no bits.
    const struct {
        const char16_t* text;
        std::uint32_t flags;
    } cases[] = {
        {u"load", 0x1},
        {u"unload", 0x4},
        {u"unloadload", 0x5},
        {u"keypress", 0x20000},
        {u"press", 0x400},
        {u"keypresspress", 0x20400},
        {u"releaseout", 0x1000},
        {u"release", 0x800},
        {u"releaseOut release", 0x1800},
        {u"ENTER", 0x2},
        {u"load,enterframe", 0x3},
        {u"NLoad", 0x0},
        {u"nload load", 0x1},
        {u"mousemove mousedown mouseup", 0x38},
        {u"keydown keyup data init", 0x3C0},
        {u"rollover rollout dragover dragout", 0x1E000},
        {u"", 0},
        {u"nothing here", 0},
    };
    for (const auto& c : cases) {
        const std::u16string text(c.text);
        EXPECT_EQ(ParseClipEventNames(c.text), c.flags) << std::string(text.begin(), text.end());
    }
    EXPECT_EQ(ParseClipEventNames(nullptr), 0u);
}

TEST(ClipActions, CloneIsDeep) {
    ClipActions actions;
    ClipActionEntry& entry = actions.entries.emplace_back();
    entry.events = kClipEventKeyPress;
    entry.keyCode = 13;
    entry.script = std::make_unique<ScriptBin>();
    const std::uint8_t code[] = {0x07, 0x00};
    ASSERT_EQ(entry.script->SetByteCode(code, sizeof code), 1);
    const ScriptBin* original = entry.script.get();
    actions.entries.emplace_back().events = kClipEventLoad;  // an entry without a script

    std::unique_ptr<ClipActions> copy = CloneClipActions(actions);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->entries.size(), 2u);
    EXPECT_EQ(copy->entries[0].keyCode, 13u);
    ASSERT_NE(copy->entries[0].script, nullptr);
    EXPECT_NE(copy->entries[0].script.get(), original);
    actions.entries.clear();  // the copy owns its own scripts
    std::uint32_t length = 0;
    const std::uint8_t* bytes = copy->entries[0].script->GetByteCode(&length);
    ASSERT_EQ(length, 2u);
    EXPECT_EQ(bytes[0], 0x07);
    EXPECT_EQ(copy->entries[1].script, nullptr);
}

TEST(ScriptBin, NewScriptAndByteCode) {
    ScriptBin script;
    EXPECT_EQ(script.Kind(), BinKind::kScript);
    EXPECT_EQ(script.version_, 6);
    EXPECT_EQ(script.targetVersion_, 6);
    EXPECT_EQ(script.standaloneMark_, 6);
    EXPECT_EQ(script.codePageMode_, 0);
    // Starts at an arbitrary 99 so that the check below can show the failed call leaving it alone;
    // a starting zero could not be told from a written length.
    std::uint32_t length = 99;
    EXPECT_EQ(script.GetByteCode(&length), nullptr);
    EXPECT_EQ(length, 99u);
    EXPECT_EQ(script.SetByteCode(nullptr, 0), 1);
    EXPECT_NE(script.GetByteCode(&length), nullptr);  // compiled, if empty
    EXPECT_EQ(length, 0u);
    script.Clear();
    EXPECT_EQ(script.GetByteCode(nullptr), nullptr);
}

}  // namespace
}  // namespace quenvar
