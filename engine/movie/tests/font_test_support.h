// Shared by the font tests: the fixture fonts and a fontconfig configuration that installs only
// the fixture's system/ fonts, so results do not depend on the machine.
#pragma once

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quenvar::testing {

inline std::string FontFixtureDir() {
    return std::string(QV_SOURCE_DIR) + "/engine/movie/tests/fixtures/fonts/";
}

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
        std::ifstream in(FontFixtureDir() + "fonts.conf.in");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string marker = "@FIXTURE@";
        const std::size_t at = text.find(marker);
        if (at == std::string::npos) return false;
        text.replace(at, marker.size(), FontFixtureDir());
        std::filesystem::create_directories(QV_TEST_TMP);
        const std::string file = std::string(QV_TEST_TMP) + "/fonts.conf";
        std::ofstream(file) << text;
        setenv("FONTCONFIG_FILE", file.c_str(), 1);
        setenv("XDG_CACHE_HOME", (std::string(QV_TEST_TMP) + "/cache").c_str(), 1);
        const bool loaded = FcInitReinitialize();
        std::atexit(FcFini);
        return loaded;
    }();
    (void)ready;
}

}  // namespace quenvar::testing
