// The button markup of the gallery, compiled by mmlc, read back by an independent SWF parser
// and played by a real player with pixel probes.
#include <gtest/gtest.h>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;

TEST(ButtonGallery, StatesParsedBackByAnIndependentReader) {
    const fs::path states = CompileGallery("button_states");
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    const std::string dump = Dump(states);
    // The plain button: one record a state set, each at its own depth, placed where its tag
    // says and exported under its id.
    EXPECT_EQ(Count(dump,
                    "\"trackAsMenu\":false,\"records\":[{\"stateUp\":true,"
                    "\"stateOver\":false,\"stateDown\":false,\"stateHitTest\":false,"
                    "\"characterId\":1,\"depth\":1,"),
              1u)
        << dump;
    EXPECT_EQ(Count(dump,
                    "{\"stateUp\":false,\"stateOver\":true,\"stateDown\":true,"
                    "\"stateHitTest\":false,\"characterId\":2,\"depth\":2,"),
              1u);
    EXPECT_EQ(Count(dump,
                    "{\"stateUp\":false,\"stateOver\":false,\"stateDown\":true,"
                    "\"stateHitTest\":false,\"characterId\":3,\"depth\":3,"),
              1u);
    EXPECT_EQ(Count(dump,
                    "{\"stateUp\":false,\"stateOver\":false,\"stateDown\":false,"
                    "\"stateHitTest\":true,\"characterId\":4,\"depth\":4,"),
              1u);
    EXPECT_EQ(Count(dump, "{\"id\":5,\"name\":\"plain\"}"), 1u);
    EXPECT_EQ(Count(dump,
                    "\"characterId\":5,\"matrix\":{\"scaleX\":{\"epsilons\":65536},"
                    "\"scaleY\":{\"epsilons\":65536},\"rotateSkew0\":{\"epsilons\":0},"
                    "\"rotateSkew1\":{\"epsilons\":0},\"translateX\":400,"
                    "\"translateY\":600}"),
              1u);
    // The menu button: its named shape goes into a clip in all states, and the hit state gets
    // the plain shape as well, 10000 depths further.
    EXPECT_EQ(Count(dump, "\"trackAsMenu\":true,"), 1u);
    EXPECT_EQ(Count(dump,
                    "{\"stateUp\":false,\"stateOver\":false,\"stateDown\":false,"
                    "\"stateHitTest\":true,\"characterId\":1,\"depth\":10001,"),
              1u);
    EXPECT_EQ(Count(dump, "\"alphaMult\":{\"epsilons\":127}"), 2u);
}

TEST(ButtonGallery, UpStatePlayedWithPixelProbes) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    PlayAndProbe(CompileGallery("button_states"),
                 {
                     {40, 50, kRed},              // the up state at the button's position
                     {22, 32, kRed},              // ... its top left corner there
                     {80, 50, kWhite},            // nothing beside it
                     {140, 50, {255, 128, 128}},  // the menu button's up state at alpha 50
                 });
}

TEST(ButtonGallery, MisuseIsReported) {
    const std::string prefix =
        "[w] In " + kGallery + "button_misuse.mml - Create scripting command on frame 0: ";
    CompileGallery(
        "button_misuse",
        prefix + "The <State> tag is only allowed inside a <Button> tag at line 4\n" + prefix +
            "The </State> tag is only allowed inside a <Button> tag at line 5\n" + prefix +
            "The </Button> tag is not allowed here since no button is being defined at "
            "line 6\n" +
            prefix +
            "Buttons cannot be defined inside other buttons. Please define the button "
            "at root and use a <Place> tag instead of the <Button> tag at line 8\n" +
            prefix +
            "The </Button> tag is not allowed here since no button is being defined at "
            "line 11\n");
}

}  // namespace
}  // namespace quenvar
