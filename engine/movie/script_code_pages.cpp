/*
 * Re-encodes UTF-8 script strings into Windows-1252 or Shift-JIS and applies that to a block of
 * action code. ReencodeScriptStrings picks one converter from the mode and passes it to
 * RewriteActionStrings. Both converters share one decoding loop and differ only in how they encode
 * a 16-bit unit; they append to the output without clearing it.
 */
#include "engine/movie/script_code_pages.h"

#include <algorithm>
#include <new>

#include "engine/core/code_pages.h"
#include "engine/movie/action_records.h"

namespace quenvar {

namespace {

constexpr char16_t kDefaultChar = u' ';

// Calls `encode` (char16_t, char* out) -> byte count for every character of the text.
template <typename Encode>
bool ConvertUtf8(std::string_view utf8, std::vector<std::uint8_t>& out, Encode encode) {
    try {
        // Pure ASCII text is copied byte for byte with no decoding; an empty text also ends here
        // and appends nothing.
        if (std::none_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) != 0; })) {
            out.insert(out.end(), utf8.begin(), utf8.end());
            return true;
        }
        // The view ends at the string's 0 byte, which stops the decoder.
        const char* cursor = utf8.data();
        const char* end = cursor + utf8.size();
        while (cursor < end) {
            char32_t c = 0;
            cursor += UTF8ToUnicodeChar(cursor, &c);
            // The encoders take a single 16-bit unit, so a character above U+FFFF, such as
            // U+1F600, becomes one space.
            const char16_t unit = c > 0xFFFF ? kDefaultChar : static_cast<char16_t>(c);
            char bytes[4];
            const int count = encode(unit, bytes);
            out.insert(out.end(), bytes, bytes + count);
        }
        return true;
    } catch (const std::bad_alloc&) {
        // Characters appended before the failure stay in `out`.
        return false;
    }
}

}  // namespace

bool ConvertScriptStringCp1252(std::string_view utf8, std::vector<std::uint8_t>& out) {
    return ConvertUtf8(utf8, out, [](char16_t unit, char* bytes) {
        bytes[0] = UnicodeToCP1252Char(unit, kDefaultChar);
        return 1;
    });
}

bool ConvertScriptStringShiftJis(std::string_view utf8, std::vector<std::uint8_t>& out) {
    return ConvertUtf8(utf8, out, [](char16_t unit, char* bytes) {
        return UnicodeToShiftJISChar(unit, bytes, kDefaultChar);
    });
}

int ReencodeScriptStrings(std::span<const std::uint8_t> code, std::int32_t mode,
                          std::vector<std::uint8_t>& out) {
    // Mode 1 alone selects Windows-1252.
    const ActionStringConverter convert = mode == 1
                                              ? ActionStringConverter(ConvertScriptStringCp1252)
                                              : ActionStringConverter(ConvertScriptStringShiftJis);
    return RewriteActionStrings(code, 0, convert, out);
}

}  // namespace quenvar
