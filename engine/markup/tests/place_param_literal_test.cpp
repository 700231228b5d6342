/*
 * Checks how a parameter's text becomes a script literal: numbers, brackets, braces, booleans and
 * hexadecimal colors stay bare, other text is quoted and escaped, and each name and literal is
 * appended to the script as one assignment.
 */
#include "engine/markup/place_param_literal.h"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

TEST(PlaceParamLiteral, ValuesBecomeScriptLiterals) {
    struct Row {
        std::u16string value;
        std::u16string literal;
    };
    // Double quotes are the default; text containing a double quote is wrapped in single quotes,
    // and then only inner single quotes need a backslash.
    const Row rows[] = {
        {u"#ff8800", u"0xff8800"},
        {u"  #AbC ", u"0xAbC"},
        {u"#zz", u"\"#zz\""},  // not hexadecimal: text
        {u"#", u"\"#\""},
        {u"1e3", u"1e3"},
        {u"-.5", u"-.5"},
        {u"12px", u"\"12px\""},
        {u"[1,2]", u"[1,2]"},
        {u"{a:1}", u"{a:1}"},
        {u"TRUE", u"true"},
        {u"False ", u"false"},
        {u"say \"hi\"", u"'say \"hi\"'"},
        {u"it's", u"\"it's\""},
        {u"both \" and '", u"'both \" and \\''"},
        {u"back\\slash", u"\"back\\\\slash\""},
        {u"line\nbreak\ttab\x01", u"\"line\\nbreak\\ttab\\x01\""},
        {u"\"); evil(); (\"", u"'\"); evil(); (\"'"},
        {u"", u"\"\""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ParamValueLiteral(row.value), row.literal)
            << std::string(row.value.begin(), row.value.end());
    }
}

TEST(PlaceParamLiteral, Statements) {
    std::u16string script;
    AppendParamStatement(script, u"speed", u"3");
    AppendParamStatement(script, u"label", u"Go");
    EXPECT_EQ(script, u"speed=3;\nlabel=\"Go\";\n");
}

}  // namespace
}  // namespace quenvar
