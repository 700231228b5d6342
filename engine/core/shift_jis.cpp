// Shift-JIS as the Windows code page maps it, with the emoji rows of leads 0xF3-0xF7.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>

#include "engine/core/code_pages.h"

namespace quenvar {
namespace {

#include "engine/core/shift_jis_table.inc"

// The row of a lead byte in kShiftJisTable, or -1.
int TableRow(int lead) {
    if (lead >= 0x81 && lead <= 0x9F) return lead - 0x81;
    if (lead >= 0xE0 && lead <= 0xEE) return lead - 0xE0 + 31;
    if (lead >= 0xFA && lead <= 0xFC) return lead - 0xFA + 46;
    return -1;
}

bool IsLeadByte(int byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Index of a trail byte within a row of 188 characters, or -1 for 0x7F and bytes outside
// 0x40-0xFC.
int TrailIndex(int trail) {
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return -1;
    return trail < 0x7F ? trail - 0x40 : trail - 0x41;
}

// The character of the emoji rows (leads 0xF3-0xF7) at a trail index; 0 where there is none.
char16_t EmojiRowChar(int lead, int i) {
    switch (lead) {
        case 0xF3:
            if (i < 19) return static_cast<char16_t>(0xE5CD + i);
            if (i <= 141) return static_cast<char16_t>(0xEA80 + (i - 19));
            return static_cast<char16_t>(0xEB0E + (i - 142));
        case 0xF4:
            return i <= 82 ? static_cast<char16_t>(0xEB3C + i) : 0;
        case 0xF6:
            return static_cast<char16_t>(0xE468 + i);
        case 0xF7:
            if (i < 145) return static_cast<char16_t>(0xE524 + i);
            if (i <= 163) return static_cast<char16_t>(0xEAFB + (i - 145));
            return static_cast<char16_t>(0xE5B5 + (i - 164));
        default:
            return 0;
    }
}

// The character of a double-byte code, or 0 when the code has none.
char16_t DecodeDoubleByte(int lead, int trail) {
    const int i = TrailIndex(trail);
    if (i < 0) return 0;
    const int row = TableRow(lead);
    if (row >= 0) return kShiftJisTable[row][trail - 0x40];
    if (lead >= 0xF3 && lead <= 0xF7) return EmojiRowChar(lead, i);
    // F89F-F9FC: the code page's private-use characters, 188 to a lead from U+E000 at F040.
    const int privateIndex = (lead - 0xF0) * 188 + i;
    if ((lead == 0xF8 && trail >= 0x9F) || lead == 0xF9) {
        return static_cast<char16_t>(0xE000 + privateIndex);
    }
    return 0;
}

// The codes of the characters that encoding reaches through decoding; 0 where none. Codes are
// visited in rising order, so a character with several codes keeps the highest.
using EncodeTable = std::array<std::uint16_t, 0x10000>;

std::unique_ptr<EncodeTable> BuildEncodeTable() {
    auto table = std::make_unique<EncodeTable>();
    table->fill(0);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(lead)) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char16_t c = DecodeDoubleByte(lead, trail);
            if (c != 0) (*table)[c] = static_cast<std::uint16_t>((lead << 8) | trail);
        }
    }
    for (int byte = 0xA1; byte <= 0xDF; ++byte) (*table)[byte + 0xFEC0] = byte;
    return table;
}

const EncodeTable& Encoder() {
    static const std::unique_ptr<EncodeTable> table = BuildEncodeTable();
    return *table;
}

// The Latin-1 signs the code page holds as double-byte characters.
struct LatinSign {
    char16_t c;
    std::uint16_t code;
};
constexpr LatinSign kLatinSigns[] = {
    {0x00A7, 0x8198}, {0x00A8, 0x814E}, {0x00B0, 0x818B}, {0x00B1, 0x817D},
    {0x00B4, 0x814C}, {0x00B6, 0x81F7}, {0x00D7, 0x817E}, {0x00F7, 0x8180},
};

// Only these ranges encode through the decoding table.
bool IsEncodableRange(char16_t c) {
    return (c >= 0x0391 && c <= 0x9FA0) || (c >= 0xE468 && c <= 0xE5DF) ||
           (c >= 0xE63E && c <= 0xE757) || (c >= 0xEA80 && c <= 0xEB88) ||
           (c >= 0xF929 && c <= 0xFFE5);
}

int PutCode(std::uint16_t code, char* out) {
    if (code < 256) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    out[0] = static_cast<char>(code >> 8);
    out[1] = static_cast<char>(code & 0xFF);
    return 2;
}

}  // namespace

int ShiftJISToUnicodeChar(const char* text, char16_t* out, char16_t defaultChar) {
    const int lead = static_cast<std::uint8_t>(text[0]);
    if (lead < 0x80) {
        *out = static_cast<char16_t>(lead);
        return 1;
    }
    if (lead >= 0xA1 && lead <= 0xDF) {
        *out = static_cast<char16_t>(lead + 0xFEC0);
        return 1;
    }
    if (!IsLeadByte(lead)) {
        *out = defaultChar;
        return 1;
    }
    const int trail = static_cast<std::uint8_t>(text[1]);
    if (trail < 0x40) {  // also the terminator: never read past it
        *out = defaultChar;
        return 1;
    }
    const char16_t c = DecodeDoubleByte(lead, trail);
    *out = c != 0 ? c : defaultChar;
    return 2;
}

int ShiftJISToWide(char16_t* destination, const char* text, std::size_t size,
                   char16_t defaultChar) {
    if (size < 2) return -1;
    const std::size_t capacity = std::min<std::size_t>(size, INT_MAX) / 2 - 1;
    std::size_t written = 0;
    while (written < capacity && *text != 0) {
        text += ShiftJISToUnicodeChar(text, &destination[written], defaultChar);
        ++written;
    }
    destination[written] = 0;
    return static_cast<int>(written * 2);
}

std::uint16_t UnicodeToShiftJISCode(char16_t c, std::uint16_t defaultCode) {
    if (c < 0x80) return c;
    if (c <= 0xFF) {
        for (const LatinSign& sign : kLatinSigns) {
            if (sign.c == c) return sign.code;
        }
        return defaultCode;
    }
    if (!IsEncodableRange(c)) return defaultCode;
    const std::uint16_t code = Encoder()[c];
    return code != 0 ? code : defaultCode;
}

int UnicodeToShiftJISChar(char16_t c, char* out, std::uint16_t defaultCode) {
    return PutCode(UnicodeToShiftJISCode(c, defaultCode), out);
}

int WideToShiftJIS(char* destination, const char16_t* text, std::size_t size,
                   std::uint16_t defaultCode) {
    if (size == 0) return -1;
    const std::size_t capacity = std::min<std::size_t>(size, INT_MAX) - 1;
    std::size_t written = 0;
    for (; *text != 0; ++text) {
        char bytes[2];
        const int count = UnicodeToShiftJISChar(*text, bytes, defaultCode);
        if (written + static_cast<std::size_t>(count) > capacity) break;
        for (int i = 0; i < count; ++i) destination[written++] = bytes[i];
    }
    destination[written] = 0;
    return static_cast<int>(written);
}

}  // namespace quenvar
