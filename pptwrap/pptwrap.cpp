// pptwrap: puts a chart movie into a presentation. The chart builder starts it to publish to
// PowerPoint and judges it by its exit code alone.
//
//   pptwrap MOVIE OUTPUT LEFT TOP WIDTH HEIGHT GUARD
//
// No office suite plays Flash movies any more, so the slide shows the picture of the movie's
// settled last frame (the chart of the chart builder's wrapper movie) at WIDTH × HEIGHT pixels,
// placed at (LEFT, TOP) on a slide of the same size. When the movie waits for a click before it
// shows the chart (its first frame stops), the picture appears on the first click of the show.
// An output name ending in ".pptx" is written directly; any other name gets the older binary
// format, converted by LibreOffice.
// Exit codes: 0 written; 1 not written (guard refused, LibreOffice missing or failing, the file
// cannot be written); 2 a missing path, a size out of range, or a movie that cannot be read.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "app/render/playable_movie.h"
#include "app/snapshot/guard_numbers.h"
#include "app/snapshot/presentation_name.h"
#include "app/snapshot/snapshot_arguments.h"
#include "app/snapshot/still_frame.h"
#include "engine/core/file_replace.h"
#include "engine/tools/common/tool_support.h"
#include "pptwrap/office_convert.h"
#include "pptwrap/package_writer.h"
#include "pptwrap/presentation_parts.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitWritten = 0;
constexpr int kExitNotWritten = 1;
constexpr int kExitUsage = 2;
// The wrapper movie shows the chart from its third frame on.
constexpr std::int32_t kChartFrame = 2;

// Whether the movie waits before it shows its chart: its first frame is played with its
// actions, and one more frame step lets a jump that frame asked for take place. A movie that
// heads for the chart at once (the wrapper with "PPT.autoPlay") gets a picture that is there
// from the start.
bool WaitsForClick(plotvane::PlayableMovie& playable) {
    playable.AdvanceFrame();
    playable.AdvanceFrame();
    return playable.player.CurrentFrame() < kChartFrame;
}

// A folder of our own for the conversion, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "pptwrap-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

bool ReadFile(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteOutput(const std::string& path, const std::string& bytes) {
    const int failure = quenvar::ReplaceFileContents(
        path.c_str(), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (failure != 0) {
        std::fprintf(stderr, "pptwrap: cannot write '%s': %s\n", path.c_str(),
                     std::strerror(failure));
    }
    return failure == 0;
}

int Run(int argc, char** argv) {
    using plotvane::PositionalArgument;
    using plotvane::ReadNumberArgument;
    const std::string movie = PositionalArgument(argc, argv, 1);
    const std::string output = PositionalArgument(argc, argv, 2);
    plotvane::SlidePicture slide;
    slide.left = ReadNumberArgument(PositionalArgument(argc, argv, 3));
    slide.top = ReadNumberArgument(PositionalArgument(argc, argv, 4));
    slide.width = ReadNumberArgument(PositionalArgument(argc, argv, 5));
    slide.height = ReadNumberArgument(PositionalArgument(argc, argv, 6));
    const std::int32_t guard = ReadNumberArgument(PositionalArgument(argc, argv, 7));
    if (movie.empty() || output.empty()) {
        std::fputs("usage: pptwrap MOVIE OUTPUT LEFT TOP WIDTH HEIGHT GUARD\n", stderr);
        return kExitUsage;
    }
    if (slide.left > plotvane::kMaxSnapshotSide || slide.top > plotvane::kMaxSnapshotSide) {
        std::fputs("pptwrap: the picture lies off the slide\n", stderr);
        return kExitUsage;
    }
    if (!plotvane::GuardAccepted(guard, plotvane::kPptwrapGuardDivisor)) {
        std::fputs("pptwrap: refused\n", stderr);
        return kExitNotWritten;
    }

    std::string error;
    const std::unique_ptr<plotvane::PlayableMovie> playable =
        plotvane::LoadPlayableMovieFile(movie, error);
    if (!playable) {
        std::fprintf(stderr, "pptwrap: '%s': %s\n", movie.c_str(), error.c_str());
        return kExitUsage;
    }
    slide.appearOnClick = WaitsForClick(*playable);
    plotvane::SettleLastFrame(*playable);
    const plotvane::SurfacePtr picture =
        plotvane::DrawCurrentFrame(*playable, slide.width, slide.height);
    if (!picture) {
        std::fprintf(stderr, "pptwrap: cannot draw a picture of %d x %d pixels\n", slide.width,
                     slide.height);
        return kExitUsage;
    }
    slide.png = plotvane::EncodePng(picture.get());
    std::string package;
    if (slide.png.empty() ||
        !plotvane::PackParts(plotvane::PresentationParts(slide), package, error)) {
        std::fprintf(stderr, "pptwrap: cannot make the presentation: %s\n", error.c_str());
        return kExitNotWritten;
    }
    if (plotvane::IsPptxName(output))
        return WriteOutput(output, package) ? kExitWritten : kExitNotWritten;

    const ScratchFolder scratch;
    const fs::path pptx = scratch.Path() / "slides.pptx";
    std::string converted;
    if (scratch.Path().empty() || !WriteOutput(pptx.string(), package)) return kExitNotWritten;
    const fs::path ppt = plotvane::ConvertToPpt(pptx, error);
    if (ppt.empty() || !ReadFile(ppt, converted) || converted.empty()) {
        std::fprintf(stderr, "pptwrap: %s\n",
                     error.empty() ? "the conversion failed" : error.c_str());
        return kExitNotWritten;
    }
    return WriteOutput(output, converted) ? kExitWritten : kExitNotWritten;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return quenvar::tools::ReportOutOfMemory("pptwrap",
                                                 plotvane::PositionalArgument(argc, argv, 1));
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "pptwrap: %s\n", exception.what());
        return kExitUsage;
    }
}
