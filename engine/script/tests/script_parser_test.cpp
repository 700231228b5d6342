// The script grammar: accepted and rejected forms, syntax error messages and their lines,
// error recovery, the parser's stack limit, and break/continue outside any loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/script_preprocessor.h"
#include "engine/script/tests/script_test_support.h"

namespace quenvar {
namespace {

using script_test::CompileText;
using script_test::Hex;

struct ParseResult {
    int result = 0;
    std::string statementCode;
    std::vector<std::string> messages;
};

// Runs the parser alone over a preprocessed script, so that results the pipeline treats alike
// (an accepted recovery, a rejected parse) can be told apart.
ParseResult Parse(const char* script) {
    CompileState state;
    ScriptBin bin;
    bin.SetCompileContext(&state, 0, nullptr);
    ParseResult parsed;
    if (!PreprocessScript(bin, script)) return parsed;
    ScriptLexer lexer(bin.Source());
    ActionAssembler functionCode(1024);
    ActionAssembler statementCode(1024);
    parsed.result = ParseScriptSource(bin, lexer, 6, functionCode, statementCode);
    std::uint32_t length = 0;
    const std::uint8_t* bytes = statementCode.Bytes(&length);
    parsed.statementCode = Hex(bytes != nullptr ? std::vector<std::uint8_t>(bytes, bytes + length)
                                                : std::vector<std::uint8_t>());
    for (const MessageRecord& message : state.Messages()) {
        parsed.messages.emplace_back(message.text.begin(), message.text.end());
    }
    return parsed;
}

struct MessageCase {
    const char* script;
    int result;           // of the parser: 0 accepted, 1 rejected
    const char* message;  // the only message expected; null for none
};

TEST(ScriptParser, SyntaxErrorsAndRecovery) {
    const MessageCase cases[] = {
        // An expression statement takes no comma.
        {"x = 5, 6;", 0, "Line 1: syntax error, unexpected ',', expecting ';'"},
        {"x = 1;\n\ny = );", 0, "Line 3: syntax error, unexpected ')'"},
        {"f(1;", 0, "Line 1: syntax error, unexpected ';', expecting ')' or ','"},
        // The preprocessor ends the text with a line break, so the end lies on the next line.
        {"x = 1", 1, "Line 2: syntax error, unexpected $end, expecting ';'"},
        {"if x", 1, "Line 1: syntax error, unexpected \"identifier\", expecting '('"},
        {"var 5;", 0, "Line 1: syntax error, unexpected \"integer\", expecting \"identifier\""},
        {"a++ ++;", 0, "Line 1: syntax error, unexpected \"++\", expecting ';'"},
        // Function declarations stand only at the top level and in function bodies.
        {"if (x) { function g() {} }", 1,
         "Line 1: syntax error, unexpected \"identifier\", expecting '(' or '.'"},
        {"function f() { function g() {} }", 0, nullptr},
        // `do` ends with its condition's parenthesis; an anonymous function assignment and a
        // `var` with one end without ';'.
        {"do x++; while (x < 3) f = function () {} var g = function () {}", 0, nullptr},
        // Recovery discards everything up to the next ';'; the script is accepted when it ends
        // right after one, with the code of the statements before the error only.
        {"trace(1); a = ; b = 1;", 0, "Line 1: syntax error, unexpected ';'"},
        {"a = 1; b = ;\nc()", 1, "Line 1: syntax error, unexpected ';'"},
    };
    for (const MessageCase& row : cases) {
        SCOPED_TRACE(row.script);
        const ParseResult parsed = Parse(row.script);
        EXPECT_EQ(parsed.result, row.result);
        if (row.message == nullptr) {
            EXPECT_TRUE(parsed.messages.empty()) << parsed.messages[0];
        } else {
            ASSERT_EQ(parsed.messages.size(), 1u);
            EXPECT_EQ(parsed.messages[0], row.message);
        }
    }
    EXPECT_EQ(Parse("trace(1); a = ; b = 1;").statementCode, "96 05 00 07 01 00 00 00 26");
    // A script with a reported syntax error does not pass for compiled.
    EXPECT_EQ(CompileText("a = ; b = 1;").result, -1);
}

TEST(ScriptParser, MessagesNameTheLineAndFile) {
    CompileState state;
    ScriptBin bin;
    bin.SetCompileContext(&state, 40, nullptr);
    EXPECT_EQ(CompileScriptUtf8(bin, "a = 1;\n/* two\nlines */ b = ;", 6), -1);
    ASSERT_EQ(state.Messages().size(), 1u);
    EXPECT_EQ(state.Messages()[0].text, u"Line 43: syntax error, unexpected ';'");

    ScriptBin named;
    named.SetCompileContext(&state, 40, u"lib/a.as");
    EXPECT_EQ(CompileScriptUtf8(named, "a = 1;\n\n)", 6), -1);
    // After a complete statement the parser has settled on the end of the script.
    ASSERT_EQ(state.Messages().size(), 2u);
    EXPECT_EQ(state.Messages()[1].text,
              u"lib/a.as - Line 3: syntax error, unexpected ')', expecting $end");
}

TEST(ScriptParser, DeepNestingOverflowsTheParserStack) {
    // Each '(' holds a parser state; 10000 states is the limit.
    const std::string deep = "x = " + std::string(12000, '(') + "1" + std::string(12000, ')') + ";";
    const script_test::CompiledScript compiled = CompileText(deep);
    EXPECT_EQ(compiled.result, -1);
    ASSERT_EQ(compiled.messages.size(), 1u);
    EXPECT_EQ(compiled.messages[0], "Line 1: parser stack overflow");

    const std::string nested = "x = " + std::string(2000, '(') + "1" + std::string(2000, ')') + ";";
    EXPECT_EQ(CompileText(nested).result, 0);
}

TEST(ScriptParser, BreakAndContinueNeedALoop) {
    const char* const stray[] = {
        "break;",
        "continue;",
        "switch (x) { default: continue; }",
        "function f() { break; }",
        "while (x) { f = function () { break; }; }",
        "if (x) { continue; }",
    };
    for (const char* script : stray) {
        SCOPED_TRACE(script);
        const script_test::CompiledScript compiled = CompileText(script);
        EXPECT_EQ(compiled.result, -1);
        ASSERT_EQ(compiled.messages.size(), 1u);
        EXPECT_THAT(compiled.messages[0],
                    testing::EndsWith(": break or continue outside a loop or switch"));
    }
    const char* const fine[] = {
        "switch (x) { default: break; }",
        "while (x) { switch (x) { default: continue; } }",
        "for (k in o) { if (k) break; else continue; }",
        "function f() { do { break; } while (1); }",
    };
    for (const char* script : fine) EXPECT_EQ(CompileText(script).result, 0) << script;
}

TEST(ScriptParser, InlineBytesMustFormWholeRecords) {
    const script_test::CompiledScript compiled = CompileText("__asm(\"96 05 00 07\"); trace(1);");
    EXPECT_EQ(compiled.result, -1);
    ASSERT_EQ(compiled.messages.size(), 1u);
    EXPECT_EQ(compiled.messages[0], "Line 1: __asm bytes do not form whole action records");
}

}  // namespace
}  // namespace quenvar
