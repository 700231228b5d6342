// The numbers on the snapshot programs' command lines, read as their callers expect: leading
// blanks and a sign are allowed, reading stops at the first other character and text that is
// no number gives 0. A '-' before a number is dropped ("-400" reads as 400), since the callers'
// command lines never meant a negative size; paths are taken as they come.
#pragma once

#include <cstdint>

namespace plotvane {

// Saturates at the largest 32-bit value.
std::int32_t ReadNumberArgument(const char* text);

// Argument `index` of argv, or "" when there are fewer arguments.
inline const char* PositionalArgument(int argc, char** argv, int index) {
    return index < argc && argv[index] != nullptr ? argv[index] : "";
}

}  // namespace plotvane
