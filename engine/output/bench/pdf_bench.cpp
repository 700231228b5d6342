// The PDF writer over one page of 2,000 outlined shapes (rectangles and circles) and 200
// one-line texts in one system font: the markup is compiled once, then the page is written
// again at each zlib level.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/core/session/engine_session.h"
#include "engine/output/media_output.h"

namespace quenvar {
namespace {

// Copies each char to one UTF-16 unit without decoding, so the text must be ASCII.
std::u16string Widen(const std::string& text) {
    return {text.begin(), text.end()};
}

std::u16string PageMarkup() {
    std::string markup = "<mml>\n<media size=\"1000,1000\" color=\"#ffffff\"/>\n";
    for (int i = 0; i < 2000; ++i) {
        // Lays the shapes in 50 columns and 40 rows, 20 apart: shape 51 lands at 20,20.
        const int x = i % 50 * 20, y = i / 50 * 20;
        char colour[8];
        // The unsigned product wraps at 32 bits and the shift leaves its upper 24, which scatters
        // the colours yet repeats them on each run. Six digits and the terminator fit the 8
        // characters.
        std::snprintf(colour, sizeof colour, "%06x", (i * 2654435761u >> 8) & 0xFFFFFF);
        markup += "<shape pos=\"" + std::to_string(x) + "," + std::to_string(y) +
                  "\"><linestyle color=\"#000000\" width=\"1\"/><fillcolor color=\"#" + colour +
                  "\"/>";
        markup += i % 2 == 0 ? "<rect pos=\"2,2\" size=\"16,16\"/>"
                             : "<circle radius=\"8\" center=\"10,10\"/>";
        markup += "</shape>\n";
    }
    for (int i = 0; i < 200; ++i) {
        // Four columns 250 apart and 50 rows 20 apart, so the last label is at 750,980.
        markup += "<text font=\"Bitstream Vera Sans\" size=\"10\" pos=\"" +
                  std::to_string(i % 4 * 250) + "," + std::to_string(i / 4 * 20) +
                  "\">Label number " + std::to_string(i) + " of the page</text>\n";
    }
    return Widen(markup + "</mml>\n");
}

void WritePdfPage(benchmark::State& state) {
    EngineSession session(Widen(QV_BIN_DIR).c_str(), 0);
    // Building and compiling stay outside the timed loop, so only the output is measured.
    const std::u16string markup = PageMarkup();
    if (!session.CompileMarkup(markup.c_str(), nullptr)) {
        state.SkipWithError("the page does not compile");
        return;
    }
    const std::u16string level = Widen(std::to_string(state.range(0)));
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    for (auto _ : state) {
        session.SetVariable(u"media.compress", level.c_str());  // the next output is new
        if (session.ProduceOutput(static_cast<int>(OutputKind::kPdf), &bytes, &length) != 1) {
            state.SkipWithError("no PDF produced");
            return;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = length;
    // The library divides this total by the measured time, so it must count the shapes of all
    // passes.
    state.counters["shapes/s"] = benchmark::Counter(
        2000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// The argument is the compression level. Process CPU time also counts work done on other threads.
BENCHMARK(WritePdfPage)
    ->Arg(0)
    ->Arg(6)
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace quenvar

BENCHMARK_MAIN();
