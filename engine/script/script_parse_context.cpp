/*
 * Runs one parse and collects its code. ParseScriptSource builds a context and starts the grammar
 * over it; finished top-level code goes through the Append functions, which check it, copy it into
 * one of the caller's two buffers and recycle the fragment. Errors found on the way are kept as
 * flags in the context, and these can overrule the grammar's result at the end.
 */
#include "engine/script/script_parse_context.h"

#include <new>

#include "engine/core/compile_state.h"
#include "engine/script/script_compiler.h"

namespace quenvar {

namespace {

constexpr std::int32_t kOutOfMemoryCode = 1000;

}  // namespace

ScriptParseContext::ScriptParseContext(ScriptBin& bin, ScriptLexer& lexer,
                                       std::int32_t targetVersion, ActionAssembler& functionCode,
                                       ActionAssembler& statementCode)
    : bin_(bin),
      lexer_(lexer),
      targetVersion_(targetVersion),
      functionCode_(functionCode),
      statementCode_(statementCode) {}

// Sets no flag, so the parse fails only if the grammar also rejects the script; ReportCodeError
// adds the flag. An empty file name, as before any "#line" with a name, is passed as null.
void ScriptParseContext::ReportSyntaxError(const char* message) {
    const char* file = lexer_.FileName();
    bin_.ReportCompileMessage(kMessageError, static_cast<std::uint32_t>(lexer_.ReportedLine()),
                              file[0] != '\0' ? file : nullptr, message);
}

void ScriptParseContext::ReportCodeError(const char* message) {
    ReportSyntaxError(message);
    codeError_ = true;
}

void ScriptParseContext::CheckJumpsResolved(const ActionAssembler& code) {
    if (code.PendingJumpCount() != 0) ReportCodeError(kStrayJumpMessage);
    // A string, jump or block past the 16-bit fields of SWF actions: named by the script and the
    // line where its statement ends, once.
    if ((code.Errors() & kAssemblerTooLarge) != 0 && !tooLargeReported_) {
        tooLargeReported_ = true;
        ReportCodeError("script too large");
    }
}

// The slot stored in the fragment is its index in both fragments_ and inUse_, so the two must grow
// together. ReleaseFragment relies on it to recognise its own fragments.
ActionAssembler* ScriptParseContext::AddFragment(std::uint32_t initialSize) {
    fragments_.push_back(std::make_unique<ActionAssembler>(initialSize));
    inUse_.push_back(1);
    ActionAssembler* fragment = fragments_.back().get();
    fragment->SetPoolSlot(static_cast<std::uint32_t>(fragments_.size() - 1));
    return fragment;
}

CaseList* ScriptParseContext::NewCaseList() {
    if (!freeCaseLists_.empty()) {
        CaseList* list = freeCaseLists_.back();
        freeCaseLists_.pop_back();
        return list;
    }
    // Lists are allocated singly, so their pointers stay valid when caseLists_ grows.
    caseLists_.push_back(std::make_unique<CaseList>());
    return caseLists_.back().get();
}

CaseList* ScriptParseContext::AddCase(CaseList* list, CaseEntry entry) {
    list->entries.push_back(entry);
    return list;
}

// Must be called once per list, as a second call would put it among the free ones twice. The null
// test of a `default` is ignored by ReleaseFragment.
void ScriptParseContext::ReleaseCaseList(CaseList* list) {
    for (const CaseEntry& entry : list->entries) {
        ReleaseFragment(entry.test);
        ReleaseFragment(entry.body);
    }
    list->entries.clear();
    freeCaseLists_.push_back(list);
}

void ScriptParseContext::AppendStatementCode(ActionAssembler* code) {
    if (code == nullptr) return;
    CheckJumpsResolved(*code);
    // Copying comes before the release, which empties the fragment.
    statementCode_.AppendCode(*code);
    ReleaseFragment(code);
}

void ScriptParseContext::AppendFunctionCode(ActionAssembler* code) {
    if (code == nullptr) return;
    CheckJumpsResolved(*code);
    functionCode_.AppendCode(*code);
    ReleaseFragment(code);
}

int ParseScriptSource(ScriptBin& bin, ScriptLexer& lexer, std::int32_t targetVersion,
                      ActionAssembler& functionCode, ActionAssembler& statementCode) {
    int result;
    try {
        ScriptParseContext context(bin, lexer, targetVersion, functionCode, statementCode);
        result = RunScriptGrammar(context);
        // Lost code turns any grammar result into -1, while a code error only changes 0 to 1 and
        // leaves 1 or 2 as it is.
        if (context.OutOfMemory()) result = -1;
        if (result == 0 && context.CodeErrorReported()) result = 1;
    } catch (const std::bad_alloc&) {
        result = -1;
    }
    // Code the parser could not hold must not pass for a complete script.
    if (result < 0) {
        // Without a compile state there is no message, but the parse still fails with 1.
        if (CompileState* state = bin.GetCompileState()) {
            state->ReportError(kMessageError, -1, kOutOfMemoryCode, u"Out of memory (%hs)",
                               "ParseScriptSource");
        }
        return 1;
    }
    return result;
}

}  // namespace quenvar
