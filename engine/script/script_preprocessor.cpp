#include "engine/script/script_preprocessor.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/memory.h"
#include "engine/core/text_file.h"
#include "engine/core/unit_search.h"

namespace quenvar {

namespace {

constexpr std::int32_t kErrorIncludeLoop = 24;
constexpr std::int32_t kErrorUnterminatedString = 25;
constexpr std::int32_t kErrorIncludeAccess = 26;
constexpr std::int32_t kErrorIncludeRead = 27;
constexpr std::int32_t kErrorUnterminatedComment = 28;
constexpr std::int32_t kErrorOutOfMemory = 1000;
constexpr std::size_t kMaxIncludeNameUnits = 259;
constexpr std::string_view kInclude = "#include";
// The smallest room the output starts with, for short scripts that grow by an include.
constexpr std::size_t kMinOutputRoom = 256;

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// LF, CR, CR LF and LF CR each count as one line break.
std::uint32_t CountLineBreaks(std::string_view text) {
    std::uint32_t count = 0;
    // Without a CR every LF is a break of its own, found a line at a time.
    if (text.find('\r') == std::string_view::npos) {
        for (std::size_t at = text.find('\n'); at != std::string_view::npos;
             at = text.find('\n', at + 1)) {
            ++count;
        }
        return count;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsLineBreak(text[i])) continue;
        ++count;
        if (i + 1 < text.size() && IsLineBreak(text[i + 1]) && text[i + 1] != text[i]) ++i;
    }
    return count;
}

// One pass over one text; the first failure reports and ends it.
class PreprocessPass {
public:
    PreprocessPass(ScriptBin& bin, std::string_view text, ByteBuffer& out, std::u16string_view name,
                   int depth)
        : bin_(bin),
          state_(bin.GetCompileState()),
          text_(text),
          out_(out),
          name_(name),
          depth_(depth) {}

    int Run();

private:
    template <typename... Args>
    int Fail(std::int32_t code, const char16_t* format, Args... args) {
        if (state_ != nullptr) state_->ReportError(kMessageError, -1, code, format, args...);
        return 0;
    }
    int OutOfMemory() { return Fail(kErrorOutOfMemory, u"Out of memory (PreprocessScript)"); }
    // Copies text_[from, to) and counts its line breaks.
    bool Copy(std::size_t from, std::size_t to, bool count);
    bool WriteLineDirective(std::int32_t line, const std::u16string& name);
    int StringLiteral(std::size_t mark);
    int BlockComment(std::size_t mark);
    void LineComment(std::size_t mark);
    // 1 handled (pos_ moved on), 0 failed, -1 not an include line.
    int Include(std::size_t mark);

    ScriptBin& bin_;
    CompileState* state_;
    std::string_view text_;
    ByteBuffer& out_;
    std::u16string name_;
    int depth_;
    std::size_t pos_ = 0;
    std::uint32_t lines_ = 0;  // line breaks passed so far
};

bool PreprocessPass::Copy(std::size_t from, std::size_t to, bool count) {
    const std::string_view part = text_.substr(from, to - from);
    if (count) lines_ += CountLineBreaks(part);
    return part.empty() || out_.WriteBytes(part.data(), part.size()) == part.size();
}

bool PreprocessPass::WriteLineDirective(std::int32_t line, const std::u16string& name) {
    return out_.Printf("\n#line %i \"%ls\"\n", line, name.c_str()) > 0;
}

int PreprocessPass::StringLiteral(std::size_t mark) {
    const char quote = text_[mark];
    std::size_t i = mark + 1;
    while (i < text_.size() && text_[i] != quote) i += text_[i] == '\\' ? 2 : 1;
    if (i >= text_.size()) {
        const std::uint32_t line = lines_ + CountLineBreaks(text_.substr(pos_, mark - pos_)) + 1;
        return Fail(kErrorUnterminatedString,
                    u"Line %u: A string starting on this or on a previous line was not "
                    u"terminated",
                    line);
    }
    if (!Copy(pos_, i + 1, true)) return OutOfMemory();
    pos_ = i + 1;
    return 1;
}

int PreprocessPass::BlockComment(std::size_t mark) {
    if (!Copy(pos_, mark, false)) return OutOfMemory();
    // From the comment's third byte on, so "/*/" does not close itself.
    const std::size_t close = text_.find("*/", mark + 2);
    if (close == std::string_view::npos) {
        const std::uint32_t line = lines_ + CountLineBreaks(text_.substr(pos_, mark - pos_)) + 1;
        return Fail(kErrorUnterminatedComment,
                    u"Line %u: The comment starting on this line was not terminated", line);
    }
    lines_ += CountLineBreaks(text_.substr(pos_, close + 2 - pos_));
    if (!WriteLineDirective(static_cast<std::int32_t>(lines_ + 1), name_)) return OutOfMemory();
    pos_ = close + 2;
    return 1;
}

void PreprocessPass::LineComment(std::size_t mark) {
    const std::size_t lineFeed = text_.find('\n', mark);
    pos_ = lineFeed == std::string_view::npos ? text_.size() : lineFeed;
}

int PreprocessPass::Include(std::size_t mark) {
    const std::size_t size = text_.size();
    if (mark > 0 && !IsLineBreak(text_[mark - 1])) return -1;
    std::size_t i = mark + kInclude.size() + 1;  // the byte after "#include", whatever it is
    while (i < size && text_[i] >= 1 && text_[i] <= 32) ++i;
    if (i >= size || text_[i] != '"') return -1;
    const std::size_t nameEnd = text_.find('"', i + 1);
    if (nameEnd == std::string_view::npos) return -1;

    const std::string nameUtf8(text_.substr(i + 1, nameEnd - i - 1));
    std::unique_ptr<char16_t, MemDeleter> wide(UTF8ToWideDup(nameUtf8.c_str()));
    if (!wide) return OutOfMemory();
    std::u16string name(wide.get());
    if (name.size() > kMaxIncludeNameUnits) name.resize(kMaxIncludeNameUnits);

    std::u16string path;
    if (state_ == nullptr || !state_->ResolvePath(name.c_str(), path, nullptr)) {
        return Fail(kErrorIncludeAccess, u"Could not access '%ls' for #include", name.c_str());
    }
    // Scripts that include the same file many times at every level grow without bound.
    if (!state_->CountInclude(path.c_str())) return 0;
    std::size_t units = 0;
    std::unique_ptr<char16_t, MemDeleter> fileText(LoadTextFileW(path.c_str(), &units));
    if (!fileText) return Fail(kErrorIncludeRead, u"Could not #include file '%ls'", name.c_str());
    std::unique_ptr<char, MemDeleter> fileUtf8(WideToUTF8Dup(fileText.get()));
    fileText.reset();
    if (!fileUtf8) return OutOfMemory();

    if (!Copy(pos_, mark, true)) return OutOfMemory();
    if (out_.Printf("#line 1 \"%ls\"\n", name.c_str()) == 0) return OutOfMemory();
    if (!PreprocessScriptText(bin_, fileUtf8.get(), out_, name, depth_ + 1)) return 0;
    fileUtf8.reset();

    std::size_t after = nameEnd + 1;
    while (after < size && text_[after] == ' ') ++after;
    if (after < size && IsLineBreak(text_[after])) {
        if (after + 1 < size && IsLineBreak(text_[after + 1]) && text_[after + 1] != text_[after]) {
            ++after;
        }
        ++after;
        ++lines_;
    }
    if (!WriteLineDirective(static_cast<std::int32_t>(lines_ + 1), name_)) return OutOfMemory();
    pos_ = after;
    return 1;
}

int PreprocessPass::Run() {
    if (depth_ >= kMaxScriptIncludeDepth) {
        return Fail(kErrorIncludeLoop, u"Found an #include infinite loop");
    }
    for (;;) {
        const std::size_t mark = pos_ + FindPreprocessorMark(text_.substr(pos_));
        if (mark >= text_.size()) return Copy(pos_, text_.size(), true) ? 1 : OutOfMemory();
        const char c = text_[mark];
        int result = 1;
        if (c == '"' || c == '\'') {
            result = StringLiteral(mark);
        } else if (c == '#') {
            result = Include(mark);
            if (result < 0) {
                // Not an include line: the text goes on as it is.
                result = Copy(pos_, mark + kInclude.size(), true) ? 1 : OutOfMemory();
                pos_ = mark + kInclude.size();
            }
        } else if (text_[mark + 1] == '*') {
            result = BlockComment(mark);
        } else {
            if (!Copy(pos_, mark, true)) return OutOfMemory();
            LineComment(mark);
        }
        if (result == 0) return 0;
    }
}

}  // namespace

std::size_t FindPreprocessorMark(std::string_view text) {
    // Only these bytes can start a string, a comment or an "#include".
    for (std::size_t i = FindBytes(text, 0, '"', '\'', '/', '#'); i != std::string_view::npos;
         i = FindBytes(text, i + 1, '"', '\'', '/', '#')) {
        const char c = text[i];
        if (c == '"' || c == '\'') return i;
        if (c == '/' && i + 1 < text.size() && (text[i + 1] == '*' || text[i + 1] == '/')) return i;
        if (c == '#' && text.substr(i, kInclude.size()) == kInclude) return i;
    }
    return text.size();
}

int PreprocessScriptText(ScriptBin& bin, std::string_view text, ByteBuffer& out,
                         std::u16string_view name, int depth) {
    return PreprocessPass(bin, text, out, name, depth).Run();
}

int PreprocessScript(ScriptBin& bin, std::string_view text) {
    static constexpr std::uint8_t kEnd[4] = {'\n', 0, 0, 0};
    // Room for the text as it is and its end at the first write: a script without includes
    // comes out no longer, so the buffer is neither cleared twice nor moved as it grows.
    const auto room = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(text.size() + sizeof kEnd, kMinOutputRoom, ByteBuffer::kMaxSize));
    ByteBuffer out(room, room, 2.0f);
    int result = PreprocessScriptText(bin, text, out, u"/", 0);
    if (out.WriteBytes(kEnd, sizeof kEnd) != sizeof kEnd) {
        if (result && bin.GetCompileState() != nullptr) {
            bin.GetCompileState()->ReportError(kMessageError, -1, kErrorOutOfMemory,
                                               u"Out of memory (PreprocessScript)");
        }
        // Without its terminator the text cannot be kept.
        bin.SetSource(nullptr);
        return 0;
    }
    bin.SetSource(OwnedTextA(reinterpret_cast<char*>(out.Detach())));
    return result;
}

}  // namespace quenvar
