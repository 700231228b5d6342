// A movie file read for drawing: the preview panel, swfrender, rendshot and pptwrap all read
// SWF files through the verbatim importer into a dictionary of their own and play them with
// the frame player; this is that common start.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/movie_scripts.h"
#include "engine/core/movie_dictionary.h"
#include "engine/import/swf/swf_verbatim_import.h"
#include "engine/movie/frame_player.h"

namespace plotvane {

struct PlayableMovie {
    // Declared first so that it outlives the player, whose states point into it.
    quenvar::MovieDictionary dictionary;
    quenvar::VerbatimMovie movie;
    quenvar::FramePlayer player;
    MovieScripts scripts{dictionary};

    // Plays the next frame of the whole tree and runs the scripts it calls for. What plays
    // movies for the user (the preview panel, the snapshot programs) advances through here,
    // never through the player itself. Whether the frame changed anything: the movie reads no
    // clock, chance or input, so after a frame that changed nothing every later one changes
    // nothing either and the movie is still.
    bool AdvanceFrame();

    // The import's warnings, one text each (a movie cut short, tags skipped); the movie still
    // plays what was read.
    std::vector<std::string> warnings;

    // The stage in twips.
    const quenvar::Rect& Stage() const { return movie.header.frame; }
    // The movie's background colour (0xRRGGBB), white when it sets none.
    std::uint32_t Background() const;
};

// Imports the SWF bytes and sets the player on the movie's root (before its first frame).
// Null, with a one-line reason in `error`, when the bytes are no readable movie. Messages name
// the movie by `name`.
std::unique_ptr<PlayableMovie> LoadPlayableMovie(std::span<const std::uint8_t> bytes,
                                                 std::string& error,
                                                 std::u16string_view name = u"movie");
// The same for the file at `path` (UTF-8).
std::unique_ptr<PlayableMovie> LoadPlayableMovieFile(const std::string& path, std::string& error);

// Ticks the settling may take before the frame is drawn as it is.
inline constexpr int kMaxSettleTicks = 600;

// Shows the frame that a movie settles on: the root goes to its last frame and stays there,
// then nested clips play on until each one is stopped or shows its last frame and the scripts
// change no clip any more (at most kMaxSettleTicks frames).
void SettleLastFrame(PlayableMovie& playable);

}  // namespace plotvane
