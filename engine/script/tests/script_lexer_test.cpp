#include "engine/script/script_lexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quenvar {
namespace {

// Tokens as text: keyword and operator tokens by number, values spelled out.
std::vector<std::string> Scan(const char* source) {
    ScriptLexer lexer(source);
    std::vector<std::string> tokens;
    ScriptTokenValue value;
    for (int token = lexer.NextToken(value); token != kTokenEnd; token = lexer.NextToken(value)) {
        switch (token) {
            case kTokenBoolean:
                tokens.push_back("b:" + std::to_string(value.integer));
                break;
            case kTokenInteger:
                tokens.push_back("i:" + std::to_string(value.integer));
                break;
            case kTokenDouble:
                tokens.push_back("d:" + std::to_string(value.real));
                break;
            case kTokenIdentifier:
                tokens.push_back(std::string("id:") + value.text);
                break;
            case kTokenString:
                tokens.push_back(std::string("s:") + value.text);
                break;
            default:
                tokens.push_back(token < 256 ? std::string(1, static_cast<char>(token))
                                             : "#" + std::to_string(token));
        }
    }
    return tokens;
}

std::string K(int token) {
    return "#" + std::to_string(token);
}

TEST(ScriptLexer, TokenTable) {
    struct Case {
        const char* source;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"GotoAndPlay GOTOANDPLAY gotoandplay",
         {K(kTokenGotoAndPlay), K(kTokenGotoAndPlay), K(kTokenGotoAndPlay)}},
        {"stopSounds toggleQuality stopAllSounds toggleHighQuality",
         {"id:stopSounds", "id:toggleQuality", K(kTokenStopSounds), K(kTokenTogleQuality)}},
        {"stopx __asm $a_1 True FALSE", {"id:stopx", K(kTokenAsm), "id:$a_1", "b:1", "b:0"}},
        {"2147483647 2147483648 12345678901",
         {"i:2147483647", "d:2147483648.000000", "d:12345678901.000000"}},
        {"007 08 010 0778 0x 0x1F 0XffffFFFF1 1e 1e2 5. .5",
         {"i:7", "i:8", "i:8", "i:778", "i:0", "id:x", "i:31", "i:-1", "i:1", "id:e",
          "d:100.000000", "d:5.000000", "d:0.500000"}},
        {"-5 !== >>>= >>> a.b",
         {"-", "i:5", K(kTokenNotEqual), "=", K(kTokenShiftRightUAssign), K(kTokenShiftRightU),
          "id:a", ".", "id:b"}},
        {"x\t@`\\ \xC3\xA9 #y", {"id:x", "id:y"}},
        {"\"a\\x41\\u00e9\" '\\q' \"a\\0b\" \"\\x0x41\\101\\u\"",
         {"s:aA\xC3\xA9", "s:\\q", "s:a", "s:AA\\u"}},
        {"'it\\'s' \"\\t\\\\\"", {"s:it's", "s:\t\\"}},
        // A raw line break ends no literal: the quote is skipped like a stray byte.
        {"\"a\nb\"", {"id:a", "id:b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Scan(c.source), c.tokens) << c.source;
}

TEST(ScriptLexer, LongTokensHaveNoLimit) {
    const std::string name(10000, 'n');
    const std::string text = "'" + std::string(9000, 's') + "' " + name;
    EXPECT_EQ(Scan(text.c_str()),
              (std::vector<std::string>{"s:" + std::string(9000, 's'), "id:" + name}));
}

TEST(ScriptLexer, LineDirectivesSetReportedLineAndFile) {
    ScriptLexer lexer(
        "a\n#line 1 \"lib.as\"\nb\n\n\n\nc\n#LINE 9\r\nd\n#line\t4\ne\n#line 7 \"x\ny");
    ScriptTokenValue value;
    struct Step {
        const char* identifier;
        int line;
        const char* file;
    };
    const Step steps[] = {{"a", 1, ""},
                          {"b", 1, "lib.as"},
                          {"c", 5, "lib.as"},
                          {"d", 9, "lib.as"},
                          {"e", 11, "lib.as"}};
    for (const Step& step : steps) {
        ASSERT_EQ(lexer.NextToken(value), kTokenIdentifier);
        EXPECT_STREQ(value.text, step.identifier);
        EXPECT_EQ(lexer.ReportedLine(), step.line) << step.identifier;
        EXPECT_STREQ(lexer.FileName(), step.file) << step.identifier;
    }
    // A name without its closing quote is no directive: '#' skipped, "line" an identifier.
    ASSERT_EQ(lexer.NextToken(value), kTokenIdentifier);
    EXPECT_STREQ(value.text, "line");
}

TEST(ScriptLexer, SavedTextsAreReleasedOnce) {
    ScriptLexer lexer("");
    char* a = lexer.SaveText("abc");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, "abc");
    lexer.ReleaseText(a);
    lexer.ReleaseText(a);  // no longer known: ignored
    int local = 0;
    lexer.ReleaseText(reinterpret_cast<const char*>(&local));
    lexer.ReleaseText(nullptr);
    EXPECT_NE(lexer.SaveText(""), nullptr);  // kept until the scanner ends
    EXPECT_FALSE(lexer.OutOfMemory());
}

}  // namespace
}  // namespace quenvar
