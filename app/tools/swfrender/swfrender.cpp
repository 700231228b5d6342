// swfrender: draws one frame of a movie into a PNG file with the chart builder's renderer (a
// development and test tool).
//
//   swfrender MOVIE OUT.png [--ms N | --last] [--size WxH] [--background RRGGBB]
//
// The movie is read by the verbatim importer and played by the frame player with its scripts:
// --ms N shows the frame the movie reaches after N milliseconds at its frame rate (default 0,
// the first frame), --last the frame it settles on. The picture is the stage at its own size unless
// --size is given, scaled to show all of it, on the movie's background (white when it sets none)
// unless
// --background is given.
// Exit codes: 0 written, 1 the movie cannot be read or the picture cannot be written, 2 usage.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/render/frame_renderer.h"
#include "app/render/playable_movie.h"
#include "engine/movie/frame_player.h"

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Pictures larger than this on either side are refused (a typing slip, not a chart).
constexpr int kMaxSide = 16384;
// Frames played at most for --ms (over two hours at 12 frames a second).
constexpr long kMaxTicks = 100000;

struct Options {
    std::string movie;
    std::string output;
    long milliseconds = 0;
    bool last = false;
    int width = 0;  // 0: the stage's own size
    int height = 0;
    long background = -1;
};

int Usage() {
    std::fputs(
        "usage: swfrender MOVIE OUT.png [--ms N | --last] [--size WxH] [--background RRGGBB]\n"
        "exit codes: 0 written, 1 movie unreadable or picture not written, 2 usage\n",
        stderr);
    return kExitUsage;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--last") {
            options.last = true;
        } else if (argument == "--ms" && hasValue) {
            char* end = nullptr;
            options.milliseconds = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || options.milliseconds < 0) return false;
        } else if (argument == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2 ||
                options.width <= 0 || options.height <= 0 || options.width > kMaxSide ||
                options.height > kMaxSide) {
                return false;
            }
        } else if (argument == "--background" && hasValue) {
            char* end = nullptr;
            options.background = std::strtol(argv[++i], &end, 16);
            if (*end != '\0' || options.background < 0 || options.background > 0xffffff) {
                return false;
            }
        } else if (argument.starts_with("--")) {
            return false;
        } else if (positional == 0) {
            options.movie = argument;
            ++positional;
        } else if (positional == 1) {
            options.output = argument;
            ++positional;
        } else {
            return false;
        }
    }
    return positional == 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return Usage();

    std::string error;
    const std::unique_ptr<plotvane::PlayableMovie> playable =
        plotvane::LoadPlayableMovieFile(options.movie, error);
    if (!playable) {
        std::fprintf(stderr, "swfrender: '%s': %s\n", options.movie.c_str(), error.c_str());
        return kExitFailed;
    }
    // A movie cut short is drawn as far as it was read, with a word that it was cut.
    for (const std::string& warning : playable->warnings) {
        std::fprintf(stderr, "swfrender: warning: %s\n", warning.c_str());
    }
    quenvar::FramePlayer& player = playable->player;
    if (options.last) {
        plotvane::SettleLastFrame(*playable);
    } else {
        // The frames played in N ms, scripts included; the first frame at 0 ms.
        const double rate = playable->movie.header.frameRate;
        const double played =
            rate > 0 ? std::floor(static_cast<double>(options.milliseconds) * rate / 1000.0) : 0.0;
        const auto ticks = static_cast<long>(std::min(played, double{kMaxTicks})) + 1;
        for (long tick = 0; tick < ticks; ++tick) playable->AdvanceFrame();
    }
    player.BuildFrameItems();

    const quenvar::Rect& stage = playable->Stage();
    const int width =
        options.width > 0 ? options.width : std::max(1, (stage.xmax - stage.xmin) / 20);
    const int height =
        options.height > 0 ? options.height : std::max(1, (stage.ymax - stage.ymin) / 20);
    const std::uint32_t background = options.background >= 0
                                         ? static_cast<std::uint32_t>(options.background)
                                         : playable->Background();
    plotvane::FrameRenderer renderer(playable->dictionary);
    const plotvane::SurfacePtr surface =
        plotvane::RenderItems(renderer, player.Items(), stage, std::min(width, kMaxSide),
                              std::min(height, kMaxSide), background);
    if (!surface ||
        cairo_surface_write_to_png(surface.get(), options.output.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "swfrender: cannot write '%s'\n", options.output.c_str());
        return kExitFailed;
    }
    return kExitWritten;
}
