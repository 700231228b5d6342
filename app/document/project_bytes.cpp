/*
 * Turns the raw bytes of a project file into UTF-16 text for the project reader.
 * DecodeProjectBytes first sets aside marked UTF-16 and files with a 0 byte, then one pass counts
 * the well-formed and the bad sequences and notes where the first bad byte is. Those counts choose
 * the decoder, and the note travels with the text for the caller's warning.
 */
#include "app/document/project_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "engine/core/code_pages.h"
#include "engine/core/text_file.h"

namespace plotvane {

namespace {

// What UTF-8 bytes hold that decides how they are read.
struct Utf8Survey {
    std::size_t multiByte = 0;  // well-formed sequences of more than one byte
    NotUtf8Bytes bad;           // bad.count 0: none
};

Utf8Survey Survey(std::span<const std::uint8_t> bytes) {
    Utf8Survey survey;
    std::size_t line = 1, column = 1;
    char32_t previous = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t value = bytes[at];
        // ASCII, most of any project, needs no decoding.
        const int length =
            value < 0x80 ? 1 : quenvar::WellFormedUTF8Length(bytes.subspan(at), &value);
        if (length == 0) {
            if (survey.bad.count == 0) survey.bad = {line, column, bytes[at], 0, false};
            ++survey.bad.count;
            ++at;
            continue;
        }
        if (length > 1) ++survey.multiByte;
        at += static_cast<std::size_t>(length);
        // Line and column serve the first bad byte alone, so they stand still from there on.
        if (survey.bad.count != 0) continue;
        // CR LF ends one line: the CR counts, and the LF after it changes neither line nor column.
        if (value == U'\r' || (value == U'\n' && previous != U'\r')) {
            ++line;
            column = 1;
        } else if (value != U'\n') {
            ++column;
        }
        previous = value;
    }
    return survey;
}

// The bytes as every text file reads them.
ProjectFileText AsTextFile(std::span<const std::uint8_t> bytes) {
    ProjectFileText text;
    text.text.reset(quenvar::DecodeTextBytes(bytes, &text.length));
    return text;
}

// UTF-8 with U+FFFD for each bad byte.
ProjectFileText AsUtf8Replacing(std::span<const std::uint8_t> bytes) {
    ProjectFileText text;
    try {
        std::u16string decoded;
        quenvar::AppendUTF8Replacing(bytes, decoded);
        // The extra unit copies the terminating zero as well.
        text.text.reset(static_cast<char16_t*>(
            quenvar::MemDuplicate(decoded.c_str(), (decoded.size() + 1) * sizeof(char16_t))));
        text.length = decoded.size();
    } catch (const std::bad_alloc&) {
        text.text.reset();
    }
    if (text.text == nullptr) errno = ENOMEM;
    return text;
}

}  // namespace

ProjectFileText DecodeProjectBytes(std::span<const std::uint8_t> bytes) {
    const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    if (startsWith({0xFF, 0xFE}) || startsWith({0xFE, 0xFF}) ||
        (!bytes.empty() && std::memchr(bytes.data(), 0, bytes.size()) != nullptr)) {
        return AsTextFile(bytes);
    }
    const bool marked = startsWith({0xEF, 0xBB, 0xBF});
    const std::span<const std::uint8_t> utf8 = marked ? bytes.subspan(3) : bytes;
    const Utf8Survey survey = Survey(utf8);
    if (survey.bad.count == 0) return AsTextFile(bytes);
    NotUtf8Bytes bad = survey.bad;
    // With 5 well-formed sequences and 1 bad byte the file is UTF-8; with 1 and 4 it is
    // Windows-1252.
    bad.readAsUtf8 = marked || (survey.multiByte > 0 && bad.count <= survey.multiByte);
    ProjectFileText text = bad.readAsUtf8 ? AsUtf8Replacing(utf8) : AsTextFile(bytes);
    text.notUtf8 = bad;
    return text;
}

}  // namespace plotvane
