// Counting semaphores, optionally named by a number so that several processes share one.
//
// Number 0 makes a process-local counting semaphore. Any other number names a system-wide
// semaphore of count 1 (a mutex between processes) by the number in lower-case hexadecimal: it
// is an exclusive lock on a per-user lock file of that name, which the system releases when its
// holder dies, so a crash never leaves it taken.
#pragma once

#include <cstdint>

namespace quenvar {

struct Semaphore;
// One pointer-sized word held by the caller; closed with SemaphoreClose.
using SemaphoreHandle = Semaphore*;

// Largest count of a process-local semaphore.
inline constexpr std::int32_t kSemaphoreMaxCount = 0x7fffffff;

// Creates the semaphore, or opens the one of that name: 1 when a handle was obtained, 0
// otherwise (a named semaphore takes only the initial count 1; the lock folder must be ours).
int SemaphoreCreate(SemaphoreHandle* outHandle, std::uint32_t number, std::int32_t initialCount);
// With `blocking` waits without time-out, otherwise only tests: 1 acquired, 0 not available
// (testing only), -1 failure.
int SemaphoreWait(SemaphoreHandle handle, bool blocking);
// Releases one count: 1, or 0 when the count is already at its maximum (or the handle is null).
int SemaphoreRelease(SemaphoreHandle handle);
// Closes the handle; a named semaphore still held through it is released. Null is ignored.
void SemaphoreClose(SemaphoreHandle handle);

// Closes semaphores held by RAII owners: std::unique_ptr<Semaphore, SemaphoreCloser>.
struct SemaphoreCloser {
    void operator()(SemaphoreHandle handle) const { SemaphoreClose(handle); }
};

}  // namespace quenvar
