// The speed slider of the animation: positions 0 to 100 against the document's animation
// speed, linear on each half (0 is speed 33, 50 is 100, 100 is 400). The arithmetic is in
// single precision and callers truncate toward zero, so the default speed 50 shows as position
// 12, and position 12 gives speed 49.
#pragma once

namespace plotvane {

inline float SpeedFromSlider(float position) {
    const float a = position / 50.0f;
    return a <= 1.0f ? a * 67.0f + 33.0f : (a - 1.0f) * 300.0f + 100.0f;
}

inline float SliderFromSpeed(float speed) {
    return speed <= 100.0f ? (speed - 33.0f) / 67.0f * 50.0f
                           : ((speed - 100.0f) / 300.0f + 1.0f) * 50.0f;
}

}  // namespace plotvane
