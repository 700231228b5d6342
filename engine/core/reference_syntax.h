// The syntax of variable references ("{name}", "{&name}", "&name", "name") and inline expressions
// ("{=expression}", "=expression") in markup text, and of the backslash escapes around them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenvar {

// Letters are the ASCII letters and every unit from U+00C0 on except U+00D7 and U+00F7, so names
// may be written in any script. Never depends on the locale.
bool IsNameLetter(char16_t unit);
// A unit that may start a reference: a letter, '_' or '&'.
bool IsNameStartUnit(char16_t unit);
// A unit that may continue a name: a letter, a digit or one of "#$.[]_".
bool IsNameUnit(char16_t unit);

// 1 when the text starts with a valid reference: an optional '{', a name start unit, then name
// units up to '}' or the end of the text, at most 51 units in all before that end.
int IsReferenceSyntax(std::u16string_view text);
// 1 when the text starts with "=" or "{=".
int IsExpression(std::u16string_view text);
// 1 when some '{' not preceded by a backslash starts a valid reference or "{=".
int ContainsReference(std::u16string_view text);
// The bare name of a reference: after "{" or "{&" up to '}' or the end, after "&", or all of it.
std::u16string_view StripReferenceMarks(std::u16string_view reference);

// Results of FindReferenceEnd.
inline constexpr int kReferenceClosed = 1;
inline constexpr int kReferenceInterrupted = -1;
inline constexpr int kReferenceUnclosed = 0;
// For the text after a '{': kReferenceClosed with `end` at the '}' that closes it,
// kReferenceInterrupted with `end` at a '{' that comes first, or kReferenceUnclosed (end = the
// text's length). A '}' or '{' preceded by a backslash does neither, except as the first unit.
int FindReferenceEnd(std::size_t& end, std::u16string_view text);
// Removes every backslash that directly precedes `unit`, from the second unit on, shortening the
// text; 1 when any was removed.
int RemoveEscapes(std::u16string& text, char16_t unit);

}  // namespace quenvar
