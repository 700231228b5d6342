// Fonts for text built from markup: one FontBin per requested family, style and character set,
// shared through the movie dictionary so that every text of a movie uses the same font character.
#pragma once

#include <cstdint>
#include <string_view>

namespace quenvar {

class CompileState;
class FontBin;
class MovieDictionary;

// The dictionary's font for the request, bound on the compile state's font server and
// registered (with sharing) when the movie has none yet. A substitute family is reported as
// warning 11, a font that cannot be made as error 10 (null); a failed registration gives null.
FontBin* FindOrCreateFontBin(std::u16string_view name, std::uint32_t style, std::int32_t charset,
                             MovieDictionary& dictionary, CompileState& state);

// The first family of a comma-separated list ("Arial, Helvetica" gives "Arial"), trimmed.
std::u16string_view FirstFamily(std::u16string_view list);

}  // namespace quenvar
