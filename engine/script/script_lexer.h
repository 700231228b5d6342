// The script scanner: turns preprocessed UTF-8 script text into tokens (script_tokens.h), one
// per request. Keywords are matched without case, the longest match wins, blanks and line
// breaks are skipped and counted, "#line" lines written by the preprocessor set the line and
// file that messages name, and a byte that starts no token is skipped without a message.
// Tokens have no length limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/memory.h"
#include "engine/script/script_tokens.h"
#include "engine/script/short_copy.h"

namespace quenvar {

class ScriptLexer {
public:
    // Scans `source` up to its 0 byte; the text is not copied and must outlive the scanner.
    explicit ScriptLexer(const char* source);
    ScriptLexer(const ScriptLexer&) = delete;
    ScriptLexer& operator=(const ScriptLexer&) = delete;
    ~ScriptLexer();

    // The next token (kTokenEnd at the end of the text), its value stored in `value`.
    int NextToken(ScriptTokenValue& value);

    // A copy of `text` with a 0 byte, kept by the scanner until its end; null when memory runs
    // out (OutOfMemory then tells). Copies are packed into blocks, not allocated one by one.
    // Inline, like ReleaseText: every name and literal is saved and most are given back.
    char* SaveText(std::string_view text) {
        const std::size_t size = text.size() + 1;
        if (size > blockRoom_ && !StartTextBlock(size)) return nullptr;
        char* saved = blockFree_;
        CopyShortBytes(saved, text.data(), text.size());
        saved[text.size()] = 0;
        blockFree_ += size;
        blockRoom_ -= size;
        lastSaved_ = saved;
        return saved;
    }
    // Gives back the bytes of a text from SaveText when it is the last one saved (a name the
    // parser consumes at once); any other pointer (and null) is ignored.
    void ReleaseText(const char* text) {
        if (text == nullptr || text != lastSaved_) return;
        blockRoom_ += static_cast<std::size_t>(blockFree_ - lastSaved_);
        blockFree_ = lastSaved_;
        lastSaved_ = nullptr;
    }

    // The line being scanned (from 1), the line at which the last "#line" line ended (0
    // before any) and the number that line gave (0 before any).
    std::int32_t Line() const { return line_; }
    std::int32_t LineMark() const { return lineMark_; }
    std::int32_t LineBase() const { return lineBase_; }
    // The line messages name: Line() - LineMark() + LineBase().
    std::int32_t ReportedLine() const { return line_ - lineMark_ + lineBase_; }
    // The name from the last "#line" line that had one, at most 259 bytes; empty before any.
    const char* FileName() const { return fileName_.c_str(); }
    // Whether a text could not be saved (its token was then returned with a null text).
    bool OutOfMemory() const { return outOfMemory_; }

private:
    int ScanNumber(ScriptTokenValue& value);
    int ScanWord(ScriptTokenValue& value);
    int ScanString(ScriptTokenValue& value);
    bool ScanLineDirective();
    int ScanOperator();
    // A new block for texts of at least `size` bytes; false when memory runs out.
    bool StartTextBlock(std::size_t size);

    const char* start_;
    const char* cursor_;
    std::int32_t line_ = 1;
    std::int32_t lineMark_ = 0;
    std::int32_t lineBase_ = 0;
    std::string fileName_;
    bool outOfMemory_ = false;
    std::vector<std::unique_ptr<char, MemDeleter>> textBlocks_;
    char* blockFree_ = nullptr;  // the free bytes of the last block
    std::size_t blockRoom_ = 0;
    char* lastSaved_ = nullptr;
};

}  // namespace quenvar
