// Loading text files into the engine's UTF-16 text, by their byte-order marks.
//
// A UTF-8 mark (EF BB BF) selects UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian;
// without a mark every byte is the Latin-1 character of the same value. The result is a new
// terminated MemAlloc text (free with MemFree) and its length in units; `outLength` may be null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace quenvar {

// Decodes the bytes of a text file; null when memory runs out. UTF-8 text ends at a 0 byte,
// UTF-16 text keeps every unit and drops an odd last byte.
char16_t* DecodeTextBytes(std::span<const std::uint8_t> bytes, std::size_t* outLength);
// Reads the whole open file and decodes it; null when it cannot be read or memory runs out.
char16_t* LoadTextFile(std::FILE* file, std::size_t* outLength);
// Opens the file "rb", loads it and closes it; null when it cannot be opened or read.
char16_t* LoadTextFileA(const char* path, std::size_t* outLength);
char16_t* LoadTextFileW(const char16_t* path, std::size_t* outLength);

}  // namespace quenvar
