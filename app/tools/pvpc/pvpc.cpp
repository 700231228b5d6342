// pvpc: opens a chart project as the chart builder does and turns it into a movie.
//
//   pvpc [--base DIR] [--features N] [--size W,H] [--snapshot] [--markup OUT.mml]
//        [--save OUT.pvp] [-o OUT.swf|OUT.pdf] [--] PROJECT
//   pvpc [--base DIR] --catalogue
//   pvpc --help
//
// --snapshot takes the project through the undo text (written, reset, read back); --save writes
// the project; --markup writes the movie markup as UTF-8; -o compiles it into an SWF file, or,
// for a name ending in ".pdf", publishes the vector PDF that Publish to PDF writes (extensions
// in any case; any other name is a usage error, as in mmlc, but for an output that is no regular
// file, such as a FIFO or "/dev/stdout", which gets the SWF and is written as a shell's ">" does).
// --catalogue prints one tab-separated line per catalogue entry. Exit status: 0 done, 1 the
// compile failed or reported an error (what it made is written all the same) or an output was
// not written, 2 usage (named with the argument at fault), a refused project or a failed save.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/document/chart_document.h"
#include "app/document/chart_registry.h"
#include "app/publish/publish_flow.h"
#include "engine/core/byte_buffer.h"
#include "engine/core/code_pages.h"
#include "engine/core/file_replace.h"
#include "engine/core/file_target.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"
#include "engine/core/session/engine_globals.h"
#include "engine/core/session/engine_session.h"
#include "engine/core/tokenizer.h"
#include "engine/tools/common/command_line.h"
#include "engine/tools/common/memory_watch.h"
#include "engine/tools/common/tool_support.h"

namespace {

using plotvane::ChartDocument;
using quenvar::EngineSession;
using quenvar::ShownBytes;
using quenvar::ShownText;
using quenvar::tools::AnyErrorReported;
using quenvar::tools::MemoryRanOut;
using quenvar::tools::Narrow;
using quenvar::tools::OutputKindOfName;
using quenvar::tools::OutputNameFault;
using quenvar::tools::PrintMessages;
using quenvar::tools::ProgramDirectory;
using quenvar::tools::ReportKeptForErrors;
using quenvar::tools::ReportOutOfMemory;
using quenvar::tools::ReportUsageError;
using quenvar::tools::Wide;
using quenvar::tools::WithFileNamed;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// ParseArguments fills this once and Run only reads it. An empty string means the option was not
// given, so the code tests the paths with empty() and needs no separate flags.
struct Options {
    std::string base;
    // Unset leaves the document's own flags alone, while 0 is a real choice that Run passes on.
    std::optional<int> features;
    // Width, then height. Unset means the size the document itself gives.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    bool snapshot = false;
    bool catalogue = false;
    std::string markup;
    std::string save;
    std::string output;
    // Taken from the extension of `output`, so it means something only when `output` is not empty.
    quenvar::OutputKind outputKind = quenvar::OutputKind::kSwf;
    std::string project;
    bool help = false;
};

constexpr char kUsage[] =
    "usage: pvpc [--base DIR] [--features N] [--size W,H] [--snapshot] [--markup OUT.mml] "
    "[--save OUT.pvp] [-o OUT.swf|OUT.pdf] [--] PROJECT\n"
    "       pvpc [--base DIR] --catalogue\n"
    "       pvpc --help\n";

// Splits at the first comma: "640,480" gives 640 and 480, while "640" has no comma and gives
// nothing. There is no upper limit here; PublishVectorPdf cuts the sides down to what its own
// fields hold.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseSize(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    // Copies, because the parser takes a terminated C string and a part of a string_view has no
    // terminator of its own.
    const std::string width(text.substr(0, comma)), height(text.substr(comma + 1));
    std::uint32_t w = 0, h = 0;
    // Zero is a number to the parser, so it needs its own test: "640,0" parses and is still
    // refused.
    if (!quenvar::ParseUIntA(width.c_str(), &w) || !quenvar::ParseUIntA(height.c_str(), &h) ||
        w == 0 || h == 0) {
        return std::nullopt;
    }
    return std::pair(w, h);
}

// The options, or nothing with `fault` naming the argument at fault.
std::optional<Options> ParseArguments(int argc, char** argv, std::string& fault) {
    Options options;
    // Called by ReadCommandLine with one argument at a time; an empty `option` marks a plain
    // argument. A false return must come with `fault` set, since main prints that text. Options
    // with a value simply overwrite an earlier one, so the last counts, but a second plain
    // argument is refused.
    const auto take = [&](const std::string& option, const std::string& value) {
        if (option.empty()) {
            if (!options.project.empty()) {
                fault =
                    "unexpected argument '" + value + "' after PROJECT '" + options.project + "'";
                return false;
            }
            options.project = value;
        } else if (option == "--base") {
            options.base = value;
        } else if (option == "--features") {
            std::int32_t number = 0;
            // Both ends of the range are checked here: "0" and "15" pass, "-1" and "16" are
            // faults.
            if (!quenvar::ParseIntA(value.c_str(), &number) || number < 0 || number > 15) {
                fault = "--features '" + value + "' must be a number from 0 to 15";
                return false;
            }
            options.features = number;
        } else if (option == "--size") {
            options.size = ParseSize(value);
            if (!options.size) {
                fault = "--size '" + value + "' must be W,H, both above 0";
                return false;
            }
        } else if (option == "--snapshot") {
            options.snapshot = true;
        } else if (option == "--catalogue") {
            options.catalogue = true;
        } else if (option == "--markup") {
            options.markup = value;
        } else if (option == "--save") {
            options.save = value;
        } else if (option == "-o") {
            options.output = value;
        } else {
            fault = "unknown option '" + option + "'";
            return false;
        }
        return true;
    };
    // The list holds the options that are followed by a value. A new option of that sort has to be
    // added here as well as in `take`; --snapshot and --catalogue are left out because they stand
    // alone.
    switch (quenvar::tools::ReadCommandLine(
        argc, argv, {"--base", "--features", "--size", "--markup", "--save", "-o"}, take, fault)) {
        case quenvar::tools::ReadArguments::kFault:
            return std::nullopt;
        // Returns ahead of the checks below, so --help needs no PROJECT.
        case quenvar::tools::ReadArguments::kHelp:
            options.help = true;
            return options;
        case quenvar::tools::ReadArguments::kRead:
            break;
    }
    if (options.catalogue && !options.project.empty()) {
        fault = "--catalogue takes no PROJECT, but '" + options.project + "' was given";
        return std::nullopt;
    }
    if (!options.catalogue && options.project.empty()) {
        fault = "no PROJECT given";
        return std::nullopt;
    }
    // The kind is settled before any work starts, so an unsuitable name costs no compile, and Run
    // can branch on outputKind without looking at the name again.
    if (!options.output.empty()) {
        const auto kAccepted = {quenvar::OutputKind::kSwf, quenvar::OutputKind::kPdf};
        const std::optional<quenvar::OutputKind> kind = OutputKindOfName(options.output, kAccepted);
        if (!kind) {
            fault = OutputNameFault(options.output, kAccepted);
            return std::nullopt;
        }
        options.outputKind = *kind;
    }
    // No output may be the project or another output: one would be lost to the other.
    const std::pair<const char*, const std::string*> files[] = {{"PROJECT", &options.project},
                                                                {"--save", &options.save},
                                                                {"--markup", &options.markup},
                                                                {"-o", &options.output}};
    // Compares each pair once, with j starting after i. For "--save a.pvp a.pvp" the pair is
    // PROJECT (i = 0) and --save (j = 1), and the message reads: --save 'a.pvp' is the same file
    // as PROJECT 'a.pvp'.
    for (std::size_t i = 0; i < std::size(files); ++i) {
        for (std::size_t j = i + 1; j < std::size(files); ++j) {
            const auto& [firstName, first] = files[i];
            const auto& [secondName, second] = files[j];
            // Options that were not given are empty and are skipped, or two of them could count as
            // the same file.
            if (first->empty() || second->empty() || !quenvar::NamesOneFile(*first, *second))
                continue;
            fault = std::string(secondName) + " '" + *second + "' is the same file as " +
                    firstName + " '" + *first + "'";
            return std::nullopt;
        }
    }
    if (!options.base.empty()) {
        // An empty text means no fault, here and for the next check. `fault` is therefore empty
        // again whenever options are returned.
        fault = quenvar::tools::BaseFolderFault(options.base);
        if (!fault.empty()) return std::nullopt;
    }
    fault = quenvar::tools::SourceDateEpochFault();
    if (!fault.empty()) return std::nullopt;
    return options;
}

// Makes the path absolute without requiring that it exists, which a file about to be saved may
// not. If that fails, the path comes back as given, so the later open or save reports the trouble
// under the user's own name for it.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// `kind` is used as an index without a check, so it must be 0, 1 or 2. A further kind needs a name
// here and a higher bound in PrintCatalogue's loop.
const char* KindName(int kind) {
    static constexpr const char* kNames[] = {"element", "frame", "plugin"};
    return kNames[kind];
}

// Each line has eight fields and seven tabs: kind, id, file, metatype, category, orientation, sort
// order, name. A missing metatype, category or name prints as an empty field, so the later columns
// keep their places.
void PrintCatalogue(const plotvane::ChartRegistry& registry) {
    for (int kind = 0; kind < 3; ++kind) {
        for (const auto& entry : registry.List(kind)) {
            std::printf("%s\t%d\t%s\t%s\t%s\t%c\t%u\t%s\n", KindName(kind), entry->id,
                        Narrow(entry->file).c_str(), Narrow(entry->metatype.value_or(u"")).c_str(),
                        Narrow(entry->category.value_or(u"")).c_str(),
                        static_cast<char>(entry->orientation), entry->sortorder,
                        Narrow(entry->name.value_or(u"")).c_str());
        }
    }
}

// The document published as Publish to PDF does with the vector setting, at the movie's size.
int PublishVectorPdf(EngineSession& session, ChartDocument& document, const std::string& folder,
                     const Options& options, std::uint32_t width, std::uint32_t height) {
    const std::string& path = options.output;
    session.SetVariableInt(u"Plotvane.PDF.SaveAsVectorial", 1);
    // The context gets the folder without its last character. This relies on Run having ended it
    // with a slash: "/opt/tool/" becomes "/opt/tool".
    plotvane::PublishContext context{
        session, document, folder.substr(0, folder.size() - 1), {}, nullptr};
    plotvane::PdfChoice choice;
    choice.path = path;
    choice.keepOnErrors = true;
    // The choice holds 16-bit sides. A plain cast would wrap 70000 to 4464; the minimum makes it
    // 65535. Each side is cut on its own, so a size beyond the limit can change its proportions.
    choice.width = static_cast<std::uint16_t>(std::min<std::uint32_t>(width, UINT16_MAX));
    choice.height = static_cast<std::uint16_t>(std::min<std::uint32_t>(height, UINT16_MAX));
    const plotvane::PublishReport report = plotvane::PublishPdf(context, choice);
    // Printed before the result is judged, so the compile messages appear on every path below.
    PrintMessages(session.GetCompileState());
    const bool errors = AnyErrorReported(session.GetCompileState());
    // Asked only once something has failed: a shortage the publishing got over does not spoil a
    // good result. It comes before the other reports because running out of memory can be the
    // cause behind either of them.
    if ((!report.published || errors) && MemoryRanOut()) {
        return ReportOutOfMemory("pvpc", options.project);
    }
    if (!report.published && errors) return ReportKeptForErrors("pvpc", path);
    // Nothing was published and no compile error explains it, so the reason comes from the report:
    // its detail if there is one, else its status.
    if (!report.published) {
        const std::string& why = report.detail.empty() ? report.status : report.detail;
        std::fprintf(stderr, "pvpc: %s\n", WithFileNamed("cannot write ", path, why).c_str());
        return kExitFailed;
    }
    // A PDF that was published in spite of reported errors still ends with status 1.
    return errors ? kExitFailed : kExitDone;
}

// Works in a fixed order: engine, project, snapshot, save, flags and size, markup, then SWF or
// PDF. Each step uses the document as the steps before left it, and the first failure ends the
// run, so files written earlier stay in place.
int Run(const Options& options) {
    std::string folder = options.base.empty() ? ProgramDirectory() : options.base;
    // PublishVectorPdf takes the last character off again, so the slash must be there whichever
    // way the folder was chosen.
    if (!folder.ends_with('/')) folder += '/';
    const std::u16string base = Wide(folder);
    EngineSession session(base.c_str(), 0);
    if (session.ErrorCode() != quenvar::kSessionOk) {
        if (MemoryRanOut()) return ReportOutOfMemory("pvpc", options.project);
        std::fprintf(stderr, "pvpc: the engine cannot start (error %d)\n", session.ErrorCode());
        return kExitFailed;
    }
    // Holds a pointer to the session. Being declared after it, the document is destroyed first and
    // the pointer stays valid for its whole life.
    ChartDocument document(&session);
    // The catalogue needs no project, so this mode leaves before options.project is used as a
    // path.
    if (options.catalogue) {
        if (document.Registry() != nullptr) PrintCatalogue(*document.Registry());
        if (MemoryRanOut()) return ReportOutOfMemory("pvpc", options.project);
        return kExitDone;
    }

    const std::string project = Absolute(options.project);
    // Sound files and saves are resolved against the project's folder.
    session.SetDocumentPath(Wide(project).c_str());
    document.Reset();
    // Cleared because errno is read after the load. An ENOMEM left from starting the engine would
    // otherwise turn a refused project (status 2) into a failed run (status 1).
    errno = 0;
    if (!document.LoadProjectFile(Wide(project).c_str())) {
        // A project refused is a usage error; one there was no room to read, a failed run.
        if (errno != ENOMEM && MemoryRanOut()) return ReportOutOfMemory("pvpc", options.project);
        // ENOMEM from the load keeps the "cannot open" message but gives status 1; any other
        // cause, such as a project that does not exist, gives 2.
        const int status = errno == ENOMEM ? kExitFailed : kExitUsage;
        std::fprintf(
            stderr, "pvpc: %s\n",
            WithFileNamed("cannot open ", project, ShownText(document.FailureReason())).c_str());
        return status;
    }
    if (options.snapshot) {
        // A null path asks for the project as text; the save below calls the same method with a
        // path.
        const char* text = document.WriteProject(nullptr);
        // Copied before Reset, so the text being read back does not depend on anything the
        // document holds.
        const std::string snapshot = text != nullptr ? text : "";
        document.Reset();
        if (!document.LoadProjectText(snapshot.c_str())) {
            if (MemoryRanOut()) return ReportOutOfMemory("pvpc", options.project);
            std::fprintf(stderr, "pvpc: cannot read the snapshot: %s\n",
                         ShownText(document.FailureReason()).c_str());
            return kExitUsage;
        }
    }
    // Comes after the snapshot, so the project saved is the one read back from the text, and
    // before --features and --size are applied, so neither reaches the saved project.
    if (!options.save.empty() &&
        document.WriteProject(Wide(Absolute(options.save)).c_str()) == nullptr) {
        if (MemoryRanOut()) return ReportOutOfMemory("pvpc", options.project);
        std::fprintf(stderr, "pvpc: cannot save '%s': %s\n", ShownBytes(options.save).c_str(),
                     ShownText(document.FailureReason()).c_str());
        return kExitUsage;
    }
    // With no movie asked for, the run ends here; a bare PROJECT only shows whether it opens.
    if (options.markup.empty() && options.output.empty()) return kExitDone;

    // Tests whether the option was given, not its value, so "--features 0" is applied too.
    if (options.features) document.SetFeatureFlags(*options.features);
    std::uint32_t width = 0, height = 0;
    document.GetMovieSize(width, height);
    // Replaces both sides at once; the document's own size is used only when --size is absent.
    if (options.size) std::tie(width, height) = *options.size;
    document.SetMediaWidth(width);
    document.SetMediaHeight(height);
    // Flags and media size are set before this call and BuildMovieMarkup, so that the markup is
    // built with them.
    document.PrepareMovie();
    const char16_t* markup = document.BuildMovieMarkup(0);
    if (markup == nullptr) {
        if (MemoryRanOut()) return ReportOutOfMemory("pvpc", options.project);
        std::fprintf(stderr, "pvpc: the sound file cannot be found\n");
        return kExitFailed;
    }
    // Written before the compile, so the markup is there to look at even when the compile fails.
    // If it cannot be written, the run stops and -o is not attempted.
    if (!options.markup.empty()) {
        const std::string text = Narrow(markup);
        if (const int error = quenvar::ReplaceFileContents(
                options.markup.c_str(),
                {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
            std::fprintf(stderr, "pvpc: cannot write '%s': %s\n",
                         ShownBytes(options.markup).c_str(), std::strerror(error));
            return kExitFailed;
        }
    }
    if (options.output.empty()) return kExitDone;
    // PublishPdf works from the document, not from `markup`. The markup is built first all the
    // same, so a sound file that cannot be found ends a PDF run as well.
    if (options.outputKind == quenvar::OutputKind::kPdf) {
        return PublishVectorPdf(session, document, folder, options, width, height);
    }
    // The result is kept rather than acted on: the output is still asked for and the messages
    // printed before the run is judged.
    const int compiled = session.CompileMarkup(markup, nullptr);
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    const int produced = session.ProduceOutput(0, &bytes, &size);
    PrintMessages(session.GetCompileState());
    // Either sign is enough: the compile returned 0, or it returned success but an error was
    // reported on the way.
    const bool errors = !compiled || AnyErrorReported(session.GetCompileState());
    if ((produced != 1 || errors) && MemoryRanOut()) {
        return ReportOutOfMemory("pvpc", options.project);
    }
    // Judged before `errors`, so a run that made no movie says so with the engine's error code.
    if (produced != 1) {
        std::fprintf(stderr, "pvpc: no movie produced (error %d)\n", session.ErrorCode());
        return kExitFailed;
    }
    // A movie with errors would pass for a good one with build tools that go by the file's date.
    if (errors) return ReportKeptForErrors("pvpc", options.output);
    if (const int error = quenvar::ReplaceFileContents(options.output.c_str(), {bytes, size})) {
        std::fprintf(stderr, "pvpc: cannot write '%s': %s\n", ShownBytes(options.output).c_str(),
                     std::strerror(error));
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    quenvar::tools::WatchMemory("pvpc");
    std::string fault;
    const std::optional<Options> options = ParseArguments(argc, argv, fault);
    if (!options) return ReportUsageError("pvpc", fault, kUsage);
    if (options->help) return quenvar::tools::PrintUsage(kUsage);
    // Only --catalogue gets here without a project, and then there is no file to name.
    if (!options->project.empty()) quenvar::tools::SetWatchedFile(options->project);
    int status = kExitFailed;
    // An allocation that fails inside Run unwinds its document and session, and is then reported
    // as a failed run instead of ending the program through an uncaught exception.
    try {
        status = Run(*options);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory("pvpc", options->project);
    }
    // Must follow Run, whose session and document are gone by the time it returns.
    quenvar::EngineGlobals::Shutdown();
    return status;
}
