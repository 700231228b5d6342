// A chart of every edit: a frame tag and a series tag over `series` x `rows` values with the
// shipped column element and standard frame (value labels, legend, grid, axes), expanded,
// compiled and written as an SWF movie; and the same chart whose first row is named by a text
// of millions of characters.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/chart/auto_media_input.h"
#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/output/swf_writer.h"

namespace quenvar {
namespace {

// `firstName` characters name the first row when not 0.
std::u16string ChartMarkup(int series, int rows, std::size_t firstName = 0) {
    std::string columns;
    std::string titles;
    for (int s = 0; s < series; ++s) {
        columns += (s != 0 ? "," : "") + std::string("v") + std::to_string(s);
        titles += (s != 0 ? "," : "") + std::string("Series ") + std::to_string(s);
    }
    std::string mml =
        "<mml><media size='800,600' color='#ffffff' version='6'/>\n"
        "<DataSet dataset='d'>\n<d:x," +
        columns + ">\n";
    for (int r = 0; r < rows; ++r) {
        mml += r == 0 && firstName > 0 ? std::string(firstName, 'X') : "R" + std::to_string(r);
        for (int s = 0; s < series; ++s) mml += "," + std::to_string((r * 37 + s * 11) % 97 - 10);
        mml += "\n";
    }
    const std::string common =
        "elementSrc='bar.cml' frameSrc='standard.cml' metatype='cluster(h)' dataSet='d' "
        "bounds='800,600' font='DejaVu Sans' fontSize='10' indepColumn='x' valueColumn='" +
        columns + "' valueTitle='" + titles + "' ";
    mml += "</DataSet><_Chart " + common + "frame='base,background,grid,axis,,right' element=''/>";
    mml += "<_Chart " + common + "frame='lastContext' element='element,valuelabel'/></mml>";
    return std::u16string(mml.begin(), mml.end());
}

void Expand(benchmark::State& state, const std::u16string& markup) {
    InstallChartExpansion();
    std::uint32_t length = 0;
    for (auto _ : state) {
        CompileState compileState;
        compileState.SetDirectories(QV_INSTALL_DIR u"/", nullptr);
        MovieDictionary dictionary;
        CreateRootClip(dictionary);
        if (!ParseMMLMedia(0, markup.c_str(), u"*/bench", nullptr, kHostIncludeFlags, nullptr, 20.0,
                           0, nullptr, dictionary, compileState) ||
            !compileState.Messages().empty()) {
            state.SkipWithError("the chart did not compile");
            break;
        }
        SwfWriter writer;
        benchmark::DoNotOptimize(WriteWholeOutput(writer, dictionary, compileState, &length));
    }
    state.counters["bytes"] = length;
}

void ExpandChart(benchmark::State& state) {
    Expand(state, ChartMarkup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
// 12 series of 100 rows is a large chart of every edit; 400 rows shows that the work grows
// linearly with the rows.
// Several runs each, so that both sizes are measured warm (a first run pays for fresh memory).
BENCHMARK(ExpandChart)
    ->Args({12, 100})
    ->Args({12, 400})
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

void ExpandChartWithALongName(benchmark::State& state) {
    Expand(state, ChartMarkup(3, 11, static_cast<std::size_t>(state.range(0))));
}
// The layout measures a name as far as the chart can show it: a name of 4M characters costs
// about what one of 64K does, and reading the table alone grows with the length.
BENCHMARK(ExpandChartWithALongName)
    ->Arg(64 * 1024)
    ->Arg(4 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quenvar

BENCHMARK_MAIN();
