// Clock, thread-id and random-seed helpers.
#pragma once

#include <cstdint>
#include <span>

namespace quenvar {

// Milliseconds since the system started (a monotonic clock; does not wrap).
std::uint64_t GetTickCountMs();

// The calling thread's system id; mixed into random seeds so that threads started in the same
// millisecond seed differently.
std::uint32_t GetCurrentThreadIdValue();

// Writes the local time as 14 digits YYYYMMDDhhmmss and a terminating zero into `out` (at least
// 15 chars). 1 on success; 0, writing nothing, when the time is unavailable or `out` is too small.
int FormatTimeStampA(std::span<char> out);

// The time a document records as its making: with SOURCE_DATE_EPOCH set to a number of seconds
// since 1970 (reproducible builds) that time in UTC, as 14 digits and "Z"; else the local time
// as FormatTimeStampA writes it. `out` holds at least 16 chars; 1 on success, else 0 (also for
// a SOURCE_DATE_EPOCH that SourceDateEpochIsValid refuses).
int FormatDocumentTimeStampA(std::span<char> out);
// Whether SOURCE_DATE_EPOCH is unset or empty, or a decimal number of seconds whose UTC date
// has a four-digit year (up to the end of 9999).
bool SourceDateEpochIsValid();

// Seeds the C library's random generator (srand).
void SeedRandom(std::uint32_t seed);

}  // namespace quenvar
