// What one grid edit of a wide project costs the document: every series written back, with the
// tooltips of every series, at 2,000, 5,000 and 20,000 series of 3 rows. The time per series
// should stay flat as the series grow.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/document/chart_document.h"
#include "engine/core/session/engine_session.h"
#include "tests/support/engine_bench_main.h"

namespace plotvane {
namespace {

void WriteEverySeriesBack(benchmark::State& state) {
    quenvar::EngineSession session(u"/nonexistent/bench/", 0);
    ChartDocument document(&session);
    const auto series = static_cast<std::size_t>(state.range(0));
    std::vector<std::u16string> values;
    for (std::size_t s = 0; s < series; ++s) {
        const std::string cells = std::to_string(s % 97) + "," + std::to_string(s % 89) + ",1";
        values.emplace_back(cells.begin(), cells.end());
    }
    for (auto _ : state) {
        if (!document.ReplaceSeries(values) || !document.SetLabels(u"a,b,c") ||
            !document.SetAllSeriesTooltips(u"x,y,z")) {
            state.SkipWithError("the series were not stored");
        }
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(WriteEverySeriesBack)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(20000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plotvane

int main(int argc, char** argv) {
    return quenvar_tests::RunEngineBenchmarks(argc, argv);
}
