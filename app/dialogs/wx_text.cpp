/*
 * Converts toolkit strings to the engine's UTF-16 and back, and builds the file name conversions
 * on that pair. A name on its way to a path goes through ToU16 and then to bytes in the engine; a
 * path's bytes come back as units and go through FromU16. No state is kept between calls.
 */
#include "app/dialogs/wx_text.h"

#include "engine/core/code_pages.h"

namespace plotvane {

static_assert(sizeof(wchar_t) == 4, "the toolkit's strings are taken as UTF-32");

std::u16string ToU16(const wxString& text) {
    std::u16string units;
    units.reserve(text.length());
    for (const wxUniChar c : text) {
        const auto code = static_cast<char32_t>(c.GetValue());
        if (code < 0x10000) {
            units.push_back(static_cast<char16_t>(code));
        } else if (code > 0x10FFFF) {
            units.push_back(u'\uFFFD');
        } else {
            // 0xD7C0 is 0xD800 less 0x10000 >> 10, so the offset needs no subtraction of its own:
            // U+1F600 gives 0xD83D here and 0xDE00 below.
            units.push_back(static_cast<char16_t>(0xD7C0 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
        }
    }
    return units;
}

wxString FromU16(std::u16string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A lone surrogate keeps its value; only a high one before a low one is a pair.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // The reverse sum: 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            wide.push_back(
                static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else {
            wide.push_back(static_cast<wchar_t>(unit));
        }
    }
    return wxString(wide);
}

wxString ShownName(const wxString& path) {
    return wxString::FromUTF8(quenvar::ShownText(ToU16(path)));
}

std::filesystem::path PathOf(const wxString& text) {
    return std::filesystem::path(quenvar::PathToBytes(ToU16(text)));
}

wxString TextOf(const std::filesystem::path& path) {
    return FromU16(quenvar::PathFromBytes(path.native()));
}

}  // namespace plotvane
