// The script character: one script of the movie (frame, clip-event, button-event or init
// actions) as SWF action byte code, with the preprocessed source of its last compile and
// where its compile messages go. The script compiler (engine/script) fills it; the SWF
// importer stores ready action bytes in it; the SWF writer sets its code-page mode, prepares
// it and copies its code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/bin.h"

namespace quenvar {

class CompileState;

inline constexpr std::int32_t kDefaultScriptVersion = 6;
// The message code of script compile messages.
inline constexpr std::int32_t kScriptMessageCode = 29;

class ScriptBin : public Bin {
public:
    ScriptBin() : Bin(BinKind::kScript) {}

    // Back to a new script: no source, no file name, no code, state empty, versions and
    // standalone mark 6, mode 0. The compile context's state and line offset stay.
    void Clear() override;
    // The code-page conversion of the code's strings for the mode the SWF writer set: 0
    // nothing to do (mode 0, a copy for this mode exists, or fewer than 6 bytes of code); 1
    // the conversion ran (a malformed code or one whose converted fields would not fit keeps
    // its own bytes); -1 out of memory.
    int Prepare() override;
    // The listing: version, preprocessed source and the action records of the code.
    void Dump(std::FILE* file, int level) override;

    // Where compile messages go, the line offset of an inline script and the file of a
    // script read from one (copied; null for none). 1, or 0 when the name cannot be copied.
    int SetCompileContext(CompileState* state, std::int32_t lineOffset, const char16_t* fileName);
    CompileState* GetCompileState() const { return compileState_; }
    const char16_t* FileName() const { return fileName_.get(); }
    std::int32_t LineOffset() const { return lineOffset_; }

    // Records a compile message (code 29, no frame): "<file> - Line <n>: <text>" for a file
    // named by the preprocessor's "#line" (not "/") or else the bin's file, otherwise
    // "Line <n + line offset>: <text>". Nothing without a compile state.
    void ReportCompileMessage(std::uint8_t level, std::uint32_t line, const char* file,
                              const char* text);

    // The preprocessed source of the last compile (owned, 0-terminated), or null.
    const char* Source() const { return source_.get(); }
    void SetSource(OwnedTextA source) { source_ = std::move(source); }

    // Replaces the code by a copy of `bytes` as it is and marks the script compiled: 1, or 0
    // (state empty) when a non-empty copy cannot be stored.
    int SetByteCode(const std::uint8_t* bytes, std::uint32_t length);
    // A compile's result: `first`, `second` and an End action (0x00) become the code, the
    // state compiled, the target version `version`. 1, or 0 when memory runs out (the old
    // code and state stay).
    int SetCompiledCode(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                        std::int32_t version);
    // A failed compile: state -1; the code stays but GetByteCode gives null.
    void MarkCompileFailed();
    // The code the writers copy (the converted copy when Prepare made one for the current
    // mode), its length through `length` (may be null); null, storing nothing, while the
    // state is negative.
    const std::uint8_t* GetByteCode(std::uint32_t* length) const;
    // The bin's own code, whatever the state.
    std::span<const std::uint8_t> OwnCode() const { return code_; }

    // A deep copy (for holders that copy their scripts), or null when memory runs out.
    std::unique_ptr<ScriptBin> Clone() const;

    // The SWF version the current code was made for.
    std::int32_t version_ = kDefaultScriptVersion;
    // The version compiles are made for (a negative request means 6).
    std::int32_t targetVersion_ = kDefaultScriptVersion;
    // 0 for scripts the SWF writer writes as DoAction tags of the dictionary; others are
    // written inside their owners' tags.
    std::int32_t standaloneMark_ = kDefaultScriptVersion;
    // FontTargetEncoding: 0 Unicode, 1 Windows-1252, 2 (any other) Shift-JIS.
    std::int32_t codePageMode_ = 0;
    // kEmpty, kCompiled or kFailed.
    std::int32_t state_ = kEmpty;

    static constexpr std::int32_t kEmpty = -2;
    static constexpr std::int32_t kFailed = -1;
    static constexpr std::int32_t kCompiled = 0;

private:
    using OwnedTextW = std::unique_ptr<char16_t, MemDeleter>;

    // Drops source, file name, code and converted copy; state empty.
    void ClearContent();

    OwnedTextA source_;
    CompileState* compileState_ = nullptr;
    std::int32_t lineOffset_ = 0;
    OwnedTextW fileName_;
    std::vector<std::uint8_t> code_;
    std::vector<std::uint8_t> convertedCode_;
    // The mode convertedCode_ was made for; 0 when there is no copy.
    std::int32_t convertedMode_ = 0;
};

}  // namespace quenvar
