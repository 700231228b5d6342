// File modes as an ordinary user meets them. Root (and CI runs as root) reads and writes files
// whatever their modes say, through the capabilities CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH:
// tests of read-only and unreadable files drop them, for this thread while a scope lasts (and
// for the programs it starts meanwhile), or for good in a child before it starts a program.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quenvar_tests {

inline constexpr int kFileOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

// Clears the overrides from the calling thread's effective capabilities (they stay permitted)
// and puts back what there was at the end of the scope. Capabilities belong to a thread, so
// the program's other threads keep theirs. Meanwhile programs started from this thread do not
// get root's capabilities back when they start (SECBIT_NOROOT).
class WithoutFileOverrides {
public:
    WithoutFileOverrides() {
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        savedBits_ = ::prctl(PR_GET_SECUREBITS, 0, 0, 0, 0);
        if (savedBits_ >= 0 && (savedBits_ & SECBIT_NOROOT) == 0)
            bitsChanged_ = ::prctl(PR_SET_SECUREBITS, savedBits_ | SECBIT_NOROOT, 0, 0, 0) == 0;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (const int capability : kFileOverrides)
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        changed_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutFileOverrides() {
        if (changed_) syscall(SYS_capset, &header_, saved_);
        if (bitsChanged_) ::prctl(PR_SET_SECUREBITS, savedBits_, 0, 0, 0);
    }
    WithoutFileOverrides(const WithoutFileOverrides&) = delete;
    WithoutFileOverrides& operator=(const WithoutFileOverrides&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    int savedBits_ = -1;
    bool changed_ = false, bitsChanged_ = false;
};

// Whether a file of mode 0444 really refuses this thread's writes (false where the overrides
// could not be dropped; the caller skips then).
inline bool FileModesHold() {
    std::string probe = (std::filesystem::temp_directory_path() / "mode-probe-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::fchmod(fd, 0444);
    ::close(fd);
    const int again = ::open(probe.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (again >= 0) ::close(again);
    ::unlink(probe.c_str());
    return again < 0;
}

// Exit status 125: the overrides could not be given up, so the command did not run.
inline constexpr int kOverridesKept = 125;

// Runs a shell command in a child that has lost the overrides for good (dropped from its
// bounding set too, so that the programs it starts do not get them back); its exit status, or
// -1 when it did not end normally.
inline int RunWithoutFileOverrides(const std::string& command) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        bool dropped = ::syscall(SYS_capget, &header, data) == 0;
        for (const int capability : kFileOverrides) {
            // A process without the right to change the set has neither override to lose.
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
