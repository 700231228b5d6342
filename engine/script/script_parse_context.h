// What the script parser works with during one parse: the scanner, the two code buffers of
// the script, the pools of code fragments and case lists, and the semantic value that every
// grammar symbol carries.
//
// Fragments are taken from the pool and given back as soon as a production has consumed them,
// so a long script needs about as many fragments as its deepest nesting. Every fragment
// function of the code generator consumes the fragments it is given: it returns them inside
// its result or gives them back to the pool.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/movie/script_bin.h"
#include "engine/script/action_assembler.h"
#include "engine/script/script_lexer.h"

namespace quenvar {

// The code error of a `break` or `continue` with no loop (or, for `break`, switch) around it.
inline constexpr const char* kStrayJumpMessage = "break or continue outside a loop or switch";

// Initial sizes of fragments: literals, and the code of references and assignments.
inline constexpr std::uint32_t kSmallFragment = 32;
inline constexpr std::uint32_t kReferenceFragment = 128;

// What the code of an expression pushes: a variable name, an object and then a member name,
// or a value that cannot be assigned.
enum class ReferenceKind : std::int32_t { kName, kMember, kValue };

// An expression as the parser knows it: its code (may be null: no code) and what that pushes.
// Two words, so that the semantic values stay two words wide.
struct ExpressionReference {
    ActionAssembler* code;
    ReferenceKind kind;
};

// A list built item by item: its code and the number of items.
struct CodeList {
    ActionAssembler* code;
    std::int32_t count;
};

// One `case` (test code) or `default` (no test) with the code of its statements (or none).
struct CaseEntry {
    ActionAssembler* test;
    ActionAssembler* body;
};

struct CaseList {
    std::vector<CaseEntry> entries;
};

// The semantic value of a grammar symbol: the member its symbol's type names, alone. A union,
// so the values the parser copies on every shift and reduction stay two words wide.
union ScriptValue {
    ActionAssembler* code;    // statements and expressions (may be null: no code)
    ExpressionReference ref;  // primary to postfix expressions
    CodeList list;            // formal parameters, call arguments, object members
    char* text;               // identifier and string tokens: a text saved by the scanner
    std::int32_t integer;     // boolean, integer; assignment opcode; URL method
    double number;            // double
    CaseList* cases;          // SwitchCases
    CaseEntry caseEntry;      // CaseStmt
};

static_assert(std::is_trivially_copyable_v<ScriptValue>, "the parser copies values as bytes");
static_assert(sizeof(ScriptValue) <= 16, "the parser copies a value on every step");

class ScriptParseContext {
public:
    ScriptParseContext(ScriptBin& bin, ScriptLexer& lexer, std::int32_t targetVersion,
                       ActionAssembler& functionCode, ActionAssembler& statementCode);
    ScriptParseContext(const ScriptParseContext&) = delete;
    ScriptParseContext& operator=(const ScriptParseContext&) = delete;

    std::int32_t TargetVersion() const { return targetVersion_; }
    ScriptLexer& Lexer() { return lexer_; }

    // The next token for the parser, its value stored in `value`. Inline: the parser asks for
    // every token.
    int NextToken(ScriptValue& value) {
        ScriptTokenValue token;
        const int kind = lexer_.NextToken(token);
        switch (kind) {
            case kTokenBoolean:
            case kTokenInteger:
                value.integer = token.integer;
                break;
            case kTokenDouble:
                value.number = token.real;
                break;
            case kTokenIdentifier:
            case kTokenString:
                value.text = token.text;
                break;
            default:
                break;
        }
        return kind;
    }
    // A syntax error message through the bin, naming the scanner's line and file.
    void ReportSyntaxError(const char* message);
    // An error in code the grammar accepts: reported like a syntax error, and the parse fails
    // whatever the grammar decides.
    void ReportCodeError(const char* message);
    bool CodeErrorReported() const { return codeError_; }
    // Code was lost outside the fragments that carry their own error bits: the parse fails
    // with an out-of-memory message.
    void MarkOutOfMemory() { outOfMemory_ = true; }
    bool OutOfMemory() const { return outOfMemory_; }

    // An empty fragment from the pool (new ones start with `initialSize` bytes). Inline, like
    // Join: the parser takes and joins fragments for nearly every token.
    ActionAssembler* NewFragment(std::uint32_t initialSize) {
        if (freeFragments_.empty()) return AddFragment(initialSize);
        ActionAssembler* fragment = freeFragments_.back();
        freeFragments_.pop_back();
        inUse_[fragment->PoolSlot()] = 1;
        return fragment;
    }
    // Empties the fragment and gives it back to the pool; null and unknown ones are ignored.
    void ReleaseFragment(ActionAssembler* fragment) {
        if (fragment == nullptr) return;
        const std::uint32_t slot = fragment->PoolSlot();
        if (slot >= fragments_.size() || fragments_[slot].get() != fragment || inUse_[slot] == 0)
            return;
        fragment->Reset();
        inUse_[slot] = 0;
        freeFragments_.push_back(fragment);
    }
    // `first` followed by `second`, consuming both; either may be null (no code).
    ActionAssembler* Join(ActionAssembler* first, ActionAssembler* second) {
        if (first == nullptr) return second;
        if (second != nullptr) {
            first->AppendCode(*second);
            ReleaseFragment(second);
        }
        return first;
    }

    CaseList* NewCaseList();
    // Appends the entry to the list and returns the list.
    CaseList* AddCase(CaseList* list, CaseEntry entry);
    // Gives back the fragments of every entry and the list itself.
    void ReleaseCaseList(CaseList* list);

    // A top-level statement or function declaration is complete: its code (null for none)
    // goes to the end of the script's statement or function code. A `break` or `continue`
    // still unresolved there has no loop or switch around it: a code error.
    void AppendStatementCode(ActionAssembler* code);
    void AppendFunctionCode(ActionAssembler* code);
    // Reports a code error when the code still holds a `break` or `continue` marker or is too
    // large for SWF actions.
    void CheckJumpsResolved(const ActionAssembler& code);

    // The for..in loops around the code being parsed, counted within the innermost function: a
    // `return` pops the enumeration of every one it leaves.
    void EnterFunctionBody() { forInDepths_.push_back(0); }
    void LeaveFunctionBody() {
        if (forInDepths_.size() > 1) forInDepths_.pop_back();
    }
    void EnterForInBody() { ++forInDepths_.back(); }
    void LeaveForInBody() {
        if (forInDepths_.back() > 0) --forInDepths_.back();
    }
    int ForInDepth() const { return forInDepths_.back(); }

private:
    // A new fragment in the pool, in use.
    ActionAssembler* AddFragment(std::uint32_t initialSize);

    ScriptBin& bin_;
    ScriptLexer& lexer_;
    std::int32_t targetVersion_;
    ActionAssembler& functionCode_;
    ActionAssembler& statementCode_;
    std::vector<std::unique_ptr<ActionAssembler>> fragments_;  // by pool slot
    std::vector<std::uint8_t> inUse_;  // by pool slot, 1 or 0 (bytes: no bit packing per step)
    std::vector<ActionAssembler*> freeFragments_;
    std::vector<std::unique_ptr<CaseList>> caseLists_;
    std::vector<CaseList*> freeCaseLists_;
    bool codeError_ = false;
    bool outOfMemory_ = false;
    bool tooLargeReported_ = false;
    std::vector<int> forInDepths_{0};  // one count per function being parsed, the script first
};

// Runs the generated parser over the context: 0 accepted, 1 rejected, 2 out of parser stack.
int RunScriptGrammar(ScriptParseContext& context);

}  // namespace quenvar
