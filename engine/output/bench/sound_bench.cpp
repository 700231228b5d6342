// SWF ADPCM encoding of 60 seconds of 44.1 kHz stereo, whole and as the blocks of a streamed
// sound at 25 frames a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/movie/audio_bin.h"

namespace quenvar {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kSeconds = 60;

// The static flag runs the setup once, on the first call, and both benchmarks then share the same
// sound.
AudioBin& Sound() {
    static AudioBin sound;
    static const bool loaded = [] {
        AudioBin& made = sound;
        made.SetFormat(kAudioEncodingRaw, kRate, 16, 2);
        std::vector<std::uint8_t> pcm;
        // Two channels of two bytes make 4 bytes per sample pair, 10,584,000 bytes in all.
        pcm.reserve(std::size_t{kRate} * kSeconds * 4);
        for (std::uint32_t i = 0; i < kRate * kSeconds; ++i) {
            // At 44,100 samples a second these steps give tones of about 440 Hz and 218 Hz. The
            // peaks of 12000 and 9000 stay within 16 bits.
            const auto left = static_cast<std::int16_t>(12000 * std::sin(i * 0.0627));
            const auto right = static_cast<std::int16_t>(9000 * std::sin(i * 0.0311 + 1.0));
            for (const std::int16_t sample : {left, right}) {
                // Low byte first, left before right: a sample of -2 is stored as FE FF.
                pcm.push_back(static_cast<std::uint8_t>(sample & 0xFF));
                pcm.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
            }
        }
        made.AppendData(pcm);
        made.SetOutputEncoding(kAudioEncodingAdpcm);
        made.SetAdpcmBits(4);
        return true;
    }();
    (void)loaded;
    return sound;
}

void BM_AdpcmWhole(benchmark::State& state) {
    AudioBin& sound = Sound();
    for (auto _ : state) {
        // A new cursor for each pass starts again at the beginning of the sound.
        AudioStreamCursor cursor;
        sound.InitStreamCursor(cursor, -1.0, false);
        AudioBlock block;
        benchmark::DoNotOptimize(sound.NextStreamBlock(cursor, block));
        benchmark::DoNotOptimize(block.bytes.size());
    }
}
BENCHMARK(BM_AdpcmWhole)->Unit(benchmark::kMillisecond);

void BM_AdpcmStreamBlocks(benchmark::State& state) {
    AudioBin& sound = Sound();
    for (auto _ : state) {
        AudioStreamCursor cursor;
        // 40 ms is one frame at 25 frames a second, or 1764 sample pairs.
        sound.InitStreamCursor(cursor, 40.0, true);
        AudioBlock block;
        std::size_t bytes = 0;
        while (sound.NextStreamBlock(cursor, block) == 1) bytes += block.bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_AdpcmStreamBlocks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quenvar

BENCHMARK_MAIN();
