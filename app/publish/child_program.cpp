#include "app/publish/child_program.h"

#include <wx/utils.h>

#include <memory>

namespace plotvane {

int RunChildProgram(const std::vector<std::string>& arguments, int seconds) {
    // coreutils' timeout runs the child and kills it at the limit (exit 137), so that the
    // toolkit's synchronous wait, which has no limit of its own, always ends.
    std::vector<std::string> command = {"timeout", "-s", "KILL",
                                        std::to_string(seconds > 0 ? seconds : 1)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<const char*> argv;
    for (const std::string& argument : command) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const long code = wxExecute(argv.data(), wxEXEC_SYNC);
    return code == 0 ? 0 : (code < 0 ? -1 : static_cast<int>(code));
}

}  // namespace plotvane
