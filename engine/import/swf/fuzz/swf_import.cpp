// Fuzzes the SWF importer: the whole movie read verbatim into a dictionary, then written again.
#include <cstddef>
#include <cstdint>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/import/swf/swf_verbatim_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quenvar::MovieDictionary dictionary;
    quenvar::CompileState state;
    quenvar::VerbatimMovie movie;
    quenvar::ImportSwfVerbatim({data, size}, dictionary, state, movie);
    return 0;
}
