// Re-encoding the strings of imported action code: from the movie's code page to UTF-8, with
// variable references filled in through the compile state. Record lengths, branch offsets and
// the sizes of function, with and try blocks follow the strings that changed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quenvar {

class CompileState;

// true with the new code in `out`; false when the code is used as it is (5 bytes or fewer,
// UTF-8 without a variable reference, or malformed code, which stays exactly as it was).
bool ReencodeActionStrings(std::span<const std::uint8_t> code, int codePageMode,
                           CompileState& state, std::vector<std::uint8_t>& out);

}  // namespace quenvar
