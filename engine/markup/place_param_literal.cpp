/*
 * Turns parameter text into script source: a value is classed by its first character and the
 * characters that follow, then passed through, rewritten or quoted. ParamValueLiteral tries the
 * classes in a fixed order and QuoteText takes whatever is left, so no input is rejected.
 * AppendParamStatement puts the result into one assignment.
 */
#include "engine/markup/place_param_literal.h"

#include "engine/core/char_case.h"

namespace quenvar {
namespace {

// Zero is not a blank, so a NUL stops the trimming and, in quoted text, comes out as \x00.
bool IsBlank(char16_t unit) {
    return unit >= 1 && unit <= 32;
}
bool IsDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}
bool IsHexDigit(char16_t unit) {
    return IsDigit(unit) || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
}

std::u16string_view TrimTrailingBlanks(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Checks the character set, not the grammar: "-1.5e3 " passes, "12px" fails at the p.
bool IsNumberText(std::u16string_view text) {
    if (text.empty()) return false;
    const char16_t first = text.front();
    if (!IsDigit(first) && first != u'+' && first != u'-' && first != u'.') return false;
    for (char16_t unit : TrimTrailingBlanks(text)) {
        if (!IsDigit(unit) && unit != u'+' && unit != u'-' && unit != u'.' && unit != u'e' &&
            unit != u'E') {
            return false;
        }
    }
    return true;
}

bool IsHexNumberText(std::u16string_view digits) {
    digits = TrimTrailingBlanks(digits);
    if (digits.empty()) return false;
    for (char16_t unit : digits) {
        if (!IsHexDigit(unit)) return false;
    }
    return true;
}

// Only `text` is folded, so `lower` must already be in lower case.
bool EqualsNoCase(std::u16string_view text, std::u16string_view lower) {
    text = TrimTrailingBlanks(text);
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (CharToLowerW(text[i]) != lower[i]) return false;
    }
    return true;
}

// A quoted script string; the script scanner reads \\, \', \", \n, \r, \t and \xHH.
std::u16string QuoteText(std::u16string_view text) {
    // When both kinds of quote occur, the single quote delimits and only it is escaped: a"b'c
    // becomes 'a"b\'c'.
    const char16_t quote = text.find(u'"') != std::u16string_view::npos ? u'\'' : u'"';
    std::u16string out;
    out.reserve(text.size() + 2);
    out.push_back(quote);
    for (char16_t unit : text) {
        if (unit == u'\\' || unit == quote) {
            out.push_back(u'\\');
            out.push_back(unit);
        } else if (unit == u'\n') {
            out += u"\\n";
        } else if (unit == u'\r') {
            out += u"\\r";
        } else if (unit == u'\t') {
            out += u"\\t";
        } else if (unit < 0x20 || unit == 0x7f) {
            static constexpr char16_t kHex[] = u"0123456789abcdef";
            out += u"\\x";
            // Units here are at most 0x7f, so both halves index inside kHex: 0x1f gives \x1f.
            out.push_back(kHex[unit >> 4]);
            out.push_back(kHex[unit & 15]);
        } else {
            out.push_back(unit);
        }
    }
    out.push_back(quote);
    return out;
}

}  // namespace

std::u16string ParamValueLiteral(std::u16string_view value) {
    std::u16string_view text = value;
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    // "#ff00 " becomes 0xff00; "#top" and a lone "#" fall through and end up quoted.
    if (!text.empty() && text.front() == u'#' && IsHexNumberText(text.substr(1))) {
        return u"0x" + std::u16string(TrimTrailingBlanks(text.substr(1)));
    }
    if (IsNumberText(text)) return std::u16string(text);
    if (!text.empty() && (text.front() == u'[' || text.front() == u'{')) {
        return std::u16string(text);
    }
    if (EqualsNoCase(text, u"true")) return u"true";
    if (EqualsNoCase(text, u"false")) return u"false";
    // Quotes `value` rather than `text`, so the blanks around a string survive.
    return QuoteText(value);
}

void AppendParamStatement(std::u16string& script, std::u16string_view name,
                          std::u16string_view value) {
    script += name;
    script += u'=';
    script += ParamValueLiteral(value);
    script += u";\n";
}

}  // namespace quenvar
