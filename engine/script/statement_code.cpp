/*
 * Builds the byte code of statements by joining fragments: the functions take the code of a
 * statement's parts, add the tests and jumps it needs and hand back one fragment for the enclosing
 * statement. Jump offsets come from fragment lengths, so a length has to be read before Join or a
 * release consumes its fragment. Breaks and continues start as markers in a body, and the loop or
 * switch around them turns them into jumps of the same size once its own layout is complete.
 */
#include "engine/script/statement_code.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/script/expression_code.h"

namespace quenvar {

namespace {

std::uint32_t LengthOf(const ActionAssembler* code) {
    return code != nullptr ? code->Length() : 0;
}

// A Jump (or If) back to `target`, an earlier offset of the same fragment.
void AppendBranchBack(ActionAssembler& code, std::uint8_t opcode, std::uint32_t target) {
    constexpr std::int64_t kBranchSize = 5;
    // The offset counts from the end of the branch, so its own 5 bytes are included: a branch
    // written at 19 back to 0 stores -24.
    AppendBranch(code, opcode, std::int64_t{target} - (std::int64_t{code.Length()} + kBranchSize));
}

std::uint8_t EqualsOpcode(std::int32_t version) {
    return version >= 5 ? kActionEquals2 : kActionEquals;
}

// A loop condition, or true when the clause is empty.
ActionAssembler* ConditionOrTrue(ScriptParseContext& context, ActionAssembler* condition) {
    if (condition != nullptr) return condition;
    ActionAssembler* code = context.NewFragment(kSmallFragment);
    PushTruth(*code, 1, context.TargetVersion());
    return code;
}

// Returns inside a loop jump over their markers (neutralised); only for..in expands them.
constexpr int kResolveContinues = 0;
constexpr int kKeepContinues = 1;
constexpr int kNeutraliseReturns = 1;
constexpr int kExpandReturns = 0;
// Length of the pop loop below: push null 4, equals 1, Not 1, If 5. EmitForIn jumps over that loop
// by this number, so both must change together.
constexpr std::int64_t kEnumerationPopSize = 11;

// Pops the values of the innermost for..in enumeration, down to and with its null.
void AppendEnumerationPop(ActionAssembler& code, std::int32_t version) {
    // Each round compares the top value with null, which consumes both, and repeats while they
    // differ. The round that meets the enumeration's null removes it and stops, so older values
    // below stay.
    PushEmptyValue(code, kPushNull);
    code.AppendOpcode(EqualsOpcode(version));
    code.AppendOpcode(kActionNot);
    AppendBranch(code, kActionIf, -kEnumerationPopSize);
}

}  // namespace

ActionAssembler* EmitDiscard(ActionAssembler* expression) {
    if (expression == nullptr) return nullptr;
    expression->AppendOpcode(kActionPop);
    return expression;
}

// The name is pushed before the value's code because DefineLocal expects the value on top of the
// stack; DefineLocal2 takes the name alone.
ActionAssembler* EmitVarDeclaration(ScriptParseContext& context, const char* name,
                                    ActionAssembler* value) {
    ActionAssembler* code = context.NewFragment(kReferenceFragment);
    code->PushString(name != nullptr ? std::string_view(name) : std::string_view());
    context.Lexer().ReleaseText(name);
    if (value == nullptr) {
        code->AppendOpcode(kActionDefineLocal2);
        return code;
    }
    code = context.Join(code, value);
    code->AppendOpcode(kActionDefineLocal);
    return code;
}

ActionAssembler* EmitFunction(ScriptParseContext& context, const char* name, CodeList formals,
                              ActionAssembler* body) {
    if (body != nullptr) {
        // The check has to come before the resolving, which clears the pending jumps it looks for.
        context.CheckJumpsResolved(*body);
        // A function body is its own scope: its returns end the function, never an enclosing
        // for..in, and a stray break or continue (reported) must not leave it.
        body->ResolvePseudoOps(0, body->Length(), kResolveContinues, kNeutraliseReturns,
                               context.TargetVersion());
    }
    ActionAssembler* code = context.NewFragment(kReferenceFragment);
    code->AppendOpcode(kActionDefineFunction);
    code->WriteText(name != nullptr ? std::string_view(name) : std::string_view());
    context.Lexer().ReleaseText(name);
    code->WriteSpanSize(formals.count);
    // The names are raw bytes inside this record, not records of their own.
    if (formals.code != nullptr) {
        if (formals.code->Errors() != 0) context.MarkOutOfMemory();
        code->AppendBytes(formals.code->Bytes(), formals.code->Length());
    }
    context.ReleaseFragment(formals.code);
    // The record stores the body's size but is closed before the body is joined, so its own length
    // covers the header only.
    code->WriteSpanSize(LengthOf(body));
    code->CloseRecord();
    return context.Join(code, body);
}

ActionAssembler* EmitIf(ScriptParseContext& context, ActionAssembler* condition,
                        ActionAssembler* body) {
    ActionAssembler* code = ConditionOrTrue(context, condition);
    code->AppendOpcode(kActionNot);
    AppendBranch(*code, kActionIf, LengthOf(body));
    return context.Join(code, body);
}

ActionAssembler* EmitIfElse(ScriptParseContext& context, ActionAssembler* condition,
                            ActionAssembler* whenTrue, ActionAssembler* whenFalse) {
    // The same layout as the conditional operator: false branch first, then the true one.
    return EmitConditional(context, ConditionOrTrue(context, condition), whenTrue, whenFalse);
}

// With a 3-byte condition and a 10-byte body the If ends at 9, and its offset 10 + 5 leads past
// the closing Jump to 24; that Jump stores -24. A continue goes to 0, where the condition is
// tested again, and a break to 24.
ActionAssembler* EmitWhile(ScriptParseContext& context, ActionAssembler* condition,
                           ActionAssembler* body) {
    ActionAssembler* code = ConditionOrTrue(context, condition);
    code->AppendOpcode(kActionNot);
    AppendBranch(*code, kActionIf, std::int64_t{LengthOf(body)} + 5);
    code = context.Join(code, body);
    AppendBranchBack(*code, kActionJump, 0);
    code->ResolvePseudoOps(0, code->Length(), kResolveContinues, kNeutraliseReturns,
                           context.TargetVersion());
    return code;
}

// The body comes first, so the loop starts at 0 and the If needs no Not: a true condition branches
// back. A continue goes to conditionStart, since the condition still decides about another round.
ActionAssembler* EmitDoWhile(ScriptParseContext& context, ActionAssembler* body,
                             ActionAssembler* condition) {
    ActionAssembler* code = body != nullptr ? body : context.NewFragment(kReferenceFragment);
    const std::uint32_t conditionStart = code->Length();
    code = context.Join(code, ConditionOrTrue(context, condition));
    AppendBranchBack(*code, kActionIf, 0);
    code->ResolvePseudoOps(conditionStart, code->Length(), kResolveContinues, kNeutraliseReturns,
                           context.TargetVersion());
    return code;
}

ActionAssembler* EmitLoop(ActionAssembler* condition, ActionAssembler* step, ActionAssembler* body,
                          ScriptParseContext& context) {
    ActionAssembler* code = ConditionOrTrue(context, condition);
    code->AppendOpcode(kActionNot);
    const std::int64_t bodyLength = LengthOf(body);
    const std::int64_t stepLength = LengthOf(step);
    // The 6 is the Pop that EmitDiscard adds to the step plus the 5-byte Jump. With a 3-byte
    // condition, 10-byte body and 4-byte step, the If ends at 9 and its offset 20 leads to 29, the
    // loop's end.
    AppendBranch(*code, kActionIf, step != nullptr ? bodyLength + stepLength + 6 : bodyLength + 5);
    code = context.Join(code, body);
    // Continues land here so that the step still runs before the next test; without a step this is
    // the Jump back.
    const std::uint32_t stepStart = code->Length();
    if (step != nullptr) code = context.Join(code, EmitDiscard(step));
    AppendBranchBack(*code, kActionJump, 0);
    code->ResolvePseudoOps(stepStart, code->Length(), kResolveContinues, kNeutraliseReturns,
                           context.TargetVersion());
    return code;
}

// Enumerate2 leaves a null with the names above it. Each round copies the top value to register 0
// and compares it with null; the comparison consumes it, so when the null ends the loop nothing is
// left and the exit skips the pop loop.
ActionAssembler* EmitForIn(int declared, const char* name, ActionAssembler* object,
                           ActionAssembler* body, ScriptParseContext& context) {
    const std::int32_t version = context.TargetVersion();
    // The assignment of each enumerated name (kept in register 0) to the variable.
    ActionAssembler* assign = context.NewFragment(kReferenceFragment);
    assign->PushString(name != nullptr ? std::string_view(name) : std::string_view());
    context.Lexer().ReleaseText(name);
    assign->PushRegister(0);
    assign->AppendOpcode(declared != 0 ? kActionDefineLocal : kActionSetVariable);

    // Read before Join consumes the body. A break can leave names on the stack, so a pending jump
    // in the body brings in the pop loop.
    const bool leaves = body != nullptr && body->PendingJumpCount() != 0;
    ActionAssembler* code = object != nullptr ? object : context.NewFragment(kReferenceFragment);
    code->AppendOpcode(kActionEnumerate2);
    const std::uint32_t loopStart = code->Length();
    code->AppendOpcode(kActionStoreRegister);
    code->WriteU8(0);
    code->CloseRecord();
    PushEmptyValue(*code, kPushNull);
    code->AppendOpcode(EqualsOpcode(version));
    // Skips the assignment, the body, the Jump and the pop loop if present: 12 + 8 + 5 + 11 = 36
    // for a 12-byte assignment and an 8-byte body with a break.
    AppendBranch(
        *code, kActionIf,
        std::int64_t{assign->Length()} + LengthOf(body) + 5 + (leaves ? kEnumerationPopSize : 0));
    code = context.Join(code, assign);
    code = context.Join(code, body);
    AppendBranchBack(*code, kActionJump, loopStart);
    const std::uint32_t loopEnd = code->Length();
    if (leaves) AppendEnumerationPop(*code, version);  // what the loop left behind
    code->ResolvePseudoOps(loopStart, loopEnd, kResolveContinues, kExpandReturns, version);
    return code;
}

// All tests come first, then one Jump to the default, then the bodies in list order, so a body
// without a break runs on into the next. The subject's code is copied before each test and
// evaluated again there.
ActionAssembler* EmitSwitch(ActionAssembler* subject, CaseList* cases,
                            ScriptParseContext& context) {
    const std::int32_t version = context.TargetVersion();
    const std::int64_t subjectLength = LengthOf(subject);
    constexpr std::int64_t kBranchSize = 5;
    // Where the tests end (and the jump to the default starts), and where each body starts.
    std::int64_t testsEnd = 0;
    for (const CaseEntry& entry : cases->entries) {
        if (entry.test != nullptr)
            testsEnd += subjectLength + entry.test->Length() + 1 + kBranchSize;
    }
    // For a 4-byte subject, two 3-byte tests with bodies of 10 and 20 bytes and a last default of
    // 6, each test takes 4 + 3 + 1 + 5 = 13; the bodies start at 31, the default at 61, and the
    // end is 67.
    const std::int64_t bodiesStart = testsEnd + kBranchSize;
    std::int64_t bodiesEnd = bodiesStart;
    std::int64_t defaultStart = -1;
    for (const CaseEntry& entry : cases->entries) {
        if (entry.test == nullptr) defaultStart = bodiesEnd;
        bodiesEnd += LengthOf(entry.body);
    }

    ActionAssembler* code = context.NewFragment(kReferenceFragment);
    std::int64_t bodyStart = bodiesStart;
    for (const CaseEntry& entry : cases->entries) {
        if (entry.test != nullptr) {
            if (subject != nullptr) code->AppendCode(*subject);
            code->AppendCode(*entry.test);
            code->AppendOpcode(EqualsOpcode(version));
            AppendBranch(*code, kActionIf,
                         bodyStart - (std::int64_t{code->Length()} + kBranchSize));
        }
        bodyStart += LengthOf(entry.body);
    }
    // This Jump ends at bodiesStart, hence the subtraction: 61 - 31 = 30 in the example above.
    // Without a default it goes past all bodies.
    AppendBranch(*code, kActionJump, (defaultStart >= 0 ? defaultStart : bodiesEnd) - bodiesStart);
    for (const CaseEntry& entry : cases->entries) {
        if (entry.body != nullptr) code->AppendCode(*entry.body);
    }
    context.ReleaseCaseList(cases);
    context.ReleaseFragment(subject);
    // Breaks go to the end of the bodies; continues stay pending for the loop around the switch.
    code->ResolvePseudoOps(0, code->Length(), kKeepContinues, kNeutraliseReturns, version);
    return code;
}

ActionAssembler* EmitWith(ScriptParseContext& context, ActionAssembler* object,
                          ActionAssembler* body) {
    ActionAssembler* code = object != nullptr ? object : context.NewFragment(kReferenceFragment);
    code->AppendOpcode(kActionWith);
    code->WriteSpanSize(LengthOf(body));
    code->CloseRecord();
    return context.Join(code, body);
}

ActionAssembler* EmitTellTarget(ScriptParseContext& context, ActionAssembler* target,
                                ActionAssembler* body) {
    ActionAssembler* code = target != nullptr ? target : context.NewFragment(kReferenceFragment);
    code->AppendOpcode(kActionSetTarget2);
    code = context.Join(code, body);
    // The single 0 byte is an empty name, with which SetTarget goes back to the original timeline
    // after the body.
    code->AppendOpcode(kActionSetTarget);
    code->WriteU8(0);
    code->CloseRecord();
    return code;
}

// The marker takes 5 bytes, as a Jump does, so lengths measured before it is resolved stay right.
ActionAssembler* EmitBreak(ScriptParseContext& context) {
    ActionAssembler* code = context.NewFragment(kSmallFragment);
    code->AppendBreak();
    return code;
}

ActionAssembler* EmitContinue(ScriptParseContext& context) {
    ActionAssembler* code = context.NewFragment(kSmallFragment);
    code->AppendContinue();
    return code;
}

ActionAssembler* EmitReturn(ActionAssembler* value, ScriptParseContext& context) {
    ActionAssembler* code = context.NewFragment(kReferenceFragment);
    if (const int loops = context.ForInDepth(); loops > 0) {
        // Inside for..in loops the return leaves every one of them: each enumeration's values
        // are popped, the innermost first, so that nothing of them reaches the caller.
        for (int i = 0; i < loops; ++i) AppendEnumerationPop(*code, context.TargetVersion());
        // The value's code runs after the pops, so they cannot remove its result; two nested loops
        // put 22 bytes before it.
        code = context.Join(code, value);
        code->AppendOpcode(kActionReturn);
        return code;
    }
    // The count is never read back; it only has to fit its field.
    const std::uint32_t count = std::min<std::uint32_t>(LengthOf(value) + 1, 0xFFFF);
    code->AppendReturnGroup(static_cast<std::uint16_t>(count));
    code = context.Join(code, value);
    code->AppendOpcode(kActionReturn);
    return code;
}

}  // namespace quenvar
