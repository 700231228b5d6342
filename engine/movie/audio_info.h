// How a sound is started or stopped: the AUDIO records of timelines and the sound slots of
// buttons.
#pragma once

#include <cstdint>
#include <vector>

namespace quenvar {

// AudioInfo::styleFlags.
inline constexpr std::uint32_t kAudioInfoStart = 0;
// Do not start the sound when it is already playing.
inline constexpr std::uint32_t kAudioInfoStartNoMultiple = 1;
inline constexpr std::uint32_t kAudioInfoStop = 2;

// One point of a volume envelope.
struct EnvelopePoint {
    std::uint32_t position = 0;  // in 44 kHz samples
    std::uint16_t leftLevel = 0;
    std::uint16_t rightLevel = 0;
};

struct AudioInfo {
    std::uint32_t styleFlags = kAudioInfoStart;
    std::int32_t inPoint = -1;    // first sample played; -1 none
    std::int32_t outPoint = -1;   // last sample played; -1 none
    std::int32_t loopCount = -1;  // -1 none
    std::vector<EnvelopePoint> envelope;
};

}  // namespace quenvar
