// Fuzzes the preview's reading of a movie's stream sound: the verbatim import, then every
// block of the root timeline decoded in order and a few out of order.
#include "app/audio/stream_sound.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/render/playable_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto playable = plotvane::LoadPlayableMovie({data, size}, error);
    if (!playable) return 0;
    plotvane::StreamSoundDecoder decoder(*playable);
    for (std::uint32_t frame = 0; frame < 64; ++frame) decoder.DecodeFrame(frame);
    for (std::uint32_t frame : {3u, 1u, 0u, 2u}) decoder.DecodeFrame(frame);
    return 0;
}
