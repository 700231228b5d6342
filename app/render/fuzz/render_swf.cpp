// Fuzzes what the preview and the snapshot programs do with a movie file: the verbatim import,
// 30 frames played with their scripts and each drawn at 64 x 64 pixels, then the settled frame.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/render/frame_renderer.h"
#include "app/render/playable_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto playable = plotvane::LoadPlayableMovie({data, size}, error);
    if (!playable) return 0;
    plotvane::FrameRenderer renderer(playable->dictionary);
    for (int frame = 0; frame < 30; ++frame) {
        playable->AdvanceFrame();
        playable->player.BuildFrameItems();
        plotvane::RenderItems(renderer, playable->player.Items(), playable->Stage(), 64, 64,
                              0xffffff);
    }
    plotvane::SettleLastFrame(*playable);
    playable->player.BuildFrameItems();
    plotvane::RenderItems(renderer, playable->player.Items(), playable->Stage(), 64, 64, 0xffffff);
    return 0;
}
