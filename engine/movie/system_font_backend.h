// The system-font backend: fonts installed on the machine, found and matched by fontconfig and
// read with FreeType at an em of 1024 units. Only TrueType faces take part.
//
// A family is installed when the font fontconfig matches for it carries that family name, or the
// name of one of the aliases the fontconfig configuration binds to it (so a request for a family
// that a metric-compatible font stands in for opens that font, under the requested name). A
// generic family (serif, sans, monospace and the like) is installed as the font fontconfig
// chooses for it.
#pragma once

#include <cstdint>

#include "engine/movie/font_backend.h"
#include "engine/movie/font_tables.h"

namespace quenvar {

class ShapeBin;

// 1 when a TrueType font installed under the name (or a configured alias of it) serves the
// request, else 0.
int GdiFamilyExists(const char16_t* name, std::uint32_t style, std::int32_t charset);
// Opens the best installed match; with `exact` only one that GdiFamilyExists accepts. Fills the
// handle and the descriptor (resolved name, style and charset as asked, ascent, descent,
// internal leading, default glyph code); 1, or 0 with the handle closed.
int GdiOpenFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                FontDescriptor& descriptor, FontBackendHandle& handle, bool exact);
// Appends the glyph's outline (moves, lines and quadratic curves) to the shape and fills the
// record; 1, 0 when the font has no outline for the code.
int GdiLoadGlyph(std::uint16_t code, GlyphRecord& record, ShapeBin& shape,
                 const FontBackendHandle& handle);
int GdiGetAdvance(std::uint16_t code, std::int32_t& advance, const FontBackendHandle& handle);
// Replaces the table's contents with every kerning pair of the font, sorted by codes. 1, 0 when
// memory runs out.
int GdiLoadKerningPairs(const FontBackendHandle& handle, KerningTable& table);
void GdiCloseFont(FontBackendHandle& handle);

}  // namespace quenvar
