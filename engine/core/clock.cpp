#include "engine/core/clock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace quenvar {

std::uint64_t GetTickCountMs() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

std::uint32_t GetCurrentThreadIdValue() {
    return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

namespace {

constexpr std::size_t kStampDigits = 14;

// YYYYMMDDhhmmss of `time`, zero-terminated; 0 when the year has no four digits.
int FormatStamp(const std::tm& time, std::span<char> out) {
    const long year = time.tm_year + 1900L;
    if (year < 0 || year > 9999) return 0;
    const long fields[] = {time.tm_mon + 1L, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec};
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

// The last second of the year 9999: a later date has no four-digit year.
constexpr std::time_t kLastStampSecond = 253402300799;

struct EpochSetting {
    bool set = false;
    std::optional<std::time_t> seconds;  // nothing when set but not a usable time
};

// SOURCE_DATE_EPOCH as a plain decimal number of seconds with a four-digit year.
EpochSetting SourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr || *text == '\0') return {};
    std::time_t seconds = 0;
    for (const char* digit = text; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') return {true, std::nullopt};
        seconds = seconds * 10 + (*digit - '0');
        if (seconds > kLastStampSecond) return {true, std::nullopt};
    }
    return {true, seconds};
}

}  // namespace

int FormatTimeStampA(std::span<char> out) {
    if (out.size() < kStampDigits + 1) return 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) return 0;
    return FormatStamp(local, out);
}

int FormatDocumentTimeStampA(std::span<char> out) {
    if (out.size() < kStampDigits + 2) return 0;
    const EpochSetting epoch = SourceDateEpoch();
    if (!epoch.set) return FormatTimeStampA(out);
    std::tm utc{};
    if (!epoch.seconds || gmtime_r(&*epoch.seconds, &utc) == nullptr || FormatStamp(utc, out) == 0)
        return 0;
    out[kStampDigits] = 'Z';
    out[kStampDigits + 1] = '\0';
    return 1;
}

bool SourceDateEpochIsValid() {
    const EpochSetting epoch = SourceDateEpoch();
    return !epoch.set || epoch.seconds.has_value();
}

void SeedRandom(std::uint32_t seed) {
    std::srand(seed);
}

}  // namespace quenvar
