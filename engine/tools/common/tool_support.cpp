#include "engine/tools/common/tool_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/core/byte_buffer.h"
#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/memory.h"

namespace quenvar::tools {

std::string ProgramDirectory() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : self.parent_path().string() + "/";
}

std::u16string Wide(const std::string& text) {
    std::unique_ptr<char16_t, MemDeleter> wide(UTF8ToWideDup(text.c_str()));
    return wide ? std::u16string(wide.get()) : std::u16string();
}

std::string Narrow(std::u16string_view text) {
    const std::u16string copy(text);
    std::unique_ptr<char, MemDeleter> narrow(WideToUTF8Dup(copy.c_str()));
    return narrow ? std::string(narrow.get()) : std::string();
}

std::optional<OutputKind> OutputKindOfName(const std::string& path,
                                           std::initializer_list<OutputKind> accepted) {
    const std::string extension = std::filesystem::path(path).extension().string();
    std::optional<OutputKind> kind;
    if (extension == ".swf") kind = OutputKind::kSwf;
    if (extension == ".pdf") kind = OutputKind::kPdf;
    if (extension == ".txt") kind = OutputKind::kListing;
    if (!kind || std::ranges::find(accepted, *kind) == accepted.end()) return std::nullopt;
    return kind;
}

void PrintMessages(CompileState& state) {
    ByteBuffer lines;
    state.WriteLogLines(lines, kAllMessageKinds);
    if (lines.UsedSize() == 0 || lines.WriteU16(0) == 0) return;
    std::fputs(Narrow(reinterpret_cast<const char16_t*>(lines.Data())).c_str(), stderr);
}

bool AnyErrorReported(const CompileState& state) {
    return std::ranges::any_of(state.Messages(), [](const MessageRecord& message) {
        return (message.kind & kMessageError) != 0;
    });
}

}  // namespace quenvar::tools
