/*
 * Reads a tool's arguments from left to right and hands each to the caller's callback, stopping at
 * a refusal, a missing value or a help request.
 */
#include "engine/tools/common/command_line.h"

#include <algorithm>

namespace quenvar::tools {

ReadArguments ReadCommandLine(
    int argc, char** argv, std::initializer_list<std::string_view> valued,
    const std::function<bool(const std::string& option, const std::string& value)>& take,
    std::string& fault) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded || !argument.starts_with("-")) {
            // The empty option name marks a plain argument.
            if (!take(std::string(), argument)) return ReadArguments::kFault;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") return ReadArguments::kHelp;
        std::string value;
        if (std::find(valued.begin(), valued.end(), argument) != valued.end()) {
            if (i + 1 >= argc) {
                fault = "option '" + argument + "' needs a value";
                return ReadArguments::kFault;
            }
            // The next argument is taken as the value even if it starts with a dash, so "--" here
            // does not end the options.
            value = argv[++i];
        }
        if (!take(argument, value)) return ReadArguments::kFault;
    }
    return ReadArguments::kRead;
}

}  // namespace quenvar::tools
