// Loading text files into the engine's UTF-16 text: the one place that decides how bytes read
// from a file are text.
//
// A UTF-8 mark (EF BB BF) selects UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian.
// Without a mark, bytes that are well-formed UTF-8 are UTF-8 (this platform's code page, what
// editors save today) and any others Windows-1252, so that files written on the platform the
// formats come from keep reading as they were meant: Windows-1252 text beyond ASCII practically
// never passes as UTF-8 (a letter would have to be followed by the right number of bytes from
// 0x80 to 0xBF). The five bytes Windows-1252 leaves unassigned keep their own values. The result
// is a new terminated MemAlloc text (free with MemFree) and its length in units; `outLength` may
// be null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace quenvar {

// Whether the bytes can be text at all: no 0 byte, unless they start with a UTF-16 byte-order
// mark (whose text is full of them). A program, a picture or an archive chosen by mistake
// practically always holds one.
bool IsTextBytes(std::span<const std::uint8_t> bytes);

// Decodes the bytes of a text file; null when memory runs out. UTF-8 text ends at a 0 byte,
// UTF-16 text keeps every unit and drops an odd last byte.
char16_t* DecodeTextBytes(std::span<const std::uint8_t> bytes, std::size_t* outLength);
// Reads the whole open file and decodes it; null when it cannot be read or memory runs out.
char16_t* LoadTextFile(std::FILE* file, std::size_t* outLength);
// Opens the file "rb", loads it and closes it; null when it cannot be opened or read.
char16_t* LoadTextFileA(const char* path, std::size_t* outLength);
char16_t* LoadTextFileW(const char16_t* path, std::size_t* outLength);

}  // namespace quenvar
