// One preview frame of a full chart: 12 series of 24 rows with value labels, grid, axes and
// legend, settled on its last frame and drawn at 1280 x 960, as the window and the snapshot
// programs draw it. And the start of a huge chart's preview: the movie of thousands of series
// read and its first frame played, what the window does before it shows the chart.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>

#include "app/document/chart_document.h"
#include "app/render/frame_renderer.h"
#include "app/render/playable_movie.h"
#include "engine/core/session/engine_session.h"
#include "tests/support/engine_bench_main.h"

namespace plotvane {
namespace {

constexpr int kSeries = 12;
constexpr int kRows = 24;
constexpr int kWidth = 1280;
constexpr int kHeight = 960;

std::u16string Column(int series, int rows, bool labels) {
    std::u16string values;
    for (int row = 0; row < rows; ++row) {
        if (row != 0) values += u",";
        const std::string cell = labels ? "Row " + std::to_string(row)
                                        : std::to_string((row * 37 + series * 11) % 97 + 3);
        values.append(cell.begin(), cell.end());
    }
    return values;
}

// The SWF bytes of a chart of `seriesCount` series of `rows` rows, compiled with the
// installation data; empty when it fails.
std::string CompileChart(int seriesCount, int rows) {
    quenvar::EngineSession session(u"" QV_BIN_DIR "/", 0);
    ChartDocument document(&session);
    document.Reset();
    document.SelectPalette(0);
    document.SetFrameSrc(u"standard.cml");
    document.SetFrameFlags(ChartDocument::ParseFrameFlags(u"base,background,grid,axis,"));
    document.SetLegend(u"right");
    document.SetLabels(Column(0, rows, true).c_str());
    for (int series = 0; series < seriesCount; ++series) {
        document.AddSeries(Column(series, rows, false).c_str());
        const std::u16string title =
            u"Series " + std::u16string(1, static_cast<char16_t>(u'A' + series % 26));
        document.SetSeriesTitle(static_cast<std::uint16_t>(series), title.c_str());
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    document.GetMovieSize(width, height);
    document.SetMediaWidth(width);
    document.SetMediaHeight(height);
    document.PrepareMovie();
    const char16_t* markup = document.BuildMovieMarkup(0);
    if (markup == nullptr || session.CompileMarkup(markup, nullptr) != 1) return {};
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    if (session.ProduceOutput(0, &bytes, &size) != 1) return {};
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

void RenderChartFrame(benchmark::State& state) {
    const std::string swf = CompileChart(kSeries, kRows);
    std::string error;
    const auto playable =
        LoadPlayableMovie({reinterpret_cast<const std::uint8_t*>(swf.data()), swf.size()}, error);
    if (!playable) {
        state.SkipWithError(("the chart cannot be played: " + error).c_str());
        return;
    }
    SettleLastFrame(*playable);
    FrameRenderer renderer(playable->dictionary);
    std::size_t items = 0;
    for (auto _ : state) {
        playable->player.BuildFrameItems();
        const SurfacePtr surface =
            RenderItems(renderer, playable->player.Items(), playable->Stage(), kWidth, kHeight,
                        playable->Background());
        benchmark::DoNotOptimize(surface.get());
        items = playable->player.Items().size();
    }
    state.counters["items"] = static_cast<double>(items);
}

BENCHMARK(RenderChartFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The movie of a chart of state.range(0) series of one row each (a clip per bar, legend entry
// and label) read and its first frame played: the time grows with the clips, never with their
// square.
void ReadHugeChartMovie(benchmark::State& state) {
    const std::string swf = CompileChart(static_cast<int>(state.range(0)), 1);
    if (swf.empty()) {
        state.SkipWithError("the chart cannot be compiled");
        return;
    }
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(swf.data()), swf.size());
    for (auto _ : state) {
        std::string error;
        const auto playable = LoadPlayableMovie(bytes, error);
        if (!playable) {
            state.SkipWithError(("the chart cannot be played: " + error).c_str());
            return;
        }
        playable->AdvanceFrame();
        playable->player.BuildFrameItems();
        state.counters["characters"] = static_cast<double>(playable->dictionary.EntryCount());
    }
}

BENCHMARK(ReadHugeChartMovie)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace plotvane

int main(int argc, char** argv) {
    return quenvar_tests::RunEngineBenchmarks(argc, argv);
}
