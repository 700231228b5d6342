// Markup from hosts, files and generated sources: compiled whatever it holds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/movie_clip_bin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quenvar::CompileState state;
    state.SetDirectories(u"/nonexistent/fuzz/", nullptr);
    quenvar::MovieDictionary dictionary;
    if (quenvar::CreateRootClip(dictionary) != 1) return 0;
    quenvar::IncludeMediaData(std::span<const std::uint8_t>(data, size), u"*/fuzz",
                              quenvar::kHostIncludeFlags, nullptr, 20.0, 0, nullptr, dictionary,
                              state);
    if (!state.Includes().empty()) __builtin_trap();  // every include pops its name
    return 0;
}
