// <Video> of a decoded video (320x240 MJPEG AVI at 25 frames a second, made with ffmpeg when
// the benchmark starts) compiled into a 25 fps movie and written as SWF: every frame decoded,
// converted, encoded as JPEG and copied into the file. The argument is the video's length in
// seconds; "peak_rss_mb" is the process's peak memory so far, which must not grow with the
// length because each frame keeps only its encoded data.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/import/swf/swf_verbatim_import.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/output/swf_writer.h"

namespace quenvar {
namespace {

// The test video of that many seconds; empty when ffmpeg cannot make it.
std::string MakeVideo(std::int64_t seconds) {
    const std::string path =
        "/tmp/qv_video_bench_" + std::to_string(getpid()) + "_" + std::to_string(seconds) + ".avi";
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=d=" + std::to_string(seconds) +
        ":s=320x240:r=25 -c:v mjpeg -q:v 4 " + path;
    return std::system(command.c_str()) == 0 ? path : std::string();
}

void CompileVideo(benchmark::State& state) {
    const std::string path = MakeVideo(state.range(0));
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the video");
        return;
    }
    const std::string text = "<mml><media size=\"320,240\" framerate=\"25\"/><video src=\"" + path +
                             "\" encoding=\"noaudio\"/></mml>";
    const std::u16string markup(text.begin(), text.end());
    std::uint32_t length = 0;
    for (auto _ : state) {
        CompileState compileState;
        compileState.Variables().SetText(u"system.ImageEncodeQuality", u"80");
        MovieDictionary dictionary;
        CreateRootClip(dictionary);
        if (!ParseMMLMedia(1, markup.c_str(), u"*/bench", nullptr, kHostIncludeFlags, nullptr, 20.0,
                           0, nullptr, dictionary, compileState) ||
            !compileState.Messages().empty()) {
            state.SkipWithError("the video did not compile cleanly");
            break;
        }
        SwfWriter writer;
        benchmark::DoNotOptimize(WriteWholeOutput(writer, dictionary, compileState, &length));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["bytes"] = length;
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::remove(path.c_str());
}

BENCHMARK(CompileVideo)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quenvar

BENCHMARK_MAIN();
