// rendshot: draws the last frame of a movie into a 24-bit BMP file. The chart builder starts
// it to publish images and raster PDF documents and judges it by its exit code alone.
//
//   rendshot MOVIE OUTPUT.bmp WIDTH HEIGHT GUARD
//
// The arguments are taken by position; further ones are ignored. A width or height of 0 (or
// text that is no number) becomes 640 or 480. The bitmap is written only when the guard number
// is a non-zero multiple of the divisor shared with the chart builder.
// Exit codes: 0 the run ended normally (the bitmap written, or the guard refused, or the output
// file cannot be created: no file in the last two cases); 1 memory ran out; 2 a missing or
// empty path, a movie that cannot be read, or a frame that cannot be drawn.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "app/render/playable_movie.h"
#include "app/snapshot/guard_numbers.h"
#include "app/snapshot/snapshot_arguments.h"
#include "app/snapshot/still_frame.h"
#include "engine/core/file_replace.h"
#include "engine/tools/common/tool_support.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 2;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

int Run(int argc, char** argv) {
    const std::string movie = plotvane::PositionalArgument(argc, argv, 1);
    const std::string output = plotvane::PositionalArgument(argc, argv, 2);
    int width = plotvane::ReadNumberArgument(plotvane::PositionalArgument(argc, argv, 3));
    int height = plotvane::ReadNumberArgument(plotvane::PositionalArgument(argc, argv, 4));
    const std::int32_t guard =
        plotvane::ReadNumberArgument(plotvane::PositionalArgument(argc, argv, 5));
    if (movie.empty() || output.empty()) {
        std::fputs("usage: rendshot MOVIE OUTPUT.bmp WIDTH HEIGHT GUARD\n", stderr);
        return kExitFailed;
    }
    if (width == 0) width = kDefaultWidth;
    if (height == 0) height = kDefaultHeight;

    std::string error;
    const std::unique_ptr<plotvane::PlayableMovie> playable =
        plotvane::LoadPlayableMovieFile(movie, error);
    if (!playable) {
        std::fprintf(stderr, "rendshot: '%s': %s\n", movie.c_str(), error.c_str());
        return kExitFailed;
    }
    for (const std::string& warning : playable->warnings) {
        std::fprintf(stderr, "rendshot: warning: %s\n", warning.c_str());
    }
    plotvane::SettleLastFrame(*playable);
    const plotvane::SurfacePtr picture = plotvane::DrawCurrentFrame(*playable, width, height);
    if (!picture) {
        std::fprintf(stderr, "rendshot: cannot draw a picture of %d x %d pixels\n", width, height);
        return kExitFailed;
    }
    const std::vector<std::uint8_t> bitmap = plotvane::EncodeBmp24(picture.get());
    if (!plotvane::GuardAccepted(guard, plotvane::kRendshotGuardDivisor)) return kExitDone;
    // A file that cannot be created is left to the caller to find missing.
    if (quenvar::ReplaceFileContents(output.c_str(), bitmap) != 0) {
        std::fprintf(stderr, "rendshot: cannot write '%s'\n", output.c_str());
    }
    return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return quenvar::tools::ReportOutOfMemory("rendshot",
                                                 plotvane::PositionalArgument(argc, argv, 1));
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "rendshot: %s\n", exception.what());
        return kExitFailed;
    }
}
