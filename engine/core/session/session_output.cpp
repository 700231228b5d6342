// Producing the session's movie as output bytes, with the cache per output kind and the debug
// window that carries the log into the movie.
#include "engine/core/math_util.h"
#include "engine/core/session/debug_movie.h"
#include "engine/core/session/engine_session.h"
#include "engine/core/strings.h"
#include "engine/movie/font_missing_letters.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

constexpr std::size_t kMaxCodePageUnits = 31;

// A bare file name; AddDebugWindow puts the base directory in front of it.
const char16_t* DebugWindowFile(int kind) {
    return kind == static_cast<int>(OutputKind::kSwf) ? u"debug.swf" : u"debug.mml";
}

}  // namespace

// Fills in only what is missing, so values set by the host or the markup win. Values filled in by
// one production count as present in the next: a later change of "system.debug" does not reach
// "media.debug" while that variable exists.
void EngineSession::ApplyMediaDefaults() {
    VariableStore& variables = compileState_.Variables();
    const auto setIfMissing = [&variables](const char16_t* name, std::u16string_view value) {
        if (variables.Find(name) == nullptr) variables.SetText(name, value);
    };
    // The floor of a numeric setting as decimal text, else "0".
    const auto flooredSetting = [&variables](const char16_t* name) {
        double value = 0.0;
        char16_t digits[kIntTextSize] = u"0";
        // A setting of 2.7 gives "2" and -0.5 gives "-1"; a missing or non-numeric one leaves the
        // preset "0".
        if (variables.GetNumber(name, value)) {
            IntToStrW(TruncateToInt32(Floor(value)), digits, 10);
        }
        return std::u16string(digits);
    };
    setIfMissing(u"media.flash.version", u"5");
    setIfMissing(u"media.width", u"11000");
    setIfMissing(u"media.height", u"8000");
    setIfMissing(u"media.framerate", u"12");
    setIfMissing(u"media.color", u"#ffffff");
    setIfMissing(u"media.debug", flooredSetting(u"system.debug"));
    setIfMissing(u"media.protect", flooredSetting(u"system.protect"));
    setIfMissing(u"media.compress", flooredSetting(u"system.compress"));
    if (variables.Find(u"media.flash.codepage") == nullptr) {
        const char16_t* codePage = variables.GetText(u"system.flash.codepage");
        const std::u16string_view value =
            codePage != nullptr ? std::u16string_view(codePage) : u"ansi";
        // Longer values are cut: of 40 units the first 31 are kept.
        variables.SetText(u"media.flash.codepage", value.substr(0, kMaxCodePageUnits));
    }
}

// Puts the log text into a variable, then adds the window clip for this kind alone. A slot that
// already has its window is left as it is, and the result is 0 in every case.
int EngineSession::AddDebugWindow(int kind) {
    if (kind < 0 || kind >= kOutputKindCount || !HasMovie()) return 0;
    OutputSlot& slot = slots_[kind];
    if (slot.debugClipId >= 0) return 0;
    VariableStore& variables = compileState_.Variables();
    double debugValue = 0.0;
    // The floor decides, so 0.5 counts as off and 1.5 as on.
    const bool debug = variables.GetNumber(u"media.debug", debugValue) && Floor(debugValue) != 0;
    const char16_t* logTo = variables.GetText(u"system.logto");
    // Without debugging, a log target that does not mention "media" ends it here. A missing target
    // goes on to the test for log lines below.
    if (!debug && logTo != nullptr && StrFindNoCaseW(logTo, u"media") == nullptr) return 0;

    logBuffer_.Clear();
    compileState_.WriteLogLines(logBuffer_);
    if (!debug && logBuffer_.UsedSize() == 0) return 0;
    // The buffer is read as null-terminated text on the next line. The terminator has to follow
    // the size test, which would otherwise never see an empty log.
    logBuffer_.WriteU16(0);
    variables.SetText(kLogTextVariable, reinterpret_cast<const char16_t*>(logBuffer_.Data()));
    logBuffer_.Clear();

    // The window goes on frame 0; a failure to add it is no failure of the production.
    const int errorCode = errorCode_;
    // PlaceClip uses the root's current frame, so the frame is remembered here and restored once
    // the window is placed.
    const std::uint32_t frame = rootClip_->CurrentFrame();
    rootClip_->GotoFrame(0, 0);
    // A full path, so that the document folder plays no part in finding the window. BaseDirectory
    // can be null without a started engine, which is why HasMovie is asked first.
    const std::u16string file = std::u16string(BaseDirectory()) + DebugWindowFile(kind);
    slot.debugClipId = AddClipFromFile(file.c_str(), kDebugWindowName, 0, 1u << kind);
    if (slot.debugClipId < 0 && kind == static_cast<int>(OutputKind::kSwf)) {
        slot.debugClipId = AddClipFromMemory(BuiltInDebugMovie(), kDebugWindowName, 0, 1);
    }
    rootClip_->GotoFrame(frame, 1);
    // Otherwise a missing window file would leave error 1 or 2 behind after a production that
    // succeeded.
    errorCode_ = errorCode;
    return 0;
}

// Answers from the cache when it can; otherwise it completes the movie with defaults and debug
// window, runs a writer over it and keeps the bytes in the slot. Callers get a pointer into the
// slot and do not own it.
int EngineSession::ProduceOutput(int kind, const std::uint8_t** bytes, std::uint32_t* length) {
    if (kind < 0 || kind >= kOutputKindCount) return kUnknownOutputKind;
    if (!HasMovie()) return 0;
    OutputSlot& slot = slots_[kind];
    // Both tests are needed: after kind 0 was produced nothing is dirty, yet slot 1 is still empty
    // and has to be written, while slot 0 stays valid.
    if (!dirty_ && slot.bytes) {
        if (bytes != nullptr) *bytes = slot.bytes.get();
        if (length != nullptr) *length = slot.length;
        return 1;
    }
    // After a change every cached kind is stale.
    if (dirty_) FreeOutputs();
    // The defaults come first because AddDebugWindow reads "media.debug" and the writer is
    // configured from the same variables. The window must be in the root before the writer runs.
    ApplyMediaDefaults();
    AddDebugWindow(kind);

    const std::unique_ptr<MovieWriter> writer =
        writerFactory_ ? writerFactory_(static_cast<OutputKind>(kind)) : nullptr;
    if (!writer) {
        errorCode_ = kSessionOutOfMemory;
        return 0;
    }
    writer->SetDictionary(&dictionary_);
    if (!writer->AttachRoot(rootEntry_) || !writer->Configure(compileState_)) {
        errorCode_ = kSessionOutOfMemory;
        return 0;
    }
    const int written = writer->WriteAll();
    // Texts laid out while writing may ask for letters too.
    ReportMissingLetters(dictionary_, compileState_);
    if (!written) {
        // Lost output is reported as error 20, any other writing failure as error 3.
        errorCode_ = writer->LostOutput() ? kSessionOutOfMemory : kSessionEngineFailed;
        return 0;
    }
    // Bytes lost on the way make the whole production fail, never a truncated movie.
    std::uint32_t size = 0;
    OutputBytes output = writer->Finish() ? writer->TakeOutput(&size) : nullptr;
    if (!output) {
        errorCode_ = kSessionOutOfMemory;
        return 0;
    }
    // Slot, length and the caller's pointers change only from here on, when the bytes are
    // complete.
    slot.bytes = std::move(output);
    slot.length = size;
    // Also clears the mark AddClip set for the debug window; left standing, it would make the next
    // call produce everything again.
    dirty_ = 0;
    if (bytes != nullptr) *bytes = slot.bytes.get();
    if (length != nullptr) *length = slot.length;
    return 1;
}

}  // namespace quenvar
