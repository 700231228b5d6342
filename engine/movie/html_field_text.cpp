/*
 * Reduces HTML to the characters it shows, with a style byte for each one. HtmlFieldCharacters
 * walks the markup once: tags either add a line break or change the open bold and italic counts,
 * entities go through DecodeEntity, and other characters are copied. Every character is added
 * through one lambda, so text and styles keep equal length and share their indexes. Malformed
 * markup causes no error: an unknown entity stays as text, and a tag without its '>' ends the
 * result.
 */
#include "engine/movie/html_field_text.h"

#include <algorithm>

#include "engine/movie/font_tables.h"

namespace quenvar {
namespace {

// The prefix must be given in lower case, because only `text` is folded, and only for A to Z: "BR"
// matches u"br".
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The character of an entity ("amp;" ...) at the start of `text`; its length in `used`.
char16_t DecodeEntity(std::u16string_view text, std::size_t& used) {
    // The names include the semicolon but not the ampersand, since the caller passes the text that
    // follows '&'. Without its semicolon an entity does not match.
    static const struct {
        std::u16string_view name;
        char16_t value;
    } kEntities[] = {{u"amp;", u'&'},  {u"lt;", u'<'},    {u"gt;", u'>'},
                     {u"quot;", u'"'}, {u"apos;", u'\''}, {u"nbsp;", u'\u00a0'}};
    for (const auto& entity : kEntities) {
        if (StartsWithNoCase(text, entity.name)) {
            used = entity.name.size();
            return entity.value;
        }
    }
    if (text.size() > 2 && text[0] == u'#') {
        const std::size_t end = text.find(u';');
        // The limit on the semicolon's position leaves at most 8 decimal or 7 hex digits, so the
        // 32-bit sum below cannot overflow.
        if (end != std::u16string_view::npos && end > 1 && end < 10) {
            const bool hex = text[1] == u'x' || text[1] == u'X';
            // For "#x41;" the semicolon is at 4, so two digits are taken from position 2; they
            // give 0x41, 'A', and `used` becomes 5.
            const std::u16string_view digits = text.substr(hex ? 2 : 1, end - (hex ? 2 : 1));
            std::uint32_t value = 0;
            bool ok = !digits.empty();
            for (const char16_t c : digits) {
                int digit = -1;
                if (c >= u'0' && c <= u'9') digit = c - u'0';
                if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
                if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
                if (digit < 0) ok = false;
                value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(std::max(digit, 0));
            }
            // The result is a single UTF-16 unit, so zero and values above 0xFFFF are refused and
            // the reference stays as literal text.
            if (ok && value > 0 && value <= 0xFFFF) {
                used = end + 1;
                return static_cast<char16_t>(value);
            }
        }
    }
    // Nothing after the '&' is consumed, so the caller goes on with the next character and "&foo"
    // comes out unchanged.
    used = 0;
    return u'&';
}

}  // namespace

FieldText HtmlFieldCharacters(std::u16string_view html) {
    FieldText out;
    // Counts rather than flags, so nested tags work: in "<b><b>x</b>y" the y is still bold.
    int bold = 0;
    int italic = 0;
    const auto push = [&](char16_t c) {
        out.text.push_back(c);
        out.styles.push_back(static_cast<std::uint8_t>((bold > 0 ? kFontStyleBold : 0) |
                                                       (italic > 0 ? kFontStyleItalic : 0)));
    };
    std::size_t i = 0;
    while (i < html.size()) {
        const char16_t c = html[i];
        if (c == u'<') {
            const std::size_t end = html.find(u'>', i);
            if (end == std::u16string_view::npos) break;
            const std::u16string_view tag = html.substr(i + 1, end - i - 1);
            if (StartsWithNoCase(tag, u"br") || StartsWithNoCase(tag, u"/p")) push(u'\r');
            const auto is = [&tag](std::u16string_view name) {
                // The name must end the tag or be followed by a space or '/', which keeps "br"
                // from counting as "b".
                return StartsWithNoCase(tag, name) &&
                       (tag.size() == name.size() || tag[name.size()] == u' ' ||
                        tag[name.size()] == u'/');
            };
            if (is(u"b")) ++bold;
            // Stopping at zero keeps a stray closing tag from cancelling the next opening one.
            if (is(u"/b")) bold = std::max(bold - 1, 0);
            if (is(u"i")) ++italic;
            if (is(u"/i")) italic = std::max(italic - 1, 0);
            i = end + 1;
        } else if (c == u'&') {
            std::size_t used = 0;
            push(DecodeEntity(html.substr(i + 1), used));
            // The extra 1 is the '&' itself: "&lt;" has used = 3 and advances by 4.
            i += used + 1;
        } else {
            push(c);
            ++i;
        }
    }
    // The closing paragraph of the last line ends no line.
    if (!out.text.empty() && out.text.back() == u'\r') {
        // Both containers shrink together to stay parallel. Just one break goes, so "a<br><br>"
        // keeps its first.
        out.text.pop_back();
        out.styles.pop_back();
    }
    return out;
}

}  // namespace quenvar
