// Fuzzes what the preview and the snapshot programs do with a movie file: the verbatim import,
// 30 frames played and each drawn at 64 x 64 pixels.
#include <cstddef>
#include <cstdint>

#include "app/render/frame_renderer.h"
#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/import/swf/swf_verbatim_import.h"
#include "engine/movie/frame_player.h"
#include "engine/movie/movie_clip_bin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quenvar::MovieDictionary dictionary;
    quenvar::CompileState state;
    quenvar::VerbatimMovie movie;
    if (!quenvar::ImportSwfVerbatim({data, size}, dictionary, state, movie) ||
        dictionary.RootEntry() == nullptr) {
        return 0;
    }
    quenvar::FramePlayer player;
    player.SetRoot(static_cast<quenvar::MovieClipBin*>(dictionary.RootEntry()->bin), nullptr,
                   nullptr);
    player.Rewind();
    plotvane::FrameRenderer renderer(dictionary);
    for (int frame = 0; frame < 30; ++frame) {
        player.Advance();
        player.BuildFrameItems();
        plotvane::RenderItems(renderer, player.Items(), movie.header.frame, 64, 64, 0xffffff);
    }
    return 0;
}
