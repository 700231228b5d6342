// swfrender: draws one frame of a movie into a PNG file with the chart builder's renderer (a
// development and test tool).
//
//   swfrender [--ms N | --last] [--size WxH] [--background RRGGBB] [--] MOVIE OUT.png
//   swfrender --help
//
// The movie is read by the verbatim importer and played by the frame player with its scripts:
// --ms N shows the frame the movie reaches after N milliseconds at its frame rate (default 0,
// the first frame), --last the frame it settles on. The picture is the stage at its own size unless
// --size is given, scaled to show all of it, on the movie's background (white when it sets none)
// unless --background is given (it shows where the movie draws nothing: a chart's frame fills
// the stage, so there only the margins of another --size show it). The picture is written only
// under a ".png" name (in any case) that is not the movie itself, and replaces that file only
// once written whole; an output that is no regular file (a FIFO) or a descriptor
// ("/dev/stdout") is written as a shell's ">" writes it, under any name.
// Exit codes: 0 written, 1 the movie cannot be read, the picture cannot be written or memory
// ran out, 2 usage (named with the argument at fault).
#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/render/frame_renderer.h"
#include "app/render/playable_movie.h"
#include "engine/core/code_pages.h"
#include "engine/core/file_replace.h"
#include "engine/core/file_target.h"
#include "engine/core/files.h"
#include "engine/movie/frame_player.h"
#include "engine/tools/common/command_line.h"
#include "engine/tools/common/memory_watch.h"
#include "engine/tools/common/tool_support.h"

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitFailed = 1;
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
    bool help = false;
};

constexpr char kUsage[] =
    "usage: swfrender [--ms N | --last] [--size WxH] [--background RRGGBB] [--] MOVIE OUT.png\n"
    "  --background RRGGBB: the colour in place of the movie's own background colour, seen\n"
    "  wherever the movie draws nothing (not under a chart, whose frame fills its stage)\n"
    "       swfrender --help\n"
    "exit codes: 0 written, 1 movie unreadable or picture not written, 2 usage\n";

// The options, or false with `fault` naming the argument at fault.
bool ParseOptions(int argc, char** argv, Options& options, std::string& fault) {
    int positional = 0;
    bool msGiven = false;
    const auto take = [&](const std::string& option, const std::string& value) {
        const auto badValue = [&](const char* meaning) {
            fault = option + " '" + value + "' must be " + meaning;
            return false;
        };
        if (option.empty()) {
            if (positional == 0) {
                options.movie = value;
            } else if (positional == 1) {
                options.output = value;
            } else {
                fault = "unexpected argument '" + value + "' after OUT.png";
                return false;
            }
            ++positional;
        } else if (option == "--last") {
            options.last = true;
        } else if (option == "--ms") {
            char* end = nullptr;
            options.milliseconds = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || options.milliseconds < 0) return badValue("a number of 0 or more");
            msGiven = true;
        } else if (option == "--size") {
            if (std::sscanf(value.c_str(), "%dx%d", &options.width, &options.height) != 2 ||
                options.width <= 0 || options.height <= 0 || options.width > kMaxSide ||
                options.height > kMaxSide) {
                return badValue("WxH, each side from 1 to 16384");
            }
        } else if (option == "--background") {
            char* end = nullptr;
            options.background = std::strtol(value.c_str(), &end, 16);
            if (*end != '\0' || options.background < 0 || options.background > 0xffffff) {
                return badValue("a colour RRGGBB");
            }
        } else {
            fault = "unknown option '" + option + "'";
            return false;
        }
        return true;
    };
    switch (quenvar::tools::ReadCommandLine(argc, argv, {"--ms", "--size", "--background"}, take,
                                            fault)) {
        case quenvar::tools::ReadArguments::kFault:
            return false;
        case quenvar::tools::ReadArguments::kHelp:
            options.help = true;
            return true;
        case quenvar::tools::ReadArguments::kRead:
            break;
    }
    // Either names one frame: both would leave one of them unheard.
    if (msGiven && options.last) {
        fault = "--ms and --last are alternatives: give one";
        return false;
    }
    if (positional < 2) {
        fault = positional == 0 ? "no MOVIE given" : "no OUT.png given";
        return false;
    }
    // A PNG under another name would pass for what it is not, or replace the movie itself; a
    // pipe, a terminal or a descriptor's name ("/dev/stdout") says nothing of the kind.
    if (!quenvar::tools::HasExtension(options.output, ".png") &&
        !quenvar::NamesNonRegularFile(options.output) &&
        !quenvar::NamesOpenDescriptor(options.output)) {
        fault = "output '" + options.output + "' must end in .png";
        return false;
    }
    if (quenvar::NamesOneFile(options.movie, options.output)) {
        fault = "output '" + options.output + "' is the movie '" + options.movie + "'";
        return false;
    }
    return true;
}

// No exception may pass through cairo's C code.
cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

// The picture written whole or not at all: 0, else the errno of the write (ENOMEM when there
// was no room to draw or encode it, EIO when it could not be encoded otherwise).
int WritePng(cairo_surface_t* surface, const std::string& path) {
    std::string png;
    // The surface is made at a size the options allow: only memory can have been missing.
    if (surface == nullptr) return ENOMEM;
    if (const cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendPng, &png);
        status != CAIRO_STATUS_SUCCESS) {
        return status == CAIRO_STATUS_NO_MEMORY ? ENOMEM : EIO;
    }
    return quenvar::ReplaceFileContents(
        path.c_str(), {reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
}

// The picture drawn and written; `options` as far as they were read.
int Run(int argc, char** argv, Options& options) {
    std::string fault;
    if (!ParseOptions(argc, argv, options, fault)) {
        return quenvar::tools::ReportUsageError("swfrender", fault, kUsage);
    }
    if (options.help) return quenvar::tools::PrintUsage(kUsage);
    quenvar::tools::SetWatchedFile(options.movie);

    std::string error;
    const std::unique_ptr<plotvane::PlayableMovie> playable =
        plotvane::LoadPlayableMovieFile(options.movie, error);
    if (!playable) {
        if (quenvar::tools::MemoryRanOut()) {
            return quenvar::tools::ReportOutOfMemory("swfrender", options.movie);
        }
        std::fprintf(stderr, "swfrender: '%s': %s\n", quenvar::ShownBytes(options.movie).c_str(),
                     quenvar::ShownBytes(error).c_str());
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
    if (const int error = WritePng(surface.get(), options.output)) {
        if (error != ENOMEM && quenvar::tools::MemoryRanOut()) {
            return quenvar::tools::ReportOutOfMemory("swfrender", options.movie);
        }
        std::fprintf(stderr, "swfrender: cannot write '%s': %s\n",
                     quenvar::ShownBytes(options.output).c_str(), quenvar::SystemErrorText(error));
        return kExitFailed;
    }
    return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
    quenvar::tools::WatchMemory("swfrender");
    Options options;
    try {
        return Run(argc, argv, options);
    } catch (const std::bad_alloc&) {
        return quenvar::tools::ReportOutOfMemory("swfrender", options.movie);
    }
}
