// The script compiler on long frame scripts, as a script-heavy chart hands them over: lines of
// declarations, loops, conditions, string building and calls, compiled from UTF-16 text. The
// time per line must stay flat as the script grows (8,000 lines shows it past 2,000).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/compile_state.h"
#include "engine/movie/script_bin.h"
#include "engine/script/script_compiler.h"

namespace quenvar {
namespace {

// Five lines per block: the frame script of the benchmark movie in scripts/bench.sh.
std::u16string FrameScript(int blocks) {
    std::string text;
    for (int k = 0; k < blocks; ++k) {
        const std::string n = std::to_string(k);
        text += "var total" + n + " = 0;\n";
        text += "for (var i" + n + " = 0; i" + n + " < " + std::to_string(k % 7 + 3) + "; i" + n +
                "++) { total" + n + " += i" + n + " * 2; }\n";
        text += "if (total" + n + " > " + n + ") { trace(\"big \" + total" + n +
                "); } else { trace(\"small\"); }\n";
        text += "var label" + n + " = \"series\" + " + n + " + \":\" + String(total" + n + ");\n";
        text += "setProperty(\"bar\" + " + n + ", _alpha, total" + n + " % 100);\n";
    }
    return std::u16string(text.begin(), text.end());
}

void CompileFrameScript(benchmark::State& state) {
    const std::u16string text = FrameScript(static_cast<int>(state.range(0)) / 5);
    CompileState compileState;
    std::uint32_t length = 0;
    for (auto _ : state) {
        ScriptBin script;
        script.SetCompileContext(&compileState, 0, nullptr);
        if (CompileScript(script, text.c_str(), 6) != kScriptCompiled) {
            state.SkipWithError("the script did not compile");
            break;
        }
        length = static_cast<std::uint32_t>(script.OwnCode().size());
    }
    state.counters["bytes"] = length;
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(CompileFrameScript)->Arg(200)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quenvar

BENCHMARK_MAIN();
