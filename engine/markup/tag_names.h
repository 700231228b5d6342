// Tag names: how a name is matched, and quick looks at a document's text before its tags are
// read (whether the pre-pass has any tag to act on, whether a tag names values).
#pragma once

#include <string_view>

#include "engine/core/char_case.h"

namespace quenvar {

// Whether the tag name `name` is `lower` (a lower-case name), or begins with it when `prefix`
// is set, without case. Inline: a tag is matched against a few dozen names on its way to its
// handler.
inline bool IsTagName(std::u16string_view name, std::u16string_view lower, bool prefix = false) {
    if (name.size() < lower.size() || (!prefix && name.size() != lower.size())) return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (CharToLowerW(name[i]) != lower[i]) return false;
    }
    return true;
}

// What one pass over a document's text tells of it; each answer is that of the function below
// of the same meaning.
struct TagSurvey {
    bool preScanTags = false;  // MayHoldPreScanTags
    bool namesValues = false;  // NamesValues
    bool holdsBrace = false;   // a '{' anywhere: the text may hold a reference to expand
};
TagSurvey SurveyTags(std::u16string_view text);

// Whether some tag of `text` is one the pre-pass acts on: a conditional ("if", "/if", "else",
// "#line", "skipto", "skiplabel"), a data tag ("var...", "dataset...", "xmldataset...") or a
// naming tag ("let", "measuretext"). Names are read and compared as the pre-pass reads and
// compares them; a tag inside a comment counts too.
bool MayHoldPreScanTags(std::u16string_view text);

// Whether `text` holds a <Let> or <MeasureText> tag.
bool NamesValues(std::u16string_view text);

}  // namespace quenvar
