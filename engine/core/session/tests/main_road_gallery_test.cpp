// The main road of the markup compiler, compiled by mmlc as a user would: nested clips with
// several frames and labels, conditionals on variables given on the command line, included
// definition files and data-set references, read back by an independent SWF parser and played
// by a real player with pixel probes.
#include <gtest/gtest.h>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;

constexpr std::array<int, 3> kBlue{0, 0, 255};
constexpr std::array<int, 3> kGreen{0, 255, 0};
constexpr std::array<int, 3> kBlack{0, 0, 0};

// swfdump's tag kinds.
const std::string kPlaceTag = "{\"type\":49,";
const std::string kShowFrameTag = "{\"type\":58}";

std::string Label(const std::string& name) {
    return "{\"type\":38,\"name\":\"" + name + "\",\"isAnchor\":false}";
}

TEST(MainRoadGallery, LabelsAndFramesOfNestedClips) {
    const fs::path clips = CompileGallery("main_road_clips");
    const fs::path nested = CompileGallery("clip_nested");
    const fs::path conditions = CompileGallery("cond_branches");
    const fs::path dataSets = CompileGallery("data_sets");
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";

    // The three-frame clip keeps its labels and frames inside its sprite; the root has its own.
    const std::string steps = Dump(clips);
    EXPECT_NE(steps.find("\"frameCount\":3,\"tags\":[" + Label("first")), std::string::npos)
        << steps;
    EXPECT_EQ(Count(steps, Label("last")), 1u);
    EXPECT_EQ(Count(steps, Label("root")), 1u);
    EXPECT_EQ(Count(steps, "\"isUpdate\":true"), 1u);  // the move in the last frame
    EXPECT_EQ(Count(steps, "\"depth\":2}"), 1u);       // ... and the removal

    // A clip inside a clip inside an origin: the inner one's label sits in its own sprite, the
    // outer clip's second frame places it, the root's labels are on its frames.
    const std::string inner = Dump(nested);
    EXPECT_NE(inner.find("\"frameCount\":1,\"tags\":[" + Label("inner") + "," + kShowFrameTag),
              std::string::npos)
        << inner;
    EXPECT_NE(inner.find("\"frameCount\":2,\"tags\":[" + Label("start") + "," + kShowFrameTag +
                         "," + kPlaceTag),
              std::string::npos);
    EXPECT_NE(inner.find("\"translateX\":1200,\"translateY\":1200"), std::string::npos);
    EXPECT_NE(inner.find(kShowFrameTag + "\n" + Label("second") + "\n" + kShowFrameTag),
              std::string::npos);

    // Branches taken from variables of the markup's own <Var>; the skipped label is not there.
    const std::string branches = Dump(conditions);
    EXPECT_EQ(Count(branches, Label("many")), 1u);
    EXPECT_EQ(Count(branches, Label("bars")), 1u);
    EXPECT_EQ(Count(branches, "\"type\":38"), 2u) << branches;

    // Data-set cells count rows from 0.
    EXPECT_EQ(Count(Dump(dataSets), Label("South-7")), 1u);
}

TEST(MainRoadGallery, ConditionsOnCommandLineVariablesPlayed) {
    const fs::path wide =
        CompileGallery("main_road_vars", "", "--var bars=3 --var theme=dark --var wide=1");
    const fs::path narrow =
        CompileGallery("main_road_vars", "", "--var bars=1 --var theme=light --var wide=0");
    const fs::path plain = CompileGallery("main_road_vars", "", "--var bars=2");
    if (swf_tools::DumpAvailable()) {
        EXPECT_EQ(Count(Dump(wide), Label("bars-3")), 1u);
        const std::string without = Dump(plain);
        EXPECT_EQ(Count(without, Label("bars-2")), 1u);
        EXPECT_EQ(Count(without, kPlaceTag), 1u) << without;  // no theme: the inner If is skipped
    }
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    PlayAndProbe(wide, {{20, 20, kRed}, {60, 20, kGreen}, {90, 20, kWhite}});
    PlayAndProbe(narrow, {{20, 20, kBlue}, {60, 20, kBlack}, {90, 20, kWhite}});
}

TEST(MainRoadGallery, PlayedWithPixelProbes) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    PlayAndProbe(CompileGallery("main_road_clips"),
                 {
                     {20, 20, kRed},             // the one-frame clip, first copy
                     {50, 20, kBlue},            // ... its tinted square
                     {20, 50, {255, 128, 128}},  // the second copy at half alpha
                     {50, 50, {128, 128, 255}},  // ... over both of its squares
                     {110, 50, kRed},            // the three-frame clip stopped at "last":
                     {110, 20, kWhite},          // moved down in its last frame
                     {140, 20, kWhite},          // ... and the green square removed again
                 });
    // The included file only defines: its own placement (at 90,20) never happens.
    PlayAndProbe(CompileGallery("main_road_include"),
                 {{20, 20, kBlue}, {60, 20, kGreen}, {90, 20, kWhite}});
}

}  // namespace
}  // namespace quenvar
