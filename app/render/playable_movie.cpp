/*
 * Turns SWF bytes into a movie ready to play and steps it frame by frame. Loading imports into the
 * movie's own dictionary, then points the player at the root clip found there. Each step plays the
 * timelines first and runs the scripts second. Settling jumps the root to its last frame and keeps
 * stepping until the nested clips and the scripts come to rest or the tick limit is reached.
 */
#include "app/render/playable_movie.h"

#include <cerrno>
#include <string>

#include "app/render/clip_control.h"
#include "engine/core/compile_state.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/tools/common/tool_support.h"

namespace plotvane {

// A negative background stands for none set, so it is tested before the cast to unsigned.
std::uint32_t PlayableMovie::Background() const {
    return movie.background >= 0 ? static_cast<std::uint32_t>(movie.background) : 0xffffffu;
}

std::unique_ptr<PlayableMovie> LoadPlayableMovie(std::span<const std::uint8_t> bytes,
                                                 std::string& error, std::u16string_view name) {
    // The movie is built on the heap and stays at one address: its scripts hold a reference to its
    // dictionary, and returning the pointer does not move either.
    auto playable = std::make_unique<PlayableMovie>();
    quenvar::CompileState state;
    // The import reads an allocation that failed as a part it could not take: the errno that
    // the allocator left tells the two apart.
    errno = 0;
    const bool imported =
        quenvar::ImportSwfVerbatim(bytes, playable->dictionary, state, playable->movie, name);
    // An import without a root entry fails as well, because the player is set on that entry's bin
    // below.
    if (!imported || playable->dictionary.RootEntry() == nullptr) {
        if (errno == ENOMEM) {
            error = quenvar::SystemErrorText(ENOMEM);
            return nullptr;
        }
        error = "not a readable movie";
        // Only the first error is appended, which keeps the reason short.
        for (const quenvar::MessageRecord& message : state.Messages()) {
            if (message.kind == quenvar::kMessageError) {
                error += ": " + quenvar::tools::Narrow(message.text);
                break;
            }
        }
        return nullptr;
    }
    for (const quenvar::MessageRecord& message : state.Messages()) {
        if (message.kind == quenvar::kMessageWarning) {
            playable->warnings.push_back(quenvar::tools::Narrow(message.text));
        }
    }
    // The pictures stand in for a player's, which masks with movie clips too.
    playable->player.SetClipMasks(true);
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
        error = std::string("cannot read the file: ") + quenvar::SystemErrorText(errno);
        return nullptr;
    }
    return LoadPlayableMovie({bytes.get(), length}, error, quenvar::tools::Wide(path));
}

// The player goes first because the scripts act on the frames it has just entered.
bool PlayableMovie::AdvanceFrame() {
    player.Advance();
    return scripts.RunFrame(player, movie.header.version);
}

namespace {

// Every clip below the root is stopped or shows its last frame.
bool ClipsSettled(quenvar::InstanceState& state) {
    // A state without a child list has nothing below it that could still play.
    quenvar::DisplayList* children = state.Children();
    if (children == nullptr) return true;
    for (auto& [depth, entry] : children->Entries()) {
        if (quenvar::SpriteInstanceState* clip = AsClip(entry.state.get())) {
            const auto& bin = static_cast<const quenvar::MovieClipBin&>(*clip->Character());
            const auto frame = clip->FrameNumber();
            // Frame numbers count from zero: in a clip of 10 frames, frame 9 is settled even while
            // playing, as 9 + 1 is not below 10. The comparison is made in signed 64 bits, so a
            // negative frame number stays negative.
            if (clip->IsPlaying() && frame + 1 < static_cast<std::int64_t>(PlayedFrameCount(bin))) {
                return false;
            }
        }
        // Checked for stopped clips too, since their children can play on.
        if (!ClipsSettled(*entry.state)) return false;
    }
    return true;
}

}  // namespace

void SettleLastFrame(PlayableMovie& playable) {
    if (playable.player.CurrentFrame() < 0) playable.AdvanceFrame();
    quenvar::SpriteInstanceState* root = AsClip(playable.player.Root());
    if (root == nullptr) return;
    const std::uint32_t last =
        PlayedFrameCount(static_cast<const quenvar::MovieClipBin&>(*root->Character())) - 1;
    GoToFrame(*root, last, false);
    // The jump did not go through AdvanceFrame, so the scripts of the frame it entered are run
    // here.
    playable.scripts.RunFrame(playable.player, playable.movie.header.version);
    // Scripts still changing clips (a page fading in) have not settled either.
    for (int tick = 0;
         tick < kMaxSettleTicks && (!ClipsSettled(*root) || playable.scripts.ScriptsChangedClips());
         ++tick) {
        // Stopped again before every tick, because a script may have set the root playing in the
        // one before.
        root->SetPlaying(false);
        playable.AdvanceFrame();
    }
    // The root shows its last frame whatever its scripts did on the way.
    if (root->FrameNumber() != static_cast<std::int32_t>(last)) {
        // Running the scripts of this jump could move the root again, so the entered marks are
        // dropped instead.
        GoToFrame(*root, last, false);
        MovieScripts::ForgetEnteredFrames(playable.player);
    }
}

}  // namespace plotvane
