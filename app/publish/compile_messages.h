// What a compile of the chart reported, as the window and the publishing flows show it: the
// first error (or a warning of one kind) in a status text, every message in a list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {
class CompileState;
}

namespace plotvane {

// The text of the first error the compile reported (UTF-8); nothing when it reported none.
std::optional<std::string> FirstCompileError(const quenvar::CompileState& state);
// The text of the first warning of `code` the compile reported (UTF-8); nothing when it
// reported none.
std::optional<std::string> FirstCompileWarning(const quenvar::CompileState& state,
                                               std::int32_t code);

// Every message of the compile in order (UTF-8), each led by "Error: ", "Warning: " or "Note: ".
std::vector<std::string> CompileMessageLines(const quenvar::CompileState& state);

}  // namespace plotvane
