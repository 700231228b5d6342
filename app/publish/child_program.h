// Starting the chart builder's child programs (rendshot, pptwrap) and waiting for them.
#pragma once

#include <string>
#include <vector>

namespace plotvane {

// The engine setting that limits how long a child program may run, and its default.
inline constexpr char16_t kChildSecondsSetting[] = u"Plotvane.ChildSeconds";
inline constexpr int kDefaultChildSeconds = 120;

// Runs the program with the arguments (the vector is passed as it is, never through a shell)
// and waits for it; meanwhile the toolkit keeps the windows disabled and dispatches events. A
// child that runs longer than `seconds` is killed. What it writes to its standard error goes
// to `errorsFile` when one is named. The exit code; non-zero when the program is missing,
// cannot start, or was killed.
int RunChildProgram(const std::vector<std::string>& arguments, int seconds,
                    const std::string& errorsFile = {});

// Kills the child program being waited for, with whatever it started in its process group, so
// that its wait ends at once with a failure (the program is closing); nothing when none runs.
void StopChildProgram();

// Why a child program failed, for the user: the last line it wrote to `errorsFile` (without
// the program's name before it), else what its exit code tells.
std::string ChildFailure(const std::string& program, int code, int seconds,
                         const std::string& errorsFile);

}  // namespace plotvane
