// The frame player: playing and flattening a busy timeline, and a crowded first frame.
#include <benchmark/benchmark.h>

#include "engine/movie/bench/moving_clips.h"
#include "engine/movie/frame_player.h"

namespace quenvar {
namespace {

// One frame of 20 clips whose 2,000 squares all move: Advance and BuildFrameItems.
void PlayMovingClips(benchmark::State& state) {
    MovieDictionary dictionary;
    bench::BuildMovingClips(dictionary);
    FramePlayer player;
    player.SetRoot(RootClip(dictionary), nullptr, nullptr);
    player.Advance();
    for (auto _ : state) {
        player.Advance();
        player.BuildFrameItems();
        benchmark::DoNotOptimize(player.Items().data());
    }
    state.counters["items"] = static_cast<double>(player.Items().size());
}
BENCHMARK(PlayMovingClips)->Unit(benchmark::kMicrosecond);

// The first frame of a root that places 16,000 squares, from a rewound player.
void FirstFrameOfCrowdedRoot(benchmark::State& state) {
    MovieDictionary dictionary;
    bench::BuildCrowdedRoot(dictionary, 16000);
    FramePlayer player;
    player.SetRoot(RootClip(dictionary), nullptr, nullptr);
    for (auto _ : state) {
        player.Rewind();
        player.Advance();
        player.BuildFrameItems();
        benchmark::DoNotOptimize(player.Items().data());
    }
    state.counters["items"] = static_cast<double>(player.Items().size());
}
BENCHMARK(FirstFrameOfCrowdedRoot)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quenvar

BENCHMARK_MAIN();
