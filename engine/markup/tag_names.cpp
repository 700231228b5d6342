// Matching tag names, and the quick looks at a document's tag names that spare most documents
// the pre-pass.
#include "engine/markup/tag_names.h"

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

// Whether a tag name that begins with these two units can be one the pre-pass acts on: a quick
// first look that spares the whole comparison for almost every tag. Units beyond ASCII are left
// to that comparison, since case mapping takes some of them to ASCII letters.
bool MayBePreScanName(char16_t first, char16_t second) {
    if (first >= 0x80 || second >= 0x80) return true;
    const auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    second = lower(second);
    switch (lower(first)) {
        case u'i':  // if
            return second == u'f';
        case u'/':  // /if
            return second == u'i';
        case u'e':  // else
        case u'#':  // #line
            return second == u'l';
        case u's':  // skipto, skiplabel
            return second == u'k';
        case u'l':  // let
        case u'm':  // measuretext
            return second == u'e';
        case u'v':  // var...
        case u'd':  // dataset...
            return second == u'a';
        case u'x':  // xmldataset...
            return second == u'm';
        default:
            return false;
    }
}

bool IsNamingTag(std::u16string_view name) {
    return IsTagName(name, u"let"sv) || IsTagName(name, u"measuretext"sv);
}

// A pre-pass tag that names no value: a conditional or a data tag.
bool IsOtherPreScanTag(std::u16string_view name) {
    for (std::u16string_view whole :
         {u"if"sv, u"/if"sv, u"else"sv, u"#line"sv, u"skipto"sv, u"skiplabel"sv}) {
        if (IsTagName(name, whole)) return true;
    }
    for (std::u16string_view start : {u"var"sv, u"dataset"sv, u"xmldataset"sv}) {
        if (IsTagName(name, start, true)) return true;
    }
    return false;
}

}  // namespace

TagSurvey SurveyTags(std::u16string_view text) {
    TagSurvey survey;
    for (std::size_t at = FindUnits(text, 0, u'<', u'{', u'{'); at != std::u16string_view::npos;
         at = FindUnits(text, at + 1, u'<', u'{', u'{')) {
        if (text[at] == u'{') {
            survey.holdsBrace = true;
        } else if (!survey.namesValues && at + 2 < text.size() &&
                   MayBePreScanName(text[at + 1], text[at + 2])) {
            const std::u16string_view name = TagNameAt(text, at);
            if (IsNamingTag(name)) {
                survey.preScanTags = survey.namesValues = true;
            } else if (!survey.preScanTags) {
                survey.preScanTags = IsOtherPreScanTag(name);
            }
        }
        if (survey.holdsBrace && survey.namesValues) break;
    }
    return survey;
}

bool MayHoldPreScanTags(std::u16string_view text) {
    return SurveyTags(text).preScanTags;
}

bool NamesValues(std::u16string_view text) {
    return SurveyTags(text).namesValues;
}

}  // namespace quenvar
