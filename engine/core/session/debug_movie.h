// The built-in debug window movie, used when the installation has no "debug.swf": an
// uncompressed SWF of version 5 with one bordered, read-only, multi-line text field that shows
// the movie's log (the engine variable "__quenvarLogText").
#pragma once

#include <cstdint>
#include <span>

namespace quenvar {

std::span<const std::uint8_t> BuiltInDebugMovie();

}  // namespace quenvar
