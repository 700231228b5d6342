// mmlc: compiles one markup file with the engine and writes the movie as SWF, PDF or a listing.
//
//   mmlc [--base DIR] [--host ID] [--var NAME=VALUE]... [--] INPUT.mml -o OUTPUT.swf|.pdf|.txt
//   mmlc [--] INPUT.swf -o OUTPUT.swf
//   mmlc --help
//
// An SWF input is read as it is (no markup, no variables) and written again. The host id
// (default 0) chooses the host the engine serves; hosts 10 to 14 get the component registry.
//
// Output names are matched in any case; the output may not be the input file. An output that is
// no regular file (a FIFO, "/dev/stdout") is written as a shell's ">" writes it, as SWF unless
// its name ends in ".pdf" or ".txt". Every message of
// the compile goes to stderr as a log line. Exit status: 0 compiled and written, 1 an error was
// reported or the output was not written (what the engine produced is written all the same, and
// a failed write leaves the old output file as it was), 2 usage (named with the argument at
// fault) or an unreadable input.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/byte_buffer.h"
#include "engine/core/code_pages.h"
#include "engine/core/file_replace.h"
#include "engine/core/file_target.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/session/engine_globals.h"
#include "engine/core/session/engine_session.h"
#include "engine/core/text_file.h"
#include "engine/import/swf/swf_verbatim_import.h"
#include "engine/output/swf_writer.h"
#include "engine/tools/common/command_line.h"
#include "engine/tools/common/memory_watch.h"
#include "engine/tools/common/tool_support.h"

namespace {

using quenvar::EngineSession;
using quenvar::ShownBytes;
using quenvar::tools::AnyErrorReported;
using quenvar::tools::MemoryRanOut;
using quenvar::tools::OutputKindOfName;
using quenvar::tools::OutputNameFault;
using quenvar::tools::PrintMessages;
using quenvar::tools::ProgramDirectory;
using quenvar::tools::ReportKeptForErrors;
using quenvar::tools::ReportOutOfMemory;
using quenvar::tools::ReportUsageError;
using quenvar::tools::Wide;

constexpr int kExitCompiled = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The compiled session, kept to the end of the process (and reachable, which leak checkers
// expect of memory the process still holds).
EngineSession* g_finishedSession = nullptr;

struct Options {
    std::string base;
    std::vector<std::pair<std::string, std::string>> variables;
    std::string input;
    std::string output;
    quenvar::OutputKind kind = quenvar::OutputKind::kSwf;
    int host = 0;
    bool help = false;
};

constexpr char kUsage[] =
    "usage: mmlc [--base DIR] [--host ID] [--var NAME=VALUE]... [--] INPUT.mml -o "
    "OUTPUT.swf|OUTPUT.pdf|OUTPUT.txt\n"
    "       mmlc [--] INPUT.swf -o OUTPUT.swf\n"
    "       mmlc --help\n"
    "exit status: 0 done, 1 errors reported or output not written, 2 usage\n";
const auto kAccepted = {quenvar::OutputKind::kSwf, quenvar::OutputKind::kPdf,
                        quenvar::OutputKind::kListing};

// The options, or nothing with `fault` naming the argument at fault.
std::optional<Options> ParseArguments(int argc, char** argv, std::string& fault) {
    Options options;
    const auto take = [&](const std::string& option, const std::string& value) {
        if (option.empty()) {
            if (!options.input.empty()) {
                fault = "unexpected argument '" + value + "' after INPUT '" + options.input + "'";
                return false;
            }
            options.input = value;
        } else if (option == "--base") {
            options.base = value;
        } else if (option == "--var") {
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                fault = "--var '" + value + "' must be NAME=VALUE";
                return false;
            }
            options.variables.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (option == "--host") {
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), options.host);
            if (error != std::errc() || end != value.data() + value.size()) {
                fault = "--host '" + value + "' must be a number";
                return false;
            }
        } else if (option == "-o") {
            options.output = value;
        } else {
            fault = "unknown option '" + option + "'";
            return false;
        }
        return true;
    };
    switch (quenvar::tools::ReadCommandLine(argc, argv, {"--base", "--var", "--host", "-o"}, take,
                                            fault)) {
        case quenvar::tools::ReadArguments::kFault:
            return std::nullopt;
        case quenvar::tools::ReadArguments::kHelp:
            options.help = true;
            return options;
        case quenvar::tools::ReadArguments::kRead:
            break;
    }
    if (options.input.empty()) {
        fault = "no INPUT given";
        return std::nullopt;
    }
    if (options.output.empty()) {
        fault = "no output given (-o OUTPUT)";
        return std::nullopt;
    }
    const std::optional<quenvar::OutputKind> kind = OutputKindOfName(options.output, kAccepted);
    if (!kind) {
        fault = OutputNameFault(options.output, kAccepted);
        return std::nullopt;
    }
    // The output replaces its file only once written, but a compiled movie over its own
    // markup would still lose the markup.
    if (quenvar::NamesOneFile(options.input, options.output)) {
        fault = "output '" + options.output + "' is the input '" + options.input + "'";
        return std::nullopt;
    }
    options.kind = *kind;
    if (!options.base.empty()) {
        fault = quenvar::tools::BaseFolderFault(options.base);
        if (!fault.empty()) return std::nullopt;
    }
    fault = quenvar::tools::SourceDateEpochFault();
    if (!fault.empty()) return std::nullopt;
    return options;
}

bool IsMovieFile(const std::string& path) {
    std::FILE* file = quenvar::FileOpenA(path.c_str(), "rb");
    if (file == nullptr) return false;
    char signature[3] = {};
    const bool read = quenvar::FileRead(file, signature, 3) == 3;
    quenvar::FileClose(file);
    return read && (signature[0] == 'F' || signature[0] == 'C') && signature[1] == 'W' &&
           signature[2] == 'S';
}

// Reads the movie verbatim and writes it again.
int RunMovie(const Options& options) {
    std::size_t length = 0;
    std::unique_ptr<std::uint8_t, quenvar::MemDeleter> bytes(
        quenvar::ReadWholeFileW(Wide(options.input).c_str(), &length));
    if (!bytes) {
        std::fprintf(stderr, "mmlc: cannot read '%s': %s\n", ShownBytes(options.input).c_str(),
                     quenvar::SystemErrorText(errno));
        return kExitUsage;
    }
    quenvar::MovieDictionary dictionary;
    quenvar::CompileState state;
    quenvar::VerbatimMovie movie;
    const bool imported = quenvar::ImportSwfVerbatim({bytes.get(), length}, dictionary, state,
                                                     movie, Wide(options.input));
    quenvar::SetVerbatimSettings(movie, state.Variables());
    std::uint32_t size = 0;
    quenvar::SwfWriter writer;
    const quenvar::OutputBytes output = quenvar::WriteWholeOutput(writer, dictionary, state, &size);
    PrintMessages(state);
    const bool failed = !output || !imported || AnyErrorReported(state);
    if (failed && MemoryRanOut()) return ReportOutOfMemory("mmlc", options.input);
    if (!output) {
        std::fprintf(stderr, "mmlc: no output produced\n");
        return kExitFailed;
    }
    if (failed) return ReportKeptForErrors("mmlc", options.output);
    if (const int error =
            quenvar::ReplaceFileContents(options.output.c_str(), {output.get(), size})) {
        std::fprintf(stderr, "mmlc: cannot write '%s': %s\n", ShownBytes(options.output).c_str(),
                     std::strerror(error));
        return kExitFailed;
    }
    return kExitCompiled;
}

// The markup of the input file; null after a message when it cannot be read or is not text
// (a program or a picture given by mistake would compile to an empty movie), with the exit
// status in `status`: usage, or failed when memory ran out.
std::unique_ptr<char16_t, quenvar::MemDeleter> ReadMarkup(const std::filesystem::path& path,
                                                          const std::string& shown, int& status) {
    status = kExitUsage;
    std::size_t size = 0;
    errno = 0;
    const std::unique_ptr<std::uint8_t, quenvar::MemDeleter> bytes(
        quenvar::ReadWholeFileW(Wide(path.string()).c_str(), &size));
    const int readError = errno != 0 ? errno : EIO;
    if (bytes && !quenvar::IsTextBytes({bytes.get(), size})) {
        std::fprintf(stderr, "mmlc: '%s' is not text (it holds a zero byte), so not markup\n",
                     ShownBytes(shown).c_str());
        return nullptr;
    }
    std::unique_ptr<char16_t, quenvar::MemDeleter> markup(
        bytes ? quenvar::DecodeTextBytes({bytes.get(), size}, nullptr) : nullptr);
    if (!markup) {
        // A text that cannot be decoded could not be given room.
        const int error = bytes ? ENOMEM : readError;
        if (error == ENOMEM) status = kExitFailed;
        std::fprintf(stderr, "mmlc: cannot read '%s': %s\n", ShownBytes(shown).c_str(),
                     quenvar::SystemErrorText(error));
    }
    return markup;
}

int Run(const Options& options) {
    const int kind = static_cast<int>(options.kind);
    if (IsMovieFile(options.input)) {
        if (options.kind != quenvar::OutputKind::kSwf) {
            return ReportUsageError(
                "mmlc", "output '" + options.output + "' must end in .swf for an SWF input",
                kUsage);
        }
        return RunMovie(options);
    }
    std::error_code error;
    const std::filesystem::path input = std::filesystem::absolute(options.input, error);
    // An unknown working folder leaves no path to read.
    int unread = kExitUsage;
    std::unique_ptr<char16_t, quenvar::MemDeleter> markup =
        ReadMarkup(error ? std::filesystem::path() : input, options.input, unread);
    if (!markup) return unread;

    const std::u16string base = Wide(options.base.empty() ? ProgramDirectory() : options.base);
    auto owned = std::make_unique<EngineSession>(base.c_str(), options.host);
    EngineSession& session = *owned;
    if (session.ErrorCode() != quenvar::kSessionOk) {
        if (MemoryRanOut()) return ReportOutOfMemory("mmlc", options.input);
        std::fprintf(stderr, "mmlc: the engine cannot start (error %d)\n", session.ErrorCode());
        return kExitFailed;
    }
    const std::u16string folder = Wide(input.parent_path().string() + "/");
    session.SetMediaLocation(folder.c_str(), Wide(input.string()).c_str(), nullptr);
    // Messages about the markup itself name the input.
    session.SetDocumentPath(Wide(input.string()).c_str());
    for (const auto& [name, value] : options.variables) {
        if (!session.SetVariable(Wide(name).c_str(), Wide(value).c_str())) {
            std::fprintf(stderr, "mmlc: cannot set variable '%s'\n", ShownBytes(name).c_str());
            return kExitUsage;
        }
    }

    const int compiled = session.CompileMarkup(markup.get(), nullptr);
    // The movie is built: the document is not needed while the output is written.
    markup.reset();
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    const int produced = session.ProduceOutput(kind, &bytes, &size);
    PrintMessages(session.GetCompileState());
    int status = kExitCompiled;
    const bool failed = produced != 1 || !compiled || AnyErrorReported(session.GetCompileState());
    if (failed && MemoryRanOut()) {
        status = ReportOutOfMemory("mmlc", options.input);
    } else if (produced != 1) {
        std::fprintf(stderr, "mmlc: no output produced (error %d)\n", session.ErrorCode());
        status = kExitFailed;
    } else if (!compiled || AnyErrorReported(session.GetCompileState())) {
        status = ReportKeptForErrors("mmlc", options.output);
    } else if (const int error =
                   quenvar::ReplaceFileContents(options.output.c_str(), {bytes, size})) {
        std::fprintf(stderr, "mmlc: cannot write '%s': %s\n", ShownBytes(options.output).c_str(),
                     std::strerror(error));
        status = kExitFailed;
    }
    // The process ends next: the movie is not freed piece by piece.
    session.EndMovieBeforeExit();
    g_finishedSession = owned.release();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    quenvar::tools::WatchMemory("mmlc");
    // Past a file-size limit a write fails (and is reported) instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string fault;
    const std::optional<Options> options = ParseArguments(argc, argv, fault);
    if (!options) return ReportUsageError("mmlc", fault, kUsage);
    if (options->help) return quenvar::tools::PrintUsage(kUsage);
    quenvar::tools::SetWatchedFile(options->input);
    int status = kExitFailed;
    try {
        status = Run(*options);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory("mmlc", options->input);
    }
    quenvar::EngineGlobals::Shutdown();
    return status;
}
