#include "app/publish/child_program.h"

#include <signal.h>
#include <wx/process.h>
#include <wx/stream.h>
#include <wx/utils.h>

#include <fstream>
#include <memory>

namespace plotvane {

namespace {

// The child waited for (the wait runs the event loop, so a close may come during it).
wxProcess* running = nullptr;

// Keeps `running` for the time of one wait.
class RunningChild {
public:
    explicit RunningChild(wxProcess& process) { running = &process; }
    ~RunningChild() { running = nullptr; }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
};

long Execute(const std::vector<const char*>& argv, wxProcess& process) {
    const RunningChild child(process);
    return wxExecute(argv.data(), wxEXEC_SYNC, &process);
}

}  // namespace

void StopChildProgram() {
    const long pid = running != nullptr ? running->GetPid() : 0;
    if (pid <= 0) return;
    // timeout leads a process group of its own once started; before that it is the child alone.
    kill(static_cast<pid_t>(-pid), SIGKILL);
    kill(static_cast<pid_t>(pid), SIGKILL);
}

int RunChildProgram(const std::vector<std::string>& arguments, int seconds,
                    const std::string& errorsFile) {
    // coreutils' timeout runs the child and kills it at the limit (exit 137), so that the
    // toolkit's synchronous wait, which has no limit of its own, always ends.
    std::vector<std::string> command = {"timeout", "-s", "KILL",
                                        std::to_string(seconds > 0 ? seconds : 1)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<const char*> argv;
    for (const std::string& argument : command) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    wxProcess process;
    if (errorsFile.empty()) {
        const long code = Execute(argv, process);
        return code == 0 ? 0 : (code < 0 ? -1 : static_cast<int>(code));
    }
    // The toolkit reads the child's output while it waits; its standard error is kept.
    process.Redirect();
    const long code = Execute(argv, process);
    std::string errors;
    if (wxInputStream* stream = process.GetErrorStream()) {
        char block[4096];
        while (stream->CanRead() && errors.size() < 65536) {
            stream->Read(block, sizeof block);
            if (stream->LastRead() == 0) break;
            errors.append(block, stream->LastRead());
        }
    }
    std::ofstream(errorsFile, std::ios::binary | std::ios::trunc) << errors;
    return code == 0 ? 0 : (code < 0 ? -1 : static_cast<int>(code));
}

std::string ChildFailure(const std::string& program, int code, int seconds,
                         const std::string& errorsFile) {
    std::string last, line;
    std::ifstream errors(errorsFile);
    while (std::getline(errors, line)) {
        if (!line.empty()) last = line;
    }
    const std::string prefix = program + ": ";
    if (last.starts_with(prefix)) last.erase(0, prefix.size());
    // timeout's own words when the program could not be started.
    if (!last.empty() && code != 126 && code != 127) return last;
    switch (code) {
        case 126:
        case 127:
            return program + " cannot be started" + (last.empty() ? "" : " (" + last + ")");
        // timeout's KILL reaches its own process group, so the toolkit sees a death by a
        // signal (-1) as often as timeout's status.
        case -1:
        case 137:
            return program + " took longer than " + std::to_string(seconds) + " s and was stopped";
        default:
            return program + " ended with status " + std::to_string(code);
    }
}

}  // namespace plotvane
