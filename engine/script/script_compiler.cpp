#include "engine/script/script_compiler.h"

#include <memory>
#include <optional>

#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/memory.h"
#include "engine/script/script_preprocessor.h"

namespace quenvar {

namespace {

constexpr std::int32_t kErrorOutOfMemory = 1000;
constexpr std::int32_t kMinimumScriptVersion = 4;

void ReportOutOfMemory(CompileState* state) {
    if (state != nullptr) {
        state->ReportError(kMessageError, -1, kErrorOutOfMemory, u"Out of memory (CompileScript)");
    }
}

std::size_t ErrorCount(const CompileState& state) {
    std::size_t count = 0;
    for (const MessageRecord& message : state.Messages()) {
        if ((message.kind & kMessageError) != 0) ++count;
    }
    return count;
}

// The storage of a script's top-level code, kept on this thread from one compile to the next:
// a long script then writes into pages already in hand, where storage grown anew by doubling on
// every compile costs more per line the longer the script (each doubling copies what came
// before into pages the system must hand over again). Storage above kKeptCodeSize is given
// back after the compile; a compile while another is under way gets storage of its own.
class StatementCodeStorage {
public:
    StatementCodeStorage() : kept_(!inUse_) {
        if (!kept_) {
            own_.emplace(kInitialCodeSize);
            return;
        }
        if (!storage_) storage_.emplace(kInitialCodeSize);
        storage_->Reset();
        inUse_ = true;
    }
    ~StatementCodeStorage() {
        if (!kept_) return;
        inUse_ = false;
        if (storage_->Capacity() > kKeptCodeSize) storage_.reset();
    }
    StatementCodeStorage(const StatementCodeStorage&) = delete;
    StatementCodeStorage& operator=(const StatementCodeStorage&) = delete;

    ActionAssembler& Code() { return kept_ ? *storage_ : *own_; }

private:
    static constexpr std::uint32_t kInitialCodeSize = 1024;
    static constexpr std::uint32_t kKeptCodeSize = 8u << 20;
    static thread_local std::optional<ActionAssembler> storage_;
    static thread_local bool inUse_;
    const bool kept_;
    std::optional<ActionAssembler> own_;
};

thread_local std::optional<ActionAssembler> StatementCodeStorage::storage_;
thread_local bool StatementCodeStorage::inUse_ = false;

int Fail(ScriptBin& bin) {
    bin.MarkCompileFailed();
    return kScriptParseFailed;
}

}  // namespace

int CompileScript(ScriptBin& bin, const char16_t* text, std::int32_t targetVersion) {
    std::unique_ptr<char, MemDeleter> utf8(WideToUTF8Dup(text != nullptr ? text : u""));
    if (!utf8) {
        ReportOutOfMemory(bin.GetCompileState());
        return kScriptPreprocessFailed;
    }
    return CompileScriptUtf8(bin, utf8.get(), targetVersion);
}

int CompileScriptUtf8(ScriptBin& bin, const char* text, std::int32_t targetVersion) {
    if (!PreprocessScript(bin, text != nullptr ? text : "")) return kScriptPreprocessFailed;
    CompileState* state = bin.GetCompileState();
    if (targetVersion < 0) {
        bin.targetVersion_ = kDefaultScriptVersion;
    } else if (targetVersion < kMinimumScriptVersion) {
        // The compiler writes SWF 4 actions at least; older players cannot run them.
        if (state != nullptr) {
            state->ReportError(kMessageError, -1, kScriptMessageCode,
                               u"Scripts need SWF version 4 or above, not %i", targetVersion);
        }
        return kScriptBadVersion;
    } else {
        bin.targetVersion_ = targetVersion;
    }
    if (state == nullptr) return kScriptPreprocessFailed;
    if (bin.Source() == nullptr) return Fail(bin);

    const std::int32_t version = bin.targetVersion_;
    ScriptLexer lexer(bin.Source());
    ActionAssembler functionCode(1024);
    StatementCodeStorage statementStorage;
    ActionAssembler& statementCode = statementStorage.Code();
    const std::size_t errorsBefore = ErrorCount(*state);
    const int parsed = ParseScriptSource(bin, lexer, version, functionCode, statementCode);
    functionCode.ResolvePseudoOps(0, functionCode.Length(), 0, 1, version);
    statementCode.ResolvePseudoOps(0, statementCode.Length(), 0, 1, version);
    // A script with a reported error is not run in part, even when the parser recovered.
    if (parsed != 0 || ErrorCount(*state) != errorsBefore) return Fail(bin);

    const std::uint32_t errors = functionCode.Errors() | statementCode.Errors();
    if (lexer.OutOfMemory() || (errors & kAssemblerOutOfMemory) != 0) {
        ReportOutOfMemory(state);
        return Fail(bin);
    }
    if ((errors & kAssemblerTooLarge) != 0) {
        // A jump, record or block beyond the 16-bit fields of SWF actions.
        if (bin.FileName() != nullptr) {
            state->ReportError(kMessageError, -1, kScriptMessageCode, u"%ls: script too large",
                               bin.FileName());
        } else {
            state->ReportError(kMessageError, -1, kScriptMessageCode, u"script too large");
        }
        return Fail(bin);
    }
    std::uint32_t functionLength = 0;
    std::uint32_t statementLength = 0;
    const std::uint8_t* functionBytes = functionCode.Bytes(&functionLength);
    const std::uint8_t* statementBytes = statementCode.Bytes(&statementLength);
    if (!bin.SetCompiledCode({functionBytes, functionLength}, {statementBytes, statementLength},
                             version)) {
        ReportOutOfMemory(state);
        return Fail(bin);
    }
    return kScriptCompiled;
}

}  // namespace quenvar
