#include "engine/script/script_lexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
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
        // Short decimal integers, and what makes a number longer, octal or real after them.
        {"123456789 1234567890 0 00 0.5 9. 42e1 7ab 3;",
         {"i:123456789", "i:1234567890", "i:0", "i:0", "d:0.500000", "d:9.000000", "d:420.000000",
          "i:7", "id:ab", "i:3", ";"}},
        {"007 08 010 0778 0x 0x1F 0XffffFFFF1 1e 1e2 5. .5",
         {"i:7", "i:8", "i:8", "i:778", "i:0", "id:x", "i:31", "i:-1", "i:1", "id:e",
          "d:100.000000", "d:5.000000", "d:0.500000"}},
        // Every operator, each next to its longer neighbours: the longest match wins.
        {">>>= >>> >>= >> >= > <<= << <= < =====++ += + -- -= - &&&=& |||=| !=! *=* /=/ %=% ^=^",
         {K(kTokenShiftRightUAssign),
          K(kTokenShiftRightU),
          K(kTokenShiftRightAssign),
          K(kTokenShiftRight),
          K(kTokenGreaterEqual),
          ">",
          K(kTokenShiftLeftAssign),
          K(kTokenShiftLeft),
          K(kTokenLessEqual),
          "<",
          K(kTokenStrictEqual),
          K(kTokenEqual),
          K(kTokenIncrement),
          K(kTokenAddAssign),
          "+",
          K(kTokenDecrement),
          K(kTokenSubtractAssign),
          "-",
          K(kTokenLogicalAnd),
          K(kTokenAndAssign),
          "&",
          K(kTokenLogicalOr),
          K(kTokenOrAssign),
          "|",
          K(kTokenNotEqual),
          "!",
          K(kTokenMultiplyAssign),
          "*",
          K(kTokenDivideAssign),
          "/",
          K(kTokenModuloAssign),
          "%",
          K(kTokenXorAssign),
          "^"}},
        // Keywords that share their first letters, and words that only begin like them.
        {"getURL getTimer GE gt g getu fscommand2 fsCommand fscommand3 duplicateMovieClipX",
         {K(kTokenGetUrl), K(kTokenGetTimer), K(kTokenGe), K(kTokenGt), "id:g", "id:getu",
          K(kTokenFscommand2), K(kTokenFsCommand), "id:fscommand3", "id:duplicateMovieClipX"}},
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

TEST(ScriptLexer, SavedTextsStayIntactUntilTheScannerEnds) {
    // Enough texts to fill several blocks, one longer than a block, and releases of texts
    // that are not the last one saved: none of them may give away bytes still in use.
    ScriptLexer lexer("");
    std::vector<std::pair<char*, std::string>> saved;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = i == 1500 ? std::string(10000, 'L') : "text" + std::to_string(i);
        saved.emplace_back(lexer.SaveText(text), text);
        ASSERT_NE(saved.back().first, nullptr);
        if (i % 3 == 1) lexer.ReleaseText(saved[saved.size() - 2].first);
    }
    // The last text given back: the next one takes its place, the others stay.
    char* last = lexer.SaveText("last");
    lexer.ReleaseText(last);
    EXPECT_EQ(lexer.SaveText("next"), last);
    for (const auto& [pointer, text] : saved) EXPECT_EQ(pointer, text);
}

}  // namespace
}  // namespace quenvar
