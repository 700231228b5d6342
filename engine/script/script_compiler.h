// The script compiler's entry points: UTF-16 or UTF-8 script text in, SWF action code stored
// in a ScriptBin out. The pipeline preprocesses the text (script_preprocessor.h), scans and
// parses it while the parser writes action code straight into two fragments (top-level
// function declarations first, then the other statements), resolves the pseudo-operations
// left at the top level and ends the code with an End action (0x00).
#pragma once

#include <cstdint>

#include "engine/movie/script_bin.h"
#include "engine/script/action_assembler.h"
#include "engine/script/script_lexer.h"

namespace quenvar {

// Compile results.
inline constexpr int kScriptCompiled = 0;
inline constexpr int kScriptParseFailed = -1;
inline constexpr int kScriptPreprocessFailed = -2;  // also: no compile state
inline constexpr int kScriptBadVersion = -3;        // a requested version below 4

// Converts `text` to UTF-8 and compiles it: -2 when the conversion fails, else the result of
// CompileScriptUtf8. A negative target version means 6.
int CompileScript(ScriptBin& bin, const char16_t* text, std::int32_t targetVersion);

// Compiles UTF-8 script text into the bin for an SWF version (negative: 6). 0 compiled (state
// 0, code stored, any converted copy dropped); -1 the parse failed, reported an error (also
// one it recovered from) or code was lost (state -1);
// -2 preprocessing failed or the bin has no compile state; -3 a requested version below 4.
// Every failure has been reported through the bin's compile state.
int CompileScriptUtf8(ScriptBin& bin, const char* text, std::int32_t targetVersion);

// The parser (defined with the grammar): reads every token of `lexer`, appends the code of
// each top-level function declaration to `functionCode` and of every other top-level
// statement to `statementCode`, and reports syntax errors with bin.ReportCompileMessage
// (level 1, lexer.ReportedLine(), lexer.FileName() when not empty). The pipeline resolves the
// pseudo-operations left in the two fragments. 0 accepted, 1 rejected, 2 out of parser stack.
int ParseScriptSource(ScriptBin& bin, ScriptLexer& lexer, std::int32_t targetVersion,
                      ActionAssembler& functionCode, ActionAssembler& statementCode);

}  // namespace quenvar
