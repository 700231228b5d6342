#include "app/render/playable_movie.h"

#include "engine/core/compile_state.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/tools/common/tool_support.h"

namespace plotvane {

std::uint32_t PlayableMovie::Background() const {
    return movie.background >= 0 ? static_cast<std::uint32_t>(movie.background) : 0xffffffu;
}

std::unique_ptr<PlayableMovie> LoadPlayableMovie(std::span<const std::uint8_t> bytes,
                                                 std::string& error) {
    auto playable = std::make_unique<PlayableMovie>();
    quenvar::CompileState state;
    const bool imported =
        quenvar::ImportSwfVerbatim(bytes, playable->dictionary, state, playable->movie);
    if (!imported || playable->dictionary.RootEntry() == nullptr) {
        error = "not a readable movie";
        for (const quenvar::MessageRecord& message : state.Messages()) {
            if (message.kind == quenvar::kMessageError) {
                error += ": " + quenvar::tools::Narrow(message.text);
                break;
            }
        }
        return nullptr;
    }
    playable->player.SetRoot(
        static_cast<quenvar::MovieClipBin*>(playable->dictionary.RootEntry()->bin), nullptr,
        nullptr);
    return playable;
}

std::unique_ptr<PlayableMovie> LoadPlayableMovieFile(const std::string& path, std::string& error) {
    std::size_t length = 0;
    std::unique_ptr<std::uint8_t, quenvar::MemDeleter> bytes(
        quenvar::ReadWholeFileW(quenvar::tools::Wide(path).c_str(), &length));
    if (!bytes) {
        error = "cannot read the file";
        return nullptr;
    }
    return LoadPlayableMovie({bytes.get(), length}, error);
}

void PlayableMovie::AdvanceFrame() { player.Advance(); }

void SettleLastFrame(PlayableMovie& playable) {
    const std::uint32_t frames = playable.player.FrameCount();
    playable.player.GoToFrame(frames > 0 ? frames - 1 : 0);
}

}  // namespace plotvane
