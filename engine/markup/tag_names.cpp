// Matching tag names, and the quick looks at a document's tag names that spare most documents
// the pre-pass.
#include "engine/markup/tag_names.h"

#include "engine/core/char_case.h"
#include "engine/core/unit_search.h"

namespace quenvar {

using namespace std::string_view_literals;
namespace {

// As the markup reader ends a tag name.
bool EndsTagName(char16_t c) {
    return (c >= 1 && c <= u' ') || c == u'/' || c == u'>';
}

// The name of the tag that the '<' at `lt` opens, as the markup reader reads it: an end tag
// keeps its '/'.
std::u16string_view TagNameAt(std::u16string_view text, std::size_t lt) {
    const std::size_t start = lt + 1;
    std::size_t end = start < text.size() && text[start] == u'/' ? start + 1 : start;
    while (end < text.size() && !EndsTagName(text[end])) ++end;
    return text.substr(start, end - start);
}

template <typename Wanted>
bool AnyTagName(std::u16string_view text, Wanted wanted) {
    for (std::size_t lt = FindUnit(text, u'<'); lt != std::u16string_view::npos;
         lt = FindUnit(text, u'<', lt + 1)) {
        if (wanted(TagNameAt(text, lt))) return true;
    }
    return false;
}

bool IsNamingTag(std::u16string_view name) {
    return IsTagName(name, u"let"sv) || IsTagName(name, u"measuretext"sv);
}

}  // namespace

bool IsTagName(std::u16string_view name, std::u16string_view lower, bool prefix) {
    if (name.size() < lower.size() || (!prefix && name.size() != lower.size())) return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (CharToLowerW(name[i]) != lower[i]) return false;
    }
    return true;
}

bool MayHoldPreScanTags(std::u16string_view text) {
    return AnyTagName(text, [](std::u16string_view name) {
        for (std::u16string_view whole :
             {u"if"sv, u"/if"sv, u"else"sv, u"#line"sv, u"skipto"sv, u"skiplabel"sv}) {
            if (IsTagName(name, whole)) return true;
        }
        for (std::u16string_view start : {u"var"sv, u"dataset"sv, u"xmldataset"sv}) {
            if (IsTagName(name, start, true)) return true;
        }
        return IsNamingTag(name);
    });
}

bool NamesValues(std::u16string_view text) {
    return AnyTagName(text, IsNamingTag);
}

}  // namespace quenvar
