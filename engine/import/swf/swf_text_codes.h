// The 8-bit texts of an imported movie: decoded from the movie's code page, and re-encoded as
// the UTF-8 the engine's movies hold.
#pragma once

#include <string>
#include <string_view>

namespace quenvar {

// Code-page modes of an imported movie's 8-bit texts.
inline constexpr int kSwfTextUtf8 = 0;
inline constexpr int kSwfTextWindows1252 = 1;
inline constexpr int kSwfTextShiftJis = 2;

// Unmapped bytes become spaces; malformed UTF-8 becomes U+FFFD.
std::u16string DecodeSwfText(std::string_view bytes, int mode);
std::string EncodeUtf8(std::u16string_view text);

}  // namespace quenvar
