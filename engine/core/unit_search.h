// Searches of text for single units, a block of units a step: documents and script bodies are
// scanned for '<', '{' or '\' several times on every compile, and scripts for their strings,
// comments and includes.
#pragma once

#include <cstddef>
#include <string_view>

namespace quenvar {

// The offset of the first unit at or after `from` that equals `a`, `b` or `c` (repeat a unit
// to look for fewer), or npos when there is none (also when `from` lies past the end).
std::size_t FindUnits(std::u16string_view text, std::size_t from, char16_t a, char16_t b,
                      char16_t c);

inline std::size_t FindUnit(std::u16string_view text, char16_t unit, std::size_t from = 0) {
    return FindUnits(text, from, unit, unit, unit);
}

// The offset of the first byte at or after `from` that equals `a`, `b`, `c` or `d`, or npos
// (also when `from` lies past the end).
std::size_t FindBytes(std::string_view text, std::size_t from, char a, char b, char c, char d);

}  // namespace quenvar
