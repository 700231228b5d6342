// Text listings are 8-bit: UTF-16 text goes in with each unit cut to its low byte, as the
// engine formatter prints "%ls" into 8-bit output.
#pragma once

#include <string>

namespace quenvar {

// A null text gives `absent`.
inline std::string ListingText(const char16_t* text, const char* absent = "") {
    if (text == nullptr) return absent;
    std::string out;
    for (; *text != 0; ++text) out.push_back(static_cast<char>(*text & 0xff));
    return out;
}

}  // namespace quenvar
