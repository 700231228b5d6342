#include "pptwrap/office_convert.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern char** environ;

namespace plotvane {
namespace {

// Runs the command (searched on PATH) in a process group of its own, output discarded. Its
// exit status, or -1 with a reason when it cannot start, is killed or dies from a signal.
int RunLimited(const std::vector<std::string>& arguments, std::chrono::seconds limit,
               std::string& error) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The converter starts helpers of its own: the whole group is killed at the time limit.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        error = arguments[0] + " cannot be started (LibreOffice is not installed)";
        return -1;
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) {
            error = "the converter was lost";
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            error = "the converter took longer than " + std::to_string(limit.count()) + " s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Helpers left behind by the converter's launcher go with it.
    kill(-pid, SIGKILL);
    if (!WIFEXITED(status)) {
        error = "the converter was ended by a signal";
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace

std::filesystem::path ConvertToPpt(const std::filesystem::path& pptx, std::string& error) {
    const std::filesystem::path folder = pptx.parent_path();
    const std::vector<std::string> command = {
        "soffice",      "-env:UserInstallation=file://" + (folder / "profile").string(),
        "--headless",   "--norestore",
        "--convert-to", "ppt",
        "--outdir",     folder.string(),
        pptx.string(),
    };
    const int status = RunLimited(command, kConvertTimeLimit, error);
    if (status < 0) return {};
    std::filesystem::path result = pptx;
    result.replace_extension(".ppt");
    std::error_code ignored;
    if (status != 0 || !std::filesystem::is_regular_file(result, ignored)) {
        error = "the converter made no presentation (status " + std::to_string(status) + ")";
        return {};
    }
    return result;
}

}  // namespace plotvane
