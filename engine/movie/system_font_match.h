// Matching a requested family, style and character set to an installed TrueType font through
// fontconfig, with the answers kept in the cache of installed-font matches (font_match_cache.h)
// so that a later run need not load fontconfig's configuration again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/movie/font_match_cache.h"

namespace quenvar {

struct SystemFontMatch {
    std::string file;
    int faceIndex = 0;
    // The family the font is installed under.
    std::u16string family;
    // Whether it serves the requested name (itself or a configured alias).
    bool served = false;
};

// The best installed TrueType font for the request; false when there is none or fontconfig
// cannot load its configuration. Answers come from the cache of the current environment, which
// is set up again whenever the environment changes.
bool MatchSystemFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                     SystemFontMatch& match);

// fontconfig's matching under its current configuration, as the cache asks it.
std::unique_ptr<FontMatchSource> MakeFontconfigSource();

// The values fontconfig's answers depend on besides files: its version, the way the answers are
// made here, the environment it reads (configuration and font places, language, desktop) and
// the program name its configuration may test.
std::vector<std::string> FontconfigEnvironment();

}  // namespace quenvar
