// The undo snapshot of a large project: 12 series of 1,000 rows written to text and read back,
// as every edit of the window does before it changes the document.
#include <benchmark/benchmark.h>

#include <string>

#include "app/document/chart_document.h"
#include "engine/core/session/engine_session.h"
#include "tests/support/engine_bench_main.h"

namespace plotvane {
namespace {

constexpr int kSeries = 12;
constexpr int kRows = 1000;

// Builds kRows cells joined by commas. The numbers repeat from run to run and stay within 0 to
// 996: row 30 of series 1 is (1110 + 11) % 997 = 124. Labels do not depend on the series.
std::u16string Column(int series, bool labels) {
    std::u16string values;
    for (int row = 0; row < kRows; ++row) {
        if (row != 0) values += u",";
        const std::string cell =
            labels ? "Row " + std::to_string(row) : std::to_string((row * 37 + series * 11) % 997);
        values.append(cell.begin(), cell.end());
    }
    return values;
}

// Expects a document without series: each title is set by index right after its series is added,
// so the loop's number must be the new series' index.
void FillProject(ChartDocument& document) {
    document.SelectPalette(0);
    document.SetFrameSrc(u"standard.cml");
    document.SetLabels(Column(0, true).c_str());
    for (int series = 0; series < kSeries; ++series) {
        document.AddSeries(Column(series, false).c_str());
        const std::u16string title =
            u"Series " + std::u16string(1, static_cast<char16_t>(u'A' + series));
        document.SetSeriesTitle(static_cast<std::uint16_t>(series), title.c_str());
    }
}

// The project is filled before the loop, so the time is that of writing alone.
void WriteSnapshot(benchmark::State& state) {
    quenvar::EngineSession session(u"/nonexistent/bench/", 0);
    ChartDocument document(&session);
    FillProject(document);
    std::size_t size = 0;
    for (auto _ : state) {
        const char* text = document.WriteProject(nullptr);
        benchmark::DoNotOptimize(text);
        // Each pass writes the same project, so the size kept from the last one stands for all in
        // the counter.
        size = document.ProjectTextSize();
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void ReadSnapshot(benchmark::State& state) {
    quenvar::EngineSession session(u"/nonexistent/bench/", 0);
    ChartDocument document(&session);
    FillProject(document);
    // Copied into a string of its own, so the text does not depend on the document that is reset
    // and loaded below.
    const std::string text = document.WriteProject(nullptr);
    for (auto _ : state) {
        // The reset is inside the loop and counts toward the measured time.
        document.Reset();
        if (!document.LoadProjectText(text.c_str())) state.SkipWithError("snapshot refused");
    }
    // Checked once after the loop, on the document the last pass left.
    if (document.GetRowCount() != kRows || document.GetSeriesCount() != kSeries) {
        state.SkipWithError("snapshot read back wrong");
    }
}

BENCHMARK(WriteSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plotvane

int main(int argc, char** argv) {
    return quenvar_tests::RunEngineBenchmarks(argc, argv);
}
