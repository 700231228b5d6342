// The font the player draws a text field in when the field names none (the debug window's
// log, for one): its own sans-serif font, here with its outlines and advances for the Latin-1
// characters, at the player's default size of 12 pixels.
#pragma once

#include <cstdint>

namespace quenvar {
class FontBin;
}

namespace plotvane {

// The player's default text height, in twips.
inline constexpr std::uint32_t kPlayerFontHeight = 240;

// Built on first use and kept for the process; unbound, so it never asks a font server.
quenvar::FontBin& PlayerDefaultFont();

}  // namespace plotvane
