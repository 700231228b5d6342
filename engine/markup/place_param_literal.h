// Script literals for the values of a placement's <Param> children: the parameters become one
// assignment statement each, compiled as the placed clip's init actions.
#pragma once

#include <string>
#include <string_view>

namespace quenvar {

// The script literal of a parameter value (leading blanks skipped):
// - "#" and hexadecimal digits: "0x" and the digits; a "#" followed by anything else is text;
// - a number (a digit, '+', '-' or '.' first, then only digits, signs, '.', 'e' or 'E', then at
//   most blanks): the value unchanged;
// - "[" or "{" first: the value unchanged (an array or object literal);
// - "true" or "false" in any case: in lower case;
// - anything else: the untrimmed value as a string in double quotes, or single quotes when it
//   holds a double quote, with the backslash, the quote and control characters escaped.
std::u16string ParamValueLiteral(std::u16string_view value);

// Appends "name=literal;\n" to `script`.
void AppendParamStatement(std::u16string& script, std::u16string_view name,
                          std::u16string_view value);

}  // namespace quenvar
