// Shared by the font tests: the fixture fonts and a fontconfig configuration that installs only
// the fixture's system/ fonts, so results do not depend on the machine.
#pragma once

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/fixture_font_config.h"

namespace quenvar::testing {

using quenvar_tests::FontFixtureDir;

inline std::u16string ToU16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

inline std::u16string FontFixturePath(const std::string& name) {
    return ToU16(FontFixtureDir() + name);
}

// Points FONTCONFIG_FILE at the fixture configuration (written out with the fixture's path) and
// reloads fontconfig from it; the engine's cache files go to the scratch folder.
inline void UseTestFontConfig() {
    static const bool ready = [] {
        const std::string file = std::string(QV_TEST_TMP) + "/fonts.conf";
        if (!quenvar_tests::WriteFixtureFontConfig(file)) return false;
        setenv("FONTCONFIG_FILE", file.c_str(), 1);
        setenv("XDG_CACHE_HOME", (std::string(QV_TEST_TMP) + "/cache").c_str(), 1);
        const bool loaded = FcInitReinitialize();
        std::atexit(FcFini);
        return loaded;
    }();
    (void)ready;
}

}  // namespace quenvar::testing
