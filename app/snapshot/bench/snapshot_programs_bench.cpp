// Whole runs of the snapshot programs on the sample chart, as the chart builder starts them:
// rendshot drawing a 1024 × 1024 bitmap, pptwrap writing a presentation.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/snapshot/guard_numbers.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;

int Run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The sample chart compiled once at the given size.
std::string ChartMovie(const std::string& size) {
    fs::create_directories(QV_BENCH_TMP);
    const std::string movie = std::string(QV_BENCH_TMP) + "/sample-" + size + ".swf";
    if (!fs::exists(movie)) {
        Run(std::string(QV_BIN_DIR) + "/pvpc --features 0 --size " + size + " -o " + movie + " " +
            QV_BIN_DIR + "/Sample.np");
    }
    return movie;
}

void BM_RendshotBitmap1024(benchmark::State& state) {
    const std::string command = std::string(QV_BIN_DIR) + "/bin/rendshot " +
                                ChartMovie("1024,1024") + " " + QV_BENCH_TMP +
                                "/out.bmp 1024 1024 " + std::to_string(kRendshotGuardDivisor);
    for (auto _ : state) {
        if (Run(command) != 0) state.SkipWithError("rendshot failed");
    }
}
BENCHMARK(BM_RendshotBitmap1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PptwrapPptx(benchmark::State& state) {
    const std::string command = std::string(QV_BIN_DIR) + "/bin/pptwrap " + ChartMovie("800,600") +
                                " " + QV_BENCH_TMP + "/out.pptx 0 0 800 600 " +
                                std::to_string(kPptwrapGuardDivisor);
    for (auto _ : state) {
        if (Run(command) != 0) state.SkipWithError("pptwrap failed");
    }
}
BENCHMARK(BM_PptwrapPptx)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace plotvane

BENCHMARK_MAIN();
