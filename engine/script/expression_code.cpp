/*
 * Turns parsed expressions into stack-machine action code, from the innermost parts outward: an
 * emitter takes the fragments of its operands, joins or extends them and hands back the fragment
 * of the whole. A reference holds code that pushes a name, or an object and a member name, with
 * the read left open, so the same code can later be read, assigned, called or deleted. Lists carry
 * their code together with an entry count, which is pushed after the entries. The target version
 * in the context chooses typed pushes and the newer actions from version 5 on, and text operands
 * below it. Since code runs in the order it is appended, the order of appends and joins here is
 * the order of evaluation.
 */
#include "engine/script/expression_code.h"

#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "engine/core/char_case.h"
#include "engine/core/formatter.h"
#include "engine/core/strings.h"

namespace quenvar {

namespace {

// A saved text, or "" when the scanner could not save it (it has recorded that).
std::string_view TextOf(const char* text) {
    // A string_view may not be built from a null pointer, so null has to be tested first.
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// Gives callers a fragment to append to even when an operand has no code, so the emitters need no
// null checks of their own.
ActionAssembler* EnsureFragment(ScriptParseContext& context, ActionAssembler* code) {
    return code != nullptr ? code : context.NewFragment(kReferenceFragment);
}

// A missing fragment counts as 0 bytes, which keeps the branch offsets in EmitLogical and
// EmitConditional computable when a part has no code.
std::uint32_t LengthOf(const ActionAssembler* code) {
    return code != nullptr ? code->Length() : 0;
}

// A reference without code is read and assigned as a value.
bool IsNameReference(const ExpressionReference& reference) {
    return reference.kind == ReferenceKind::kName && reference.code != nullptr;
}

bool IsMemberReference(const ExpressionReference& reference) {
    return reference.kind == ReferenceKind::kMember && reference.code != nullptr;
}

// Completes a reference by turning the name, or the object and name, on the stack into the value
// found there. A plain value is already on the stack, so nothing is added for it.
void AppendRead(ActionAssembler& code, const ExpressionReference& reference) {
    if (IsNameReference(reference)) {
        code.AppendOpcode(kActionGetVariable);
    } else if (IsMemberReference(reference)) {
        code.AppendOpcode(kActionGetMember);
    }
}

// Appends the reference's code, followed by its read when `read`.
void AppendReferenceCode(ActionAssembler& code, const ExpressionReference& reference, bool read) {
    // The code goes into another fragment and the reference keeps its own, so a caller can append
    // the same reference several times and must release it afterwards.
    if (const ActionAssembler* own = ReferenceCode(reference)) code.AppendCode(*own);
    if (read) AppendRead(code, reference);
}

void ReleaseReference(ScriptParseContext& context, const ExpressionReference& reference) {
    context.ReleaseFragment(reference.code);
}

// StoreRegister copies the top of the stack without popping it, so the assignment that follows
// still finds its value. Whatever register 0 held before is lost.
void AppendStoreRegisterZero(ActionAssembler& code) {
    code.AppendOpcode(kActionStoreRegister);
    code.WriteU8(0);
    code.CloseRecord();
}

// How a two-operand operator is written: operand order, opcode, and a Not after it.
struct OperatorCode {
    bool swapOperands;
    std::uint8_t opcode;
    bool negate;
};

// Only "less" actions are used for ordering, so the other comparisons are derived by swapping and
// negating. For 3 <= 5 the operands are pushed as 5, 3; Less asks 5 < 3, gives false, and Not
// makes it true. For 3 >= 5 the order stays 3, 5; Less gives true and Not makes it false. The
// version affects add, less and equals alone; the string operators use the same actions
// throughout.
OperatorCode CodeOf(BinaryOperator op, std::int32_t version) {
    const bool modern = version >= 5;
    const std::uint8_t add = modern ? kActionAdd2 : kActionAdd;
    const std::uint8_t less = modern ? kActionLess2 : kActionLess;
    const std::uint8_t equals = modern ? kActionEquals2 : kActionEquals;
    switch (op) {
        case BinaryOperator::kMultiply:
            return {false, kActionMultiply, false};
        case BinaryOperator::kDivide:
            return {false, kActionDivide, false};
        case BinaryOperator::kModulo:
            return {false, kActionModulo, false};
        case BinaryOperator::kAdd:
            return {false, add, false};
        case BinaryOperator::kSubtract:
            return {false, kActionSubtract, false};
        case BinaryOperator::kStringAdd:
            return {false, kActionStringAdd, false};
        case BinaryOperator::kShiftLeft:
            return {false, kActionBitLShift, false};
        case BinaryOperator::kShiftRight:
            return {false, kActionBitRShift, false};
        case BinaryOperator::kShiftRightUnsigned:
            return {false, kActionBitURShift, false};
        case BinaryOperator::kLess:
            return {false, less, false};
        case BinaryOperator::kGreater:
            return {true, less, false};
        case BinaryOperator::kLessEqual:
            return {true, less, true};
        case BinaryOperator::kGreaterEqual:
            return {false, less, true};
        case BinaryOperator::kStringLess:
            return {false, kActionStringLess, false};
        case BinaryOperator::kStringGreater:
            return {true, kActionStringLess, false};
        case BinaryOperator::kStringLessEqual:
            return {true, kActionStringLess, true};
        case BinaryOperator::kStringGreaterEqual:
            return {false, kActionStringLess, true};
        case BinaryOperator::kEquals:
            return {false, equals, false};
        case BinaryOperator::kNotEquals:
            return {false, equals, true};
        case BinaryOperator::kStrictEquals:
            return {false, kActionStrictEquals, false};
        case BinaryOperator::kStringEquals:
            return {false, kActionStringEquals, false};
        case BinaryOperator::kStringNotEquals:
            return {false, kActionStringEquals, true};
        case BinaryOperator::kBitAnd:
            return {false, kActionBitAnd, false};
        case BinaryOperator::kBitXor:
            return {false, kActionBitXor, false};
        case BinaryOperator::kBitOr:
            return {false, kActionBitOr, false};
        case BinaryOperator::kInstanceOf:
            return {false, kActionInstanceOf, false};
    }
    // Reached only for a value outside the enumerators above, which is then treated as an
    // addition.
    return {false, add, false};
}

// The callee's code and the action that calls or constructs through it. A callee that is a
// plain value (a parenthesised expression, a call's result) is a function object: it is
// invoked as a method of itself with an undefined method name, which the player takes as
// "call this object", so the stack stays balanced.
void AppendInvocation(ActionAssembler& code, const ExpressionReference& callee, std::uint8_t byName,
                      std::uint8_t byMember) {
    // Appended without the read, because the call and construct actions look up the name, or the
    // object and its member, themselves.
    AppendReferenceCode(code, callee, false);
    if (IsNameReference(callee)) {
        code.AppendOpcode(byName);
    } else if (IsMemberReference(callee)) {
        code.AppendOpcode(byMember);
    } else {
        PushEmptyValue(code, kPushUndefined);
        code.AppendOpcode(byMember);
    }
}

}  // namespace

// Marks code that already leaves its result on the stack, so a later ReadReference appends nothing
// to it.
ExpressionReference ValueReference(ActionAssembler* code) {
    return ExpressionReference{code, ReferenceKind::kValue};
}

ExpressionReference PushNullLiteral(ScriptParseContext& context) {
    ActionAssembler* code = context.NewFragment(kSmallFragment);
    PushEmptyValue(*code, kPushNull);
    return ValueReference(code);
}

ExpressionReference PushBooleanLiteral(ScriptParseContext& context, std::int32_t value) {
    ActionAssembler* code = context.NewFragment(kSmallFragment);
    PushTruth(*code, value != 0, context.TargetVersion());
    return ValueReference(code);
}

// Integer pushes exist in the file format from version 5; below that the number is pushed as
// decimal text, which the older arithmetic actions convert. The longest text, "-2147483648", takes
// 12 characters with its terminator and so fits the buffer.
ExpressionReference PushIntegerLiteral(ScriptParseContext& context, std::int32_t value) {
    ActionAssembler* code = context.NewFragment(kSmallFragment);
    if (context.TargetVersion() >= 5) {
        code->PushInteger(value);
    } else {
        std::array<char, 16> digits{};
        IntToStrA(value, digits, 10);
        code->PushString(digits.data());
    }
    return ValueReference(code);
}

ExpressionReference PushDoubleLiteral(ScriptParseContext& context, double value) {
    ActionAssembler* code = context.NewFragment(kSmallFragment);
    if (context.TargetVersion() >= 5) {
        code->PushDouble(value);
    } else {
        std::array<char, 64> text{};
        SPrintfA(text, "%g", value);
        code->PushString(text.data());
    }
    return ValueReference(code);
}

// The fragment is requested with the text's length added to the small size, so long literals are
// allowed for from the start.
ExpressionReference PushStringLiteral(ScriptParseContext& context, const char* text) {
    const std::string_view value = TextOf(text);
    ActionAssembler* code =
        context.NewFragment(static_cast<std::uint32_t>(value.size()) + kSmallFragment);
    code->PushString(value);
    // The view points into the saved text, so the text may be released only after PushString has
    // used it.
    context.Lexer().ReleaseText(text);
    return ValueReference(code);
}

// Pushes just the name and leaves out GetVariable. The kind records that a read is still due,
// which lets EmitAssign use the same code as the place to store to.
ExpressionReference MakeNameReference(ScriptParseContext& context, const char* name) {
    const std::string_view value = TextOf(name);
    ActionAssembler* code =
        context.NewFragment(static_cast<std::uint32_t>(value.size()) + kSmallFragment);
    code->PushString(value);
    context.Lexer().ReleaseText(name);
    return ExpressionReference{code, ReferenceKind::kName};
}

ActionAssembler* ReferenceCode(const ExpressionReference& reference) {
    return reference.code;
}

// The read is appended to the reference's own fragment, not to a copy. After this call the old
// reference no longer describes its code: reading it a second time would add a second GetVariable
// or GetMember.
ActionAssembler* ReadReference(ScriptParseContext& context, ExpressionReference reference) {
    ActionAssembler* code = EnsureFragment(context, ReferenceCode(reference));
    AppendRead(*code, reference);
    return code;
}

// The source is read first, because GetMember and SetMember need the object itself below the
// member name. For a.b.c the first call gives "a" GetVariable "b", and the second reads that and
// adds the next name: "a" GetVariable "b" GetMember "c".
ExpressionReference MakeMemberReference(ScriptParseContext& context, ExpressionReference source,
                                        const char* name) {
    ActionAssembler* code = ReadReference(context, source);
    code->PushString(TextOf(name));
    context.Lexer().ReleaseText(name);
    return ExpressionReference{code, ReferenceKind::kMember};
}

ExpressionReference MakeKeywordMember(ScriptParseContext& context, ExpressionReference source,
                                      const char* memberName) {
    return MakeMemberReference(context, source, memberName);
}

// Works like a member reference, except that the member name is computed at run time by the index
// code. That code must leave one value, and the list's count is not looked at.
ExpressionReference MakeIndexReference(ScriptParseContext& context, ExpressionReference source,
                                       CodeList index) {
    ActionAssembler* code = context.Join(ReadReference(context, source), index.code);
    return ExpressionReference{code, ReferenceKind::kMember};
}

// The new argument's code goes in front of the list, so adding a and then b yields b's code
// followed by a's. The argument added first is pushed last and lies directly below the count,
// where the call and array actions expect the first entry.
CodeList PrependArgument(ScriptParseContext& context, CodeList list, ActionAssembler* argument) {
    return CodeList{context.Join(EnsureFragment(context, argument), list.code), list.count + 1};
}

// Names are written as bare text, not as pushes, and in the order of the calls, unlike the
// reversed order of PrependArgument.
CodeList AddFormalName(ScriptParseContext& context, CodeList list, const char* name) {
    ActionAssembler* code = list.code != nullptr ? list.code : context.NewFragment(kSmallFragment);
    code->WriteText(TextOf(name));
    context.Lexer().ReleaseText(name);
    return CodeList{code, list.count + 1};
}

// Each member is a name push followed by its value's code, the pair InitObject takes from the
// stack. The value must leave exactly one entry or the pairs after it shift.
CodeList AddObjectMember(ScriptParseContext& context, CodeList list, const char* name,
                         ActionAssembler* value) {
    ActionAssembler* code = EnsureFragment(context, list.code);
    code->PushString(TextOf(name));
    context.Lexer().ReleaseText(name);
    return CodeList{context.Join(code, value), list.count + 1};
}

ActionAssembler* EmitArrayLiteral(ScriptParseContext& context, CodeList items) {
    ActionAssembler* code = EnsureFragment(context, items.code);
    // The count can be an integer push whatever the target version, since InitArray itself belongs
    // to version 5 and later.
    code->PushInteger(items.count);
    code->AppendOpcode(kActionInitArray);
    return code;
}

ActionAssembler* EmitObjectLiteral(ScriptParseContext& context, CodeList members) {
    ActionAssembler* code = EnsureFragment(context, members.code);
    // This counts name and value pairs, not stack entries: two members leave four entries and a
    // count of 2.
    code->PushInteger(members.count);
    code->AppendOpcode(kActionInitObject);
    return code;
}

// The stack is built as arguments, count, then callee, so the arguments' fragment serves as the
// base and the callee is appended to it. The callee's own fragment is released once its code has
// been taken over. The result is a plain value, so calls can be chained or used as the source of a
// member.
ExpressionReference EmitCall(ScriptParseContext& context, ExpressionReference callee,
                             CodeList arguments) {
    ActionAssembler* code = EnsureFragment(context, arguments.code);
    code->PushInteger(arguments.count);
    AppendInvocation(*code, callee, kActionCallFunction, kActionCallMethod);
    ReleaseReference(context, callee);
    return ValueReference(code);
}

// Same stack layout as EmitCall; only the actions differ, NewObject for a plain name and NewMethod
// for a member or a value.
ExpressionReference EmitNew(ScriptParseContext& context, ExpressionReference callee,
                            CodeList arguments) {
    ActionAssembler* code = EnsureFragment(context, arguments.code);
    code->PushInteger(arguments.count);
    AppendInvocation(*code, callee, kActionNewObject, kActionNewMethod);
    ReleaseReference(context, callee);
    return ValueReference(code);
}

ActionAssembler* EmitBinary(ScriptParseContext& context, BinaryOperator op, ActionAssembler* left,
                            ActionAssembler* right) {
    const OperatorCode operatorCode = CodeOf(op, context.TargetVersion());
    // The join order sets which operand is pushed first. For > and <= the right operand's code
    // therefore runs before the left one's.
    ActionAssembler* code =
        operatorCode.swapOperands ? context.Join(right, left) : context.Join(left, right);
    // Applied after the join so that there is a fragment for the opcode even when neither operand
    // has code.
    code = EnsureFragment(context, code);
    code->AppendOpcode(operatorCode.opcode);
    if (operatorCode.negate) code->AppendOpcode(kActionNot);
    return code;
}

ActionAssembler* EmitUnary(ScriptParseContext& context, UnaryOperator op,
                           ActionAssembler* operand) {
    ActionAssembler* code = EnsureFragment(context, operand);
    switch (op) {
        case UnaryOperator::kVoid:
            // The operand still runs for its effects; its result is dropped and undefined takes
            // its place, so the stack depth is the same as for any other expression.
            code->AppendOpcode(kActionPop);
            PushEmptyValue(*code, kPushUndefined);
            break;
        case UnaryOperator::kTypeOf:
            code->AppendOpcode(kActionTypeOf);
            break;
        case UnaryOperator::kNegate:
            // Negation is a multiplication by -1, with the constant in the form the target version
            // accepts.
            PushMinusOne(*code, context.TargetVersion());
            code->AppendOpcode(kActionMultiply);
            break;
        case UnaryOperator::kBitNot:
            // Exclusive or with -1 flips all 32 bits: 5 becomes -6.
            code->PushInteger(-1);
            code->AppendOpcode(kActionBitXor);
            break;
        case UnaryOperator::kNot:
            code->AppendOpcode(kActionNot);
            break;
    }
    return code;
}

// The reference is deliberately left unread, as deletion needs the name and not the value. Delete
// takes an object and a member name from the stack, Delete2 a name alone.
ActionAssembler* EmitDelete(ScriptParseContext& context, ExpressionReference target) {
    ActionAssembler* code = EnsureFragment(context, ReferenceCode(target));
    code->AppendOpcode(IsMemberReference(target) ? kActionDelete : kActionDelete2);
    return code;
}

// Short-circuits by testing a copy of the left value. When the test decides the result, the branch
// skips the rest and the original left value remains as the result. Otherwise that value is popped
// and the right operand supplies the result, so both paths leave one entry.
ActionAssembler* EmitLogical(ScriptParseContext& context, bool isAnd, ActionAssembler* left,
                             ActionAssembler* right) {
    ActionAssembler* code = EnsureFragment(context, left);
    code->AppendOpcode(kActionPushDuplicate);
    // The If action branches on true. "Or" may stop on a true left side as it is, while "and" must
    // stop on a false one, hence the inversion.
    if (isAnd) code->AppendOpcode(kActionNot);
    // The offset counts from the end of the branch record and covers the one-byte Pop plus the
    // right operand: 6 bytes of right code give 7. The length has to be taken before Join consumes
    // that fragment, and the 64-bit sum cannot wrap.
    AppendBranch(*code, kActionIf, std::int64_t{LengthOf(right)} + 1);
    code->AppendOpcode(kActionPop);
    return context.Join(code, right);
}

// The false part comes first in the code and the condition branches over it, which saves a Not.
// With 8 bytes for the false part and 6 for the true part, If skips 8 + 5 = 13 bytes to reach the
// true part, and the Jump after the false part skips 6 to reach the end.
ActionAssembler* EmitConditional(ScriptParseContext& context, ActionAssembler* condition,
                                 ActionAssembler* whenTrue, ActionAssembler* whenFalse) {
    ActionAssembler* code = EnsureFragment(context, condition);
    // The 5 is the size of the Jump record written below: opcode, two length bytes and a two-byte
    // offset. It must change if that record ever does.
    AppendBranch(*code, kActionIf, std::int64_t{LengthOf(whenFalse)} + 5);
    const std::int64_t trueLength = LengthOf(whenTrue);
    code = context.Join(code, whenFalse);
    AppendBranch(*code, kActionJump, trueLength);
    return context.Join(code, whenTrue);
}

// The left side must leave exactly one value, which the Pop discards before the right side runs.
ActionAssembler* EmitComma(ScriptParseContext& context, ActionAssembler* left,
                           ActionAssembler* right) {
    ActionAssembler* code = EnsureFragment(context, left);
    code->AppendOpcode(kActionPop);
    return context.Join(code, right);
}

// SetVariable as `opcode` means a plain assignment; another opcode is the operator of a compound
// one. For x += 2 with `keep` in version 5 the code is "x", "x" GetVariable, 2, Add2,
// StoreRegister 0, SetVariable, push register 0. The first "x" stays at the bottom as the place to
// store to.
ActionAssembler* EmitAssign(ExpressionReference target, std::int32_t opcode, ActionAssembler* value,
                            int keep, ScriptParseContext& context) {
    const bool modern = context.TargetVersion() >= 5;
    ActionAssembler* code = context.NewFragment(kReferenceFragment);
    AppendReferenceCode(*code, target, false);
    if (opcode != kActionSetVariable) AppendReferenceCode(*code, target, true);
    if (value != nullptr) code->AppendCode(*value);
    if (opcode != kActionSetVariable) code->AppendOpcode(static_cast<std::uint8_t>(opcode));
    // Must come before the store, which takes the value off the stack. With `keep` at 0 nothing is
    // left behind, as a statement needs.
    if (keep != 0 && modern) AppendStoreRegisterZero(*code);
    code->AppendOpcode(IsNameReference(target) ? kActionSetVariable : kActionSetMember);
    if (keep != 0) {
        if (modern) {
            code->PushRegister(0);
        } else {
            // Without the register the assigned value is fetched again by reading the target,
            // which runs the target's code once more.
            AppendReferenceCode(*code, target, true);
        }
    }
    context.ReleaseFragment(value);
    // Released only here because the target's code may have been written three times above: as the
    // place to store, as the old value and as the result.
    ReleaseReference(context, target);
    return code;
}

// Leaves one value in both forms. With x at 4, x++ pushes 4 as the result, then "x" and 4,
// increments to 5 and stores it, and the first 4 remains. For ++x the new value 5 is kept through
// register 0, or read back below version 5.
ActionAssembler* EmitIncrementDecrement(ExpressionReference target, std::uint8_t opcode,
                                        int postfix, ScriptParseContext& context) {
    const bool modern = context.TargetVersion() >= 5;
    ActionAssembler* code = context.NewFragment(kReferenceFragment);
    // Pushed before the store's own operands, so it lies beneath them and survives the assignment
    // as the old value.
    if (postfix != 0) AppendReferenceCode(*code, target, true);
    AppendReferenceCode(*code, target, false);
    AppendReferenceCode(*code, target, true);
    if (modern) {
        code->AppendOpcode(opcode);
    } else {
        code->PushString("1");
        // Anything other than Increment is taken as a decrement.
        code->AppendOpcode(opcode == kActionIncrement ? kActionAdd : kActionSubtract);
    }
    if (postfix == 0 && modern) AppendStoreRegisterZero(*code);
    code->AppendOpcode(IsNameReference(target) ? kActionSetVariable : kActionSetMember);
    if (postfix == 0) {
        if (modern) {
            code->PushRegister(0);
        } else {
            AppendReferenceCode(*code, target, true);
        }
    }
    ReleaseReference(context, target);
    return code;
}

// Returns 1 after pushing the number of a built-in property, or 0 with nothing written, so the
// caller can fall back to another form. The match ignores case and looks at no more than two
// characters after the underscore: "_x" gives 0, "_xscale" gives 2 and "_xmouse" gives 20.
int PushPropertyIndex(ActionAssembler& code, const char* name, std::int32_t targetVersion) {
    if (name == nullptr || name[0] != '_' || name[1] == '\0') return 0;
    const auto lower = [name](int i) { return CharToLowerA(name[i]); };
    const char first = lower(1);
    // The check above guarantees a character at position 1, so position 2 is at worst the
    // terminator and reading it stays within the string.
    const char second = name[2] != '\0' ? lower(2) : '\0';
    int index = -1;
    switch (first) {
        case 'x':
            index = second == '\0' ? 0 : second == 's' ? 2 : 20;
            break;
        case 'y':
            index = second == '\0' ? 1 : second == 's' ? 3 : 21;
            break;
        case 'c':
            index = 4;
            break;
        case 't':
            index = second == 'a' ? 11 : 5;
            break;
        case 'a':
            index = 6;
            break;
        case 'v':
            index = 7;
            break;
        case 'w':
            index = 8;
            break;
        case 'h':
            index = second == 'e' ? 9 : 16;
            break;
        case 'r':
            index = 10;
            break;
        case 'f':
            index = second == 'o' ? 17 : 12;
            break;
        case 'n':
            index = 13;
            break;
        case 'd':
            index = 14;
            break;
        case 'u':
            index = 15;
            break;
        case 's':
            index = 18;
            break;
        case 'q':
            index = 19;
            break;
        default:
            return 0;
    }
    if (targetVersion >= 5) {
        // The property number is pushed as a 32-bit float, low half first. Number 2 is 2.0, bits
        // 0x40000000, and is written as 0x0000 and then 0x4000.
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(index));
        code.AppendOpcode(kActionPush);
        code.WriteU8(kPushFloat);
        code.WriteU16(bits & 0xFFFF);
        code.WriteU16(bits >> 16);
        code.CloseRecord();
    } else {
        std::array<char, 16> digits{};
        IntToStrA(index, digits, 10);
        code.PushString(digits.data());
    }
    return 1;
}

// Boolean pushes start with version 5; older targets get the text "1" or "0". Any nonzero value
// counts as true.
void PushTruth(ActionAssembler& code, int value, std::int32_t targetVersion) {
    if (targetVersion >= 5) {
        code.PushBoolean(value != 0 ? 1 : 0);
    } else {
        code.PushString(value != 0 ? "1" : "0");
    }
}

void PushMinusOne(ActionAssembler& code, std::int32_t targetVersion) {
    if (targetVersion >= 5) {
        code.PushInteger(-1);
    } else {
        code.PushString("-1");
    }
}

// Meant for types that are complete with the type byte alone, such as null and undefined. A type
// that carries data would leave the record short.
void PushEmptyValue(ActionAssembler& code, std::uint8_t type) {
    code.AppendOpcode(kActionPush);
    code.WriteU8(type);
    code.CloseRecord();
}

// Writes an If or Jump whose offset counts from the end of this record: 0 continues with the next
// action and a positive number skips that many bytes. Callers must therefore know the exact length
// of the code they are about to append.
void AppendBranch(ActionAssembler& code, std::uint8_t opcode, std::int64_t offset) {
    code.AppendOpcode(opcode);
    code.WriteBranchOffset(offset);
    code.CloseRecord();
}

}  // namespace quenvar
