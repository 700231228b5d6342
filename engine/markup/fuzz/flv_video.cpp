// FLV files as <Video> converts them into SWF video tags: the bytes after the signature are the
// fuzzer's (the signature is forced so that every input takes the FLV road).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cmake/fuzz_scratch.h"
#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/media_compile.h"
#include "engine/movie/movie_clip_bin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenvar;
    const std::string& folder = FuzzScratchFolder("flv_fuzz");
    const std::string file = folder + "video.flv";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite("FLV", 1, 3, out);
    if (size > 3) std::fwrite(data + 3, 1, size - 3, out);
    std::fclose(out);

    const std::string text =
        "<mml><media framerate='25'/><video src='" + file + "' encoding='noaudio'/></mml>";
    MovieDictionary dictionary;
    CompileState state;
    if (CreateRootClip(dictionary) != 1) return 0;
    ParseMMLMedia(1, std::u16string(text.begin(), text.end()).c_str(), u"*/fuzz", nullptr,
                  kHostIncludeFlags, nullptr, 20.0, 0, nullptr, dictionary, state);
    return 0;
}
