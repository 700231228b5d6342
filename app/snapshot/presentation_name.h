// Which presentation format an output name asks pptwrap for: a name ending in ".pptx" (in any
// case) is written directly; any other gets the older ".ppt", which LibreOffice converts.
#pragma once

#include <cctype>
#include <string_view>

namespace plotvane {

inline bool IsPptxName(std::string_view path) {
    constexpr std::string_view kPptx = ".pptx";
    if (path.size() < kPptx.size()) return false;
    const std::string_view tail = path.substr(path.size() - kPptx.size());
    for (std::size_t i = 0; i < kPptx.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != kPptx[i]) return false;
    }
    return true;
}

}  // namespace plotvane
