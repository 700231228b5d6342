// How a source is read into a movie clip (see the markup compiler's include functions).
#pragma once

#include <cstdint>

namespace quenvar {

using IncludeFlags = std::uint32_t;
inline constexpr IncludeFlags kIncludeTopLevel = 0x1;            // may set unset media. settings
inline constexpr IncludeFlags kIncludeDefinitionsOnly = 0x2;     // defines, never places
inline constexpr IncludeFlags kIncludeNoPreScan = 0x4;           // data tags are not pre-scanned
inline constexpr IncludeFlags kIncludeExpandAfterPreScan = 0x8;  // text expanded after its pre-pass
// Whether the text holds a tag the pre-pass acts on, known from a look at it before it was read
// (neither flag: not known yet).
inline constexpr IncludeFlags kIncludeHoldsPreScanTags = 0x20;
inline constexpr IncludeFlags kIncludeNoPreScanTags = 0x40;
inline constexpr IncludeFlags kIncludeExpanding = 0x10000;  // data-driven tags are expanded
inline constexpr IncludeFlags kIncludeAtFrameStart = 0x20000;
inline constexpr IncludeFlags kIncludeNativeSize = 0x40000;  // clip bounds = frame rectangle
// What host markup and included host media are compiled with.
inline constexpr IncludeFlags kHostIncludeFlags = 0x10001;

}  // namespace quenvar
