// Fuzzes the action-string re-encoder: the first byte picks the code page, the rest is the code.
// Whatever it returns must again be code the record walker reads to its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/markup/action_string_reencoder.h"
#include "engine/movie/action_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    quenvar::CompileState state;
    state.Variables().SetText(u"who", u"World");
    std::vector<std::uint8_t> out;
    const std::span<const std::uint8_t> code(data + 1, size - 1);
    if (quenvar::ReencodeActionStrings(code, data[0] % 3, state, out)) {
        quenvar::ActionRecordWalker walker(out);
        quenvar::ActionRecord record;
        while (walker.Next(record)) {
        }
        if (walker.Malformed()) std::abort();
    }
    return 0;
}
