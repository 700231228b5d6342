#include "engine/movie/html_fonts.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/core/char_case.h"
#include "engine/core/strings.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/font_lookup.h"
#include "engine/movie/text_field_bin.h"

namespace quenvar {

namespace {

bool IsBlank(char16_t unit) {
    return unit <= 32;
}

// `text` at `pos` starts with `word` (lower case), compared without case.
bool StartsNoCase(std::u16string_view text, std::size_t pos, std::u16string_view word) {
    if (pos > text.size() || text.size() - pos < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (CharToLowerW(text[pos + i]) != word[i]) return false;
    }
    return true;
}

// The tag name `name` at `pos`, followed by a blank, '/' or '>' (so "b" is not "br", nor "i"
// "img").
bool TagNameAt(std::u16string_view text, std::size_t pos, std::u16string_view name) {
    if (!StartsNoCase(text, pos, name)) return false;
    const std::size_t after = pos + name.size();
    return after == text.size() || IsBlank(text[after]) || text[after] == u'/' ||
           text[after] == u'>';
}

// The value of the face attribute of the tag whose attributes start at `pos`: quoted up to the
// closing quote, unquoted up to a blank or '>'. False when the tag has none.
bool FindFace(std::u16string_view text, std::size_t pos, std::u16string_view& value) {
    const std::size_t end = std::min(text.find(u'>', pos), text.size());
    for (std::size_t at = pos; at < end; ++at) {
        if (!IsBlank(text[at - 1]) || !StartsNoCase(text.substr(0, end), at, u"face")) continue;
        std::size_t i = at + 4;
        while (i < end && IsBlank(text[i])) ++i;
        if (i >= end || text[i] != u'=') continue;
        ++i;
        while (i < end && IsBlank(text[i])) ++i;
        if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
            const std::size_t stop = std::min(text.find(text[i], i + 1), text.size());
            value = text.substr(i + 1, stop - i - 1);
            return true;
        }
        std::size_t stop = i;
        while (stop < end && !IsBlank(text[stop])) ++stop;
        value = text.substr(i, stop - i);
        return true;
    }
    return false;
}

}  // namespace

int CollectHtmlFonts(TextFieldBin& field, const char16_t* text, FontBin* baseFont,
                     MovieDictionary& dictionary, CompileState& state) {
    const std::u16string_view html = text != nullptr ? std::u16string_view(text) : u"";
    // The fonts of the open b, i and font tags; the base font stands below them.
    std::vector<FontBin*> stack;
    auto top = [&]() { return stack.empty() ? baseFont : stack.back(); };
    auto push = [&](FontBin* font) {
        if (font == nullptr) font = top();
        if (font != nullptr) field.AddUsedFont(static_cast<std::uint32_t>(font->Id()));
        stack.push_back(font);
    };
    for (std::size_t lt = html.find(u'<'); lt != std::u16string_view::npos;
         lt = html.find(u'<', lt + 1)) {
        const std::size_t name = lt + 1;
        if (name < html.size() && html[name] == u'/') {
            if (!stack.empty() &&
                (TagNameAt(html, name + 1, u"b") || TagNameAt(html, name + 1, u"i") ||
                 TagNameAt(html, name + 1, u"font"))) {
                stack.pop_back();
            }
            continue;
        }
        const bool bold = TagNameAt(html, name, u"b");
        if (bold || TagNameAt(html, name, u"i")) {
            FontBin* font = top();
            if (font == nullptr) {
                stack.push_back(nullptr);
                continue;
            }
            const FontDescriptor& descriptor = font->Descriptor();
            push(FindOrCreateFontBin(descriptor.requestedName,
                                     descriptor.style | (bold ? kFontStyleBold : kFontStyleItalic),
                                     descriptor.charset, dictionary, state));
        } else if (TagNameAt(html, name, u"font")) {
            std::u16string_view face;
            FontBin* font = top();
            if (!FindFace(html, name + 4, face) || FirstFamily(face).empty()) {
                stack.push_back(font);
                continue;
            }
            const std::uint32_t style = font != nullptr ? font->Descriptor().style : 0;
            const std::int32_t charset = font != nullptr ? font->Descriptor().charset : kAnyCharset;
            push(FindOrCreateFontBin(FirstFamily(face), style, charset, dictionary, state));
        }
    }
    return field.SetText(text);
}

}  // namespace quenvar
