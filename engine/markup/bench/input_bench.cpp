// Large inputs through the markup compiler: many unknown tags (each message needs its line),
// flat and nested, and a data set of many rows with three columns, loaded and published. The
// time per tag and per row must stay flat as the count grows.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

void Compile(benchmark::State& state, const std::u16string& markup) {
    for (auto _ : state) {
        CompileState compileState;
        compileState.SetDirectories(u"/nonexistent/bench/", nullptr);
        MovieDictionary dictionary;
        CreateRootClip(dictionary);
        ParseMMLMedia(1, markup.c_str(), u"*/bench", nullptr, kHostIncludeFlags, nullptr, 20.0, 0,
                      nullptr, dictionary, compileState);
        benchmark::DoNotOptimize(compileState.Messages().size());
    }
    state.counters["items"] = static_cast<double>(state.range(0));
}

// Unknown tags one a line; nested ones are clips past the nesting limit.
void UnknownTags(benchmark::State& state) {
    std::string mml = "<mml>\n";
    for (int i = 0; i < state.range(0); ++i) mml += "<Unknown" + std::to_string(i % 10) + "/>\n";
    Compile(state, Widen(mml + "</mml>"));
}
BENCHMARK(UnknownTags)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void NestedClips(benchmark::State& state) {
    std::string mml = "<mml>\n";
    for (int i = 0; i < state.range(0); ++i) mml += "<MovieClip>\n";
    for (int i = 0; i < state.range(0); ++i) mml += "</MovieClip>\n";
    Compile(state, Widen(mml + "</mml>"));
}
BENCHMARK(NestedClips)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A data set of three columns, every cell a variable, published as a named array.
void DataSetRows(benchmark::State& state) {
    std::string mml = "<mml>\n<DataSet dataset='big'>\n<big:a,b,c>\n";
    for (int i = 0; i < state.range(0); ++i) mml += std::to_string(i) + ",x" + ",y\n";
    mml += "</DataSet>\n<PublishDataSet dataset='big' namedarray='t'/>\n</mml>";
    Compile(state, Widen(mml));
}
BENCHMARK(DataSetRows)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace quenvar

BENCHMARK_MAIN();
