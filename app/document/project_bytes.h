// How the bytes of a project file become its text. The program writes projects in ASCII, but a
// project edited elsewhere may hold other bytes. Files with a UTF-16 mark, ASCII and well-formed
// UTF-8 read as every text file does (quenvar::DecodeTextBytes); so do files with a 0 byte,
// which are refused as binary data. Any other file holds bytes that are not UTF-8: it is read as
// UTF-8 when it is UTF-8 but for a few bytes (it has a UTF-8 mark, or it has well-formed
// sequences of more than one byte and no more bad bytes than those), each bad byte as U+FFFD,
// so that one bad byte does not turn every accented letter into two; else as Windows-1252, as
// older files were written. Either way the caller learns where the first bad byte is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/core/memory.h"

namespace plotvane {

// The bytes of a file that are not UTF-8.
struct NotUtf8Bytes {
    // Where the first of them is, from 1: CR, LF and CR LF end a line; the column counts the
    // characters before it on its line, as UTF-8 (all that comes before it is).
    std::size_t line = 0, column = 0;
    std::uint8_t first = 0;
    std::size_t count = 0;
    // Read as UTF-8 with U+FFFD for each; else the file is read as Windows-1252.
    bool readAsUtf8 = false;
};

struct ProjectFileText {
    // Null when memory ran out (errno ENOMEM).
    std::unique_ptr<char16_t, quenvar::MemDeleter> text;
    std::size_t length = 0;
    std::optional<NotUtf8Bytes> notUtf8;
};

ProjectFileText DecodeProjectBytes(std::span<const std::uint8_t> bytes);

}  // namespace plotvane
