/*
 * Turns calls of built-in script functions into action code. The arguments arrive as finished
 * fragments; they are joined in the order the player's stack needs, extra operands are pushed
 * between them, and the opcode comes last. Fragments are consumed by joining, so a caller goes on
 * with the returned fragment alone. Names that come as plain text, such as a property or a method,
 * are handed back to the lexer once they have been read. Argument counts are not checked here:
 * each function expects a count its branches can index.
 */
#include "engine/script/builtin_code.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/script/expression_code.h"

namespace quenvar {

namespace {

// GetURL2 flags: load into a sprite target, load variables; the method is added to them.
constexpr std::uint8_t kUrlTargetSprite = 0x40;
constexpr std::uint8_t kUrlLoadVariables = 0x80;
// duplicateMovieClip depths are relative to the reserved range.
constexpr std::int32_t kCloneDepthBase = 16384;

// Appends the fragments in the given order, consuming them.
ActionAssembler* Sequence(ScriptParseContext& context,
                          std::initializer_list<ActionAssembler*> parts) {
    // The order of the parts is the order in which their values are pushed, so the last part ends
    // up on top of the stack. Join returns the fragment to go on with, which is why its result
    // replaces code each time.
    ActionAssembler* code = context.NewFragment(kReferenceFragment);
    for (ActionAssembler* part : parts) code = context.Join(code, part);
    return code;
}

// The body is the single flag byte, so the stored length is 1. The record is closed at once,
// because joining another fragment afterwards would end the open record with its length still 0.
void AppendGetUrl2(ActionAssembler& code, std::int32_t flags) {
    code.AppendOpcode(kActionGetUrl2);
    code.WriteU8(static_cast<std::uint32_t>(flags) & 0xFF);
    code.CloseRecord();
}

void AppendGotoFrame2(ActionAssembler& code, bool play) {
    code.AppendOpcode(kActionGotoFrame2);
    code.WriteU8(play ? 1 : 0);
    code.CloseRecord();
}

ActionAssembler* PushedString(ScriptParseContext& context, std::string_view text) {
    ActionAssembler* code = context.NewFragment(kSmallFragment);
    code->PushString(text);
    return code;
}

// A gotoAndPlay/gotoAndStop: the frame, or (scene, frame) where the scene is evaluated and
// dropped, so that no value is left behind on the stack.
ActionAssembler* EmitGoto(ScriptParseContext& context, const std::vector<ActionAssembler*>& args,
                          bool play) {
    // Expects one or two arguments, since any count but one reads args[1]. For a scene "s" and
    // frame 5 the code is push "s", Pop, push 5, GotoFrame2.
    ActionAssembler* code;
    if (args.size() == 1) {
        code = Sequence(context, {args[0]});
    } else {
        code = Sequence(context, {args[0]});
        code->AppendOpcode(kActionPop);
        code = context.Join(code, args[1]);
    }
    AppendGotoFrame2(*code, play);
    return code;
}

ActionAssembler* EmitSubString(ScriptParseContext& context,
                               const std::vector<ActionAssembler*>& args, std::uint8_t opcode) {
    ActionAssembler* code = Sequence(context, {args[0], args[1]});
    if (args.size() == 3) {
        code = context.Join(code, args[2]);
    } else {
        // The opcode takes three operands from the stack, so a call without the third argument has
        // to supply one here.
        PushMinusOne(*code, context.TargetVersion());
    }
    code->AppendOpcode(opcode);
    return code;
}

ActionAssembler* EmitStartDrag(ScriptParseContext& context,
                               const std::vector<ActionAssembler*>& args) {
    ActionAssembler* code;
    // StartDrag takes the target from the top of the stack, then the lock flag, then the
    // constraint flag, and the four bounds only if that flag is set. The values are therefore
    // pushed the other way round. The two-argument form pushes 0 as the constraint flag and no
    // bounds; any other count needs six arguments.
    if (args.size() == 2) {
        code = context.NewFragment(kReferenceFragment);
        PushTruth(*code, 0, context.TargetVersion());
    } else {
        // Constraint left, top, right, bottom: the third, fifth, fourth and sixth argument.
        code = Sequence(context, {args[2], args[4], args[3], args[5]});
        PushTruth(*code, 1, context.TargetVersion());
    }
    code = context.Join(code, args[1]);
    code = context.Join(code, args[0]);
    code->AppendOpcode(kActionStartDrag);
    return code;
}

ActionAssembler* EmitFsCommand2(ScriptParseContext& context,
                                const std::vector<ActionAssembler*>& args) {
    ActionAssembler* code = context.NewFragment(kReferenceFragment);
    // Joined from last to first, so that the first argument lies directly under the count.
    for (auto it = args.rbegin(); it != args.rend(); ++it) code = context.Join(code, *it);
    std::array<char, 4> count{};
    IntToStrA(static_cast<std::int32_t>(args.size()), count, 10);
    // The count goes on top of the stack as text, "3" for three arguments.
    code->PushString(count.data());
    code->AppendOpcode(kActionFsCommand2);
    return code;
}

// An opcode after the arguments, for the built-ins that need nothing else.
ActionAssembler* WithOpcode(ScriptParseContext& context, const std::vector<ActionAssembler*>& args,
                            std::uint8_t opcode) {
    ActionAssembler* code = context.NewFragment(kReferenceFragment);
    for (ActionAssembler* arg : args) code = context.Join(code, arg);
    code->AppendOpcode(opcode);
    return code;
}

void PushPropertyOrRotation(ActionAssembler& code, const char* property, std::int32_t version) {
    // A result of 0 for the given name makes a second call push the index of _rotation, so the
    // property opcode after it still has an index operand.
    if (PushPropertyIndex(code, property, version) == 0)
        PushPropertyIndex(code, "_rotation", version);
}

}  // namespace

// Builds the code of one call. The arguments are copied into a vector to be picked by index, and
// each branch joins them into its result. urlMethod matters only to getURL with two arguments and
// to the load functions; it is a value as UrlMethodFlags returns it.
ActionAssembler* EmitBuiltIn(ScriptParseContext& context, BuiltIn builtIn,
                             std::initializer_list<ActionAssembler*> arguments,
                             std::int32_t urlMethod) {
    const std::vector<ActionAssembler*> args(arguments);
    const std::int32_t version = context.TargetVersion();
    ActionAssembler* code = nullptr;
    switch (builtIn) {
        case BuiltIn::kTrace:
            return WithOpcode(context, args, kActionTrace);
        case BuiltIn::kSet:
            return WithOpcode(context, args, kActionSetVariable);
        case BuiltIn::kGetUrl:
            // GetURL2 takes two operands, so a call with a URL alone pushes a literal as the
            // second one. In that form the method is 0, whatever urlMethod says.
            code = args.size() == 1 ? Sequence(context, {args[0], PushedString(context, "")})
                                    : Sequence(context, {args[0], args[1]});
            AppendGetUrl2(*code, args.size() == 1 ? 0 : urlMethod);
            return code;
        case BuiltIn::kLoadVariables:
            code = Sequence(context, {args[0], args[1]});
            // The flags and the method use different bits, so adding them is the same as combining
            // them: 0x40 + 0x80 + 2 for POST gives 0xC2. The Num form below leaves out the sprite
            // bit and gives 0x82.
            AppendGetUrl2(*code, kUrlTargetSprite + kUrlLoadVariables + urlMethod);
            return code;
        case BuiltIn::kLoadVariablesNum:
            code = Sequence(context, {args[0], args[1]});
            AppendGetUrl2(*code, kUrlLoadVariables + urlMethod);
            return code;
        case BuiltIn::kLoadMovie:
            code = Sequence(context, {args[0], args[1]});
            AppendGetUrl2(*code, kUrlTargetSprite + urlMethod);
            return code;
        case BuiltIn::kLoadMovieNum:
            code = Sequence(context, {args[0], args[1]});
            AppendGetUrl2(*code, urlMethod);
            return code;
        case BuiltIn::kUnloadMovie:
        case BuiltIn::kUnloadMovieNum:
            // The target is the only argument here, so the URL operand has to be pushed in front
            // of it to keep the order URL, target that the load cases use.
            code = Sequence(context, {PushedString(context, ""), args[0]});
            AppendGetUrl2(*code, kUrlTargetSprite);
            return code;
        case BuiltIn::kCallFrame:
            code = Sequence(context, {args[0]});
            code->AppendOpcode(kActionCall);
            // Call carries no data but belongs to the opcodes with a length field. Nothing was
            // written since the placeholder, so the length stored is 0.
            code->CloseRecord();
            return code;
        case BuiltIn::kStartDrag:
            return EmitStartDrag(context, args);
        case BuiltIn::kStopDrag:
            return WithOpcode(context, args, kActionEndDrag);
        case BuiltIn::kDuplicateMovieClip:
            code = Sequence(context, {args[0], args[1], args[2]});
            // The depth is the third argument and so on top of the stack, where the addition finds
            // it: depth 3 becomes 16387. Integer pushes and Add2 came with version 5, so older
            // targets get the number as text and the older Add.
            if (version >= 5) {
                code->PushInteger(kCloneDepthBase);
                code->AppendOpcode(kActionAdd2);
            } else {
                code->PushString("16384");
                code->AppendOpcode(kActionAdd);
            }
            code->AppendOpcode(kActionCloneSprite);
            return code;
        case BuiltIn::kRemoveMovieClip:
            return WithOpcode(context, args, kActionRemoveSprite);
        case BuiltIn::kNextFrame:
            return WithOpcode(context, args, kActionNextFrame);
        case BuiltIn::kPrevFrame:
            return WithOpcode(context, args, kActionPreviousFrame);
        case BuiltIn::kPlay:
            return WithOpcode(context, args, kActionPlay);
        case BuiltIn::kStop:
            return WithOpcode(context, args, kActionStop);
        case BuiltIn::kToggleQuality:
            return WithOpcode(context, args, kActionToggleQuality);
        case BuiltIn::kStopSounds:
            return WithOpcode(context, args, kActionStopSounds);
        case BuiltIn::kGotoAndPlay:
            return EmitGoto(context, args, true);
        case BuiltIn::kGotoAndStop:
            return EmitGoto(context, args, false);
        case BuiltIn::kFsCommand:
            code = Sequence(context, {PushedString(context, "FSCommand:"), args[0]});
            // The addition must come before the second argument is joined, while the prefix and
            // the command are the two top values. For the command "quit" the player then sees the
            // URL "FSCommand:quit".
            code->AppendOpcode(kActionStringAdd);
            code = context.Join(code, args.size() == 2 ? args[1] : PushedString(context, ""));
            AppendGetUrl2(*code, 0);
            return code;
        case BuiltIn::kEval:
            return WithOpcode(context, args, kActionGetVariable);
        case BuiltIn::kRandom:
            return WithOpcode(context, args, kActionRandomNumber);
        case BuiltIn::kGetVersion:
            code = PushedString(context, "/:$version");
            code->AppendOpcode(kActionGetVariable);
            return code;
        case BuiltIn::kGetTimer:
            return WithOpcode(context, args, kActionGetTime);
        case BuiltIn::kInt:
            return WithOpcode(context, args, kActionToInteger);
        case BuiltIn::kConcat:
            return WithOpcode(context, args, kActionStringAdd);
        case BuiltIn::kLength:
            return WithOpcode(context, args, kActionStringLength);
        case BuiltIn::kOrd:
            return WithOpcode(context, args, kActionCharToAscii);
        case BuiltIn::kChr:
            return WithOpcode(context, args, kActionAsciiToChar);
        case BuiltIn::kSubString:
            return EmitSubString(context, args, kActionStringExtract);
        case BuiltIn::kMbLength:
            return WithOpcode(context, args, kActionMbStringLength);
        case BuiltIn::kMbOrd:
            return WithOpcode(context, args, kActionMbCharToAscii);
        case BuiltIn::kMbChr:
            return WithOpcode(context, args, kActionMbAsciiToChar);
        case BuiltIn::kMbSubString:
            return EmitSubString(context, args, kActionMbStringExtract);
        case BuiltIn::kFsCommand2:
            return EmitFsCommand2(context, args);
    }
    // Reached only by a value that has no case above; the arguments are then joined in order
    // without an opcode.
    return Sequence(context, arguments);
}

// The name is put together when the movie runs, because the level may be any expression: a level
// of 2 gives "_level2".
ActionAssembler* EmitLevel(ScriptParseContext& context, ActionAssembler* level) {
    ActionAssembler* code = Sequence(context, {PushedString(context, "_level"), level});
    code->AppendOpcode(kActionStringAdd);
    return code;
}

// Returns 1 for GET and 2 for POST in any letter case, and 0 for a null or other text. The text is
// released here, so the caller must not use it afterwards.
std::int32_t UrlMethodFlags(ScriptParseContext& context, const char* method) {
    std::int32_t flags = 0;
    if (method != nullptr && StrEqualNoCaseA(method, "GET")) flags = 1;
    if (method != nullptr && StrEqualNoCaseA(method, "POST")) flags = 2;
    context.Lexer().ReleaseText(method);
    return flags;
}

// Lets a statement stand where a value is expected: an undefined value is pushed after its code,
// so the surrounding expression finds one on the stack.
ActionAssembler* EmitStatementValue(ScriptParseContext& context, ActionAssembler* statement) {
    ActionAssembler* code = Sequence(context, {statement});
    PushEmptyValue(*code, kPushUndefined);
    return code;
}

ActionAssembler* EmitPrintUrl(const char* prefix, ActionAssembler* target, const char* boundingBox,
                              ScriptParseContext& context) {
    std::string url = prefix;
    const char* box = boundingBox != nullptr ? boundingBox : "";
    // The box "bmovie" adds nothing to the prefix; other names follow a '#'. The two known ones
    // are written in lower case whatever the script used, so prefix "print:" with "BMAX" gives
    // "print:#bmax". An unknown name is passed on as written.
    if (!StrEqualNoCaseA(box, "bmovie")) {
        url += '#';
        if (StrEqualNoCaseA(box, "bmax")) {
            url += "bmax";
        } else if (StrEqualNoCaseA(box, "bframe")) {
            url += "bframe";
        } else {
            url += box;
        }
    }
    // box may point into this text, so it is released only after the URL has its own copy.
    context.Lexer().ReleaseText(boundingBox);
    ActionAssembler* code = Sequence(context, {PushedString(context, url), target});
    AppendGetUrl2(*code, 0);
    return code;
}

ActionAssembler* EmitGetProperty(ScriptParseContext& context, ActionAssembler* target,
                                 const char* property) {
    ActionAssembler* code = Sequence(context, {target});
    PushPropertyOrRotation(*code, property, context.TargetVersion());
    // The name is read by the call above and is not needed after it. The same order holds in
    // EmitSetProperty.
    context.Lexer().ReleaseText(property);
    code->AppendOpcode(kActionGetProperty);
    return code;
}

ActionAssembler* EmitSetProperty(ScriptParseContext& context, ActionAssembler* target,
                                 const char* property, ActionAssembler* value) {
    ActionAssembler* code = Sequence(context, {target});
    PushPropertyOrRotation(*code, property, context.TargetVersion());
    context.Lexer().ReleaseText(property);
    // SetProperty expects target, index and value in this order, so the value is joined only after
    // the index has been pushed.
    code = context.Join(code, value);
    code->AppendOpcode(kActionSetProperty);
    return code;
}

ActionAssembler* EmitInlineBytes(const char* text, ScriptParseContext& context) {
    std::vector<std::uint8_t> bytes;
    const char* cursor = text != nullptr ? text : "";
    for (;;) {
        while (*cursor != '\0' && static_cast<unsigned char>(*cursor) <= ' ') ++cursor;
        std::uint32_t value = 0;
        // Reading ends at the first thing that is not a hexadecimal number or does not fit a byte,
        // and the end of the text ends it the same way. From "17 1FF" only the byte 17 is taken.
        if (CursorReadHexA(cursor, &value) == 0 || value > 0xFF) break;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    context.Lexer().ReleaseText(text);
    // Partial records would swallow the code after them.
    ActionRecordWalker walker(bytes);
    ActionRecord record;
    // The records are not needed themselves; the walk runs to its end so that Malformed can tell
    // whether the bytes divide into whole records. In "96 05 00 07" the Push announces five bytes
    // but has one, and would take four from the code that follows.
    while (walker.Next(record)) {
    }
    if (walker.Malformed()) context.ReportCodeError("__asm bytes do not form whole action records");
    // The fragment is built even after an error was reported, so the caller gets one to join in
    // either case.
    ActionAssembler* code = context.NewFragment(kReferenceFragment);
    code->AppendBytes(bytes.data(), bytes.size());
    return code;
}

}  // namespace quenvar
