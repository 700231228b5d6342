// The SWF writer over a movie of 10,000 shapes, each placed once on the root timeline, and the
// listing of a frame of 2,000 items.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/bench/moving_clips.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/shape_bin.h"
#include "engine/output/listing_writer.h"
#include "engine/output/swf_writer.h"

namespace quenvar {
namespace {

constexpr int kShapeCount = 10000;

// Creates the root clip first, because each shape is placed on it as soon as it has an id.
void BuildMovie(MovieDictionary& dictionary) {
    CreateRootClip(dictionary);
    MovieClipBin* root = RootClip(dictionary);
    for (int i = 0; i < kShapeCount; ++i) {
        auto shape = std::make_unique<ShapeBin>();
        // The shift leaves a 24-bit colour that repeats on each run, and the OR sets the top byte
        // to FF.
        shape->SetSolidFill(0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8),
                            kFillSideLeft, 0);
        shape->SetLineStyle(0xFF000000u, 20, 0);
        // A grid of 100 by 100 cells with sides of 100, each square leaving a gap of 10: shape 101
        // spans 100,100 to 190,190.
        shape->Rectangle(i % 100 * 100, i / 100 * 100, i % 100 * 100 + 90, i / 100 * 100 + 90, 1);
        shape->CurveTo(i % 100 * 100 + 45, i / 100 * 100 - 40, i % 100 * 100, i / 100 * 100);
        std::int32_t id = -1;
        // The dictionary hands back the id that the placement below refers to.
        dictionary.AddBin(shape, 0, &id);
        root->AddPlace(kPlaceHasCharacter, static_cast<std::uint32_t>(i + 1),
                       static_cast<std::uint32_t>(id), nullptr, nullptr, nullptr, nullptr, 0, 0,
                       nullptr);
        // Ends a frame after each 1000 placements. The last one, at 9999, closes the tenth frame,
        // so no shape is left over.
        if (i % 1000 == 999) root->ShowFrame();
    }
}

void WriteMovie(benchmark::State& state) {
    MovieDictionary dictionary;
    BuildMovie(dictionary);
    CompileState compileState;
    // Argument 0 selects level 0 and argument 1 selects level 9.
    compileState.Variables().SetText(u"media.compress", state.range(0) != 0 ? u"9" : u"0");
    std::uint32_t length = 0;
    for (auto _ : state) {
        // The movie is built once and reused, while each pass gets its own writer, whose
        // construction is part of the measured time.
        SwfWriter writer;
        benchmark::DoNotOptimize(WriteWholeOutput(writer, dictionary, compileState, &length));
    }
    state.counters["bytes"] = length;
}
BENCHMARK(WriteMovie)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The listing of a one-frame root whose 20 clips show 2,000 squares.
void WriteListing(benchmark::State& state) {
    MovieDictionary dictionary;
    bench::BuildMovingClips(dictionary);
    CompileState compileState;
    std::uint32_t length = 0;
    for (auto _ : state) {
        ListingWriter writer;
        benchmark::DoNotOptimize(WriteWholeOutput(writer, dictionary, compileState, &length));
    }
    // The length left by the last pass, reported beside the time.
    state.counters["bytes"] = length;
}
BENCHMARK(WriteListing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quenvar

BENCHMARK_MAIN();
