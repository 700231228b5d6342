// Whether the tests run under AddressSanitizer. Tests that check a rule over many charts take a
// share of their cases there: each case costs many times as much, the sanitizers need only
// the code paths, and the release run checks every case.
#pragma once

namespace quenvar_tests {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace quenvar_tests
