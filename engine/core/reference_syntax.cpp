/*
 * Tells by plain scanning whether text holds a variable reference or an inline expression, and
 * takes the marks and escapes off it. The single-unit tests serve IsReferenceSyntax, which
 * together with IsExpression judges each unescaped '{' that ContainsReference comes upon. The
 * functions share no state, and only RemoveEscapes changes the text it is given.
 */
#include "engine/core/reference_syntax.h"

#include <algorithm>

#include "engine/core/strings.h"
#include "engine/core/unit_search.h"
#include "engine/core/variable_store.h"

namespace quenvar {

bool IsNameLetter(char16_t unit) {
    if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')) return true;
    return unit >= 0xC0 && unit != 0xD7 && unit != 0xF7;
}

bool IsNameStartUnit(char16_t unit) {
    return IsNameLetter(unit) || unit == u'_' || unit == u'&';
}

bool IsNameUnit(char16_t unit) {
    if (IsNameLetter(unit) || (unit >= u'0' && unit <= u'9')) return true;
    switch (unit) {
        case u'#':
        case u'$':
        case u'.':
        case u'[':
        case u']':
        case u'_':
            return true;
        default:
            return false;
    }
}

// After the loop `at` is the index of '}' or the text's length, so an opening brace counts towards
// the limit: "{ab}" stops at 3. A missing '}' is accepted. '&' passes only as the start unit,
// because IsNameUnit refuses it.
int IsReferenceSyntax(std::u16string_view text) {
    std::size_t at = !text.empty() && text.front() == u'{' ? 1 : 0;
    if (at >= text.size() || !IsNameStartUnit(text[at])) return 0;
    for (++at; at < text.size() && text[at] != u'}'; ++at) {
        if (!IsNameUnit(text[at])) return 0;
    }
    return at <= kMaxVariableNameUnits ? 1 : 0;
}

int IsExpression(std::u16string_view text) {
    return text.starts_with(u"=") || text.starts_with(u"{=") ? 1 : 0;
}

int ContainsReference(std::u16string_view text) {
    const std::u16string terminated(text);
    for (const char16_t* open = StrFindUnescapedCharW(terminated.c_str(), u'{'); open;
         open = StrFindUnescapedCharW(open + 1, u'{')) {
        const std::u16string_view rest(open, terminated.size() - (open - terminated.c_str()));
        if (IsExpression(rest) || IsReferenceSyntax(rest)) return 1;
    }
    return 0;
}

std::u16string_view StripReferenceMarks(std::u16string_view reference) {
    if (reference.starts_with(u"{")) {
        reference.remove_prefix(reference.starts_with(u"{&") ? 2 : 1);
        // Without a '}' find gives npos, and substr then keeps everything that is left.
        return reference.substr(0, reference.find(u'}'));
    }
    if (reference.starts_with(u"&")) reference.remove_prefix(1);
    return reference;
}

int FindReferenceEnd(std::size_t& end, std::u16string_view text) {
    for (end = 0; end < text.size(); ++end) {
        const char16_t unit = text[end];
        if (unit != u'}' && unit != u'{') continue;
        if (end > 0 && text[end - 1] == u'\\') continue;
        return unit == u'}' ? kReferenceClosed : kReferenceInterrupted;
    }
    return kReferenceUnclosed;
}

int RemoveEscapes(std::u16string& text, char16_t unit) {
    // Nothing moves before the first backslash.
    std::size_t kept = std::min(FindUnit(text, u'\\'), text.size());
    for (std::size_t at = kept; at < text.size(); ++at) {
        // A backslash is dropped by not copying it. With '{' as the unit, "a\{b" starts with kept
        // = 1, skips the backslash and moves "{b" down to give "a{b". `kept` never passes `at`, so
        // the unit looked at next is still the original one. A backslash that ends the text stays.
        if (text[at] == u'\\' && at + 1 < text.size() && text[at + 1] == unit) continue;
        text[kept++] = text[at];
    }
    const bool removed = kept != text.size();
    text.resize(kept);
    return removed ? 1 : 0;
}

}  // namespace quenvar
