// The placement and shape markup of the gallery, compiled by mmlc, read back by an independent
// SWF parser and played by a real player with pixel probes.
#include <gtest/gtest.h>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;

TEST(PlaceShapeGallery, ParsedBackByAnIndependentReader) {
    const fs::path commands = CompileGallery("shape_commands");
    const fs::path styles = CompileGallery("shape_styles");
    const fs::path place = CompileGallery("place_layout");
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";

    // Every drawing command lands in one shape: curves for the curve, ellipse and arc
    // commands, style changes for the palette and fills.
    const std::string shapes = Dump(commands);
    EXPECT_EQ(Count(shapes, "\"type\":22") + Count(shapes, "\"type\":32"), 1u) << shapes;
    EXPECT_GE(Count(shapes, "controlDelta"), 25u);
    EXPECT_GE(Count(shapes, "\"ratio\":"), 3u);  // the radial gradient's three points

    const std::string styled = Dump(styles);
    EXPECT_EQ(Count(styled, "\"type\":26") + Count(styled, "\"type\":49"), 3u);

    // Ten placements, one of them a mask over the band, one a move and one removal.
    const std::string placed = Dump(place);
    EXPECT_EQ(Count(placed, "\"type\":49"), 10u);
    EXPECT_EQ(Count(placed, "\"clipDepth\":7"), 1u);
    EXPECT_EQ(Count(placed, "\"isUpdate\":true"), 1u);
    EXPECT_EQ(Count(placed, "{\"type\":54,\"depth\":9}"), 1u);
}

TEST(PlaceShapeGallery, PlayedWithPixelProbes) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    PlayAndProbe(CompileGallery("place_layout"),
                 {
                     {20, 20, kRed},              // plain position
                     {75, 45, kRed},              // scaled by 2
                     {110, 20, {255, 128, 128}},  // alpha 50
                     {140, 20, {0, 0, 255}},      // tinted blue
                     {182, 30, kRed},             // turned by 45 degrees about its centre
                     {178, 22, kWhite},           // ... so a corner of the square is empty
                     {30, 80, {0, 255, 0}},       // the band inside the circular mask
                     {60, 80, kWhite},            // ... and outside it
                     {125, 75, kWhite},           // moved away
                     {155, 75, kRed},             // ... to here
                     {180, 75, kWhite},           // removed
                 });
    PlayAndProbe(CompileGallery("shape_styles"),
                 {
                     {50, 50, kRed},
                     {5, 5, kWhite},
                     {270, 70, {255, 255, 0}},  // the pie slice turns clockwise from 0 degrees
                     {230, 30, kWhite},
                 });
}

}  // namespace
}  // namespace quenvar
