#include "engine/tools/common/memory_watch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/code_pages.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define QV_ALLOCATOR_INTERCEPTED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_ALLOCATOR_INTERCEPTED 1
#endif

namespace quenvar::tools {
namespace {

std::atomic<bool> g_ranOut{false};
std::atomic<void*> g_reserve{nullptr};
// Enough for what a library's start-up or the report of a failed run still needs.
constexpr std::size_t kReserveBytes = 512 * 1024;
// The whole message, made while there is memory, written with no allocation at the end.
char g_message[4096] = {};
std::size_t g_messageLength = 0;
const char* g_messageProgram = "";

void SetMessage(std::string_view text) {
    const std::size_t length = std::min(text.size(), sizeof g_message);
    std::memcpy(g_message, text.data(), length);
    g_messageLength = length;
}

// Gives the reserve back to the allocator: true when there was one to give.
bool ReleaseReserve() {
    void* reserve = g_reserve.exchange(nullptr);
    if (reserve == nullptr) return false;
    std::free(reserve);
    return true;
}

// `new` retries once the reserve is back; with nothing left it cannot even make a
// std::bad_alloc, so the run ends here with the message rather than an abort.
void OnNewFailure() {
    g_ranOut.store(true);
    if (ReleaseReserve()) return;
    if (g_messageLength == 0) {
        // Before main (a library's start-up): the program's own name is all there is.
        const char* name = program_invocation_short_name;
        [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, name, std::strlen(name));
        written = ::write(STDERR_FILENO, ": out of memory\n", 16);
    } else {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, g_message, g_messageLength);
    }
    ::_exit(1);
}

// Taken before any library starts, so that the libraries' own start-up finds memory to fail
// in a way this program can report.
void TakeReserve() {
    g_reserve.store(std::malloc(kReserveBytes));
    std::set_new_handler(OnNewFailure);
}

}  // namespace

// In the program itself, run before the libraries' initialisers.
__attribute__((section(".preinit_array"), used)) void (*const kTakeReserve)() = TakeReserve;

void WatchMemory(const char* program) {
    g_messageProgram = program;
    SetMessage(std::string(program) + ": out of memory\n");
}

void SetWatchedFile(const std::string& file) {
    SetMessage(std::string(g_messageProgram) + ": '" + ShownBytes(file) + "': out of memory\n");
}

bool MemoryRanOut() {
    return g_ranOut.load();
}

}  // namespace quenvar::tools

#if !defined(QV_ALLOCATOR_INTERCEPTED)
// The C library's allocator, wrapped to note a refusal by any caller; a sanitizer's allocator
// cannot be wrapped, so there only `new` is watched.
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
void __libc_free(void* block) noexcept;

// A refusal is noted, and the reserve given back for one more try: a library that fails in its
// start-up, before main, would otherwise end the process with no word this program chose.
void* malloc(std::size_t size) noexcept {
    void* block = __libc_malloc(size);
    if (block != nullptr || size == 0) return block;
    quenvar::tools::g_ranOut.store(true);
    return quenvar::tools::ReleaseReserve() ? __libc_malloc(size) : nullptr;
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    void* block = __libc_calloc(count, size);
    if (block != nullptr || count == 0 || size == 0) return block;
    quenvar::tools::g_ranOut.store(true);
    return quenvar::tools::ReleaseReserve() ? __libc_calloc(count, size) : nullptr;
}

void* realloc(void* block, std::size_t size) noexcept {
    void* moved = __libc_realloc(block, size);
    if (moved != nullptr || size == 0) return moved;
    quenvar::tools::g_ranOut.store(true);
    return quenvar::tools::ReleaseReserve() ? __libc_realloc(block, size) : nullptr;
}

void free(void* block) noexcept {
    __libc_free(block);
}
}
#endif
