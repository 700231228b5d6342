// The text a character's dump writes, captured in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/bin.h"

namespace quenvar::testing {

inline std::string DumpText(Bin& bin, int level) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&data, &size);
    bin.Dump(file, level);
    std::fclose(file);
    std::string text(data, size);
    std::free(data);
    return text;
}

}  // namespace quenvar::testing
