/* The script grammar. LALR(1), no syntax tree: each action builds the action code of its
   construct at once from the code fragments of its parts (expression_code.h,
   statement_code.h, builtin_code.h) and gives the fragments it consumed back to the pool. */

%require "3.8"
%define api.pure full
%define api.prefix {qvscript}
%define api.token.prefix {kTok}
%define parse.error custom
%param {quenvar::ScriptParseContext* context}

/* The grammar has exactly five conflicts, pinned by the build (run_bison.cmake: Bison's
   %expect cannot pin a reduce/reduce conflict of an LALR parser). Shift/reduce, resolved by
   shifting: '{' '}' as a statement (EmptyBlock, not an empty object), a built-in statement
   before ';', a statement-level assignment, and the dangling else. Reduce/reduce: an
   anonymous function before ';' is an AssignmentExpression (the earlier production). */

%code requires {
#include "engine/script/script_parse_context.h"
#define QVSCRIPTSTYPE quenvar::ScriptValue
// Plain data: the parser may move its stacks when they grow (up to 10000 entries).
#define QVSCRIPTSTYPE_IS_TRIVIAL 1
}

%code {
#include <string>

#include "engine/script/builtin_code.h"
#include "engine/script/expression_code.h"
#include "engine/script/statement_code.h"

namespace {

using namespace quenvar;

int qvscriptlex(ScriptValue* value, ScriptParseContext* context);
void qvscripterror(ScriptParseContext* context, const char* message);

}  // namespace

#define CTX (*context)
}

/* Tokens in the scanner's numbering (script_tokens.h), which is also the order of the token
   table that syntax errors name expected tokens from. */
%token <integer> BOOLEAN "boolean"
%token <integer> INTEGER "integer"
%token <number> DOUBLE "double"
%token <text> IDENTIFIER "identifier"
%token <text> STRING "string"
%token NULL "null" VAR "var" NEW "new" DELETE "delete" FUNCTION "function" RETURN "return"
%token IF "if" ELSE "else" FOR "for" IN "in" WHILE "while" DO "do" WITH "with" EVAL "eval"
%token TYPEOF "typeof" INSTANCEOF "instanceof" VOID "void" SWITCH "switch" CASE "case"
%token DEFAULT "default" BREAK "break" CONTINUE "continue"
%token RANDOM "random" GETTIMER "getTimer" TRACE "trace" INT "int" CONCAT "concat"
%token LENGTH "length" SUBSTRING "subString" ORD "ord" CHR "chr" MBLENGTH "mbLength"
%token MBSUBSTRING "mbSubString" MBORD "mbOrd" MBCHR "mbChr" GETURL "getUrl"
%token NEXTFRAME "nextFrame" PREVFRAME "prevFrame" PLAY "play" STOP "stop"
%token TOGLEQUALITY "togleQuality" STOPSOUNDS "stopSounds" CALLFRAME "callFrame"
%token LOADVARIABLES "loadVariables" LOADVARIABLESNUM "loadVariablesNum"
%token LOADMOVIE "loadMovie" LOADMOVIENUM "loadMovieNum"
%token DUPLICATEMOVIECLIP "duplicateMovieClip" REMOVEMOVIECLIP "removeMovieClip"
%token STARTDRAG "startDrag" STOPDRAG "stopDrag" GOTOANDPLAY "gotoAndPlay"
%token GOTOANDSTOP "gotoAndStop" GETVERSION "getVersion" UNLOADMOVIE "unloadMovie"
%token UNLOADMOVIENUM "unloadMovieNum" PRINT "print" PRINTNUM "printNum"
%token PRINTASBITMAP "printAsBitmap" PRINTASBITMAPNUM "printAsBitmapNum"
%token FSCOMMAND2 "fscommand2" FSCOMMAND "fsCommand" GETPROPERTY "getProperty"
%token SETPROPERTY "setProperty" TELLTARGET "tellTarget" SET "set" ASM "__asm"
%token EQ "eq" NE "ne" LT "lt" LE "le" GT "gt" GE "ge" ADD "add" AND "and" OR "or"
%token INCREMENT "++" DECREMENT "--" LESS_EQUAL "<=" GREATER_EQUAL ">=" EQUAL "=="
%token NOT_EQUAL "!=" LOGICAL_AND "&&" LOGICAL_OR "||" MULTIPLY_ASSIGN "*="
%token DIVIDE_ASSIGN "/=" ADD_ASSIGN "+=" SUBTRACT_ASSIGN "-=" AND_ASSIGN "&="
%token OR_ASSIGN "|=" MODULO_ASSIGN "%=" XOR_ASSIGN "^=" SHIFT_LEFT "<<" SHIFT_RIGHT ">>"
%token SHIFT_RIGHT_UNSIGNED ">>>" SHIFT_LEFT_ASSIGN "<<=" SHIFT_RIGHT_ASSIGN ">>="
%token SHIFT_RIGHT_UNSIGNED_ASSIGN ">>>=" STRICT_EQUAL "==="
%token ';' '<' '>' '=' '+' '-' '&' '|' '^' '*' '/' '%' '!' '(' ')' '[' ']' '{' '}' ',' '.'
%token '?' ':' '~'

/* The two-operand operators, loosest first. One rule for all of them keeps the parser from
   stepping through a level per operator class for every operand. */
%left LOGICAL_OR OR
%left LOGICAL_AND AND
%left '|'
%left '^'
%left '&'
%left EQUAL NOT_EQUAL STRICT_EQUAL EQ NE
%left '<' '>' LESS_EQUAL GREATER_EQUAL LT GT LE GE
%left SHIFT_LEFT SHIFT_RIGHT SHIFT_RIGHT_UNSIGNED
%left '+' '-' ADD
%left '*' '/' '%'
%left INSTANCEOF

%type <code> Stmts Stmt EmptyBlock Block ReturnStmt VarStmt VarStmtInFor VarList VarDecl
%type <code> FunctDecl FunctDeclStmts FunctDeclStmt AnonymFunctDecl BuiltInVoidFunct
%type <code> BuiltInFunct Level IfStmt SwitchStmt IterStmt WithStmt BreakStmt ContinueStmt
%type <code> UnaryExpression BinaryExpression AssignmentExpression
%type <code> AnonymFunctDeclAssignmentExpression Expression OptionalExpression
%type <list> FunctFormalList FunctArgList ObjectInitArgList
%type <integer> AssignmentOperator UrlMethod
%type <cases> SwitchCases
%type <caseEntry> CaseStmt
%type <ref> MemberExpression NewExpression CallExpression
%type <ref> LeftHandSideExpression

%%

program
    : %empty
    | Items
    | error ';'
    ;

Items
    : Items DeclOrStmt
    | DeclOrStmt
    ;

DeclOrStmt
    : Stmt { CTX.AppendStatementCode($1); }
    | FunctDecl { CTX.AppendFunctionCode($1); }
    ;

Stmts
    : Stmts Stmt { $$ = CTX.Join($1, $2); }
    | Stmt { $$ = $1 != nullptr ? $1 : CTX.NewFragment(kSmallFragment); }
    ;

Stmt
    : ';' { $$ = nullptr; }
    | EmptyBlock
    | Block
    | ReturnStmt
    | IfStmt
    | IterStmt
    | WithStmt
    | SwitchStmt
    | BreakStmt ';'
    | ContinueStmt ';'
    | VarStmt
    | BuiltInVoidFunct ';'
    | LeftHandSideExpression AssignmentOperator AssignmentExpression ';'
        { $$ = EmitAssign($1, $2, $3, 0, CTX); }
    | AssignmentExpression ';' { $$ = EmitDiscard($1); }
    | AnonymFunctDeclAssignmentExpression { $$ = EmitDiscard($1); }
    | TELLTARGET '(' AssignmentExpression ')' '{' Stmts '}' { $$ = EmitTellTarget(CTX, $3, $6); }
    ;

EmptyBlock
    : '{' '}' { $$ = nullptr; }
    ;

Block
    : '{' Stmts '}' { $$ = $2; }
    ;

ReturnStmt
    : RETURN ';' { $$ = EmitReturn(nullptr, CTX); }
    | RETURN AssignmentExpression ';' { $$ = EmitReturn($2, CTX); }
    | RETURN AnonymFunctDeclAssignmentExpression { $$ = EmitReturn($2, CTX); }
    ;

VarStmt
    : VAR VarList ';' { $$ = $2; }
    | VAR IDENTIFIER '=' AnonymFunctDeclAssignmentExpression
        { $$ = EmitVarDeclaration(CTX, $2, $4); }
    | VAR VarList ',' IDENTIFIER '=' AnonymFunctDeclAssignmentExpression
        { $$ = CTX.Join($2, EmitVarDeclaration(CTX, $4, $6)); }
    ;

VarStmtInFor
    : VAR VarList { $$ = $2; }
    | VAR IDENTIFIER '=' AnonymFunctDeclAssignmentExpression
        { $$ = EmitVarDeclaration(CTX, $2, $4); }
    | VAR VarList ',' IDENTIFIER '=' AnonymFunctDeclAssignmentExpression
        { $$ = CTX.Join($2, EmitVarDeclaration(CTX, $4, $6)); }
    ;

VarList
    : VarList ',' VarDecl { $$ = CTX.Join($1, $3); }
    | VarDecl
    ;

VarDecl
    : IDENTIFIER '=' AssignmentExpression { $$ = EmitVarDeclaration(CTX, $1, $3); }
    | IDENTIFIER { $$ = EmitVarDeclaration(CTX, $1, nullptr); }
    ;

FunctDecl
    : FUNCTION IDENTIFIER '(' FunctFormalList ')' '{' FunctBodyStart '}'
        { CTX.LeaveFunctionBody(); $$ = EmitFunction(CTX, $2, $4, nullptr); }
    | FUNCTION IDENTIFIER '(' FunctFormalList ')' '{' FunctBodyStart FunctDeclStmts '}'
        { CTX.LeaveFunctionBody(); $$ = EmitFunction(CTX, $2, $4, $8); }
    ;

FunctBodyStart
    : %empty { CTX.EnterFunctionBody(); }
    ;

ForInBodyStart
    : %empty { CTX.EnterForInBody(); }
    ;

FunctDeclStmts
    : FunctDeclStmts FunctDeclStmt { $$ = CTX.Join($1, $2); }
    | FunctDeclStmt { $$ = $1 != nullptr ? $1 : CTX.NewFragment(kSmallFragment); }
    ;

FunctDeclStmt
    : Stmt
    | FunctDecl
    ;

FunctFormalList
    : FunctFormalList ',' IDENTIFIER { $$ = AddFormalName(CTX, $1, $3); }
    | IDENTIFIER { $$ = AddFormalName(CTX, CodeList{}, $1); }
    | %empty { $$ = CodeList{}; }
    ;

FunctArgList
    : FunctArgList ',' AssignmentExpression { $$ = PrependArgument(CTX, $1, $3); }
    | AssignmentExpression { $$ = PrependArgument(CTX, CodeList{}, $1); }
    | %empty { $$ = CodeList{}; }
    ;

ObjectInitArgList
    : ObjectInitArgList ',' IDENTIFIER ':' AssignmentExpression
        { $$ = AddObjectMember(CTX, $1, $3, $5); }
    | IDENTIFIER ':' AssignmentExpression { $$ = AddObjectMember(CTX, CodeList{}, $1, $3); }
    | %empty { $$ = CodeList{}; }
    ;

AnonymFunctDecl
    : FUNCTION '(' FunctFormalList ')' '{' FunctBodyStart '}'
        { CTX.LeaveFunctionBody(); $$ = EmitFunction(CTX, nullptr, $3, nullptr); }
    | FUNCTION '(' FunctFormalList ')' '{' FunctBodyStart FunctDeclStmts '}'
        { CTX.LeaveFunctionBody(); $$ = EmitFunction(CTX, nullptr, $3, $7); }
    ;

BuiltInVoidFunct
    : TRACE '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kTrace, {$3}); }
    | SET '(' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kSet, {$3, $5}); }
    | GETURL '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kGetUrl, {$3}); }
    | GETURL '(' AssignmentExpression ',' AssignmentExpression UrlMethod ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kGetUrl, {$3, $5}, $6); }
    | LOADVARIABLES '(' AssignmentExpression ',' AssignmentExpression UrlMethod ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kLoadVariables, {$3, $5}, $6); }
    | LOADVARIABLESNUM '(' AssignmentExpression ',' Level UrlMethod ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kLoadVariablesNum, {$3, $5}, $6); }
    | CALLFRAME '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kCallFrame, {$3}); }
    | STARTDRAG '(' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kStartDrag, {$3, $5}); }
    | STARTDRAG '(' AssignmentExpression ',' AssignmentExpression ',' AssignmentExpression ','
      AssignmentExpression ',' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kStartDrag, {$3, $5, $7, $9, $11, $13}); }
    | STOPDRAG '(' ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kStopDrag, {}); }
    | DUPLICATEMOVIECLIP '(' AssignmentExpression ',' AssignmentExpression ','
      AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kDuplicateMovieClip, {$3, $5, $7}); }
    | REMOVEMOVIECLIP '(' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kRemoveMovieClip, {$3}); }
    | NEXTFRAME '(' ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kNextFrame, {}); }
    | PREVFRAME '(' ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kPrevFrame, {}); }
    | PLAY '(' ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kPlay, {}); }
    | STOP '(' ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kStop, {}); }
    | STOPSOUNDS '(' ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kStopSounds, {}); }
    | TOGLEQUALITY '(' ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kToggleQuality, {}); }
    | GOTOANDPLAY '(' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kGotoAndPlay, {$3}); }
    | GOTOANDPLAY '(' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kGotoAndPlay, {$3, $5}); }
    | GOTOANDSTOP '(' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kGotoAndStop, {$3}); }
    | GOTOANDSTOP '(' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kGotoAndStop, {$3, $5}); }
    | LOADMOVIE '(' AssignmentExpression ',' AssignmentExpression UrlMethod ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kLoadMovie, {$3, $5}, $6); }
    | LOADMOVIENUM '(' AssignmentExpression ',' Level UrlMethod ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kLoadMovieNum, {$3, $5}, $6); }
    | UNLOADMOVIE '(' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kUnloadMovie, {$3}); }
    | UNLOADMOVIENUM '(' Level ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kUnloadMovieNum, {$3}); }
    | PRINT '(' AssignmentExpression ',' STRING ')'
        { $$ = EmitPrintUrl("print:", $3, $5, CTX); }
    | PRINTNUM '(' Level ',' STRING ')' { $$ = EmitPrintUrl("print:", $3, $5, CTX); }
    | PRINTASBITMAP '(' AssignmentExpression ',' STRING ')'
        { $$ = EmitPrintUrl("printasbitmap:", $3, $5, CTX); }
    | PRINTASBITMAPNUM '(' Level ',' STRING ')'
        { $$ = EmitPrintUrl("printasbitmap:", $3, $5, CTX); }
    | FSCOMMAND '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kFsCommand, {$3}); }
    | FSCOMMAND '(' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kFsCommand, {$3, $5}); }
    | SETPROPERTY '(' AssignmentExpression ',' IDENTIFIER ',' AssignmentExpression ')'
        { $$ = EmitSetProperty(CTX, $3, $5, $7); }
    | ASM '(' STRING ')' { $$ = EmitInlineBytes($3, CTX); }
    ;

BuiltInFunct
    : EVAL '(' Expression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kEval, {$3}); }
    | RANDOM '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kRandom, {$3}); }
    | GETVERSION '(' ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kGetVersion, {}); }
    | GETTIMER '(' ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kGetTimer, {}); }
    | INT '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kInt, {$3}); }
    | CONCAT '(' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kConcat, {$3, $5}); }
    | LENGTH '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kLength, {$3}); }
    | ORD '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kOrd, {$3}); }
    | CHR '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kChr, {$3}); }
    | SUBSTRING '(' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kSubString, {$3, $5}); }
    | SUBSTRING '(' AssignmentExpression ',' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kSubString, {$3, $5, $7}); }
    | MBLENGTH '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kMbLength, {$3}); }
    | MBORD '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kMbOrd, {$3}); }
    | MBCHR '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kMbChr, {$3}); }
    | MBSUBSTRING '(' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kMbSubString, {$3, $5}); }
    | MBSUBSTRING '(' AssignmentExpression ',' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kMbSubString, {$3, $5, $7}); }
    | GETPROPERTY '(' AssignmentExpression ',' IDENTIFIER ')'
        { $$ = EmitGetProperty(CTX, $3, $5); }
    | FSCOMMAND2 '(' AssignmentExpression ')' { $$ = EmitBuiltIn(CTX, BuiltIn::kFsCommand2, {$3}); }
    | FSCOMMAND2 '(' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kFsCommand2, {$3, $5}); }
    | FSCOMMAND2 '(' AssignmentExpression ',' AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kFsCommand2, {$3, $5, $7}); }
    | FSCOMMAND2 '(' AssignmentExpression ',' AssignmentExpression ',' AssignmentExpression ','
      AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kFsCommand2, {$3, $5, $7, $9}); }
    | FSCOMMAND2 '(' AssignmentExpression ',' AssignmentExpression ',' AssignmentExpression ','
      AssignmentExpression ',' AssignmentExpression ')'
        { $$ = EmitBuiltIn(CTX, BuiltIn::kFsCommand2, {$3, $5, $7, $9, $11}); }
    ;

UrlMethod
    : %empty { $$ = 0; }
    | ',' STRING { $$ = UrlMethodFlags(CTX, $2); }
    ;

Level
    : AssignmentExpression { $$ = EmitLevel(CTX, $1); }
    ;

IfStmt
    : IF '(' Expression ')' Stmt ELSE Stmt { $$ = EmitIfElse(CTX, $3, $5, $7); }
    | IF '(' Expression ')' Stmt { $$ = EmitIf(CTX, $3, $5); }
    ;

SwitchStmt
    : SWITCH '(' AssignmentExpression ')' '{' '}' { $$ = EmitDiscard($3); }
    | SWITCH '(' AssignmentExpression ')' '{' SwitchCases '}' { $$ = EmitSwitch($3, $6, CTX); }
    ;

SwitchCases
    : SwitchCases CaseStmt { $$ = CTX.AddCase($1, $2); }
    | CaseStmt { $$ = CTX.AddCase(CTX.NewCaseList(), $1); }
    ;

CaseStmt
    : DEFAULT ':' { $$ = CaseEntry{nullptr, nullptr}; }
    | DEFAULT ':' Stmts { $$ = CaseEntry{nullptr, $3}; }
    | CASE AssignmentExpression ':' { $$ = CaseEntry{$2, nullptr}; }
    | CASE AssignmentExpression ':' Stmts { $$ = CaseEntry{$2, $4}; }
    ;

IterStmt
    : WHILE '(' Expression ')' Stmt { $$ = EmitWhile(CTX, $3, $5); }
    | DO Stmt WHILE '(' Expression ')' { $$ = EmitDoWhile(CTX, $2, $5); }
    | FOR '(' IDENTIFIER IN AssignmentExpression ')' ForInBodyStart Stmt
        { CTX.LeaveForInBody(); $$ = EmitForIn(0, $3, $5, $8, CTX); }
    | FOR '(' VAR IDENTIFIER IN AssignmentExpression ')' ForInBodyStart Stmt
        { CTX.LeaveForInBody(); $$ = EmitForIn(1, $4, $6, $9, CTX); }
    | FOR '(' VarStmtInFor ';' OptionalExpression ';' OptionalExpression ')' Stmt
        { $$ = CTX.Join($3, EmitLoop($5, $7, $9, CTX)); }
    | FOR '(' OptionalExpression ';' OptionalExpression ';' OptionalExpression ')' Stmt
        { $$ = CTX.Join(EmitDiscard($3), EmitLoop($5, $7, $9, CTX)); }
    ;

WithStmt
    : WITH '(' Expression ')' '{' Stmts '}' { $$ = EmitWith(CTX, $3, $6); }
    ;

BreakStmt
    : BREAK { $$ = EmitBreak(CTX); }
    ;

ContinueStmt
    : CONTINUE { $$ = EmitContinue(CTX); }
    ;

/* The primary expressions are member expressions of their own: one step less per operand. */
MemberExpression
    : NULL { $$ = PushNullLiteral(CTX); }
    | BOOLEAN { $$ = PushBooleanLiteral(CTX, $1); }
    | INTEGER { $$ = PushIntegerLiteral(CTX, $1); }
    | DOUBLE { $$ = PushDoubleLiteral(CTX, $1); }
    | STRING { $$ = PushStringLiteral(CTX, $1); }
    | IDENTIFIER { $$ = MakeNameReference(CTX, $1); }
    | '[' FunctArgList ']' { $$ = ValueReference(EmitArrayLiteral(CTX, $2)); }
    | '{' ObjectInitArgList '}' { $$ = ValueReference(EmitObjectLiteral(CTX, $2)); }
    | '(' Expression ')' { $$ = ValueReference($2); }
    | BuiltInVoidFunct { $$ = ValueReference(EmitStatementValue(CTX, $1)); }
    | BuiltInFunct { $$ = ValueReference($1); }
    | MemberExpression '[' FunctArgList ']' { $$ = MakeIndexReference(CTX, $1, $3); }
    | MemberExpression '.' IDENTIFIER { $$ = MakeMemberReference(CTX, $1, $3); }
    | FUNCTION '.' IDENTIFIER { $$ = MakeMemberReference(CTX, MakeNameReference(CTX, "function"), $3); }
    | MemberExpression '.' RANDOM { $$ = MakeKeywordMember(CTX, $1, "random"); }
    | MemberExpression '.' GETTIMER { $$ = MakeKeywordMember(CTX, $1, "getTimer"); }
    | MemberExpression '.' LENGTH { $$ = MakeKeywordMember(CTX, $1, "length"); }
    | MemberExpression '.' CONCAT { $$ = MakeKeywordMember(CTX, $1, "concat"); }
    | MemberExpression '.' INT { $$ = MakeKeywordMember(CTX, $1, "int"); }
    | MemberExpression '.' ORD { $$ = MakeKeywordMember(CTX, $1, "ord"); }
    | MemberExpression '.' CHR { $$ = MakeKeywordMember(CTX, $1, "chr"); }
    | MemberExpression '.' GETURL { $$ = MakeKeywordMember(CTX, $1, "getURL"); }
    | MemberExpression '.' NEXTFRAME { $$ = MakeKeywordMember(CTX, $1, "nextFrame"); }
    | MemberExpression '.' PREVFRAME { $$ = MakeKeywordMember(CTX, $1, "prevFrame"); }
    | MemberExpression '.' PLAY { $$ = MakeKeywordMember(CTX, $1, "play"); }
    | MemberExpression '.' STOP { $$ = MakeKeywordMember(CTX, $1, "stop"); }
    | MemberExpression '.' TOGLEQUALITY { $$ = MakeKeywordMember(CTX, $1, "toggleQuality"); }
    | MemberExpression '.' STOPSOUNDS { $$ = MakeKeywordMember(CTX, $1, "stopSounds"); }
    | MemberExpression '.' SUBSTRING { $$ = MakeKeywordMember(CTX, $1, "subString"); }
    | MemberExpression '.' LOADVARIABLES { $$ = MakeKeywordMember(CTX, $1, "loadVariables"); }
    | MemberExpression '.' LOADVARIABLESNUM
        { $$ = MakeKeywordMember(CTX, $1, "loadVariablesNum"); }
    | MemberExpression '.' LOADMOVIE { $$ = MakeKeywordMember(CTX, $1, "loadMovie"); }
    | MemberExpression '.' LOADMOVIENUM { $$ = MakeKeywordMember(CTX, $1, "loadMovieNum"); }
    | MemberExpression '.' CALLFRAME { $$ = MakeKeywordMember(CTX, $1, "callFrame"); }
    | MemberExpression '.' STARTDRAG { $$ = MakeKeywordMember(CTX, $1, "startdrag"); }
    | MemberExpression '.' STOPDRAG { $$ = MakeKeywordMember(CTX, $1, "stopdrag"); }
    | MemberExpression '.' DUPLICATEMOVIECLIP
        { $$ = MakeKeywordMember(CTX, $1, "duplicateMovieClip"); }
    | MemberExpression '.' REMOVEMOVIECLIP { $$ = MakeKeywordMember(CTX, $1, "removeMovieClip"); }
    | MemberExpression '.' GOTOANDPLAY { $$ = MakeKeywordMember(CTX, $1, "gotoAndPlay"); }
    | MemberExpression '.' GOTOANDSTOP { $$ = MakeKeywordMember(CTX, $1, "gotoAndStop"); }
    | MemberExpression '.' GETVERSION { $$ = MakeKeywordMember(CTX, $1, "getVersion"); }
    | MemberExpression '.' UNLOADMOVIE { $$ = MakeKeywordMember(CTX, $1, "unloadMovie"); }
    | MemberExpression '.' UNLOADMOVIENUM { $$ = MakeKeywordMember(CTX, $1, "unloadMovieNum"); }
    | MemberExpression '.' PRINT { $$ = MakeKeywordMember(CTX, $1, "print"); }
    | MemberExpression '.' PRINTNUM { $$ = MakeKeywordMember(CTX, $1, "printNum"); }
    | MemberExpression '.' PRINTASBITMAP { $$ = MakeKeywordMember(CTX, $1, "printAsBitmap"); }
    | MemberExpression '.' PRINTASBITMAPNUM
        { $$ = MakeKeywordMember(CTX, $1, "printAsBitmapNum"); }
    | MemberExpression '.' FSCOMMAND { $$ = MakeKeywordMember(CTX, $1, "fscommand"); }
    | MemberExpression '.' SET { $$ = MakeKeywordMember(CTX, $1, "set"); }
    | MemberExpression '.' MBLENGTH { $$ = MakeKeywordMember(CTX, $1, "mblength"); }
    | MemberExpression '.' MBORD { $$ = MakeKeywordMember(CTX, $1, "mbord"); }
    | MemberExpression '.' MBCHR { $$ = MakeKeywordMember(CTX, $1, "mbchr"); }
    | MemberExpression '.' MBSUBSTRING { $$ = MakeKeywordMember(CTX, $1, "mbsubstring"); }
    | MemberExpression '.' NEW { $$ = MakeKeywordMember(CTX, $1, "new"); }
    | MemberExpression '.' DELETE { $$ = MakeKeywordMember(CTX, $1, "delete"); }
    | NEW MemberExpression '(' FunctArgList ')' { $$ = EmitNew(CTX, $2, $4); }
    ;

NewExpression
    : MemberExpression
    | NEW NewExpression { $$ = EmitNew(CTX, $2, CodeList{}); }
    ;

CallExpression
    : MemberExpression '(' FunctArgList ')' { $$ = EmitCall(CTX, $1, $3); }
    | CallExpression '(' FunctArgList ')' { $$ = EmitCall(CTX, $1, $3); }
    | CallExpression '[' FunctArgList ']' { $$ = MakeIndexReference(CTX, $1, $3); }
    | CallExpression '.' IDENTIFIER { $$ = MakeMemberReference(CTX, $1, $3); }
    ;

/* `new` without arguments is spelled out here rather than through NewExpression, so that a
   plain member expression takes one step less on its way to an operand. */
LeftHandSideExpression
    : MemberExpression
    | NEW NewExpression { $$ = EmitNew(CTX, $2, CodeList{}); }
    | CallExpression
    ;

/* The postfix forms belong here for the same reason. */
UnaryExpression
    : LeftHandSideExpression { $$ = ReadReference(CTX, $1); }
    | LeftHandSideExpression INCREMENT
        {
            $$ = ReadReference(CTX,
                               ValueReference(EmitIncrementDecrement($1, kActionIncrement, 1, CTX)));
        }
    | LeftHandSideExpression DECREMENT
        {
            $$ = ReadReference(CTX,
                               ValueReference(EmitIncrementDecrement($1, kActionDecrement, 1, CTX)));
        }
    | DELETE LeftHandSideExpression { $$ = EmitDelete(CTX, $2); }
    | VOID UnaryExpression { $$ = EmitUnary(CTX, UnaryOperator::kVoid, $2); }
    | TYPEOF UnaryExpression { $$ = EmitUnary(CTX, UnaryOperator::kTypeOf, $2); }
    | INCREMENT LeftHandSideExpression
        { $$ = EmitIncrementDecrement($2, kActionIncrement, 0, CTX); }
    | DECREMENT LeftHandSideExpression
        { $$ = EmitIncrementDecrement($2, kActionDecrement, 0, CTX); }
    | '+' UnaryExpression { $$ = $2; }
    | '-' UnaryExpression { $$ = EmitUnary(CTX, UnaryOperator::kNegate, $2); }
    | '~' UnaryExpression { $$ = EmitUnary(CTX, UnaryOperator::kBitNot, $2); }
    | '!' UnaryExpression { $$ = EmitUnary(CTX, UnaryOperator::kNot, $2); }
    ;

/* The two-operand operators, by the precedence and (left) associativity declared above. */
BinaryExpression
    : UnaryExpression
    | BinaryExpression INSTANCEOF BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kInstanceOf, $1, $3); }
    | BinaryExpression '*' BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kMultiply, $1, $3); }
    | BinaryExpression '/' BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kDivide, $1, $3); }
    | BinaryExpression '%' BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kModulo, $1, $3); }
    | BinaryExpression '+' BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kAdd, $1, $3); }
    | BinaryExpression '-' BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kSubtract, $1, $3); }
    | BinaryExpression ADD BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kStringAdd, $1, $3); }
    | BinaryExpression SHIFT_LEFT BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kShiftLeft, $1, $3); }
    | BinaryExpression SHIFT_RIGHT BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kShiftRight, $1, $3); }
    | BinaryExpression SHIFT_RIGHT_UNSIGNED BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kShiftRightUnsigned, $1, $3); }
    | BinaryExpression '<' BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kLess, $1, $3); }
    | BinaryExpression '>' BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kGreater, $1, $3); }
    | BinaryExpression LESS_EQUAL BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kLessEqual, $1, $3); }
    | BinaryExpression GREATER_EQUAL BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kGreaterEqual, $1, $3); }
    | BinaryExpression LT BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kStringLess, $1, $3); }
    | BinaryExpression GT BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kStringGreater, $1, $3); }
    | BinaryExpression LE BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kStringLessEqual, $1, $3); }
    | BinaryExpression GE BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kStringGreaterEqual, $1, $3); }
    | BinaryExpression EQUAL BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kEquals, $1, $3); }
    | BinaryExpression NOT_EQUAL BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kNotEquals, $1, $3); }
    | BinaryExpression STRICT_EQUAL BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kStrictEquals, $1, $3); }
    | BinaryExpression EQ BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kStringEquals, $1, $3); }
    | BinaryExpression NE BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kStringNotEquals, $1, $3); }
    | BinaryExpression '&' BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kBitAnd, $1, $3); }
    | BinaryExpression '^' BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kBitXor, $1, $3); }
    | BinaryExpression '|' BinaryExpression
        { $$ = EmitBinary(CTX, BinaryOperator::kBitOr, $1, $3); }
    | BinaryExpression LOGICAL_AND BinaryExpression { $$ = EmitLogical(CTX, true, $1, $3); }
    | BinaryExpression AND BinaryExpression { $$ = EmitLogical(CTX, true, $1, $3); }
    | BinaryExpression LOGICAL_OR BinaryExpression { $$ = EmitLogical(CTX, false, $1, $3); }
    | BinaryExpression OR BinaryExpression { $$ = EmitLogical(CTX, false, $1, $3); }
    ;

AssignmentExpression
    : BinaryExpression
    | BinaryExpression '?' AssignmentExpression ':' AssignmentExpression
        { $$ = EmitConditional(CTX, $1, $3, $5); }
    | LeftHandSideExpression AssignmentOperator AssignmentExpression
        { $$ = EmitAssign($1, $2, $3, 1, CTX); }
    | AnonymFunctDecl
    ;

AnonymFunctDeclAssignmentExpression
    : AnonymFunctDecl
    | LeftHandSideExpression AssignmentOperator AnonymFunctDeclAssignmentExpression
        { $$ = EmitAssign($1, $2, $3, 1, CTX); }
    ;

AssignmentOperator
    : '=' { $$ = kActionSetVariable; }
    | ADD_ASSIGN { $$ = CTX.TargetVersion() >= 5 ? kActionAdd2 : kActionAdd; }
    | SUBTRACT_ASSIGN { $$ = kActionSubtract; }
    | MULTIPLY_ASSIGN { $$ = kActionMultiply; }
    | DIVIDE_ASSIGN { $$ = kActionDivide; }
    | MODULO_ASSIGN { $$ = kActionModulo; }
    | SHIFT_LEFT_ASSIGN { $$ = kActionBitLShift; }
    | SHIFT_RIGHT_ASSIGN { $$ = kActionBitRShift; }
    | SHIFT_RIGHT_UNSIGNED_ASSIGN { $$ = kActionBitURShift; }
    | AND_ASSIGN { $$ = kActionBitAnd; }
    | OR_ASSIGN { $$ = kActionBitOr; }
    | XOR_ASSIGN { $$ = kActionBitXor; }
    ;

Expression
    : AssignmentExpression
    | Expression ',' AssignmentExpression { $$ = EmitComma(CTX, $1, $3); }
    ;

OptionalExpression
    : Expression
    | %empty { $$ = nullptr; }
    ;

%%

// The scanner numbers its tokens the way this grammar declares them.
constexpr bool SameToken(int grammarToken, int scannerToken) {
    return grammarToken == scannerToken;
}
static_assert(SameToken(kTokBOOLEAN, quenvar::kTokenBoolean));
static_assert(SameToken(kTokINTEGER, quenvar::kTokenInteger));
static_assert(SameToken(kTokDOUBLE, quenvar::kTokenDouble));
static_assert(SameToken(kTokIDENTIFIER, quenvar::kTokenIdentifier));
static_assert(SameToken(kTokSTRING, quenvar::kTokenString));
static_assert(SameToken(kTokNULL, quenvar::kTokenNull));
static_assert(SameToken(kTokVAR, quenvar::kTokenVar));
static_assert(SameToken(kTokNEW, quenvar::kTokenNew));
static_assert(SameToken(kTokDELETE, quenvar::kTokenDelete));
static_assert(SameToken(kTokFUNCTION, quenvar::kTokenFunction));
static_assert(SameToken(kTokRETURN, quenvar::kTokenReturn));
static_assert(SameToken(kTokIF, quenvar::kTokenIf));
static_assert(SameToken(kTokELSE, quenvar::kTokenElse));
static_assert(SameToken(kTokFOR, quenvar::kTokenFor));
static_assert(SameToken(kTokIN, quenvar::kTokenIn));
static_assert(SameToken(kTokWHILE, quenvar::kTokenWhile));
static_assert(SameToken(kTokDO, quenvar::kTokenDo));
static_assert(SameToken(kTokWITH, quenvar::kTokenWith));
static_assert(SameToken(kTokEVAL, quenvar::kTokenEval));
static_assert(SameToken(kTokTYPEOF, quenvar::kTokenTypeof));
static_assert(SameToken(kTokINSTANCEOF, quenvar::kTokenInstanceof));
static_assert(SameToken(kTokVOID, quenvar::kTokenVoid));
static_assert(SameToken(kTokSWITCH, quenvar::kTokenSwitch));
static_assert(SameToken(kTokCASE, quenvar::kTokenCase));
static_assert(SameToken(kTokDEFAULT, quenvar::kTokenDefault));
static_assert(SameToken(kTokBREAK, quenvar::kTokenBreak));
static_assert(SameToken(kTokCONTINUE, quenvar::kTokenContinue));
static_assert(SameToken(kTokRANDOM, quenvar::kTokenRandom));
static_assert(SameToken(kTokGETTIMER, quenvar::kTokenGetTimer));
static_assert(SameToken(kTokTRACE, quenvar::kTokenTrace));
static_assert(SameToken(kTokINT, quenvar::kTokenInt));
static_assert(SameToken(kTokCONCAT, quenvar::kTokenConcat));
static_assert(SameToken(kTokLENGTH, quenvar::kTokenLength));
static_assert(SameToken(kTokSUBSTRING, quenvar::kTokenSubString));
static_assert(SameToken(kTokORD, quenvar::kTokenOrd));
static_assert(SameToken(kTokCHR, quenvar::kTokenChr));
static_assert(SameToken(kTokMBLENGTH, quenvar::kTokenMbLength));
static_assert(SameToken(kTokMBSUBSTRING, quenvar::kTokenMbSubString));
static_assert(SameToken(kTokMBORD, quenvar::kTokenMbOrd));
static_assert(SameToken(kTokMBCHR, quenvar::kTokenMbChr));
static_assert(SameToken(kTokGETURL, quenvar::kTokenGetUrl));
static_assert(SameToken(kTokNEXTFRAME, quenvar::kTokenNextFrame));
static_assert(SameToken(kTokPREVFRAME, quenvar::kTokenPrevFrame));
static_assert(SameToken(kTokPLAY, quenvar::kTokenPlay));
static_assert(SameToken(kTokSTOP, quenvar::kTokenStop));
static_assert(SameToken(kTokTOGLEQUALITY, quenvar::kTokenTogleQuality));
static_assert(SameToken(kTokSTOPSOUNDS, quenvar::kTokenStopSounds));
static_assert(SameToken(kTokCALLFRAME, quenvar::kTokenCallFrame));
static_assert(SameToken(kTokLOADVARIABLES, quenvar::kTokenLoadVariables));
static_assert(SameToken(kTokLOADVARIABLESNUM, quenvar::kTokenLoadVariablesNum));
static_assert(SameToken(kTokLOADMOVIE, quenvar::kTokenLoadMovie));
static_assert(SameToken(kTokLOADMOVIENUM, quenvar::kTokenLoadMovieNum));
static_assert(SameToken(kTokDUPLICATEMOVIECLIP, quenvar::kTokenDuplicateMovieClip));
static_assert(SameToken(kTokREMOVEMOVIECLIP, quenvar::kTokenRemoveMovieClip));
static_assert(SameToken(kTokSTARTDRAG, quenvar::kTokenStartDrag));
static_assert(SameToken(kTokSTOPDRAG, quenvar::kTokenStopDrag));
static_assert(SameToken(kTokGOTOANDPLAY, quenvar::kTokenGotoAndPlay));
static_assert(SameToken(kTokGOTOANDSTOP, quenvar::kTokenGotoAndStop));
static_assert(SameToken(kTokGETVERSION, quenvar::kTokenGetVersion));
static_assert(SameToken(kTokUNLOADMOVIE, quenvar::kTokenUnloadMovie));
static_assert(SameToken(kTokUNLOADMOVIENUM, quenvar::kTokenUnloadMovieNum));
static_assert(SameToken(kTokPRINT, quenvar::kTokenPrint));
static_assert(SameToken(kTokPRINTNUM, quenvar::kTokenPrintNum));
static_assert(SameToken(kTokPRINTASBITMAP, quenvar::kTokenPrintAsBitmap));
static_assert(SameToken(kTokPRINTASBITMAPNUM, quenvar::kTokenPrintAsBitmapNum));
static_assert(SameToken(kTokFSCOMMAND2, quenvar::kTokenFscommand2));
static_assert(SameToken(kTokFSCOMMAND, quenvar::kTokenFsCommand));
static_assert(SameToken(kTokGETPROPERTY, quenvar::kTokenGetProperty));
static_assert(SameToken(kTokSETPROPERTY, quenvar::kTokenSetProperty));
static_assert(SameToken(kTokTELLTARGET, quenvar::kTokenTellTarget));
static_assert(SameToken(kTokSET, quenvar::kTokenSet));
static_assert(SameToken(kTokASM, quenvar::kTokenAsm));
static_assert(SameToken(kTokEQ, quenvar::kTokenEq));
static_assert(SameToken(kTokNE, quenvar::kTokenNe));
static_assert(SameToken(kTokLT, quenvar::kTokenLt));
static_assert(SameToken(kTokLE, quenvar::kTokenLe));
static_assert(SameToken(kTokGT, quenvar::kTokenGt));
static_assert(SameToken(kTokGE, quenvar::kTokenGe));
static_assert(SameToken(kTokADD, quenvar::kTokenAdd));
static_assert(SameToken(kTokAND, quenvar::kTokenAnd));
static_assert(SameToken(kTokOR, quenvar::kTokenOr));
static_assert(SameToken(kTokINCREMENT, quenvar::kTokenIncrement));
static_assert(SameToken(kTokDECREMENT, quenvar::kTokenDecrement));
static_assert(SameToken(kTokLESS_EQUAL, quenvar::kTokenLessEqual));
static_assert(SameToken(kTokGREATER_EQUAL, quenvar::kTokenGreaterEqual));
static_assert(SameToken(kTokEQUAL, quenvar::kTokenEqual));
static_assert(SameToken(kTokNOT_EQUAL, quenvar::kTokenNotEqual));
static_assert(SameToken(kTokLOGICAL_AND, quenvar::kTokenLogicalAnd));
static_assert(SameToken(kTokLOGICAL_OR, quenvar::kTokenLogicalOr));
static_assert(SameToken(kTokMULTIPLY_ASSIGN, quenvar::kTokenMultiplyAssign));
static_assert(SameToken(kTokDIVIDE_ASSIGN, quenvar::kTokenDivideAssign));
static_assert(SameToken(kTokADD_ASSIGN, quenvar::kTokenAddAssign));
static_assert(SameToken(kTokSUBTRACT_ASSIGN, quenvar::kTokenSubtractAssign));
static_assert(SameToken(kTokAND_ASSIGN, quenvar::kTokenAndAssign));
static_assert(SameToken(kTokOR_ASSIGN, quenvar::kTokenOrAssign));
static_assert(SameToken(kTokMODULO_ASSIGN, quenvar::kTokenModuloAssign));
static_assert(SameToken(kTokXOR_ASSIGN, quenvar::kTokenXorAssign));
static_assert(SameToken(kTokSHIFT_LEFT, quenvar::kTokenShiftLeft));
static_assert(SameToken(kTokSHIFT_RIGHT, quenvar::kTokenShiftRight));
static_assert(SameToken(kTokSHIFT_RIGHT_UNSIGNED, quenvar::kTokenShiftRightU));
static_assert(SameToken(kTokSHIFT_LEFT_ASSIGN, quenvar::kTokenShiftLeftAssign));
static_assert(SameToken(kTokSHIFT_RIGHT_ASSIGN, quenvar::kTokenShiftRightAssign));
static_assert(SameToken(kTokSHIFT_RIGHT_UNSIGNED_ASSIGN, quenvar::kTokenShiftRightUAssign));
static_assert(SameToken(kTokSTRICT_EQUAL, quenvar::kTokenStrictEqual));
static_assert(SameToken(kTokYYEOF, quenvar::kTokenEnd));

namespace {

int qvscriptlex(ScriptValue* value, ScriptParseContext* context) {
    return context->NextToken(*value);
}

// Bison calls this only when its stacks cannot grow any further.
void qvscripterror(ScriptParseContext* context, const char* /*message*/) {
    context->ReportSyntaxError("parser stack overflow");
}

// How the token table spells a symbol: named tokens in double quotes, punctuation in single
// quotes, the end of the input as $end.
void AppendSymbolName(std::string& out, yysymbol_kind_t symbol) {
    if (symbol == YYSYMBOL_YYEOF) {
        out += "$end";
        return;
    }
    const char* name = yysymbol_name(symbol);
    if (name[0] == '\'') {
        out += name;
        return;
    }
    out += '"';
    out += name;
    out += '"';
}

}  // namespace

static int yyreport_syntax_error(const yypcontext_t* parse, quenvar::ScriptParseContext* context) {
    const yysymbol_kind_t unexpected = yypcontext_token(parse);
    if (unexpected == YYSYMBOL_YYEMPTY) {
        context->ReportSyntaxError("syntax error");
        return 0;
    }
    // One to four acceptable tokens are listed; five or more say nothing useful.
    constexpr int kMaxExpected = 4;
    yysymbol_kind_t expected[kMaxExpected];
    const int expectedCount = yypcontext_expected_tokens(parse, expected, kMaxExpected);
    std::string message = "syntax error, unexpected ";
    AppendSymbolName(message, unexpected);
    for (int i = 0; i < expectedCount; ++i) {
        message += i == 0 ? ", expecting " : " or ";
        AppendSymbolName(message, expected[i]);
    }
    context->ReportSyntaxError(message.c_str());
    return 0;
}

namespace quenvar {

int RunScriptGrammar(ScriptParseContext& context) {
    return qvscriptparse(&context);
}

}  // namespace quenvar
