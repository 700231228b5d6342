// Action code for statements: declarations, conditionals, loops, `switch`, `with`,
// `tellTarget`, `return`, `break` and `continue`. As in expression_code.h, every function
// consumes the fragments and saved texts it is given; a null fragment is a statement without
// code. Loops and `switch` resolve the break, continue and return markers of their bodies as
// soon as their code is complete.
#pragma once

#include "engine/script/script_parse_context.h"

namespace quenvar {

// An expression whose value is not used: its code and Pop (null for null).
ActionAssembler* EmitDiscard(ActionAssembler* expression);
// `var name` (DefineLocal2) or `var name = value` (DefineLocal).
ActionAssembler* EmitVarDeclaration(ScriptParseContext& context, const char* name,
                                    ActionAssembler* value);
// A DefineFunction record (an anonymous function has a null name) followed by the body.
// A `break` or `continue` left in the body has no loop around it inside the function.
ActionAssembler* EmitFunction(ScriptParseContext& context, const char* name, CodeList formals,
                              ActionAssembler* body);

ActionAssembler* EmitIf(ScriptParseContext& context, ActionAssembler* condition,
                        ActionAssembler* body);
ActionAssembler* EmitIfElse(ScriptParseContext& context, ActionAssembler* condition,
                            ActionAssembler* whenTrue, ActionAssembler* whenFalse);
ActionAssembler* EmitWhile(ScriptParseContext& context, ActionAssembler* condition,
                           ActionAssembler* body);
ActionAssembler* EmitDoWhile(ScriptParseContext& context, ActionAssembler* body,
                             ActionAssembler* condition);
// The loop of the three-clause `for` (its first clause is written before it).
ActionAssembler* EmitLoop(ActionAssembler* condition, ActionAssembler* step, ActionAssembler* body,
                          ScriptParseContext& context);
// for (name in object) body, `declared` for the `var` form.
ActionAssembler* EmitForIn(int declared, const char* name, ActionAssembler* object,
                           ActionAssembler* body, ScriptParseContext& context);
ActionAssembler* EmitSwitch(ActionAssembler* subject, CaseList* cases, ScriptParseContext& context);
ActionAssembler* EmitWith(ScriptParseContext& context, ActionAssembler* object,
                          ActionAssembler* body);
ActionAssembler* EmitTellTarget(ScriptParseContext& context, ActionAssembler* target,
                                ActionAssembler* body);

ActionAssembler* EmitBreak(ScriptParseContext& context);
ActionAssembler* EmitContinue(ScriptParseContext& context);
// The return group, then the value's code (null: none) and Return.
ActionAssembler* EmitReturn(ActionAssembler* value, ScriptParseContext& context);

}  // namespace quenvar
