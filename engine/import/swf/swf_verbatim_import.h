// The verbatim import for players: a whole movie read into a fresh dictionary and root clip,
// without markup, variable expansion or settings of a compile. Strings of action code become
// UTF-8 as in every engine movie, so the SWF writer gives the movie's own bytes back.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/import/swf/swf_reader.h"

namespace quenvar {

class CompileState;
class MovieDictionary;
class VariableStore;

struct VerbatimMovie {
    SwfHeader header;
    std::int32_t background = -1;  // 0xRRGGBB; -1 when the movie sets none
};

// Resets the dictionary, gives it a new root clip and reads the movie into it. False, with
// messages in `state`, when the movie cannot be read; what was read before a fault stays.
// Messages name the movie by `name`.
bool ImportSwfVerbatim(std::span<const std::uint8_t> bytes, MovieDictionary& dictionary,
                       CompileState& state, VerbatimMovie& movie,
                       std::u16string_view name = u"movie");

// The settings the SWF writer needs to write the movie with its own header: version, frame
// size and rate, compression and background colour.
void SetVerbatimSettings(const VerbatimMovie& movie, VariableStore& variables);

}  // namespace quenvar
