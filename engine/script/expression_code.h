// Action code for expressions: literals, references, member access, calls, `new`, operators
// and assignments. Every function consumes the fragments and saved texts it is given (they end
// up inside its result or go back to the context) and never fails: code that does not fit is
// recorded in the fragment's error bits.
#pragma once

#include <cstdint>

#include "engine/script/script_opcodes.h"
#include "engine/script/script_parse_context.h"

namespace quenvar {

enum class BinaryOperator {
    kMultiply,
    kDivide,
    kModulo,
    kAdd,
    kSubtract,
    kStringAdd,
    kShiftLeft,
    kShiftRight,
    kShiftRightUnsigned,
    kLess,
    kGreater,
    kLessEqual,
    kGreaterEqual,
    kStringLess,
    kStringGreater,
    kStringLessEqual,
    kStringGreaterEqual,
    kEquals,
    kNotEquals,
    kStrictEquals,
    kStringEquals,
    kStringNotEquals,
    kBitAnd,
    kBitXor,
    kBitOr,
    kInstanceOf,
};

enum class UnaryOperator { kVoid, kTypeOf, kNegate, kBitNot, kNot };

// Literals: value references (identifiers: name references) in new fragments.
ExpressionReference PushNullLiteral(ScriptParseContext& context);
ExpressionReference PushBooleanLiteral(ScriptParseContext& context, std::int32_t value);
ExpressionReference PushIntegerLiteral(ScriptParseContext& context, std::int32_t value);
ExpressionReference PushDoubleLiteral(ScriptParseContext& context, double value);
ExpressionReference PushStringLiteral(ScriptParseContext& context, const char* text);
ExpressionReference MakeNameReference(ScriptParseContext& context, const char* name);
ExpressionReference ValueReference(ActionAssembler* code);

// The code of whichever slot is set.
ActionAssembler* ReferenceCode(const ExpressionReference& reference);
// The reference's code followed by its read (GetVariable, GetMember, nothing for a value).
ActionAssembler* ReadReference(ScriptParseContext& context, ExpressionReference reference);

// source '.' name: the source read, then the name pushed.
ExpressionReference MakeMemberReference(ScriptParseContext& context, ExpressionReference source,
                                        const char* name);
// source '.' keyword: as above with the member name the keyword stands for.
ExpressionReference MakeKeywordMember(ScriptParseContext& context, ExpressionReference source,
                                      const char* memberName);
// source '[' list ']': the source read, then the list's code.
ExpressionReference MakeIndexReference(ScriptParseContext& context, ExpressionReference source,
                                       CodeList index);

// Argument lists are built last argument first.
CodeList PrependArgument(ScriptParseContext& context, CodeList list, ActionAssembler* argument);
// Formal parameter names, each followed by a 0 byte.
CodeList AddFormalName(ScriptParseContext& context, CodeList list, const char* name);
// Object members in source order: name pushed, then the value.
CodeList AddObjectMember(ScriptParseContext& context, CodeList list, const char* name,
                         ActionAssembler* value);
ActionAssembler* EmitArrayLiteral(ScriptParseContext& context, CodeList items);
ActionAssembler* EmitObjectLiteral(ScriptParseContext& context, CodeList members);

// callee '(' arguments ')': CallFunction through a name, CallMethod through a member; a callee
// that is a value (a call's result, a parenthesised expression) is called as a function object.
ExpressionReference EmitCall(ScriptParseContext& context, ExpressionReference callee,
                             CodeList arguments);
// new callee '(' arguments ')', and `new callee` with an empty list.
ExpressionReference EmitNew(ScriptParseContext& context, ExpressionReference callee,
                            CodeList arguments);

ActionAssembler* EmitBinary(ScriptParseContext& context, BinaryOperator op, ActionAssembler* left,
                            ActionAssembler* right);
ActionAssembler* EmitUnary(ScriptParseContext& context, UnaryOperator op, ActionAssembler* operand);
ActionAssembler* EmitDelete(ScriptParseContext& context, ExpressionReference target);
// "&&"/and (`isAnd`) and "||"/or: the right operand runs only when the left does not decide.
ActionAssembler* EmitLogical(ScriptParseContext& context, bool isAnd, ActionAssembler* left,
                             ActionAssembler* right);
ActionAssembler* EmitConditional(ScriptParseContext& context, ActionAssembler* condition,
                                 ActionAssembler* whenTrue, ActionAssembler* whenFalse);
// a ',' b: a's value popped, b's kept.
ActionAssembler* EmitComma(ScriptParseContext& context, ActionAssembler* left,
                           ActionAssembler* right);

// Assignment with the operator's opcode (kActionSetVariable for '='); with `keep` the assigned
// value stays on the stack as the expression's result.
ActionAssembler* EmitAssign(ExpressionReference target, std::int32_t opcode, ActionAssembler* value,
                            int keep, ScriptParseContext& context);
// "++" (kActionIncrement) or "--" (kActionDecrement); the postfix form leaves the old value,
// the prefix form the new one.
ActionAssembler* EmitIncrementDecrement(ExpressionReference target, std::uint8_t opcode,
                                        int postfix, ScriptParseContext& context);

// Pushes the number of the movie-clip property `name` (a float from version 5, its decimal
// text below): 1, or 0 when the name is no property (nothing pushed).
int PushPropertyIndex(ActionAssembler& code, const char* name, std::int32_t targetVersion);

// A value of true or false as the target version pushes it.
void PushTruth(ActionAssembler& code, int value, std::int32_t targetVersion);
// Pushes -1 (an integer from version 5, the text "-1" below).
void PushMinusOne(ActionAssembler& code, std::int32_t targetVersion);
// A Push record of one value without data (null, undefined).
void PushEmptyValue(ActionAssembler& code, std::uint8_t type);
// A Jump or If record with its 16-bit offset (range-checked by the assembler).
void AppendBranch(ActionAssembler& code, std::uint8_t opcode, std::int64_t offset);

}  // namespace quenvar
