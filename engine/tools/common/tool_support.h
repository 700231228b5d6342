// What the command-line tools (mmlc, pvpc, swfrender) share: the folder they lie in, text
// between the shell's UTF-8 and the engine's UTF-16, the kind of output a file name asks for,
// usage errors, and compile messages printed as log lines.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/movie_writer.h"

namespace quenvar {
class CompileState;
}

namespace quenvar::tools {

// The folder of the running program, which holds the installation data; "./" when unknown.
std::string ProgramDirectory();
// Command-line text and file names to the engine's UTF-16: bytes that are not UTF-8 travel
// escaped, so a name opens again as the same bytes.
std::u16string Wide(const std::string& text);
std::string Narrow(std::u16string_view text);
// The output kind an output file's extension names (".swf", ".pdf", ".txt", in any case)
// when it is one of `accepted`; the first accepted kind for any other name of an existing file
// that is not a regular file (a FIFO, a terminal) or of an open descriptor ("/dev/stdout");
// nothing for any other name,
// which the tools refuse as a usage error rather than write a movie under a name that says
// otherwise.
std::optional<OutputKind> OutputKindOfName(const std::string& path,
                                           std::initializer_list<OutputKind> accepted);
// Whether the file name ends in `extension` (".png"), in any case.
bool HasExtension(const std::string& path, std::string_view extension);
// The usage fault of an output name that OutputKindOfName refuses:
// "output 'x.doc' must end in .swf or .pdf".
std::string OutputNameFault(const std::string& path, std::initializer_list<OutputKind> accepted);
// A usage error: "PROGRAM: FAULT" naming the argument at fault, then the usage text, on stderr.
// Returns the usage exit status, 2.
int ReportUsageError(const char* program, const std::string& fault, const char* usage);
// The usage asked for (--help, -h): on stdout, exit status 0.
int PrintUsage(const char* usage);
// Why the --base folder cannot serve, naming it; empty when it is a folder.
std::string BaseFolderFault(const std::string& folder);
// Why SOURCE_DATE_EPOCH cannot be a document's time, naming the variable; empty when it can.
std::string SourceDateEpochFault();
// A compile that reported errors writes nothing: says that the output is left as it was, or
// that none was written when there was none. Returns the exit status 1.
int ReportKeptForErrors(const char* program, const std::string& output);
// Every message of the state, as log lines on stderr.
void PrintMessages(CompileState& state);
// "LEAD'PATH': REASON" with the path as Shown gives it (the reason as ShownText gives it), or
// the reason alone where it names the file already: each layer of a
// message adds only what the layers within did not say.
std::string WithFileNamed(std::string_view lead, const std::string& path,
                          const std::string& reason);
// Memory that ran out on the way ("PROGRAM: 'FILE': out of memory" on stderr, "PROGRAM: out of
// memory" with no file): the exit status 1 of a run that could not be done.
int ReportOutOfMemory(const char* program, const std::string& file);
// Whether the state holds an error: a compile that reported one exits 1 even with its output.
bool AnyErrorReported(const CompileState& state);

}  // namespace quenvar::tools
