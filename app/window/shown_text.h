// A text of any length is measured and drawn only as far as a screen can show it. The toolkit
// lays out a whole string to measure or draw even a part of it, which for a text of millions
// of characters holds the window for minutes; a glyph takes at least a pixel, so no line shows
// more characters than the screens have pixels side by side.
#pragma once

#include <wx/string.h>

#include <cstddef>

namespace plotvane {

// The most characters one line of any control can show: the pixels across all screens.
std::size_t MostShownCharacters();

// `text` when it is at most `most` characters long, else its first `most` characters and "…".
wxString ShownStart(const wxString& text, std::size_t most = MostShownCharacters());

}  // namespace plotvane
