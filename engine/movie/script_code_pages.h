// The code-page conversion of compiled scripts: the compiler writes every string of a
// script's action code in UTF-8; movies older than SWF 6 need their ConstantPool and Push
// strings in Windows-1252 or Shift-JIS instead.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quenvar {

// Appends the Windows-1252 / Shift-JIS form of UTF-8 text (no 0 byte); characters without one
// become a space. The text must be followed by a 0 byte (as the strings of action code are).
// True, or false when memory runs out.
bool ConvertScriptStringCp1252(std::string_view utf8, std::vector<std::uint8_t>& out);
bool ConvertScriptStringShiftJis(std::string_view utf8, std::vector<std::uint8_t>& out);

// The converted copy of `code` for a code-page mode (1 Windows-1252, any other non-zero value
// Shift-JIS) with lengths, branch offsets and span counts corrected: 1; 0 when the code is
// malformed or would not fit its 16-bit fields after conversion (`out` empty); -1 out of memory.
int ReencodeScriptStrings(std::span<const std::uint8_t> code, std::int32_t mode,
                          std::vector<std::uint8_t>& out);

}  // namespace quenvar
