// The animation speed slider's mapping, truncated as the window stores it.
#include "app/document/animation_speed.h"

#include <gtest/gtest.h>

namespace plotvane {
namespace {

// Truncation keeps the two directions from being exact inverses: position 12 gives speed 49, yet
// 12 is also what speed 50 gives back.
TEST(AnimationSpeed, SliderPositionsAndSpeedsTruncated) {
    struct Case {
        int position;
        int speed;
    };
    for (const Case c :
         {Case{0, 33}, Case{25, 66}, Case{50, 100}, Case{75, 250}, Case{100, 400}, Case{12, 49}}) {
        EXPECT_EQ(static_cast<int>(SpeedFromSlider(static_cast<float>(c.position))), c.speed)
            << c.position;
    }
    for (const Case c : {Case{0, 33}, Case{50, 100}, Case{100, 400}, Case{12, 50}}) {
        EXPECT_EQ(static_cast<int>(SliderFromSpeed(static_cast<float>(c.speed))), c.position)
            << c.speed;
    }
    // Speeds under 33, the speed at position 0, give a negative position and are not held at 0.
    EXPECT_LT(static_cast<int>(SliderFromSpeed(20.0f)), 0);
}

}  // namespace
}  // namespace plotvane
