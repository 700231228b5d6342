#include "engine/core/clock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace quenvar {

std::uint64_t GetTickCountMs() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

std::uint32_t GetCurrentThreadIdValue() {
    return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

int FormatTimeStampA(std::span<char> out) {
    constexpr std::size_t kDigits = 14;
    if (out.size() < kDigits + 1) return 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) return 0;
    const long year = local.tm_year + 1900L;
    if (year < 0 || year > 9999) return 0;
    const long fields[] = {local.tm_mon + 1L, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec};
    // Digits by hand: the C library's formatting is not used for engine text.
    std::size_t at = 0;
    for (long divisor = 1000; divisor != 0; divisor /= 10)
        out[at++] = static_cast<char>('0' + year / divisor % 10);
    for (long field : fields) {
        out[at++] = static_cast<char>('0' + field / 10 % 10);
        out[at++] = static_cast<char>('0' + field % 10);
    }
    out[at] = '\0';
    return 1;
}

void SeedRandom(std::uint32_t seed) {
    std::srand(seed);
}

}  // namespace quenvar
