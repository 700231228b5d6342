// What the command-line tools (mmlc, pvpc, swfrender) share: the folder they lie in, text
// between the shell's UTF-8 and the engine's UTF-16, and compile messages printed as log lines.
#pragma once

#include <string>
#include <string_view>

namespace quenvar {
class CompileState;
}

namespace quenvar::tools {

// The folder of the running program, which holds the installation data; "./" when unknown.
std::string ProgramDirectory();
std::u16string Wide(const std::string& text);
std::string Narrow(std::u16string_view text);
// Every message of the state, as log lines on stderr.
void PrintMessages(CompileState& state);
// Whether the state holds an error: a compile that reported one exits 1 even with its output.
bool AnyErrorReported(const CompileState& state);

}  // namespace quenvar::tools
