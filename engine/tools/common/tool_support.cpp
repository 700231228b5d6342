#include "engine/tools/common/tool_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/core/byte_buffer.h"
#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/file_target.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"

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

namespace {

struct OutputExtension {
    OutputKind kind;
    const char* extension;
};
constexpr OutputExtension kOutputExtensions[] = {
    {OutputKind::kSwf, ".swf"}, {OutputKind::kPdf, ".pdf"}, {OutputKind::kListing, ".txt"}};

}  // namespace

bool HasExtension(const std::string& path, std::string_view extension) {
    const std::string own = std::filesystem::path(path).extension().string();
    return StrEqualNoCaseA(own.c_str(), std::string(extension).c_str()) != 0;
}

std::optional<OutputKind> OutputKindOfName(const std::string& path,
                                           std::initializer_list<OutputKind> accepted) {
    for (const OutputExtension& known : kOutputExtensions) {
        if (HasExtension(path, known.extension) &&
            std::ranges::find(accepted, known.kind) != accepted.end()) {
            return known.kind;
        }
    }
    // A pipe, a terminal or a descriptor's name ("/dev/stdout") says nothing of the kind.
    if (NamesNonRegularFile(path) || NamesOpenDescriptor(path)) return *accepted.begin();
    return std::nullopt;
}

std::string OutputNameFault(const std::string& path, std::initializer_list<OutputKind> accepted) {
    std::string names;
    std::size_t listed = 0;
    for (const OutputExtension& known : kOutputExtensions) {
        if (std::ranges::find(accepted, known.kind) == accepted.end()) continue;
        ++listed;
        if (listed > 1) names += listed == accepted.size() ? " or " : ", ";
        names += known.extension;
    }
    return "output '" + path + "' must end in " + names;
}

int ReportUsageError(const char* program, const std::string& fault, const char* usage) {
    std::fprintf(stderr, "%s: %s\n", program, fault.c_str());
    std::fputs(usage, stderr);
    return 2;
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

int ReportOutOfMemory(const char* program, const std::string& file) {
    std::fprintf(stderr, "%s: '%s': out of memory\n", program, file.c_str());
    return 1;
}

std::string WithFileNamed(std::string_view lead, const std::string& path,
                          const std::string& reason) {
    if (reason.find("'" + path + "'") != std::string::npos) return reason;
    return std::string(lead) + "'" + path + "': " + reason;
}

}  // namespace quenvar::tools
