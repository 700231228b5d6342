// Text, font and text-field markup compiled with one shared font server, as the engine runs it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/font_server.h"
#include "engine/movie/movie_clip_bin.h"

// Compiles the input bytes as media into a fresh root clip, with a compile state and dictionary
// made anew for each run. The font server is static, so one object serves all inputs of the
// process. A run ends early when the root clip cannot be made.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quenvar::FontServer server(quenvar::kFontServerDefaultFlags);
    quenvar::CompileState state;
    state.SetDirectories(u"/nonexistent/fuzz/", nullptr);
    state.SetFontServer(&server);
    quenvar::MovieDictionary dictionary;
    if (quenvar::CreateRootClip(dictionary) != 1) return 0;
    quenvar::IncludeMediaData(std::span<const std::uint8_t>(data, size), u"*/fuzz",
                              quenvar::kHostIncludeFlags, nullptr, 20.0, 0, nullptr, dictionary,
                              state);
    return 0;
}
