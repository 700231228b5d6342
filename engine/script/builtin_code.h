// Action code for the built-in functions and statements of the script language (trace,
// gotoAndPlay, getURL, startDrag, ...). As in expression_code.h, every function consumes the
// fragments and saved texts it is given.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/script/script_parse_context.h"

namespace quenvar {

// The built-ins that take only expressions; the argument count picks the form where a
// built-in has several (getUrl, startDrag, gotoAndPlay, subString, fsCommand, fscommand2).
enum class BuiltIn {
    kTrace,
    kSet,
    kGetUrl,
    kLoadVariables,
    kLoadVariablesNum,
    kLoadMovie,
    kLoadMovieNum,
    kUnloadMovie,
    kUnloadMovieNum,
    kCallFrame,
    kStartDrag,
    kStopDrag,
    kDuplicateMovieClip,
    kRemoveMovieClip,
    kNextFrame,
    kPrevFrame,
    kPlay,
    kStop,
    kToggleQuality,
    kStopSounds,
    kGotoAndPlay,
    kGotoAndStop,
    kFsCommand,
    kEval,
    kRandom,
    kGetVersion,
    kGetTimer,
    kInt,
    kConcat,
    kLength,
    kOrd,
    kChr,
    kSubString,
    kMbLength,
    kMbOrd,
    kMbChr,
    kMbSubString,
    kFsCommand2,
};

// The code of a built-in with its arguments' code in source order; `urlMethod` (0 none, 1 GET,
// 2 POST) for the forms that load a URL.
ActionAssembler* EmitBuiltIn(ScriptParseContext& context, BuiltIn builtIn,
                             std::initializer_list<ActionAssembler*> arguments,
                             std::int32_t urlMethod = 0);
// A level number as the target of the ...Num forms: "_level" added before its value.
ActionAssembler* EmitLevel(ScriptParseContext& context, ActionAssembler* level);
// The flags of a method argument: 1 for "GET", 2 for "POST" (without case), else 0.
std::int32_t UrlMethodFlags(ScriptParseContext& context, const char* method);
// A built-in statement used as a value: its code, then undefined.
ActionAssembler* EmitStatementValue(ScriptParseContext& context, ActionAssembler* statement);

// print and printAsBitmap (prefix "print:" or "printasbitmap:") of a target with a bounding
// box word.
ActionAssembler* EmitPrintUrl(const char* prefix, ActionAssembler* target, const char* boundingBox,
                              ScriptParseContext& context);
ActionAssembler* EmitGetProperty(ScriptParseContext& context, ActionAssembler* target,
                                 const char* property);
ActionAssembler* EmitSetProperty(ScriptParseContext& context, ActionAssembler* target,
                                 const char* property, ActionAssembler* value);
// __asm("hex bytes"): the bytes as they are; they must form whole action records.
ActionAssembler* EmitInlineBytes(const char* text, ScriptParseContext& context);

}  // namespace quenvar
