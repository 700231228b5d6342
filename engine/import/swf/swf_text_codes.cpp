// Code-page conversion of an imported movie's 8-bit texts.
#include "engine/import/swf/swf_text_codes.h"

#include <cstdint>
#include <span>

#include "engine/core/code_pages.h"

namespace quenvar {

// Turns 8-bit movie text into UTF-16 and UTF-16 into UTF-8, so that decoding and then encoding
// carries a string from its code page to UTF-8. UTF-8 input is decoded in one call, Shift-JIS one
// character at a time, and a mode that is neither is read as Windows-1252.
std::u16string DecodeSwfText(std::string_view bytes, int mode) {
    std::u16string text;
    if (mode == kSwfTextUtf8) {
        const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size());
        text.resize(UTF8ToWideLength(raw));
        text.resize(UTF8DecodeUnits(raw, text));
        return text;
    }
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (mode == kSwfTextShiftJis) {
            // A lead byte at the very end is decoded alone.
            const char pair[3] = {bytes[i], i + 1 < bytes.size() ? bytes[i + 1] : '\0', '\0'};
            char16_t unit = u' ';
            const int used = ShiftJISToUnicodeChar(pair, &unit, u' ');
            text.push_back(unit);
            // The trail byte went into this character, so it must not be decoded again on its own.
            if (used == 2) ++i;
        } else {
            text.push_back(CP1252ToUnicodeChar(bytes[i], u' '));
        }
    }
    return text;
}

std::string EncodeUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        char bytes[4];
        out.append(bytes, static_cast<std::size_t>(UnicodeToUTF8Char(c, bytes)));
    }
    return out;
}

}  // namespace quenvar
