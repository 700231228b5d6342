// A _Chart tag over a fuzzed definition file and data set: the input is the definition text, a
// 0 byte, then the data-set text. Both the element and the frame file are that definition.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "cmake/fuzz_scratch.h"
#include "engine/chart/auto_media_input.h"
#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/movie_clip_bin.h"

namespace {

// The function-local static builds the folders on the first call only; later inputs get the same
// path back and overwrite the same two files.
const std::filesystem::path& BaseFolder() {
    static const std::filesystem::path base = [] {
        const std::filesystem::path folder = FuzzScratchFolder("chart_fuzz");
        std::filesystem::create_directories(folder / "chart/element");
        std::filesystem::create_directories(folder / "chart/frame");
        return folder;
    }();
    return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first 0 byte splits the input, and later ones stay in the rows. With none, find gives
    // npos, so substr(0, npos) makes the whole input the definition and the fixed rows stand in.
    const std::size_t split = input.find('\0');
    const std::string definition = input.substr(0, split);
    const std::string rows = split == std::string::npos ? "1,2\n3,-4\n" : input.substr(split + 1);
    for (const char* folder : {"chart/element/f.cml", "chart/frame/f.cml"}) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the markup below is read.
        std::ofstream(BaseFolder() / folder, std::ios::binary) << definition;
    }
    quenvar::InstallChartExpansion();
    quenvar::CompileState state;
    const std::string base = BaseFolder().string() + "/";
    state.SetDirectories(std::u16string(base.begin(), base.end()).c_str(), nullptr);
    quenvar::MovieDictionary dictionary;
    if (quenvar::CreateRootClip(dictionary) != 1) return 0;
    // The rows go in verbatim, so they can also end the DataSet element early and add markup of
    // their own. The second chart sets no frameSrc.
    std::string markup = "<mml><DataSet dataset='d'>\n<d:x,a,b>\n" + rows +
                         "\n</DataSet><_Chart elementSrc='f.cml' frameSrc='f.cml' "
                         "metatype='stacked(v)' frame='all,left' element='all' dataSet='d' "
                         "valueColumn='a,b' indepColumn='x' linkColumn='x' tooltipColumn='x' "
                         "bounds='300,200'/><_Chart elementSrc='f.cml' metatype='pie' "
                         "dataSet='d' valueColumn='a,b' frame='bottom' element='all'/></mml>";
    quenvar::IncludeMediaData(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(markup.data()),
                                      markup.size()),
        u"*/fuzz", quenvar::kHostIncludeFlags, nullptr, 20.0, 0, nullptr, dictionary, state);
    // Includes must be empty again once the markup is done, whatever the input; the trap turns
    // leftover entries into a crash the fuzzer reports.
    if (!state.Includes().empty()) __builtin_trap();
    return 0;
}
