/*
 * Text helpers that work on single UTF-16 units. Case is ignored by lowering both sides unit by
 * unit, and the two number writers build their digits by hand.
 */
#include "app/document/document_text.h"

#include <algorithm>

#include "engine/chart/chart_text_fit.h"
#include "engine/core/char_case.h"

namespace plotvane {

std::u16string CutText(const char16_t* text, std::size_t units) {
    // Null is caught here because a string view must not be built from a null pointer.
    return text == nullptr ? std::u16string() : CutText(std::u16string_view(text), units);
}

std::u16string CutText(std::u16string_view text, std::size_t units) {
    // substr stops at the end of the text, so a limit beyond the length is harmless.
    return std::u16string(text.substr(0, units));
}

std::u16string ShownPart(std::u16string_view text, std::size_t units) {
    // The ellipsis comes on top of the limit, so a cut text can have units + 1 units.
    if (text.size() <= units) return std::u16string(text);
    return std::u16string(quenvar::chart_text::LabelStart(text, units)) + u'\u2026';
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    // With both ends given, texts of different length are unequal, so a mere prefix does not
    // match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) {
        return quenvar::CharToLowerW(x) == quenvar::CharToLowerW(y);
    });
}

bool ContainsNoCase(std::u16string_view text, std::u16string_view word) {
    const auto found =
        std::search(text.begin(), text.end(), word.begin(), word.end(), [](char16_t x, char16_t y) {
            return quenvar::CharToLowerW(x) == quenvar::CharToLowerW(y);
        });
    // An empty word counts as found even in an empty text, where the search returns the end.
    return word.empty() || found != text.end();
}

std::u16string Decimal(std::int64_t value) {
    std::u16string digits;
    const bool negative = value < 0;
    // Work on the magnitude as unsigned so that the smallest value has one too.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Digits come out last first: -42 collects "2", "4", "-" and is then reversed. The body runs
    // once even for 0, which gives "0".
    do {
        digits.push_back(static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) digits.push_back(u'-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::u16string ColorText(std::uint32_t color) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string text = u"#";
    // Shifts 20 down to 0 give six digits, red first; the top eight bits are dropped.
    for (int shift = 20; shift >= 0; shift -= 4) text.push_back(kHex[(color >> shift) & 0xF]);
    return text;
}

}  // namespace plotvane
