// The tokens the script scanner hands to the parser. Single-character operators are their own
// byte value (';' is 59); everything else has a number from 258 on, in this order, so a
// grammar can declare the same numbers.
#pragma once

#include <cstdint>

namespace quenvar {

enum ScriptToken : int {
    kTokenEnd = 0,
    // Value tokens.
    kTokenBoolean = 258,  // true (1), false (0)
    kTokenInteger,
    kTokenDouble,
    kTokenIdentifier,
    kTokenString,
    // Keywords, matched without case.
    kTokenNull,
    kTokenVar,
    kTokenNew,
    kTokenDelete,
    kTokenFunction,
    kTokenReturn,
    kTokenIf,
    kTokenElse,
    kTokenFor,
    kTokenIn,
    kTokenWhile,
    kTokenDo,
    kTokenWith,
    kTokenEval,
    kTokenTypeof,
    kTokenInstanceof,
    kTokenVoid,
    kTokenSwitch,
    kTokenCase,
    kTokenDefault,
    kTokenBreak,
    kTokenContinue,
    kTokenRandom,
    kTokenGetTimer,
    kTokenTrace,
    kTokenInt,
    kTokenConcat,
    kTokenLength,
    kTokenSubString,
    kTokenOrd,
    kTokenChr,
    kTokenMbLength,
    kTokenMbSubString,
    kTokenMbOrd,
    kTokenMbChr,
    kTokenGetUrl,
    kTokenNextFrame,
    kTokenPrevFrame,
    kTokenPlay,
    kTokenStop,
    kTokenTogleQuality,  // toggleHighQuality
    kTokenStopSounds,    // stopAllSounds
    kTokenCallFrame,
    kTokenLoadVariables,
    kTokenLoadVariablesNum,
    kTokenLoadMovie,
    kTokenLoadMovieNum,
    kTokenDuplicateMovieClip,
    kTokenRemoveMovieClip,
    kTokenStartDrag,
    kTokenStopDrag,
    kTokenGotoAndPlay,
    kTokenGotoAndStop,
    kTokenGetVersion,
    kTokenUnloadMovie,
    kTokenUnloadMovieNum,
    kTokenPrint,
    kTokenPrintNum,
    kTokenPrintAsBitmap,
    kTokenPrintAsBitmapNum,
    kTokenFscommand2,
    kTokenFsCommand,
    kTokenGetProperty,
    kTokenSetProperty,
    kTokenTellTarget,
    kTokenSet,
    kTokenAsm,  // __asm
    kTokenEq,
    kTokenNe,
    kTokenLt,
    kTokenLe,
    kTokenGt,
    kTokenGe,
    kTokenAdd,
    kTokenAnd,
    kTokenOr,
    // Operators of more than one character.
    kTokenIncrement,          // ++
    kTokenDecrement,          // --
    kTokenLessEqual,          // <=
    kTokenGreaterEqual,       // >=
    kTokenEqual,              // ==
    kTokenNotEqual,           // !=
    kTokenLogicalAnd,         // &&
    kTokenLogicalOr,          // ||
    kTokenMultiplyAssign,     // *=
    kTokenDivideAssign,       // /=
    kTokenAddAssign,          // +=
    kTokenSubtractAssign,     // -=
    kTokenAndAssign,          // &=
    kTokenOrAssign,           // |=
    kTokenModuloAssign,       // %=
    kTokenXorAssign,          // ^=
    kTokenShiftLeft,          // <<
    kTokenShiftRight,         // >>
    kTokenShiftRightU,        // >>>
    kTokenShiftLeftAssign,    // <<=
    kTokenShiftRightAssign,   // >>=
    kTokenShiftRightUAssign,  // >>>=
    kTokenStrictEqual,        // ===
    kTokenLast = kTokenStrictEqual,
};

// The value of the token just returned: `integer` for boolean (0/1) and integer tokens,
// `real` for double tokens, `text` for identifier and string tokens (a text saved by the
// scanner, see ScriptLexer::SaveText). Other tokens leave the value alone.
struct ScriptTokenValue {
    std::int32_t integer = 0;
    double real = 0.0;
    char* text = nullptr;
};

}  // namespace quenvar
