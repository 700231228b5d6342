/*
 * Keeps one script's byte code with its compile state and hands writers either those bytes or a
 * copy with its strings re-encoded. The copy is derived: it is made from the bin's own code for
 * one code-page mode, counts only while that mode is still set, and is dropped whenever the code
 * is replaced or a compile fails. A writer therefore sets codePageMode_, calls Prepare and then
 * GetByteCode. Compile messages go to the compile state given by SetCompileContext.
 */
#include "engine/movie/script_bin.h"

#include <cstring>
#include <new>

#include "engine/core/compile_state.h"
#include "engine/core/file_printf.h"
#include "engine/core/text_strings.h"
#include "engine/movie/action_records.h"
#include "engine/movie/script_code_pages.h"

namespace quenvar {

namespace {

// Copies a MemAlloc text of `Unit`s; false when memory runs out.
template <typename Unit>
bool CopyText(const std::unique_ptr<Unit, MemDeleter>& from,
              std::unique_ptr<Unit, MemDeleter>& to) {
    // No text is no failure: the target simply stays as it is.
    if (!from) return true;
    std::size_t length = 0;
    while (from.get()[length] != 0) ++length;
    to.reset(static_cast<Unit*>(MemDuplicate(from.get(), (length + 1) * sizeof(Unit))));
    return to != nullptr;
}

}  // namespace

// Versions, code-page mode and the compile context's state and line offset are left alone; Clear
// resets the first two itself.
void ScriptBin::ClearContent() {
    source_.reset();
    fileName_.reset();
    code_.clear();
    convertedCode_.clear();
    convertedMode_ = 0;
    state_ = kEmpty;
}

void ScriptBin::Clear() {
    Bin::Clear();
    ClearContent();
    version_ = kDefaultScriptVersion;
    targetVersion_ = kDefaultScriptVersion;
    standaloneMark_ = kDefaultScriptVersion;
    codePageMode_ = 0;
}

int ScriptBin::SetCompileContext(CompileState* state, std::int32_t lineOffset,
                                 const char16_t* fileName) {
    // Stored before the name is copied, so both hold even when the copy fails.
    compileState_ = state;
    lineOffset_ = lineOffset;
    fileName_.reset();
    if (fileName == nullptr) return 1;
    fileName_.reset(StrDupW(fileName));
    return fileName_ != nullptr;
}

void ScriptBin::ReportCompileMessage(std::uint8_t level, std::uint32_t line, const char* file,
                                     const char* text) {
    if (compileState_ == nullptr) return;
    if (file != nullptr && std::strcmp(file, "/") != 0) {
        compileState_->ReportError(level, -1, kScriptMessageCode, u"%hs - Line %u: %hs", file, line,
                                   text);
    } else if (fileName_) {
        compileState_->ReportError(level, -1, kScriptMessageCode, u"%ls - Line %u: %hs",
                                   fileName_.get(), line, text);
    } else {
        compileState_->ReportError(level, -1, kScriptMessageCode, u"Line %u: %hs",
                                   static_cast<std::uint32_t>(line + lineOffset_), text);
    }
}

int ScriptBin::SetByteCode(const std::uint8_t* bytes, std::uint32_t length) {
    // This drops the source and the file name too, so a caller that wants a file name on the bin
    // has to set the compile context afterwards. It also leaves the state empty, which is what a
    // failed copy below returns with.
    ClearContent();
    if (length > 0) {
        try {
            code_.assign(bytes, bytes + length);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    state_ = kCompiled;
    return 1;
}

int ScriptBin::SetCompiledCode(std::span<const std::uint8_t> first,
                               std::span<const std::uint8_t> second, std::int32_t version) {
    // Built aside and swapped in only when complete, which is what keeps the old code on failure.
    // It also lets the spans point into the bin's present code.
    std::vector<std::uint8_t> code;
    try {
        code.reserve(first.size() + second.size() + 1);
        code.insert(code.end(), first.begin(), first.end());
        code.insert(code.end(), second.begin(), second.end());
        code.push_back(kActionEnd);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    code_.swap(code);
    // The copy was made from the code just replaced; left in place, it would be handed out for the
    // new one.
    convertedCode_.clear();
    convertedMode_ = 0;
    version_ = version;
    state_ = kCompiled;
    return 1;
}

void ScriptBin::MarkCompileFailed() {
    convertedCode_.clear();
    convertedMode_ = 0;
    state_ = kFailed;
}

const std::uint8_t* ScriptBin::GetByteCode(std::uint32_t* length) const {
    // Both kEmpty and kFailed are negative, so one test covers them.
    if (state_ < 0) return nullptr;
    // A copy made for another mode than the current one is stale.
    const bool converted = convertedMode_ != 0 && convertedMode_ == codePageMode_;
    const std::vector<std::uint8_t>& code = converted ? convertedCode_ : code_;
    if (length != nullptr) *length = static_cast<std::uint32_t>(code.size());
    // A compiled script without code is still compiled: never hand back null for it.
    static constexpr std::uint8_t kNoCode = 0;
    // The pointer leads into the bin's own storage and holds only until the code or the converted
    // copy changes. Empty code gives a valid pointer with length 0, so null always means not
    // compiled.
    return code.empty() ? &kNoCode : code.data();
}

int ScriptBin::Prepare() {
    if (codePageMode_ == 0 || code_.size() < 6) return 0;
    if (convertedMode_ != 0 && convertedMode_ == codePageMode_) return 0;
    convertedCode_.clear();
    convertedMode_ = 0;
    // The source is always code_, never an earlier copy, so going from mode 1 to mode 2 does not
    // convert twice. Unless the result is 1, convertedMode_ stays 0: GetByteCode then gives the
    // bin's own bytes, and the next Prepare tries again.
    const int result = ReencodeScriptStrings(code_, codePageMode_, convertedCode_);
    if (result < 0) return -1;
    // Malformed code is written as it is.
    if (result == 1) convertedMode_ = codePageMode_;
    return 1;
}

void ScriptBin::Dump(std::FILE* file, int level) {
    DumpPrintf(file, level, "%s", "");
    FilePrintfA(file, "Version=%u\n", static_cast<unsigned>(targetVersion_));
    if (source_) {
        FilePrintfA(file, "= Preprocessed Source =\n%s=======================\n", source_.get());
    }
    if (code_.empty()) {
        FilePrintfA(file, "Empty\n");
        return;
    }
    FilePrintfA(file, "Size=%u\n= Compiled Byte Codes ===========\n",
                static_cast<unsigned>(code_.size()));
    // Lists the bin's own code even when a converted copy exists, so strings appear in their
    // unconverted bytes.
    ActionRecordWalker walker(code_);
    ActionRecord record;
    while (walker.Next(record)) {
        FilePrintfA(file, "-> 0x%.02x (%u)", record.opcode, record.opcode);
        // In SWF, only action codes with the high bit set carry a length and data; the others are
        // a single byte.
        if (record.opcode >= 0x80) {
            FilePrintfA(file, " size=%u:\nx:", static_cast<unsigned>(record.data.size()));
            for (std::uint8_t byte : record.data) FilePrintfA(file, " %.02x", byte);
            FilePrintfA(file, "\nc:");
            for (std::uint8_t byte : record.data) FilePrintfA(file, " %c ", byte ? byte : '.');
        }
        FilePrintfA(file, "\n");
    }
    if (walker.Malformed()) FilePrintfA(file, "(record cut short)\n");
    FilePrintfA(file, "\n");
}

std::unique_ptr<ScriptBin> ScriptBin::Clone() const {
    std::unique_ptr<ScriptBin> copy(new (std::nothrow) ScriptBin);
    if (!copy) return nullptr;
    // On this and the later failures the unique_ptr frees the half-filled copy.
    if (Alias() != nullptr && copy->SetAlias(Alias()) == nullptr) return nullptr;
    copy->SetId(Id());
    copy->Key() = Key();
    copy->version_ = version_;
    copy->targetVersion_ = targetVersion_;
    copy->standaloneMark_ = standaloneMark_;
    copy->codePageMode_ = codePageMode_;
    copy->state_ = state_;
    // The compile state is shared, not duplicated, so both bins report to the same one.
    copy->compileState_ = compileState_;
    copy->lineOffset_ = lineOffset_;
    if (!CopyText(source_, copy->source_) || !CopyText(fileName_, copy->fileName_)) {
        return nullptr;
    }
    try {
        copy->code_ = code_;
        copy->convertedCode_ = convertedCode_;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Goes along with convertedCode_, so a clone of a prepared script needs no new conversion for
    // the same mode.
    copy->convertedMode_ = convertedMode_;
    return copy;
}

}  // namespace quenvar
