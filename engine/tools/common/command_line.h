// The command line as the tools read it: options first or between the operands, "--" ending the
// options (every argument after it is an operand, even one that starts with '-'), "--help" or
// "-h" asking for the usage.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quenvar::tools {

enum class ReadArguments { kRead, kHelp, kFault };

// Hands each argument to `take` in order: an operand with an empty `option`, an option with its
// value (the next argument) when it is one of `valued`, else with an empty value. `take` sets
// `fault` and returns false to stop; an option of `valued` that ends the line is a fault here.
ReadArguments ReadCommandLine(
    int argc, char** argv, std::initializer_list<std::string_view> valued,
    const std::function<bool(const std::string& option, const std::string& value)>& take,
    std::string& fault);

}  // namespace quenvar::tools
