// Markup of placed shapes in clips compiled into an SWF movie, as every chart edit does: the
// markup compiler builds the movie, the SWF writer writes it. The arguments are the shape count
// and the clip count; the time per shape must stay flat as the count grows.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/import/swf/swf_verbatim_import.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/output/swf_writer.h"

namespace quenvar {
namespace {

// Page faults of this process so far: storage given back to the system and faulted in again
// on the next compile shows here before it shows in the time.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// `shapes` shapes, each defined and placed once, spread over `clips` clips.
std::u16string ChartMarkup(int shapes, int clips) {
    std::string mml = "<mml>\n<media size=\"800,600\" color=\"#ffffff\" version=\"6\"/>\n";
    const int perClip = shapes / clips;
    for (int clip = 0; clip < clips; ++clip) {
        mml += "<MovieClip id=\"series" + std::to_string(clip) + "\" pos=\"" +
               std::to_string(clip * 40) + ",0\">\n";
        for (int i = 0; i < perClip; ++i) {
            const int n = clip * perClip + i;
            mml += "<shape id=\"bar" + std::to_string(n) + "\" pos=\"0," + std::to_string(i * 5) +
                   "\"><lineclear/><fillcolor color=\"#" + std::to_string(100000 + n % 800000) +
                   "\"/><rect size=\"" + std::to_string(10 + i % 30) + ",4\"/></shape>\n";
        }
        mml += "</MovieClip>\n";
    }
    mml += "</mml>\n";
    return Widen(mml);
}

void CompileChart(benchmark::State& state) {
    const std::u16string markup =
        ChartMarkup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::uint32_t length = 0;
    const long faultsBefore = PageFaults();
    for (auto _ : state) {
        CompileState compileState;
        compileState.SetDirectories(u"/nonexistent/bench/", nullptr);
        MovieDictionary dictionary;
        CreateRootClip(dictionary);
        if (!ParseMMLMedia(1, markup.c_str(), u"*/bench", nullptr, kHostIncludeFlags, nullptr, 20.0,
                           0, nullptr, dictionary, compileState)) {
            state.SkipWithError("the markup did not compile");
            break;
        }
        SwfWriter writer;
        benchmark::DoNotOptimize(WriteWholeOutput(writer, dictionary, compileState, &length));
    }
    state.counters["bytes"] = length;
    state.counters["shapes"] = static_cast<double>(state.range(0));
    state.counters["faults"] = benchmark::Counter(static_cast<double>(PageFaults() - faultsBefore),
                                                  benchmark::Counter::kAvgIterations);
}
// The movie of ChartMarkup as the SWF writer writes it (empty when it does not compile).
std::vector<std::uint8_t> ChartMovie(int shapes, int clips) {
    const std::u16string markup = ChartMarkup(shapes, clips);
    CompileState compileState;
    compileState.SetDirectories(u"/nonexistent/bench/", nullptr);
    MovieDictionary dictionary;
    CreateRootClip(dictionary);
    if (!ParseMMLMedia(1, markup.c_str(), u"*/bench", nullptr, kHostIncludeFlags, nullptr, 20.0, 0,
                       nullptr, dictionary, compileState)) {
        return {};
    }
    std::uint32_t length = 0;
    SwfWriter writer;
    const OutputBytes bytes = WriteWholeOutput(writer, dictionary, compileState, &length);
    return bytes ? std::vector<std::uint8_t>(bytes.get(), bytes.get() + length)
                 : std::vector<std::uint8_t>();
}

// The preview reads the compiled movie back on every edit: the verbatim import of the movie.
void ImportChartMovie(benchmark::State& state) {
    const std::vector<std::uint8_t> movie =
        ChartMovie(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (movie.empty()) {
        state.SkipWithError("the markup did not compile");
        return;
    }
    for (auto _ : state) {
        CompileState compileState;
        MovieDictionary dictionary;
        VerbatimMovie header;
        if (!ImportSwfVerbatim(movie, dictionary, compileState, header)) {
            state.SkipWithError("the movie did not import");
            break;
        }
        benchmark::DoNotOptimize(dictionary.EntryCount());
    }
    state.counters["bytes"] = static_cast<double>(movie.size());
}
BENCHMARK(ImportChartMovie)->Args({2000, 20})->Unit(benchmark::kMillisecond);

// 2,000 shapes in 20 clips is the chart of every edit; all shapes on one timeline shows that a
// long timeline stays linear too.
BENCHMARK(CompileChart)
    ->Args({1000, 20})
    ->Args({2000, 20})
    ->Args({4000, 20})
    ->Args({4000, 1})
    ->Args({8000, 1})
    ->Args({16000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quenvar

BENCHMARK_MAIN();
