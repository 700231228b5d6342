// Letters a font lacks draw as its default glyph (often a blank): the compile says which, so that
// the author can pick a font that has them.
#pragma once

namespace quenvar {

class CompileState;
class MovieDictionary;

// Reports a warning for every font of the movie whose texts asked for letters it has no glyph
// for, naming the first of them: once per font, however often it is called.
void ReportMissingLetters(MovieDictionary& dictionary, CompileState& state);

}  // namespace quenvar
