/*
 * Keeps a fixed table of file names that a signal handler can read at the moment a run is stopped.
 * A PendingTemporaryFile claims a free slot, copies its path in and marks it held; the handler
 * unlinks the held paths, and the destructor frees the slot without touching the file.
 */
#include "engine/core/temporary_files.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

namespace quenvar {
namespace {

// Fixed storage: the handler may neither allocate nor lock.
constexpr int kSlots = 32;
enum SlotState : int { kFree, kFilling, kHeld };
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX]{};
};
Slot g_slots[kSlots];

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveAndStop(int signal) {
    const int savedErrno = errno;
    for (Slot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) == kHeld) ::unlink(slot.path);
    }
    errno = savedErrno;
    // SA_RESETHAND put the default back: the signal, blocked while this runs, ends the process
    // as soon as the handler returns, with the status a stopped run should have.
    ::raise(signal);
}

void InstallHandlers() {
    for (const int signal : kStopSignals) {
        struct sigaction current {};
        // An ignored signal, such as SIGHUP under nohup, is not at its default either, so it stays
        // ignored.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = RemoveAndStop;
        sigemptyset(&action.sa_mask);
        // Keeps a different stop signal from interrupting the clean-up.
        for (const int other : kStopSignals) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

PendingTemporaryFile::PendingTemporaryFile(const std::string& path) {
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    // A path that does not fit, like a full table, leaves slot_ at -1, and the file is not
    // registered.
    if (path.size() >= PATH_MAX) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling,
                                                      std::memory_order_acq_rel)) {
            continue;
        }
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        // Published only once the path is whole; the handler skips a slot still being filled.
        g_slots[i].state.store(kHeld, std::memory_order_release);
        slot_ = i;
        return;
    }
}

PendingTemporaryFile::~PendingTemporaryFile() {
    if (slot_ >= 0) g_slots[slot_].state.store(kFree, std::memory_order_release);
}

}  // namespace quenvar
