// Runs a command as an ordinary user meets file modes. Root overrides them (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH), so a test of a read-only file or folder run by root would pass a write
// that a user's run refuses. The command runs in a child that has given up both overrides for
// itself and every program it starts, whoever runs the test; it keeps its user, so the files it
// makes stay the test's own.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace quenvar_tests {

// Exit status 125: the overrides could not be given up, so the command did not run.
inline constexpr int kOverridesKept = 125;

// The shell command's exit status, -1 when it did not end normally.
inline int RunWithoutModeOverrides(const std::string& command) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        constexpr int kDropped[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        bool dropped = ::syscall(SYS_capget, &header, data) == 0;
        for (const int capability : kDropped) {
            // Out of the bounding set, so that programs started as root do not get it back;
            // a process without the right to change the set has neither override to lose.
            if (::prctl(PR_CAPBSET_READ, capability) == 1 &&
                ::prctl(PR_CAPBSET_DROP, capability) != 0) {
                dropped = false;
            }
            const std::uint32_t bit = 1u << (capability % 32);
            for (auto* set : {&data[capability / 32].effective, &data[capability / 32].permitted,
                              &data[capability / 32].inheritable}) {
                *set &= ~bit;
            }
        }
        if (!dropped || ::syscall(SYS_capset, &header, data) != 0) ::_exit(kOverridesKept);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quenvar_tests
