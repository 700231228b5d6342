/*
 * Turns raw command-line text into checked choices and turns failures into one stderr line plus an
 * exit status. The checks on names, folders and the environment return a fault as plain text,
 * empty when all is well, and a tool passes that text to the usage reporter, which prints it and
 * returns 2. The reporters of a failed run return 1, so a caller can return their result directly.
 * No state is kept between calls.
 */
#include "engine/tools/common/tool_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/core/byte_buffer.h"
#include "engine/core/clock.h"
#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/file_target.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"

namespace quenvar::tools {

// Follows the link to the executable, so the result does not depend on the working folder. It ends
// in "/" either way, so a file name can be appended directly.
std::string ProgramDirectory() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : self.parent_path().string() + "/";
}

std::u16string Wide(const std::string& text) {
    return PathFromBytes(text);
}

// The copy supplies the terminating zero that a view need not have. A failed conversion gives an
// empty string, just as empty text does.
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

// A name that is only a dot and letters, such as ".pdf", has no extension for std::filesystem and
// so matches nothing here.
bool HasExtension(const std::string& path, std::string_view extension) {
    const std::string own = std::filesystem::path(path).extension().string();
    return StrEqualNoCaseA(own.c_str(), std::string(extension).c_str()) != 0;
}

// The extension is tried first, so a FIFO named "x.pdf" still asks for PDF. `accepted` must not be
// empty, as its first entry is the fallback.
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
        // With three accepted kinds the second gets ", " and the third " or ": ".swf, .pdf or
        // .txt". This needs `accepted` to hold distinct kinds that are all in the table.
        if (listed > 1) names += listed == accepted.size() ? " or " : ", ";
        names += known.extension;
    }
    return "output '" + path + "' must end in " + names;
}

int ReportUsageError(const char* program, const std::string& fault, const char* usage) {
    std::fprintf(stderr, "%s: %s\n", program, ShownBytes(fault).c_str());
    std::fputs(usage, stderr);
    return 2;
}

int PrintUsage(const char* usage) {
    std::fputs(usage, stdout);
    // Buffered text may fail to be written only at the flush, so its result decides the status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

std::string BaseFolderFault(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return "--base '" + folder + "' cannot be used: " + SystemErrorText(errno);
    }
    if (!S_ISDIR(info.st_mode)) return "--base '" + folder + "' is not a folder";
    return {};
}

std::string SourceDateEpochFault() {
    if (SourceDateEpochIsValid()) return {};
    return "SOURCE_DATE_EPOCH '" + std::string(std::getenv("SOURCE_DATE_EPOCH")) +
           "' must be a number of seconds since 1970 up to the year 9999";
}

int ReportKeptForErrors(const char* program, const std::string& output) {
    struct stat info {};
    if (::stat(output.c_str(), &info) == 0) {
        std::fprintf(stderr, "%s: '%s' is left as it was: the compile reported errors\n", program,
                     ShownBytes(output).c_str());
    } else {
        std::fprintf(stderr, "%s: no output was written to '%s': the compile reported errors\n",
                     program, ShownBytes(output).c_str());
    }
    return 1;
}

void PrintMessages(CompileState& state) {
    ByteBuffer lines;
    state.WriteLogLines(lines, kAllMessageKinds);
    // The added zero ends the text for the cast below; if it cannot be added, nothing is printed.
    if (lines.UsedSize() == 0 || lines.WriteU16(0) == 0) return;
    std::fputs(ShownText(reinterpret_cast<const char16_t*>(lines.Data())).c_str(), stderr);
}

bool AnyErrorReported(const CompileState& state) {
    return std::ranges::any_of(state.Messages(), [](const MessageRecord& message) {
        return (message.kind & kMessageError) != 0;
    });
}

int ReportOutOfMemory(const char* program, const std::string& file) {
    if (file.empty()) {
        std::fprintf(stderr, "%s: out of memory\n", program);
    } else {
        std::fprintf(stderr, "%s: '%s': out of memory\n", program, ShownBytes(file).c_str());
    }
    return 1;
}

std::string WithFileNamed(std::string_view lead, const std::string& path,
                          const std::string& reason) {
    const std::string shown = ShownBytes(path);
    // The quotes belong to the search: a reason naming 'data.mml' does not count as naming
    // 'a.mml'.
    if (reason.find("'" + shown + "'") != std::string::npos) return reason;
    return std::string(lead) + "'" + shown + "': " + reason;
}

}  // namespace quenvar::tools
